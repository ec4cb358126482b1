// The catalog procedures ODBC drivers call (sp_datatype_info, sp_tables, sp_columns),
// answered with SQLite queries over sqlite_master so the result sets look like SQL Server's.
#pragma once

#include "TdsRpc.h"

#include <optional>

struct sqlite3;

namespace tds {

// Registers tds_coltype(), which the catalog queries use.
void registerCatalogFunctions(sqlite3 *db);

// SQLite text for a catalog procedure, or nullopt when `name` is not one of them.
std::optional<QString> catalogQuery(const QString &name, const std::vector<Param> &params, const QString &database);

} // namespace tds
