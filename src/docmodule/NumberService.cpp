#include "NumberService.h"

#include "common/AppError.h"
#include "common/Codepage.h"
#include "common/TextRules.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

void NumberService::cancel() {
    m_cancelled = true;
    if (m_reply) m_reply->abort();
}

std::optional<QString> NumberService::get(const QString& count) {
    if (m_cancelled) return std::nullopt;
    auto fail = [this](const QString& reason) -> AppError {
        return AppError(QStringLiteral("Hata Oluştu : ") + m_address + QStringLiteral("\r\n") + reason);
    };
    // The count goes on the address exactly as typed.
    const QUrl url(m_address + QStringLiteral("?@=") + count, QUrl::TolerantMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw fail(QStringLiteral("Geçersiz adres."));

    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    manager.setCookieJar(nullptr);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    std::unique_ptr<QNetworkReply> owner(reply);
    m_reply = reply;
    const auto forget = qScopeGuard([this] { m_reply = nullptr; });

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false, tooLarge = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > kMaxAnswerBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_timeoutMs);
    if (!reply->isFinished()) loop.exec();
    if (m_cancelled) return std::nullopt;

    if (timedOut)
        throw fail(
            QStringLiteral("Sunucu %1 saniye içinde cevap vermedi (zaman aşımı).").arg(m_timeoutMs / 1000.0));
    if (tooLarge) throw fail(QStringLiteral("Sunucunun cevabı çok büyük; numara listesi beklenirdi."));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        if (status > 0)
            throw fail(QStringLiteral("HTTP %1 %2")
                           .arg(status)
                           .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        throw fail(reply->errorString());
    }
    const QByteArray body = reply->readAll();
    if (body.size() > kMaxAnswerBytes)
        throw fail(QStringLiteral("Sunucunun cevabı çok büyük; numara listesi beklenirdi."));
    // Numbers are text: NUL and other control bytes mean something else answered.
    for (char c : body) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 && c != '\r' && c != '\n' && c != '\t')
            throw fail(QStringLiteral("Sunucunun cevabı metin değil."));
    }
    return Codepage::decode1254(body);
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
