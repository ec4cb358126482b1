// Runs one translated statement on SQLite and streams its result as TDS tokens.
#pragma once

#include "SqlTranslate.h"
#include "TdsRpc.h"
#include "TdsTokens.h"

#include <QHash>

#include <functional>

struct sqlite3;

namespace tds {

// Token stream of one reply. The DONE of a statement is held back until the next
// token shows whether more follows, so the last one can be marked final.
class Reply {
public:
    explicit Reply(ReplyWriter &w) : writer(w) {}
    ReplyWriter &writer;
    Writer &out() { return writer.out(); }
    uint8_t doneToken = Token::Done; // DONEINPROC inside procedures

    void beforeToken() { flushPending(true); }
    void pendDone(uint16_t status, uint16_t curCmd, uint64_t rows);
    void flushPending(bool more);
    void error(const SqlError &e, const QString &server);
    bool hasPending() const { return m_pending; }

    // An injected fault: runs once, as soon as `faultAfterRows` ROW tokens of this reply are written.
    std::function<void()> fault;
    int faultAfterRows = 0;
    int rowsSent = 0;
    void rowBoundary() {
        if (fault && rowsSent >= faultAfterRows) fireFault();
    }
    void fireFault() {
        const std::function<void()> f = std::move(fault);
        fault = nullptr;
        f();
    }

private:
    bool m_pending = false;
    uint16_t m_status = 0, m_cmd = 0;
    uint64_t m_rows = 0;
};

struct ExecOutcome {
    enum Status { Ok, Failed, Cancelled } status = Ok;
    SqlError error;
    bool hasColumns = false;
    int64_t rows = 0;
};

// Executes `tr` (with the T-SQL `st` for messages) and writes COLMETADATA/ROW tokens.
// The caller writes the DONE. With metadataOnly, only the column description is sent.
// A `runtimeError` fails the statement where SQL Server would: after the column description.
ExecOutcome executeStatement(sqlite3 *db, const Statement &st, const Translation &tr, const ParamMap &params,
                             Reply &reply, bool metadataOnly = false,
                             const std::optional<SqlError> &runtimeError = {});

uint16_t curCmdFor(StatementKind k);

// Column type from a declared SQLite type such as "NVARCHAR(40)", "INT", "DATETIME".
bool columnFromDecl(const char *decl, Column &c);

} // namespace tds
