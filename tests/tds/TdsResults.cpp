#include "TdsResults.h"

#include "TdsCollation.h"
#include "TsqlRules.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>

#include <cmath>
#include <deque>

namespace tds {

void Reply::pendDone(uint16_t status, uint16_t curCmd, uint64_t rows) {
    flushPending(true);
    m_pending = true;
    m_status = status;
    m_cmd = curCmd;
    m_rows = rows;
}

void Reply::flushPending(bool more) {
    if (!m_pending) return;
    writeDone(out(), doneToken, m_status | (more ? DoneStatus::More : 0), m_cmd, m_rows);
    m_pending = false;
}

void Reply::error(const SqlError& e, const QString& server) {
    flushPending(true);
    writeMessage(out(), true, e.number, uint8_t(e.state), uint8_t(e.severity), e.message, server);
}

uint16_t curCmdFor(StatementKind k) {
    switch (k) {
    case StatementKind::Select:
        return 0xC1;
    case StatementKind::Insert:
        return 0xC3;
    case StatementKind::Delete:
        return 0xC4;
    case StatementKind::Update:
        return 0xC5;
    default:
        return 0;
    }
}

namespace {

struct StmtGuard {
    sqlite3_stmt* s = nullptr;
    ~StmtGuard() { sqlite3_finalize(s); }
};

} // namespace

bool columnFromDecl(const char* decl, Column& c) {
    if (!decl) return false;
    const QString d = QString::fromLatin1(decl).toUpper();
    auto size = [&](int fallback) {
        const int open = int(d.indexOf(QLatin1Char('(')));
        if (open < 0) return fallback;
        bool ok = false;
        const int n =
            d.mid(open + 1).section(QRegularExpression(QStringLiteral("[,)]")), 0, 0).trimmed().toInt(&ok);
        return ok && n > 0 ? n : fallback;
    };
    if (d.startsWith(QLatin1String("BIGINT"))) {
        c.type = ColType::BigInt;
    } else if (d.startsWith(QLatin1String("TINYINT"))) {
        c.type = ColType::TinyInt;
    } else if (d.startsWith(QLatin1String("SMALLINT"))) {
        c.type = ColType::SmallInt;
    } else if (d.startsWith(QLatin1String("INT"))) {
        c.type = ColType::Int;
    } else if (d.startsWith(QLatin1String("BIT"))) {
        c.type = ColType::Bit;
    } else if (d.startsWith(QLatin1String("REAL"))) {
        c.type = ColType::Real;
    } else if (d.startsWith(QLatin1String("FLOAT")) || d.startsWith(QLatin1String("DOUBLE"))) {
        c.type = ColType::Float;
    } else if (d.startsWith(QLatin1String("DECIMAL")) || d.startsWith(QLatin1String("NUMERIC")) ||
               d.contains(QLatin1String("MONEY"))) {
        c.type = ColType::Decimal;
        c.precision = uint8_t(std::clamp(size(18), 1, 38));
        const int comma = int(d.indexOf(QLatin1Char(',')));
        c.scale = d.contains(QLatin1String("MONEY")) ? 4
                  : comma > 0 ? uint8_t(d.mid(comma + 1).remove(QLatin1Char(')')).trimmed().toInt())
                              : 0;
        if (d.contains(QLatin1String("MONEY"))) c.precision = 19;
    } else if (d.startsWith(QLatin1String("DATETIME2"))) {
        c.type = ColType::DateTime2;
        c.scale = 7;
    } else if (d.startsWith(QLatin1String("DATETIME")) || d.startsWith(QLatin1String("SMALLDATETIME"))) {
        c.type = ColType::DateTime;
    } else if (d == QLatin1String("DATE")) {
        c.type = ColType::Date;
    } else if (d.contains(QLatin1String("BINARY")) || d.contains(QLatin1String("BLOB")) ||
               d == QLatin1String("IMAGE")) {
        c.type = ColType::VarBinary;
        c.length = std::clamp(size(8000), 1, 8000);
    } else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) ||
               d.contains(QLatin1String("CLOB"))) {
        if (d.startsWith(QLatin1Char('N'))) {
            c.type = ColType::NVarChar;
            c.length = std::clamp(size(4000), 1, 4000);
        } else {
            c.type = ColType::VarChar;
            c.length = std::clamp(size(8000), 1, 8000);
        }
    } else {
        return false;
    }
    return true;
}

namespace {

bool looksLikeGetDate(const char* p, int n) {
    DateTimeParts t;
    return n == 23 && parseDateTimeText(p, n, t);
}

// Text in the database's code page is VARCHAR, as a '...' literal or a VARCHAR column would be.
void textTypeFor(const QString& text, Column& c) {
    const bool fits = fitsCodePage(text, c.collation.codePage);
    c.type = fits ? ColType::VarChar : ColType::NVarChar;
    c.length = fits ? 8000 : 4000;
}

void typeFromValue(sqlite3_value* v, Column& c) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const int64_t i = sqlite3_value_int64(v);
        c.type = i >= INT32_MIN && i <= INT32_MAX ? ColType::Int : ColType::BigInt;
        break;
    }
    case SQLITE_FLOAT:
        c.type = ColType::Float;
        break;
    case SQLITE_BLOB:
        c.type = ColType::VarBinary;
        c.length = 8000;
        break;
    case SQLITE_TEXT:
        // GETDATE() and friends produce this exact shape; show it as a datetime.
        if (looksLikeGetDate(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)))
            c.type = ColType::DateTime;
        else
            textTypeFor(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                          sqlite3_value_bytes(v)),
                        c);
        break;
    default:
        c.type = ColType::NVarChar;
        c.length = 4000;
    }
}

QString sqlTypeName(const Column& c) {
    switch (c.type) {
    case ColType::TinyInt:
        return QStringLiteral("tinyint");
    case ColType::SmallInt:
        return QStringLiteral("smallint");
    case ColType::BigInt:
        return QStringLiteral("bigint");
    case ColType::Int:
        return QStringLiteral("int");
    case ColType::Bit:
        return QStringLiteral("bit");
    case ColType::Real:
        return QStringLiteral("real");
    case ColType::Float:
        return QStringLiteral("float");
    case ColType::Decimal:
        return QStringLiteral("numeric");
    case ColType::DateTime:
    case ColType::DateTime2:
    case ColType::Date:
        return QStringLiteral("datetime");
    case ColType::VarChar:
        return QStringLiteral("varchar");
    default:
        return QStringLiteral("nvarchar");
    }
}

// A cell of the current row, or of a buffered copy.
struct LiveCell {
    sqlite3_stmt* s;
    int i;
    int type() const { return sqlite3_column_type(s, i); }
    int64_t int64() const { return sqlite3_column_int64(s, i); }
    double real() const { return sqlite3_column_double(s, i); }
    const char* text() const { return reinterpret_cast<const char*>(sqlite3_column_text(s, i)); }
    const char* blob() const { return static_cast<const char*>(sqlite3_column_blob(s, i)); }
    int bytes() const { return sqlite3_column_bytes(s, i); }
};

struct CopiedCell {
    sqlite3_value* v;
    int type() const { return sqlite3_value_type(v); }
    int64_t int64() const { return sqlite3_value_int64(v); }
    double real() const { return sqlite3_value_double(v); }
    const char* text() const { return reinterpret_cast<const char*>(sqlite3_value_text(v)); }
    const char* blob() const { return static_cast<const char*>(sqlite3_value_blob(v)); }
    int bytes() const { return sqlite3_value_bytes(v); }
};

// Writes one cell; a SqlError when SQL Server would have refused the conversion.
template <typename Cell> std::optional<SqlError> writeCell(Writer& w, const Column& c, const Cell& v) {
    const int type = v.type();
    if (type == SQLITE_NULL) {
        writeNull(w, c);
        return std::nullopt;
    }
    // Only ask for text when the value is text: it would make SQLite format numbers.
    const bool isText = type == SQLITE_TEXT || type == SQLITE_BLOB;
    const char* text = !isText ? nullptr : type == SQLITE_BLOB ? v.blob() : v.text();
    const int bytes = isText ? v.bytes() : 0;
    auto conversionFailed = [&] {
        return SqlError{
            245, 16, 1,
            QStringLiteral("Conversion failed when converting the nvarchar value '%1' to data type %2.")
                .arg(QString::fromUtf8(text, bytes), sqlTypeName(c))};
    };
    switch (c.type) {
    case ColType::TinyInt:
    case ColType::SmallInt:
    case ColType::Int:
    case ColType::BigInt:
    case ColType::Bit: {
        int64_t i;
        if (type == SQLITE_INTEGER) {
            i = v.int64();
        } else if (type == SQLITE_FLOAT) {
            i = int64_t(std::trunc(v.real()));
        } else {
            bool ok = false;
            i = QByteArray(text, bytes).trimmed().toLongLong(&ok);
            if (!ok) return conversionFailed();
        }
        const int64_t lo = c.type == ColType::Int        ? INT32_MIN
                           : c.type == ColType::SmallInt ? INT16_MIN
                           : c.type == ColType::TinyInt  ? 0
                                                         : INT64_MIN;
        const int64_t hi = c.type == ColType::Int        ? INT32_MAX
                           : c.type == ColType::SmallInt ? INT16_MAX
                           : c.type == ColType::TinyInt  ? 255
                                                         : INT64_MAX;
        if (i < lo || i > hi)
            return SqlError{8115, 16, 2,
                            QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                                .arg(sqlTypeName(c))};
        writeInt(w, c, i);
        return std::nullopt;
    }
    case ColType::Real:
    case ColType::Float:
    case ColType::Decimal: {
        double d;
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            d = v.real();
        } else {
            bool ok = false;
            d = QByteArray(text, bytes).trimmed().toDouble(&ok);
            if (!ok)
                return SqlError{
                    8114, 16, 5,
                    QStringLiteral("Error converting data type nvarchar to %1.").arg(sqlTypeName(c))};
        }
        writeFloat(w, c, d);
        return std::nullopt;
    }
    case ColType::DateTime:
    case ColType::DateTime2:
    case ColType::Date:
        if (type == SQLITE_TEXT && writeDateTimeText(w, c, text, bytes)) return std::nullopt;
        return SqlError{
            241, 16, 1,
            QStringLiteral("Conversion failed when converting date and/or time from character string.")};
    case ColType::VarBinary:
        writeBinary(w, c, text, bytes);
        return std::nullopt;
    case ColType::VarChar:
    case ColType::NVarChar:
        if (type == SQLITE_INTEGER)
            writeText(w, c, QString::number(v.int64()));
        else if (type == SQLITE_FLOAT)
            writeText(w, c, QString::number(v.real(), 'g', 15));
        else
            writeText(w, c, QString::fromUtf8(text, bytes));
        return std::nullopt;
    }
    return std::nullopt;
}

struct ValueRow {
    std::vector<sqlite3_value*> cells;
    ValueRow() = default;
    ValueRow(ValueRow&& o) noexcept : cells(std::move(o.cells)) {}
    ~ValueRow() {
        for (sqlite3_value* v : cells)
            sqlite3_value_free(v);
    }
};

SqlError bindParams(sqlite3_stmt* s, const ParamMap& params) {
    const int n = sqlite3_bind_parameter_count(s);
    for (int i = 1; i <= n; ++i) {
        const char* rawName = sqlite3_bind_parameter_name(s, i);
        const QString name = QString::fromUtf8(rawName ? rawName : "").toLower();
        const auto it = params.find(name);
        if (it == params.end())
            return SqlError{137, 15, 2,
                            QStringLiteral("Must declare the scalar variable \"%1\".")
                                .arg(QString::fromUtf8(rawName ? rawName : "?"))};
        struct {
            sqlite3_stmt* s;
            int i;
            void operator()(std::monostate) const { sqlite3_bind_null(s, i); }
            void operator()(int64_t v) const { sqlite3_bind_int64(s, i, v); }
            void operator()(double v) const { sqlite3_bind_double(s, i, v); }
            void operator()(const QString& v) const {
                const QByteArray u = v.toUtf8();
                sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
            void operator()(const QByteArray& v) const {
                sqlite3_bind_blob(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            }
        } binder{s, i};
        std::visit(binder, it->value);
    }
    return SqlError{0, 0, 0, {}};
}

} // namespace

ExecOutcome executeStatement(sqlite3* db, const Statement& st, const Translation& tr, const ParamMap& params,
                             Reply& reply, bool metadataOnly, const std::optional<SqlError>& runtimeError) {
    ExecOutcome out;
    auto fail = [&](const SqlError& e) {
        out.status = ExecOutcome::Failed;
        out.error = e;
        return out;
    };
    StmtGuard stmt;
    const QByteArray sql = tr.sql.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt.s, nullptr) != SQLITE_OK)
        return fail(mapSqliteError(QString::fromUtf8(sqlite3_errmsg(db)), st));
    if (!stmt.s) // only comments
        return out;
    if (!metadataOnly) {
        const SqlError bindError = bindParams(stmt.s, params);
        if (bindError.number != 0) return fail(bindError);
    }

    const int ncol = sqlite3_column_count(stmt.s);
    if (ncol == 0) {
        if (metadataOnly) return out;
        if (runtimeError) return fail(*runtimeError);
        int rc;
        while ((rc = sqlite3_step(stmt.s)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) return fail(mapSqliteError(QString::fromUtf8(sqlite3_errmsg(db)), st));
        out.rows = sqlite3_changes64(db);
        return out;
    }

    out.hasColumns = true;
    std::vector<Column> cols(static_cast<size_t>(ncol));
    std::vector<bool> known(static_cast<size_t>(ncol));
    for (int i = 0; i < ncol; ++i) {
        Column& c = cols[size_t(i)];
        const char* name = sqlite3_column_name(stmt.s, i);
        const char* origin = sqlite3_column_origin_name(stmt.s, i);
        c.name = QString::fromUtf8(name ? name : "");
        c.collation = tr.collation;
        known[size_t(i)] = columnFromDecl(sqlite3_column_decltype(stmt.s, i), c);
        // ROW_NUMBER() and its kin are bigint, whatever SQLite's values look like.
        if (!origin && (tr.bigintNames.contains(c.name.toUpper()) || namesBigintFunction(c.name))) {
            c.type = ColType::BigInt;
            known[size_t(i)] = true;
        }
        // SQL Server leaves expression columns without an alias unnamed.
        if (!origin && !tr.names.contains(c.name)) c.name.clear();
        if (origin) {
            const char* collSeq = nullptr;
            int notNull = 0, primaryKey = 0, autoinc = 0;
            if (sqlite3_table_column_metadata(db, sqlite3_column_database_name(stmt.s, i),
                                              sqlite3_column_table_name(stmt.s, i), origin, nullptr, &collSeq,
                                              &notNull, &primaryKey, &autoinc) == SQLITE_OK) {
                c.nullable = !notNull;
                // Columns declared with the Turkish collation keep it whatever the database default.
                if (collSeq && qstricmp(collSeq, "TURKISH_CI") == 0) c.collation = turkishCollation();
            }
        }
    }

    // Expression columns take their type from the first non-null value; buffer a few rows for it.
    std::deque<ValueRow> buffered;
    std::vector<bool> inferred(static_cast<size_t>(ncol));
    int rc = SQLITE_ROW;
    auto allKnown = [&] { return std::all_of(known.begin(), known.end(), [](bool k) { return k; }); };
    if (!metadataOnly) {
        while (!allKnown() && buffered.size() < 64 && (rc = sqlite3_step(stmt.s)) == SQLITE_ROW) {
            ValueRow row;
            for (int i = 0; i < ncol; ++i) {
                sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(stmt.s, i));
                row.cells.push_back(v);
                Column& c = cols[size_t(i)];
                if (!known[size_t(i)] && sqlite3_value_type(v) != SQLITE_NULL) {
                    typeFromValue(v, c);
                    known[size_t(i)] = true;
                    inferred[size_t(i)] = true;
                } else if (inferred[size_t(i)] && c.type == ColType::VarChar &&
                           sqlite3_value_type(v) == SQLITE_TEXT) {
                    // Text the code page cannot hold makes the column NVARCHAR.
                    textTypeFor(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                                  sqlite3_value_bytes(v)),
                                c);
                }
            }
            buffered.push_back(std::move(row));
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return fail(mapSqliteError(QString::fromUtf8(sqlite3_errmsg(db)), st));
    }
    for (int i = 0; i < ncol; ++i)
        if (!known[size_t(i)]) cols[size_t(i)].type = ColType::NVarChar;

    // N'...' expressions are NVARCHAR even when their text would fit the code page.
    for (int i = 0; i < ncol && i < int(tr.unicodeColumns.size()); ++i)
        if (tr.unicodeColumns[size_t(i)] && cols[size_t(i)].type == ColType::VarChar && inferred[size_t(i)])
            cols[size_t(i)].type = ColType::NVarChar, cols[size_t(i)].length = 4000;
    if (!metadataOnly) {
        reply.rowBoundary(); // a fault "after 0 rows" comes before the column description
        if (reply.writer.cancelled()) {
            out.status = ExecOutcome::Cancelled;
            return out;
        }
    }
    reply.beforeToken();
    writeColMetadata(reply.out(), cols);
    if (metadataOnly) return out;
    if (runtimeError) return fail(*runtimeError);

    Writer& w = reply.out();
    auto writeRow = [&](auto cellAt) -> std::optional<SqlError> {
        const int rollback = w.size();
        w.u8(Token::Row);
        for (int i = 0; i < ncol; ++i) {
            if (auto e = writeCell(w, cols[size_t(i)], cellAt(i))) {
                w.buf.truncate(rollback);
                return e;
            }
        }
        ++out.rows;
        ++reply.rowsSent;
        return std::nullopt;
    };
    // Rows go out as packets fill, so a large result streams; false once the client cancelled.
    auto sendRow = [&]() {
        reply.rowBoundary();
        reply.writer.flushFull();
        if (!reply.writer.cancelled()) return true;
        out.status = ExecOutcome::Cancelled;
        return false;
    };
    for (ValueRow& row : buffered) {
        if (auto e = writeRow([&](int i) { return CopiedCell{row.cells[size_t(i)]}; })) return fail(*e);
        if (!sendRow()) return out;
    }
    buffered.clear();
    if (rc == SQLITE_ROW) {
        while ((rc = sqlite3_step(stmt.s)) == SQLITE_ROW) {
            if (auto e = writeRow([&](int i) { return LiveCell{stmt.s, i}; })) return fail(*e);
            if (!sendRow()) return out;
        }
        if (rc != SQLITE_DONE) return fail(mapSqliteError(QString::fromUtf8(sqlite3_errmsg(db)), st));
    }
    return out;
}

} // namespace tds
