#include "TdsCatalog.h"

#include "SqlTranslate.h"
#include "TdsResults.h"

#include <sqlite3.h>

namespace tds {

namespace {

// Argument by name, else by position when passed without a name.
Value arg(const std::vector<Param>& ps, int position, const char* name) {
    for (const Param& p : ps)
        if (p.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return p.value;
    if (position < int(ps.size()) && ps[size_t(position)].name.isEmpty()) return ps[size_t(position)].value;
    return {};
}

QString textArg(const std::vector<Param>& ps, int position, const char* name) {
    const Value v = arg(ps, position, name);
    if (const auto* s = std::get_if<QString>(&v)) {
        QString t = *s;
        while (t.endsWith(QChar(0))) // FreeTDS passes catalog names with their terminator
            t.chop(1);
        return t;
    }
    if (const auto* i = std::get_if<int64_t>(&v)) return QString::number(*i);
    return QString();
}

struct TypeRow {
    const char* name;
    int odbc3, odbc2;
    int size;
    const char *prefix, *suffix, *params;
    int searchable;
    int minScale, maxScale;
    int sqlType, sub, radix;
};

// What SQL Server reports for the types this fixture produces.
const TypeRow kTypes[] = {
    {"bit", -7, -7, 1, nullptr, nullptr, nullptr, 2, 0, 0, -7, -1, -1},
    {"bigint", -5, -5, 19, nullptr, nullptr, nullptr, 2, 0, 0, -5, -1, 10},
    {"nvarchar", -9, -9, 4000, "N'", "'", "max length", 3, -1, -1, -9, -1, -1},
    {"decimal", 3, 3, 38, nullptr, nullptr, "precision,scale", 2, 0, 38, 3, -1, 10},
    {"int", 4, 4, 10, nullptr, nullptr, nullptr, 2, 0, 0, 4, -1, 10},
    {"smallint", 5, 5, 5, nullptr, nullptr, nullptr, 2, 0, 0, 5, -1, 10},
    {"float", 6, 6, 53, nullptr, nullptr, nullptr, 2, -1, -1, 6, -1, 2},
    {"real", 7, 7, 24, nullptr, nullptr, nullptr, 2, -1, -1, 7, -1, 2},
    {"varchar", 12, 12, 8000, "'", "'", "max length", 3, -1, -1, 12, -1, -1},
    {"date", 91, 9, 10, "'", "'", nullptr, 3, -1, -1, 9, 1, -1},
    {"datetime", 93, 11, 23, "'", "'", nullptr, 3, 3, 3, 9, 3, -1},
    {"datetime2", 93, 11, 27, "'", "'", nullptr, 3, 0, 7, 9, 3, -1},
};

QString lit(const char* s) {
    return s ? quoted(QString::fromLatin1(s)) : QStringLiteral("NULL");
}

QString num(int n) {
    return n == -1 ? QStringLiteral("NULL") : QString::number(n);
}

QString datatypeInfo(const std::vector<Param>& ps) {
    const Value t = arg(ps, 0, "@data_type");
    const Value ver = arg(ps, 1, "@ODBCVer");
    const int64_t wanted = std::holds_alternative<int64_t>(t) ? std::get<int64_t>(t) : 0;
    const bool odbc3 = std::holds_alternative<int64_t>(ver) && std::get<int64_t>(ver) >= 3;
    QStringList rows;
    for (const TypeRow& r : kTypes) {
        if (wanted != 0 && wanted != r.odbc3 && wanted != r.odbc2) continue;
        const int code = wanted != 0 ? int(wanted) : odbc3 ? r.odbc3 : r.odbc2;
        rows << QStringLiteral(
                    "SELECT %1 AS TYPE_NAME, %2 AS DATA_TYPE, %3 AS \"PRECISION\", %4 AS LITERAL_PREFIX, "
                    "%5 AS LITERAL_SUFFIX, %6 AS CREATE_PARAMS, 1 AS NULLABLE, 0 AS CASE_SENSITIVE, "
                    "%7 AS SEARCHABLE, NULL AS UNSIGNED_ATTRIBUTE, 0 AS MONEY, NULL AS AUTO_INCREMENT, "
                    "%1 AS LOCAL_TYPE_NAME, %8 AS MINIMUM_SCALE, %9 AS MAXIMUM_SCALE, %10 AS SQL_DATA_TYPE, "
                    "%11 AS SQL_DATETIME_SUB, %12 AS NUM_PREC_RADIX, NULL AS INTERVAL_PRECISION, "
                    "0 AS USERTYPE")
                    .arg(lit(r.name), QString::number(code), QString::number(r.size), lit(r.prefix),
                         lit(r.suffix), lit(r.params), QString::number(r.searchable), num(r.minScale),
                         num(r.maxScale))
                    .arg(num(r.sqlType), num(r.sub), num(r.radix));
    }
    if (rows.isEmpty()) return QStringLiteral("SELECT 'int' AS TYPE_NAME, 4 AS DATA_TYPE WHERE 0");
    return rows.join(QLatin1String(" UNION ALL ")) + QLatin1String(" ORDER BY DATA_TYPE, TYPE_NAME");
}

// sp_tables patterns arrive as '%' or a name, possibly with brackets.
QString likeFilter(const QString& column, QString pattern) {
    pattern.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    if (pattern.isEmpty() || pattern == QLatin1String("%")) return QString();
    return QStringLiteral(" AND %1 LIKE %2").arg(column, quoted(pattern));
}

QString tables(const std::vector<Param>& ps, const QString& database) {
    const QString types = textArg(ps, 3, "@table_type").toUpper();
    QStringList kinds;
    if (types.isEmpty() || types.contains(QLatin1String("TABLE"))) kinds << QStringLiteral("'table'");
    if (types.isEmpty() || types.contains(QLatin1String("VIEW"))) kinds << QStringLiteral("'view'");
    if (kinds.isEmpty()) kinds << QStringLiteral("''");
    return QStringLiteral("SELECT %1 AS TABLE_QUALIFIER, 'dbo' AS TABLE_OWNER, name AS TABLE_NAME, "
                          "CASE type WHEN 'view' THEN 'VIEW' ELSE 'TABLE' END AS TABLE_TYPE, NULL AS REMARKS "
                          "FROM sqlite_master WHERE type IN (%2) AND name NOT LIKE 'sqlite[_]%'%3 "
                          "ORDER BY TABLE_TYPE, TABLE_NAME")
        .arg(quoted(database), kinds.join(QLatin1Char(',')),
             likeFilter(QStringLiteral("name"), textArg(ps, 0, "@table_name")));
}

QString columns(const std::vector<Param>& ps, const QString& database) {
    const QString table = textArg(ps, 0, "@table_name");
    return QStringLiteral(
               "SELECT %1 AS TABLE_QUALIFIER, 'dbo' AS TABLE_OWNER, m.name AS TABLE_NAME, p.name AS "
               "COLUMN_NAME, "
               "tds_coltype(p.type, 'data_type') AS DATA_TYPE, tds_coltype(p.type, 'type_name') AS "
               "TYPE_NAME, "
               "tds_coltype(p.type, 'precision') AS \"PRECISION\", tds_coltype(p.type, 'length') AS LENGTH, "
               "tds_coltype(p.type, 'scale') AS SCALE, tds_coltype(p.type, 'radix') AS RADIX, "
               "1 - p.\"notnull\" AS NULLABLE, NULL AS REMARKS, p.dflt_value AS COLUMN_DEF, "
               "tds_coltype(p.type, 'data_type') AS SQL_DATA_TYPE, NULL AS SQL_DATETIME_SUB, "
               "tds_coltype(p.type, 'octets') AS CHAR_OCTET_LENGTH, p.cid + 1 AS ORDINAL_POSITION, "
               "CASE p.\"notnull\" WHEN 1 THEN 'NO' ELSE 'YES' END AS IS_NULLABLE, 0 AS SS_DATA_TYPE "
               "FROM sqlite_master m JOIN pragma_table_info(m.name) p "
               "WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite[_]%'%2%3 ORDER BY m.name, "
               "p.cid")
        .arg(quoted(database), likeFilter(QStringLiteral("m.name"), table),
             likeFilter(QStringLiteral("p.name"), textArg(ps, 3, "@column_name")));
}

// tds_coltype(decl, field): how a declared column type shows in catalog results.
void fnColType(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Column c;
    const char* decl = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!columnFromDecl(decl, c)) {
        c.type = ColType::NVarChar;
        c.length = 4000;
    }
    const TypeRow* row = &kTypes[2];
    int precision = 0, length = 0;
    switch (c.type) {
    case ColType::Bit:
        row = &kTypes[0];
        precision = length = 1;
        break;
    case ColType::BigInt:
        row = &kTypes[1];
        precision = 19;
        length = 8;
        break;
    case ColType::Decimal:
        row = &kTypes[3];
        precision = c.precision;
        length = c.precision + 2;
        break;
    case ColType::TinyInt:
    case ColType::Int:
        row = &kTypes[4];
        precision = 10;
        length = 4;
        break;
    case ColType::SmallInt:
        row = &kTypes[5];
        precision = 5;
        length = 2;
        break;
    case ColType::Float:
        row = &kTypes[6];
        precision = 15;
        length = 8;
        break;
    case ColType::Real:
        row = &kTypes[7];
        precision = 7;
        length = 4;
        break;
    case ColType::Date:
        row = &kTypes[9];
        precision = 10;
        length = 6;
        break;
    case ColType::DateTime:
        row = &kTypes[10];
        precision = 23;
        length = 16;
        break;
    case ColType::DateTime2:
        row = &kTypes[11];
        precision = 27;
        length = 16;
        break;
    case ColType::VarBinary:
        row = &kTypes[2];
        precision = length = c.length;
        break;
    case ColType::VarChar:
        row = &kTypes[8];
        precision = length = c.length;
        break;
    case ColType::NVarChar:
        precision = c.length;
        length = c.length * 2;
        break;
    }
    const QByteArray field = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[1])));
    if (field == "type_name") return sqlite3_result_text(ctx, row->name, -1, SQLITE_STATIC);
    if (field == "data_type") return sqlite3_result_int(ctx, row->odbc2 == 11 ? 11 : row->odbc3);
    if (field == "precision") return sqlite3_result_int(ctx, precision);
    if (field == "length") return sqlite3_result_int(ctx, length);
    if (field == "scale")
        return c.type == ColType::Decimal ? sqlite3_result_int(ctx, c.scale) : sqlite3_result_null(ctx);
    if (field == "radix")
        return row->radix < 0 ? sqlite3_result_null(ctx) : sqlite3_result_int(ctx, row->radix);
    if (field == "octets") return isText(c.type) ? sqlite3_result_int(ctx, length) : sqlite3_result_null(ctx);
    sqlite3_result_null(ctx);
}

} // namespace

void registerCatalogFunctions(sqlite3* db) {
    sqlite3_create_function(db, "tds_coltype", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, fnColType,
                            nullptr, nullptr);
}

std::optional<QString> catalogQuery(const QString& name, const std::vector<Param>& params,
                                    const QString& database) {
    if (name == QLatin1String("sp_datatype_info") || name == QLatin1String("sp_datatype_info_100"))
        return datatypeInfo(params);
    if (name == QLatin1String("sp_tables")) return tables(params, database);
    if (name == QLatin1String("sp_columns") || name == QLatin1String("sp_columns_100"))
        return columns(params, database);
    return std::nullopt;
}

} // namespace tds
