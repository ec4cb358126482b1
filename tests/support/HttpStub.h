#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <utility>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for the client tests: answers every
// GET with what `respond` says, records the request targets.
class HttpStub : public QObject {
public:
    // Hold: the request waits for release(), as on a slow server.
    // Cut: Content-Length promises more than the body, then the connection closes.
    // Chunked: the body in two chunks. KeepOpen: the connection stays open after the answer.
    enum class Mode { Answer, Close, Silent, Hold, Cut, Chunked, KeepOpen };
    struct Reply {
        Mode mode = Mode::Answer;
        int status = 200;
        QByteArray body;
    };
    std::function<Reply(const QByteArray& target)> respond;
    QStringList targets;

    HttpStub() {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            }
        });
    }
    QString address(const QString& path = QStringLiteral("/vanto")) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    int held() const { return int(m_held.size()); }
    // Answers the held requests whose client still listens.
    void release() {
        for (const auto& [s, r] : m_held)
            if (s->state() == QAbstractSocket::ConnectedState) send(s, r);
        m_held.clear();
    }

private:
    void serve(QTcpSocket* s) {
        m_buffer[s] += s->readAll();
        if (!m_buffer[s].contains("\r\n\r\n")) return;
        const QByteArray line = m_buffer[s].left(m_buffer[s].indexOf("\r\n"));
        const QByteArray target = line.split(' ').value(1);
        targets << QString::fromLatin1(target);
        const Reply r = respond ? respond(target) : Reply{};
        if (r.mode == Mode::Close) {
            s->abort();
            return;
        }
        if (r.mode == Mode::Silent) return;
        if (r.mode == Mode::Hold) {
            m_held.push_back({s, Reply{Mode::Answer, r.status, r.body}});
            return;
        }
        send(s, r);
    }
    void send(QTcpSocket* s, const Reply& r) {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) +
                         (r.status == 200 ? " OK" : " Internal Server Error") +
                         "\r\nContent-Type: text/plain\r\n";
        if (r.mode == Mode::Chunked) {
            const QByteArray a = r.body.left(r.body.size() / 2), b = r.body.mid(a.size());
            out += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            for (const QByteArray& part : {a, b})
                if (!part.isEmpty()) out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
            out += "0\r\n\r\n";
        } else {
            const qsizetype promised = r.body.size() + (r.mode == Mode::Cut ? 100 : 0);
            out += "Content-Length: " + QByteArray::number(promised) +
                   (r.mode == Mode::KeepOpen ? "\r\nConnection: keep-alive" : "\r\nConnection: close") +
                   "\r\n\r\n" + r.body;
        }
        s->write(out);
        if (r.mode != Mode::KeepOpen) s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffer;
    std::vector<std::pair<QTcpSocket*, Reply>> m_held;
};
