// Runs one translated statement on SQLite and streams its result as TDS tokens.
#pragma once

#include "SqlTranslate.h"
#include "TdsRpc.h"
#include "TdsTokens.h"

#include <QHash>

struct sqlite3;

namespace tds {

// Parameter values by lower-case name ("@p1").
using ParamMap = QHash<QString, Value>;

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
ExecOutcome executeStatement(sqlite3 *db, const Statement &st, const Translation &tr, const ParamMap &params,
                             Reply &reply, bool metadataOnly = false);

uint16_t curCmdFor(StatementKind k);

// Column type from a declared SQLite type such as "NVARCHAR(40)", "INT", "DATETIME".
bool columnFromDecl(const char *decl, Column &c);

} // namespace tds
