#include "NumberService.h"

#include "common/AppError.h"
#include "common/Codepage.h"
#include "common/TextRules.h"
#include "records/RecordTable.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif
#include <memory>

namespace {

constexpr qsizetype kMaxHeadBytes = 64 * 1024;

// An HTTP/1.1 answer read as it arrives: status line and headers, then the
// body by Content-Length, chunked, or up to the end of the connection.
class AnswerReader {
public:
    enum class State { Head, Body, Done, Failed };

    explicit AnswerReader(qint64 limit) : m_limit(limit) {}

    State state() const { return m_state; }
    const QString& problem() const { return m_problem; }
    bool headRead() const { return m_status > 0; }
    int status() const { return m_status; }
    const QString& reason() const { return m_reason; }
    const QByteArray& location() const { return m_location; }
    const QByteArray& body() const { return m_body; }
    bool tooLarge() const { return m_tooLarge; }

    void feed(const QByteArray& data) {
        m_received += data.size();
        m_pending += data;
        while (m_state == State::Head || m_state == State::Body) {
            const qsizetype before = m_pending.size();
            const State was = m_state;
            if (m_state == State::Head)
                readHead();
            else
                readBody();
            if (m_state == was && m_pending.size() == before) break; // waits for more
        }
    }

    // The connection ended: what was not complete by now never will be.
    void closed() {
        if (m_state == State::Head)
            fail(m_received == 0 ? QStringLiteral("Sunucu cevap vermeden bağlantıyı kapattı.")
                                 : QStringLiteral("Bağlantı koptu: sunucunun cevabı yarıda kaldı."));
        else if (m_state == State::Body && (m_length >= 0 || m_chunked))
            fail(m_length >= 0
                     ? QStringLiteral("Bağlantı koptu: sunucunun cevabı yarıda kaldı (%1 bayttan %2 "
                                      "bayt geldi).")
                           .arg(m_length)
                           .arg(m_body.size())
                     : QStringLiteral("Bağlantı koptu: sunucunun cevabı yarıda kaldı."));
        else if (m_state == State::Body)
            m_state = State::Done; // no length given: the end of the connection ends the body
    }

private:
    void fail(const QString& problem) {
        m_state = State::Failed;
        m_problem = problem;
    }
    void failTooLarge() {
        m_tooLarge = true;
        fail(QStringLiteral("Sunucunun cevabı çok büyük; numara listesi beklenirdi."));
    }

    void readHead() {
        const qsizetype end = m_pending.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_pending.size() > kMaxHeadBytes) fail(QStringLiteral("Sunucunun cevabı HTTP değil."));
            return;
        }
        const QList<QByteArray> lines = m_pending.left(end).split('\n');
        m_pending.remove(0, end + 4);
        const QByteArray statusLine = lines.value(0).trimmed();
        const QList<QByteArray> parts = statusLine.split(' ');
        bool ok = false;
        const int status = parts.value(1).toInt(&ok);
        if (!statusLine.startsWith("HTTP/") || !ok || status < 100 || status > 999) {
            fail(QStringLiteral("Sunucunun cevabı HTTP değil."));
            return;
        }
        if (status < 200) return; // an interim answer; the real one follows
        m_status = status;
        const qsizetype reasonAt = statusLine.indexOf(' ', statusLine.indexOf(' ') + 1);
        m_reason = reasonAt < 0 ? QString() : QString::fromLatin1(statusLine.mid(reasonAt + 1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = lines[i].left(colon).trimmed().toLower();
            const QByteArray value = lines[i].mid(colon + 1).trimmed();
            if (name == "content-length") {
                const qint64 n = value.toLongLong(&ok);
                if (!ok || n < 0 || (m_length >= 0 && n != m_length)) {
                    fail(QStringLiteral("Sunucunun cevabının uzunluğu okunamadı."));
                    return;
                }
                m_length = n;
            } else if (name == "transfer-encoding") {
                m_chunked = value.toLower().endsWith("chunked");
            } else if (name == "content-encoding" && value.toLower() != "identity") {
                fail(QStringLiteral("Sunucunun cevabı sıkıştırılmış (%1); düz metin beklenirdi.")
                         .arg(QString::fromLatin1(value)));
                return;
            } else if (name == "location") {
                m_location = value;
            }
        }
        if (m_chunked) m_length = -1;
        if (m_length > m_limit) {
            failTooLarge();
            return;
        }
        m_state = (status == 204 || status == 304 || m_length == 0) ? State::Done : State::Body;
    }

    void readBody() {
        if (!m_chunked) {
            const qint64 want = m_length >= 0 ? m_length - m_body.size() : m_pending.size();
            m_body += m_pending.left(want);
            m_pending.clear();
            if (m_body.size() > m_limit)
                failTooLarge();
            else if (m_length >= 0 && m_body.size() == m_length)
                m_state = State::Done;
            return;
        }
        if (m_chunkLeft < 0) { // a size line: hex digits, maybe ";extensions"
            const qsizetype eol = m_pending.indexOf("\r\n");
            if (eol < 0) {
                if (m_pending.size() > 1024) fail(QStringLiteral("Sunucunun cevabı HTTP değil."));
                return;
            }
            const QByteArray size = m_pending.left(eol).split(';').value(0).trimmed();
            m_pending.remove(0, eol + 2);
            bool ok = false;
            const qint64 n = size.toLongLong(&ok, 16);
            if (!ok || n < 0) {
                fail(QStringLiteral("Sunucunun cevabı HTTP değil."));
                return;
            }
            if (n == 0) { // the last chunk; trailers, if any, carry nothing we use
                m_state = State::Done;
                return;
            }
            if (m_body.size() + n > m_limit) {
                failTooLarge();
                return;
            }
            m_chunkLeft = n;
        }
        if (m_chunkLeft > 0) {
            const qint64 take = std::min<qint64>(m_chunkLeft, m_pending.size());
            m_body += m_pending.left(take);
            m_pending.remove(0, take);
            m_chunkLeft -= take;
        }
        if (m_chunkLeft == 0 && m_pending.size() >= 2) { // the chunk's closing CR LF
            m_pending.remove(0, 2);
            m_chunkLeft = -1;
        }
    }

    qint64 m_limit;
    State m_state = State::Head;
    QString m_problem;
    QByteArray m_pending;
    qint64 m_received = 0;
    int m_status = 0;
    QString m_reason;
    QByteArray m_location;
    qint64 m_length = -1;
    bool m_chunked = false;
    qint64 m_chunkLeft = -1;
    QByteArray m_body;
    bool m_tooLarge = false;
};

} // namespace

void NumberService::cancel() {
    m_cancelled = true;
    if (m_socket) m_socket->abort();
    if (m_loop) m_loop->quit();
}

std::optional<QString> NumberService::get(const QString& count) {
    if (m_cancelled) return std::nullopt;
    auto fail = [this](const QString& reason) -> AppError {
        return AppError(QStringLiteral("Hata Oluştu : ") + m_address + QStringLiteral("\r\n") + reason);
    };
    // The count goes on the address exactly as typed.
    const QUrl url(m_address + QStringLiteral("?@=") + count, QUrl::TolerantMode);
    const bool tls = url.scheme() == QLatin1String("https");
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && !tls))
        throw fail(QStringLiteral("Geçersiz adres."));

    // Our own small client rather than QNetworkAccessManager: that one sends a
    // GET again when the connection drops before the answer, and the server
    // may have handed out a number for the first one already.
    std::unique_ptr<QTcpSocket> socket;
#if QT_CONFIG(ssl)
    if (tls) {
        if (!QSslSocket::supportsSsl()) throw fail(QStringLiteral("Bu sistemde HTTPS kullanılamıyor."));
        socket = std::make_unique<QSslSocket>();
    } else {
        socket = std::make_unique<QTcpSocket>();
    }
#else
    if (tls) throw fail(QStringLiteral("Bu sistemde HTTPS kullanılamıyor."));
    socket = std::make_unique<QTcpSocket>();
#endif
    socket->setProxy(QNetworkProxy::NoProxy);
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/')) target.prepend('/');
    const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " +
                               url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() +
                               "\r\nAccept: text/html, */*\r\nConnection: close\r\n\r\n";

    QEventLoop loop;
    m_socket = socket.get();
    m_loop = &loop;
    const auto forget = qScopeGuard([this] {
        m_socket = nullptr;
        m_loop = nullptr;
    });
    AnswerReader answer(kMaxAnswerBytes);
    QString socketError;
    bool timedOut = false, ended = false;
    const auto end = [&] {
        if (ended) return;
        ended = true;
        loop.quit();
    };
    const auto take = [&] {
        if (ended) return;
        answer.feed(socket->readAll());
        if (answer.state() == AnswerReader::State::Done || answer.state() == AnswerReader::State::Failed)
            end();
    };
    const auto closed = [&] {
        take();
        if (ended) return;
        answer.closed();
        end();
    };
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        end();
    });
    QObject::connect(socket.get(), &QTcpSocket::readyRead, &loop, take);
    QObject::connect(socket.get(), &QTcpSocket::disconnected, &loop, closed);
    QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &loop,
                     [&](QAbstractSocket::SocketError e) {
                         if (e == QAbstractSocket::RemoteHostClosedError) return closed();
                         take();
                         if (ended) return;
                         socketError = socket->errorString();
                         end();
                     });
    const quint16 port = quint16(url.port(tls ? 443 : 80));
#if QT_CONFIG(ssl)
    if (tls) {
        auto* ssl = static_cast<QSslSocket*>(socket.get());
        QObject::connect(ssl, &QSslSocket::encrypted, &loop, [&] { socket->write(request); });
        ssl->connectToHostEncrypted(url.host(), port);
    }
#endif
    if (!tls) {
        QObject::connect(socket.get(), &QTcpSocket::connected, &loop, [&] { socket->write(request); });
        socket->connectToHost(url.host(), port);
    }
    timer.start(m_timeoutMs);
    if (!m_cancelled && !ended) loop.exec();
    timer.stop();
    socket->disconnect(&loop);
    socket->abort();
    if (m_cancelled) return std::nullopt;

    if (timedOut)
        throw fail(
            QStringLiteral("Sunucu %1 saniye içinde cevap vermedi (zaman aşımı).").arg(m_timeoutMs / 1000.0));
    if (answer.tooLarge()) throw fail(answer.problem());
    // A status that is no success says more than a body cut short.
    if (answer.headRead() && (answer.status() < 200 || answer.status() > 299)) {
        QString text = QStringLiteral("HTTP %1 %2").arg(answer.status()).arg(answer.reason()).trimmed();
        if (!answer.location().isEmpty())
            text += QStringLiteral(" (yeni adres: %1)").arg(QString::fromLatin1(answer.location()));
        throw fail(text);
    }
    if (!socketError.isEmpty()) throw fail(socketError);
    if (answer.state() != AnswerReader::State::Done) throw fail(answer.problem());

    const QString body = Codepage::decode1254(answer.body());
    // Numbers are text: control characters at the ends of a line are blanks
    // to trim, inside one they mean something else answered.
    for (const QString& line : Codepage::splitLines(body)) {
        const QString t = TextRules::trimControl(line);
        for (QChar c : t)
            if (c.unicode() < 32) throw fail(QStringLiteral("Sunucunun cevabı metin değil."));
    }
    return body;
}

QStringList NumberService::normalise(const QString& body) {
    return Codepage::splitLines(
        TextRules::trimControl(Codepage::splitLines(body).join(QStringLiteral("\r\n"))));
}

QString NumberService::joined(const QStringList& lines) {
    QString out;
    for (const QString& l : lines)
        out += l + QStringLiteral("\r\n");
    return out;
}

std::optional<qint64> NumberService::parseInteger(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    // toLongLong accepts blanks around; the number must be the text itself.
    if (!ok || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
    return v;
}

int NumberService::appendSeries(RecordTable& t, const QStringList& lines) {
    return t.appendRun([&](RecordTable& t) {
        for (const QString& line : lines) {
            const QString n = TextRules::trimControl(line);
            if (parseInteger(n).value_or(0) > 0) t.appendWithValues({n});
        }
    });
}
