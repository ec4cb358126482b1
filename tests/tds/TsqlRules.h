// What SQL Server refuses, or types differently, that SQLite would quietly accept. Checked on the
// T-SQL text before translation and answered with SQL Server's error numbers, severities and texts.
#pragma once

#include "SqlTranslate.h"
#include "TdsRpc.h"

#include <optional>

struct sqlite3;

namespace tds {

// Parse-time errors: a batch holding such a statement runs none of its statements.
std::optional<SqlError> checkSyntax(const Statement &st);

// Errors binding the statement to its tables (before it runs).
std::optional<SqlError> checkBinding(const Statement &st);

// String literals and text parameters compared with (or assigned to) numeric or date columns
// that SQL Server fails to convert while the statement runs.
std::optional<SqlError> checkConversions(sqlite3 *db, const Statement &st, const ParamMap &params);

struct ResultHints {
    QSet<QString> bigintNames;  // upper-case aliases of ROW_NUMBER(), RANK(), COUNT_BIG() ... columns
    std::vector<bool> unicode;  // per column of the outermost select list: an N'...' expression
};
ResultHints resultHints(const Statement &st);

// Whether an unnamed result column (named by SQLite after its expression) is one of those functions.
bool namesBigintFunction(const QString &columnName);

} // namespace tds
