// SQLite extensions that make it behave like SQL Server with Turkish_CI_AS:
// the TURKISH_CI collation, a case-insensitive LIKE with [..] sets, Turkish UPPER/LOWER
// and the T-SQL functions the translated queries call.
#pragma once

#include <QString>

struct sqlite3;

namespace tds {

struct SessionInfo {
    QString database;
    QString user;
    int spid = 0;
};

// Registers everything on one connection; `info` must outlive it.
void registerTurkishSql(sqlite3 *db, const SessionInfo *info);

// Exposed for tests: -1/0/1 like the collation, and the LIKE matcher.
int turkishCompare(const QString &a, const QString &b);
bool turkishLike(const QString &text, const QString &pattern, QChar escape = QChar());

} // namespace tds
