#include "TdsServer.h"

#include "SampleErp.h"
#include "SqliteTurkish.h"
#include "TdsSession.h"
#include "TdsTls.h"

#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

struct TdsServer::Shared : tds::StatsSink {
    Options options;
    tds::ServerConfig config;
    tds::SessionInfo keeperInfo;
    sqlite3* keeper = nullptr; // keeps the in-memory database alive between sessions
    int listenFd = -1;
    std::thread acceptThread;
    std::atomic<bool> stopping{false};

    struct Live {
        std::thread thread;
        int fd = -1; // -1 once the session closed its socket
        bool done = false;
    };
    mutable std::mutex mutex;
    std::condition_variable stopped; // wakes black-holed sessions
    std::list<Live> sessions;
    int accepted = 0;
    QStringList statements;
    QStringList rpcCalls;
    TdsFault fault;
    int requests = 0;
    int attentions = 0;
    TdsTls lastTls = TdsTls::None;

    void recordLogin(TdsTls tls) override {
        std::lock_guard lock(mutex);
        lastTls = tls;
    }

    void recordMessage(tds::PacketType type) override {
        using tds::PacketType;
        if (type != PacketType::SqlBatch && type != PacketType::Rpc &&
            type != PacketType::TransactionManager && type != PacketType::Attention)
            return;
        std::lock_guard lock(mutex);
        ++requests;
    }
    void recordAttention() override {
        std::lock_guard lock(mutex);
        ++attentions;
    }
    std::optional<TdsFault> takeFault(const QString& sql) override {
        std::lock_guard lock(mutex);
        if (fault.kind == TdsFault::None || !sql.contains(fault.when, Qt::CaseInsensitive))
            return std::nullopt;
        return std::exchange(fault, TdsFault{});
    }
    void waitForStop() override {
        std::unique_lock lock(mutex);
        stopped.wait(lock, [this] { return stopping.load(); });
    }

    void recordStatement(const QString& sql) override {
        std::lock_guard lock(mutex);
        statements << sql;
    }
    void recordRpc(const QString& name) override {
        std::lock_guard lock(mutex);
        rpcCalls << name;
    }
    void reapFinished() {
        for (auto it = sessions.begin(); it != sessions.end();) {
            if (it->done) {
                it->thread.join();
                it = sessions.erase(it);
            } else {
                ++it;
            }
        }
    }
};

TdsServer::TdsServer(Options o) : d(std::make_unique<Shared>()) {
    d->options = std::move(o);
}

TdsServer::~TdsServer() {
    stop();
}

static void openOrThrow(const QByteArray& uri, sqlite3** db) {
    if (sqlite3_open_v2(uri.constData(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK) {
        const std::string msg = *db ? sqlite3_errmsg(*db) : "out of memory";
        sqlite3_close(*db);
        *db = nullptr;
        throw std::runtime_error("cannot open " + uri.toStdString() + ": " + msg);
    }
}

static bool hasTables(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    const bool any = st && sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return any;
}

quint16 TdsServer::start() {
    if (d->listenFd >= 0) throw std::runtime_error("TdsServer already started");
    static std::atomic<int> instance{0};
    const Options& o = d->options;
    d->config.user = o.user;
    d->config.password = o.password;
    d->config.database = o.database;
    const std::optional<tds::Collation> collation = tds::collationByName(o.databaseCollation);
    if (!collation) throw std::runtime_error("unknown collation " + o.databaseCollation.toStdString());
    d->config.collation = *collation;
    d->config.encryption = o.encryption;
    if (o.encryption != TdsEncryption::NotSupported) tds::serverCertificatePem(); // made now, not mid-login
    if (o.sqlitePath.isEmpty()) {
        // A named memdb database is shared by every connection of this process.
        d->config.sqliteUri =
            QStringLiteral("file:/velkora-tds-%1-%2?vfs=memdb").arg(getpid()).arg(++instance).toUtf8();
    } else {
        d->config.sqliteUri = QUrl::fromLocalFile(o.sqlitePath).toString(QUrl::FullyEncoded).toUtf8();
    }
    d->keeperInfo = {o.database, o.user, 0};
    openOrThrow(d->config.sqliteUri, &d->keeper);
    tds::registerTurkishSql(d->keeper, &d->keeperInfo);
    if (!hasTables(d->keeper)) tds::loadSampleErp(d->keeper);
    tds::fillLargeStock(d->keeper, o.extraCards);

    d->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (d->listenFd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    const int one = 1;
    ::setsockopt(d->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(o.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(d->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0 ||
        ::listen(d->listenFd, 64) < 0 ||
        ::getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&addr), &len) < 0) {
        const std::string msg = std::strerror(errno);
        ::close(d->listenFd);
        d->listenFd = -1;
        sqlite3_close(d->keeper);
        d->keeper = nullptr;
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(o.port) + ": " + msg);
    }
    d->stopping = false;
    d->acceptThread = std::thread([this] { acceptLoop(); });
    return ntohs(addr.sin_port);
}

void TdsServer::acceptLoop() {
    pollfd pfd{d->listenFd, POLLIN, 0};
    while (!d->stopping) {
        if (::poll(&pfd, 1, 100) <= 0) continue;
        const int fd = ::accept4(d->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::lock_guard lock(d->mutex);
        d->reapFinished();
        const auto spid = uint16_t(51 + d->accepted++);
        Shared::Live& live = d->sessions.emplace_back();
        live.fd = fd;
        live.thread = std::thread([this, fd, spid, &live] {
            auto session = std::make_unique<tds::Session>(fd, spid, d->config, *d);
            try {
                session->run();
            } catch (const std::exception&) {
                // one broken session must not take the server down
            }
            {
                std::lock_guard lock(d->mutex);
                live.fd = -1; // from here on stop() must not touch the descriptor
            }
            session.reset();
            std::lock_guard lock(d->mutex);
            live.done = true;
        });
    }
}

void TdsServer::stop() {
    if (d->listenFd < 0) return;
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->stopped.notify_all();
    if (d->acceptThread.joinable()) d->acceptThread.join();
    ::close(d->listenFd);
    d->listenFd = -1;
    std::list<Shared::Live> sessions;
    {
        std::lock_guard lock(d->mutex);
        for (Shared::Live& live : d->sessions)
            if (live.fd >= 0) ::shutdown(live.fd, SHUT_RDWR);
        sessions.splice(sessions.end(), d->sessions);
    }
    for (Shared::Live& live : sessions)
        live.thread.join();
    sqlite3_close(d->keeper);
    d->keeper = nullptr;
}

int TdsServer::connectionCount() const {
    std::lock_guard lock(d->mutex);
    return d->accepted;
}

QString TdsServer::lastBatch() const {
    std::lock_guard lock(d->mutex);
    return d->statements.isEmpty() ? QString() : d->statements.last();
}

QStringList TdsServer::statements() const {
    std::lock_guard lock(d->mutex);
    return d->statements;
}

QStringList TdsServer::rpcCalls() const {
    std::lock_guard lock(d->mutex);
    return d->rpcCalls;
}

void TdsServer::clearStatements() {
    std::lock_guard lock(d->mutex);
    d->statements.clear();
    d->rpcCalls.clear();
}

void TdsServer::injectFault(const TdsFault& f) {
    std::lock_guard lock(d->mutex);
    d->fault = f;
}

TdsTls TdsServer::lastSessionTls() const {
    std::lock_guard lock(d->mutex);
    return d->lastTls;
}

QByteArray TdsServer::certificatePem() const {
    return tds::serverCertificatePem();
}

int TdsServer::requestCount() const {
    std::lock_guard lock(d->mutex);
    return d->requests;
}

int TdsServer::attentionCount() const {
    std::lock_guard lock(d->mutex);
    return d->attentions;
}

void TdsServer::fillLargeStock(sqlite3* db, int cards) {
    tds::fillLargeStock(db, cards);
}

void TdsServer::fillLargeStock(const QString& sqlitePath, int cards) {
    sqlite3* db = nullptr;
    openOrThrow(QUrl::fromLocalFile(sqlitePath).toString(QUrl::FullyEncoded).toUtf8(), &db);
    tds::SessionInfo info;
    tds::registerTurkishSql(db, &info);
    try {
        if (!hasTables(db)) tds::loadSampleErp(db);
        tds::fillLargeStock(db, cards);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}
