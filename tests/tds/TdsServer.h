// A small SQL Server stand-in for tests: speaks TDS 7.4 (no TLS) on 127.0.0.1 and
// answers from SQLite, so the QODBC + FreeTDS path can be exercised without a real server.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;

// Outside the class so that `Options o = {}` can default its members.
struct TdsServerOptions {
    QString user = QStringLiteral("eta");
    QString password = QStringLiteral("Gizli*123");
    QString database = QStringLiteral("ETA_TEST");
    QString sqlitePath; // empty: build the sample ERP database in memory
    int extraCards = 0; // generated stock cards added to the sample, for volume runs
    quint16 port = 0;   // 0: any free port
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

    // Adds `cards` generated cards, each with one EAN-13 barcode and a purchase and a sales price.
    static void fillLargeStock(sqlite3 *db, int cards);
    static void fillLargeStock(const QString &sqlitePath, int cards);

    struct Shared;

private:
    void acceptLoop();
    std::unique_ptr<Shared> d;
};
