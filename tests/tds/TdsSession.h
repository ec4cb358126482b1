// One client connection: login, then requests until the client leaves.
#pragma once

#include "SqliteTurkish.h"
#include "TdsResults.h"
#include "TdsServer.h"

#include <QHash>

#include <optional>

namespace tds {

struct ServerConfig {
    QString user, password, database;
    QByteArray sqliteUri; // every session opens its own connection to it
    QString serverName = QStringLiteral("VELKORA-FIXTURE");
    Collation collation = turkishCollation(); // the database default
    TdsEncryption encryption = TdsEncryption::NotSupported;
};

class StatsSink {
public:
    virtual ~StatsSink() = default;
    virtual void recordStatement(const QString &sql) = 0;
    virtual void recordRpc(const QString &procName) = 0;
    virtual void recordMessage(PacketType type) = 0;
    // An ATTENTION that arrived while a request was being answered.
    virtual void recordAttention() = 0;
    // The armed fault when `sql` matches it (it is then disarmed).
    virtual std::optional<TdsFault> takeFault(const QString &sql) = 0;
    // Blocks until the server stops.
    virtual void waitForStop() = 0;
    virtual void recordLogin(TdsTls tls) = 0;
};

class Session {
public:
    Session(int fd, uint16_t spid, const ServerConfig &cfg, StatsSink &stats);
    ~Session();
    void run();

private:
    bool login();
    // Answers PRELOGIN and runs the TLS handshake it agrees on; false to hang up.
    bool negotiateEncryption(const Connection::Message &preLogin, TdsTls &tls);
    void openDatabase();
    void handleBatch(const Connection::Message &m);
    void handleRpc(const Connection::Message &m);
    void handleTransactionManager(const Connection::Message &m);
    void applyReset(uint8_t status, Reply &reply);
    void endReply(Reply &reply, bool ownDone = true);

    // Each returns false when the request must stop (error or cancel).
    bool runBatchText(const QString &sql, const ParamMap &params, Reply &reply);
    bool runStatement(const Statement &st, const ParamMap &params, Reply &reply);
    bool runUse(const Statement &st, Reply &reply);
    bool runTransaction(const Statement &st, Reply &reply);
    bool runExec(const Statement &st, const ParamMap &params, Reply &reply);
    bool callProcedure(const RpcCall &call, Reply &reply, bool last, bool fromBatch);
    bool fail(Reply &reply, const SqlError &e, uint16_t curCmd = 0);
    TranslateContext context() const;
    void armFault(const QString &sql, Reply &reply);
    void meetFault(TdsFault::Kind kind, ReplyWriter &w);

    Connection m_conn;
    uint16_t m_spid;
    const ServerConfig &m_cfg;
    StatsSink &m_stats;
    int m_packetSize = kDefaultPacketSize;
    uint32_t m_tdsVersion = 0x74000004;
    ::sqlite3 *m_db = nullptr;
    SessionInfo m_info;
    bool m_nocount = false;
    int m_trancount = 0;
    struct Prepared {
        QString sql;
        QString declaration; // "@P1 nvarchar(40),@P2 int"
        QStringList paramNames;
    };
    QHash<int, Prepared> m_prepared;
    int m_nextHandle = 1;
};

} // namespace tds
