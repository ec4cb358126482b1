// Just enough T-SQL -> SQLite translation for the queries ERP readers send:
// batch splitting, TOP -> LIMIT, N'' literals, [names], dbo./db.. prefixes, ISNULL,
// CONVERT, table hints, @@globals, and SQLite errors mapped to SQL Server's.
#pragma once

#include "TdsCollation.h"

#include <QSet>
#include <QString>

#include <vector>

namespace tds {

struct SqlToken {
    enum Kind { Space, Comment, Word, Bracketed, Quoted, String, NString, Number, Variable, Global, Punct } kind;
    QString text;
    bool significant() const { return kind != Space && kind != Comment; }
};
std::vector<SqlToken> tokenize(const QString &sql);

enum class StatementKind { Select, Insert, Update, Delete, Set, Use, Exec, Transaction, Other };

struct Statement {
    StatementKind kind = StatementKind::Other;
    QString keyword; // first word, upper-case
    QString text;    // the T-SQL text
    std::vector<SqlToken> tokens;
};
// Splits on ';' and on keywords that start a new statement, as T-SQL allows.
std::vector<Statement> splitBatch(const QString &batch);

struct TranslateContext {
    QString database = QStringLiteral("ETA_TEST");
    QString user = QStringLiteral("eta");
    int spid = 51;
    int trancount = 0;
    // The database default: plain '...' literals are read in its code page.
    Collation collation = turkishCollation();
};

struct Translation {
    QString sql;
    QSet<QString> names; // identifiers and aliases as written; other result columns are unnamed
    Collation collation = turkishCollation();
    QSet<QString> bigintNames;        // upper-case aliases of bigint results such as ROW_NUMBER()
    std::vector<bool> unicodeColumns; // result columns that are N'...' expressions, by position
};
Translation translate(const Statement &st, const TranslateContext &ctx);
inline Translation translate(const QString &sql, const TranslateContext &ctx = {})
{
    Statement st;
    st.text = sql;
    st.tokens = tokenize(sql);
    return translate(st, ctx);
}

struct SqlError {
    int number = 50000;
    int severity = 16;
    int state = 1;
    QString message;
};
SqlError mapSqliteError(const QString &sqliteMessage, const Statement &st);

// T-SQL quoting of a name inside a message: 'O''NEIL'.
QString quoted(const QString &s);

} // namespace tds
