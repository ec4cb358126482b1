// A small SQL Server stand-in for tests: speaks TDS 7.4 (TLS optional) on 127.0.0.1 and
// answers from SQLite, so the QODBC + FreeTDS path can be exercised without a real server.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;

// What the server offers in PRELOGIN: no TLS; TLS for the login only unless the client asks for
// more; TLS for the whole session whenever the client can; TLS for the whole session or no session.
enum class TdsEncryption { NotSupported, Off, On, Required };
// What a session ended up with.
enum class TdsTls { None, LoginOnly, Full };

// Outside the class so that `Options o = {}` can default its members.
struct TdsServerOptions {
    QString user = QStringLiteral("eta");
    QString password = QStringLiteral("Gizli*123");
    QString database = QStringLiteral("ETA_TEST");
    QString sqlitePath; // empty: build the sample ERP database in memory
    int extraCards = 0; // generated stock cards added to the sample, for volume runs
    // The database default: plain '...' literals are read in its code page (what it lacks becomes '?').
    // The sample's text columns are VARCHAR in Turkish_CI_AS whatever this says, as an ERP's would be.
    // Turkish_CI_AS, Turkish_CS_AS, Latin1_General_CI_AS, Latin1_General_CS_AS, SQL_Latin1_General_CP1_CI_AS.
    QString databaseCollation = QStringLiteral("Turkish_CI_AS");
    // TLS with a self-signed certificate made in code (certificatePem()).
    TdsEncryption encryption = TdsEncryption::NotSupported;
    quint16 port = 0;   // 0: any free port
};

// A one-shot failure of the server side of a session, for testing how clients cope.
struct TdsFault {
    enum Kind {
        None,
        Drop,      // the socket is shut down and closed
        BlackHole, // the session sends nothing more and acts on nothing (ATTENTION: counted, unanswered)
        Busy       // the session stops sending but answers ATTENTION with DONE_ATTN and stays usable
    };
    Kind kind = None;
    int afterRows = 0; // ROW tokens sent (and flushed) before the fault; 0 = before COLMETADATA
    // Hits the next request whose SQL text (a batch, or the statement of sp_executesql, sp_prepexec or
    // sp_execute) contains this, case-insensitively; empty: the next request with SQL text.
    QString when;
};

class TdsServer {
public:
    using Options = TdsServerOptions;

    explicit TdsServer(Options o = {});
    ~TdsServer(); // stops
    TdsServer(const TdsServer &) = delete;
    TdsServer &operator=(const TdsServer &) = delete;

    // Listens on 127.0.0.1 and returns the port; throws std::runtime_error on failure.
    quint16 start();
    void stop();

    int connectionCount() const; // accepted so far
    QString lastBatch() const;   // last SQL text received (batch or RPC statement)
    QStringList statements() const; // every SQL text received, in order
    QStringList rpcCalls() const;   // procedure names of RPC requests, in order ("sp_prepexec", ...)
    void clearStatements();

    // Arms `f` for the next matching request (replacing a fault not yet hit). A request that ends
    // before `afterRows` rows meets the fault at its end instead of getting its reply.
    void injectFault(const TdsFault &f);
    // Client request messages received: batches, RPCs, transaction requests, attentions.
    int requestCount() const;
    // ATTENTIONs that arrived while a request was being answered (or held by a fault). One that comes
    // after a complete reply is acknowledged but not counted: QODBC sends one on every connection open,
    // when it leaves its type-info probe (sp_datatype_info_100) half read.
    int attentionCount() const;

    TdsTls lastSessionTls() const;  // of the session that logged in last
    QByteArray certificatePem() const; // the server's TLS certificate, for clients that verify it

    // Adds `cards` generated cards, each with one EAN-13 barcode and a purchase and a sales price.
    static void fillLargeStock(sqlite3 *db, int cards);
    static void fillLargeStock(const QString &sqlitePath, int cards);

    struct Shared;

private:
    void acceptLoop();
    std::unique_ptr<Shared> d;
};
