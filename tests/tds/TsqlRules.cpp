#include "TsqlRules.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>

#include <sqlite3.h>

namespace tds {

namespace {

// T-SQL reserved words that can follow an expression or a table; none of them is an alias.
bool isReserved(const QString& up) {
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char* w :
             {"ADD",       "ALL",    "AND",    "ANY",      "AS",      "ASC",    "BETWEEN", "BY",    "CASE",
              "CROSS",     "DELETE", "DESC",   "DISTINCT", "ELSE",    "END",    "EXCEPT",  "EXEC",  "EXECUTE",
              "EXISTS",    "FOR",    "FROM",   "FULL",     "GROUP",   "HAVING", "IN",      "INNER", "INSERT",
              "INTERSECT", "INTO",   "IS",     "JOIN",     "LEFT",    "LIKE",   "NOT",     "NULL",  "ON",
              "OPTION",    "OR",     "ORDER",  "OUTER",    "PERCENT", "RIGHT",  "SELECT",  "SET",   "THEN",
              "TOP",       "UNION",  "UPDATE", "VALUES",   "WHEN",    "WHERE",  "WITH"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words.contains(up);
}

const char* const kRankingFunctions[] = {"ROW_NUMBER", "RANK", "DENSE_RANK", "NTILE"};
const char* const kOrderedWindowFunctions[] = {"ROW_NUMBER", "RANK", "DENSE_RANK", "NTILE", "LAG", "LEAD"};

SqlError syntaxNear(const SqlToken& t) {
    if (t.kind == SqlToken::Word && isReserved(t.text.toUpper()))
        return {156, 15, 1, QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(t.text)};
    return {102, 15, 1, QStringLiteral("Incorrect syntax near '%1'.").arg(t.text)};
}

// The significant tokens of a statement with their parenthesis depth and pairs.
class Tokens {
public:
    explicit Tokens(const Statement& st) {
        for (const SqlToken& t : st.tokens)
            if (t.significant()) v.push_back(&t);
        n = int(v.size());
        depth.assign(size_t(n), 0);
        match.assign(size_t(n), -1);
        std::vector<int> open;
        int d = 0;
        for (int i = 0; i < n; ++i) {
            if (punct(i, ")")) {
                if (!open.empty()) {
                    match[size_t(i)] = open.back();
                    match[size_t(open.back())] = i;
                    open.pop_back();
                }
                d = std::max(0, d - 1);
            }
            depth[size_t(i)] = d; // a parenthesis has the depth outside it
            if (punct(i, "(")) {
                open.push_back(i);
                ++d;
            }
        }
    }

    int n = 0;
    std::vector<const SqlToken*> v;
    std::vector<int> depth, match;

    const SqlToken& at(int i) const { return *v[size_t(i)]; }
    int d(int i) const { return depth[size_t(i)]; }
    QString up(int i) const { return i >= 0 && i < n ? v[size_t(i)]->text.toUpper() : QString(); }
    bool word(int i, const char* w) const {
        return i >= 0 && i < n && v[size_t(i)]->kind == SqlToken::Word &&
               v[size_t(i)]->text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool punct(int i, const char* p) const {
        return i >= 0 && i < n && v[size_t(i)]->kind == SqlToken::Punct &&
               v[size_t(i)]->text == QLatin1String(p);
    }
    bool identifier(int i) const {
        if (i < 0 || i >= n) return false;
        const SqlToken& t = at(i);
        return t.kind == SqlToken::Bracketed || t.kind == SqlToken::Quoted ||
               (t.kind == SqlToken::Word && !isReserved(t.text.toUpper()));
    }
    // Index of the ')' closing the '(' at i, or n.
    int close(int i) const { return match[size_t(i)] >= 0 ? match[size_t(i)] : n; }
    QString name(int i) const {
        const SqlToken& t = at(i);
        if (t.kind == SqlToken::Bracketed || t.kind == SqlToken::Quoted)
            return t.text.mid(1, t.text.size() - 2);
        return t.text;
    }
    // Whitespace-free upper-case text of [b, e), for comparing expressions.
    QString key(int b, int e) const {
        QString k;
        for (int i = b; i < e; ++i)
            k += at(i).kind == SqlToken::Bracketed || at(i).kind == SqlToken::Quoted ? name(i).toUpper()
                                                                                     : up(i);
        return k;
    }
};

// One SELECT ... up to the end of its parentheses or the next UNION.
struct Block {
    int select = 0, end = 0, depth = 0;
    bool distinct = false;
    int top = -1;
    bool percent = false;
    int listBegin = 0, listEnd = 0;
    std::vector<std::pair<int, int>> items;
    std::vector<int> clauses; // FROM, WHERE, GROUP, HAVING, ORDER, OFFSET, FOR, OPTION at the block's depth
    int from = -1, where = -1, groupBy = -1, having = -1, orderBy = -1;
    bool offset = false, forXml = false;

    int clauseEnd(int start) const {
        for (int c : clauses)
            if (c > start) return c;
        return end;
    }
    bool hasStar(const Tokens& t) const {
        for (const auto& [b, e] : items)
            if (t.punct(e - 1, "*") && (e - b == 1 || t.punct(e - 2, "."))) return true;
        return false;
    }
};

std::vector<Block> findBlocks(const Tokens& t) {
    std::vector<Block> out;
    for (int i = 0; i < t.n; ++i) {
        if (!t.word(i, "SELECT")) continue;
        Block b;
        b.select = i;
        b.depth = t.d(i);
        int j = i + 1;
        while (j < t.n && !(t.d(j) < b.depth) &&
               !(t.d(j) == b.depth && (t.word(j, "UNION") || t.word(j, "EXCEPT") || t.word(j, "INTERSECT") ||
                                       t.word(j, "SELECT"))))
            ++j;
        b.end = j;
        int k = i + 1;
        if (t.word(k, "DISTINCT") || t.word(k, "ALL")) b.distinct = t.word(k++, "DISTINCT");
        if (t.word(k, "TOP")) {
            b.top = k++;
            k = t.punct(k, "(") ? t.close(k) + 1 : k + 1;
            if (t.word(k, "PERCENT")) b.percent = true, ++k;
            if (t.word(k, "WITH") && t.word(k + 1, "TIES")) k += 2;
        }
        b.listBegin = std::min(k, b.end);
        for (int c = b.listBegin; c < b.end; ++c) {
            if (t.d(c) != b.depth || t.at(c).kind != SqlToken::Word) continue;
            const QString w = t.up(c);
            if (w == QLatin1String("FROM"))
                b.from = c;
            else if (w == QLatin1String("WHERE"))
                b.where = c;
            else if (w == QLatin1String("GROUP") && t.word(c + 1, "BY"))
                b.groupBy = c;
            else if (w == QLatin1String("HAVING"))
                b.having = c;
            else if (w == QLatin1String("ORDER") && t.word(c + 1, "BY"))
                b.orderBy = c;
            else if (w == QLatin1String("OFFSET"))
                b.offset = true;
            else if (w == QLatin1String("FOR") && t.word(c + 1, "XML"))
                b.forXml = true;
            else if (w != QLatin1String("OPTION") && w != QLatin1String("INTO"))
                continue;
            b.clauses.push_back(c);
        }
        b.listEnd = b.clauses.empty() ? b.end : b.clauses.front();
        int itemStart = b.listBegin;
        for (int c = b.listBegin; c <= b.listEnd; ++c) {
            if (c == b.listEnd || (t.d(c) == b.depth && t.punct(c, ","))) {
                if (c > itemStart) b.items.emplace_back(itemStart, c);
                itemStart = c + 1;
            }
        }
        out.push_back(std::move(b));
    }
    return out;
}

// The innermost block holding token i.
const Block* blockAt(const std::vector<Block>& blocks, int i) {
    const Block* found = nullptr;
    for (const Block& b : blocks)
        if (b.select <= i && i < b.end) found = &b;
    return found;
}

// The alias of a select item [b, e), or -1: "expr AS a", "expr a", "a = expr".
int itemAlias(const Tokens& t, int b, int e) {
    if (e - b >= 3 && t.word(e - 2, "AS")) return e - 1;
    if (e - b >= 2 && t.identifier(e - 1) && !t.punct(e - 2, ".")) {
        const SqlToken& prev = t.at(e - 2);
        if (prev.kind != SqlToken::Punct || prev.text == QLatin1String(")")) return e - 1;
    }
    if (e - b >= 3 && t.identifier(b) && t.punct(b + 1, "=")) return b;
    return -1;
}

// Whether [b, e) is a plain column reference such as STKKOD, K.STKKOD or [dbo].[T].[C].
bool isColumnRef(const Tokens& t, int b, int e) {
    if (e <= b) return false;
    for (int i = b; i < e; ++i) {
        const bool wantName = (i - b) % 2 == 0;
        if (wantName ? !t.identifier(i) : !t.punct(i, ".")) return false;
    }
    return (e - b) % 2 == 1;
}

// Items of the ORDER BY starting at `orderBy`, without ASC/DESC.
std::vector<std::pair<int, int>> orderItems(const Tokens& t, const Block& b) {
    std::vector<std::pair<int, int>> out;
    const int end = b.clauseEnd(b.orderBy);
    int start = b.orderBy + 2;
    for (int c = start; c <= end; ++c) {
        if (c == end || (t.d(c) == b.depth && t.punct(c, ","))) {
            int last = c;
            if (last > start && (t.word(last - 1, "ASC") || t.word(last - 1, "DESC"))) --last;
            if (last > start) out.emplace_back(start, last);
            start = c + 1;
        }
    }
    return out;
}

// A "(SELECT" where a table goes: after FROM, JOIN, APPLY or a comma of the FROM list.
bool derivedTableAt(const Tokens& t, int k) {
    return t.punct(k, "(") && t.word(k + 1, "SELECT") &&
           (t.word(k - 1, "FROM") || t.word(k - 1, "JOIN") || t.word(k - 1, "APPLY") || t.punct(k - 1, ","));
}

bool isInteger(const SqlToken& tok) {
    return tok.kind == SqlToken::Number && !tok.text.contains(QLatin1Char('.')) &&
           !tok.text.contains(QLatin1Char('e'), Qt::CaseInsensitive);
}

std::optional<SqlError> checkTop(const Tokens& t, const Block& b) {
    int k = b.top + 1;
    if (t.punct(k, "(")) {
        const int close = t.close(k);
        if (close - k == 3 && t.punct(k + 1, "-") && t.at(k + 2).kind == SqlToken::Number)
            return SqlError{127, 15, 1, QStringLiteral("A TOP N value may not be negative.")};
        if (close - k == 2 && t.at(k + 1).kind == SqlToken::Number && !isInteger(t.at(k + 1)) && !b.percent)
            return SqlError{1060, 15, 1,
                            QStringLiteral("The number of rows provided for a TOP or FETCH clauses row count "
                                           "parameter must be an integer.")};
        return std::nullopt;
    }
    if (k >= t.n) return SqlError{102, 15, 1, QStringLiteral("Incorrect syntax near 'TOP'.")};
    // Without parentheses only a constant may follow: "TOP @n" is a syntax error.
    if (t.at(k).kind != SqlToken::Number) return syntaxNear(t.at(k));
    if (!isInteger(t.at(k)) && !b.percent)
        return SqlError{1060, 15, 1,
                        QStringLiteral("The number of rows provided for a TOP or FETCH clauses row count "
                                       "parameter must be an integer.")};
    return std::nullopt;
}

} // namespace

std::optional<SqlError> checkSyntax(const Statement& st) {
    const Tokens t(st);
    for (int i = 0; i < t.n; ++i) {
        const SqlToken& tok = t.at(i);
        if (tok.kind == SqlToken::Punct && tok.text == QLatin1String("`")) return syntaxNear(tok);
        if (t.punct(i, "=") && t.punct(i + 1, "=")) return syntaxNear(t.at(i + 1));
        // SQL Server has no LIMIT: "... LIMIT 5" fails on the word.
        if (t.word(i, "LIMIT") && i + 1 < t.n &&
            (t.at(i + 1).kind == SqlToken::Number || t.at(i + 1).kind == SqlToken::Variable ||
             t.punct(i + 1, "(")))
            return SqlError{102, 15, 1, QStringLiteral("Incorrect syntax near '%1'.").arg(tok.text)};
        if (t.word(i, "IN") && t.punct(i + 1, "(") && t.punct(i + 2, ")")) return syntaxNear(t.at(i + 2));
    }

    const std::vector<Block> blocks = findBlocks(t);
    for (int i = 0; i < t.n; ++i) {
        if (t.at(i).kind != SqlToken::Word || !t.punct(i + 1, "(")) continue;
        const QString fn = t.up(i);
        bool ordered = false;
        for (const char* f : kOrderedWindowFunctions)
            ordered = ordered || fn == QLatin1String(f);
        if (!ordered) continue;
        const int over = t.close(i + 1) + 1;
        if (!t.word(over, "OVER"))
            return SqlError{10753, 15, 1,
                            QStringLiteral("The function '%1' must have an OVER clause.").arg(fn)};
        if (!t.punct(over + 1, "(")) continue; // a named window
        const int open = over + 1, close = t.close(open);
        bool hasOrder = false;
        for (int k = open + 1; k < close; ++k)
            hasOrder = hasOrder || (t.d(k) == t.d(open) + 1 && t.word(k, "ORDER") && t.word(k + 1, "BY"));
        if (!hasOrder)
            return SqlError{
                4112, 15, 1,
                QStringLiteral("The function '%1' must have an OVER clause with ORDER BY.").arg(fn)};
        // Ranking happens after WHERE, GROUP BY and HAVING; it cannot filter them.
        if (const Block* b = blockAt(blocks, i)) {
            int clause = -1;
            for (int c : b->clauses)
                if (c < i) clause = c;
            if (clause >= 0 &&
                (clause == b->where || clause == b->groupBy || clause == b->having || clause == b->from))
                return SqlError{
                    4108, 15, 1,
                    QStringLiteral("Windowed functions can only appear in the SELECT or ORDER BY clauses.")};
        }
    }

    for (const Block& b : blocks) {
        if (b.top >= 0)
            if (auto e = checkTop(t, b)) return e;
        if (b.orderBy >= 0 && b.depth > 0 && b.top < 0 && !b.offset && !b.forXml)
            return SqlError{
                1033, 15, 1,
                QStringLiteral("The ORDER BY clause is invalid in views, inline functions, derived tables, "
                               "subqueries, and common table expressions, unless TOP, OFFSET or FOR XML "
                               "is also specified.")};
        if (b.from >= 0) {
            // A derived table needs a name: "FROM (SELECT ...)" alone is a syntax error at ')' or what
            // follows.
            const int fromEnd = b.clauseEnd(b.from);
            for (int k = b.from + 1; k < fromEnd; ++k) {
                if (t.d(k) != b.depth || !derivedTableAt(t, k)) continue;
                const int close = t.close(k);
                if (close >= t.n) break;
                const int next = close + 1;
                if (next >= t.n) return syntaxNear(t.at(close));
                if (!t.word(next, "AS") && !t.identifier(next)) return syntaxNear(t.at(next));
                k = close;
            }
        }
        if (b.orderBy >= 0 && !b.hasStar(t)) {
            for (const auto& [ob, oe] : orderItems(t, b)) {
                if (oe - ob == 1 && isInteger(t.at(ob))) {
                    const qlonglong pos = t.at(ob).text.toLongLong();
                    if (pos < 1 || pos > qlonglong(b.items.size()))
                        return SqlError{
                            108, 16, 1,
                            QStringLiteral("The ORDER BY position number %1 is out of range of the "
                                           "number of items in the select list.")
                                .arg(pos)};
                    continue;
                }
                if (!b.distinct) continue;
                // With DISTINCT, each ORDER BY item must be one of the selected expressions or aliases.
                const QString key = t.key(ob, oe);
                const bool ref = isColumnRef(t, ob, oe);
                bool found = false;
                for (const auto& [ib, ie] : b.items) {
                    const int alias = itemAlias(t, ib, ie);
                    const int exprBegin = alias == ib ? ib + 2 : ib;
                    const int exprEnd =
                        alias >= 0 && alias != ib ? (t.word(alias - 1, "AS") ? alias - 1 : alias) : ie;
                    found = found || t.key(exprBegin, exprEnd) == key ||
                            (alias >= 0 && oe - ob == 1 && t.name(alias).toUpper() == t.name(ob).toUpper()) ||
                            (ref && isColumnRef(t, exprBegin, exprEnd) &&
                             t.name(exprEnd - 1).toUpper() == t.name(oe - 1).toUpper());
                }
                if (!found)
                    return SqlError{145, 15, 1,
                                    QStringLiteral("ORDER BY items must appear in the select list if SELECT "
                                                   "DISTINCT is specified.")};
            }
        }
    }
    return std::nullopt;
}

namespace {

// Tables named in FROM and JOIN (and after UPDATE / DELETE FROM), by upper-case alias and name.
QHash<QString, QString> tablesOf(const Tokens& t, const std::vector<Block>& blocks) {
    QHash<QString, QString> out;
    auto take = [&](int k, int end) {
        if (!t.identifier(k)) return;
        int last = k;
        while (t.punct(last + 1, ".") && (t.identifier(last + 2)))
            last += 2;
        while (t.punct(last + 1, ".") && t.punct(last + 2, ".") && t.identifier(last + 3))
            last += 3; // db..T
        const QString table = t.name(last);
        out.insert(table.toUpper(), table);
        int a = last + 1;
        if (t.word(a, "AS")) ++a;
        if (a < end && t.identifier(a) && !t.word(a, "WITH")) out.insert(t.name(a).toUpper(), table);
    };
    for (const Block& b : blocks) {
        if (b.from < 0) continue;
        const int end = b.clauseEnd(b.from);
        take(b.from + 1, end);
        for (int k = b.from + 1; k < end; ++k)
            if (t.d(k) == b.depth && (t.punct(k, ",") || t.word(k, "JOIN"))) take(k + 1, end);
    }
    if (t.word(0, "UPDATE")) take(1, t.n);
    if (t.word(0, "DELETE")) take(t.word(1, "FROM") ? 2 : 1, t.n);
    return out;
}

enum class Kind { Other, Integer, Bit, Float, Numeric, DateTime };

Kind kindOf(const QString& decl, QString* typeName) {
    const QString d = decl.toUpper();
    auto is = [&](const char* p) { return d.startsWith(QLatin1String(p)); };
    if (is("BIGINT")) return *typeName = QStringLiteral("bigint"), Kind::Integer;
    if (is("SMALLINT")) return *typeName = QStringLiteral("smallint"), Kind::Integer;
    if (is("TINYINT")) return *typeName = QStringLiteral("tinyint"), Kind::Integer;
    if (is("INT")) return *typeName = QStringLiteral("int"), Kind::Integer;
    if (is("BIT")) return *typeName = QStringLiteral("bit"), Kind::Bit;
    if (is("FLOAT") || is("REAL") || is("DOUBLE")) return *typeName = QStringLiteral("float"), Kind::Float;
    if (is("DECIMAL") || is("NUMERIC") || d.contains(QLatin1String("MONEY")))
        return *typeName = QStringLiteral("numeric"), Kind::Numeric;
    if (is("DATE") || is("SMALLDATETIME")) return *typeName = QStringLiteral("datetime"), Kind::DateTime;
    return Kind::Other;
}

// Dates SQL Server reads with DATEFORMAT mdy (us_english): ISO forms, and m/d/y with / . or -.
bool readsAsDate(const QString& text) {
    static const QRegularExpression iso(QStringLiteral(
        "^\\s*(\\d{4})-?(\\d{2})-?(\\d{2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d{1,7})?)?)?\\s*$"));
    static const QRegularExpression mdy(
        QStringLiteral("^\\s*(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{2,4})(?: "
                       "(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.\\d{1,3})?)?)?\\s*$"));
    auto validTime = [](const QRegularExpressionMatch& m) {
        return m.captured(4).isEmpty() || (m.captured(4).toInt() < 24 && m.captured(5).toInt() < 60 &&
                                           (m.captured(6).isEmpty() || m.captured(6).toInt() < 60));
    };
    if (const auto m = iso.match(text); m.hasMatch())
        return QDate::isValid(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) &&
               validTime(m);
    if (const auto m = mdy.match(text); m.hasMatch()) {
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2) year += year < 50 ? 2000 : 1900;
        return QDate::isValid(year, m.captured(1).toInt(), m.captured(2).toInt()) && validTime(m);
    }
    return false;
}

std::optional<SqlError> conversionError(Kind kind, const QString& typeName, const QString& sourceType,
                                        const QString& value) {
    const QString trimmed = value.trimmed();
    switch (kind) {
    case Kind::Bit:
        if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return std::nullopt;
        [[fallthrough]];
    case Kind::Integer: {
        if (trimmed.isEmpty()) return std::nullopt; // '' reads as 0
        static const QRegularExpression digits(QStringLiteral("^[+-]?\\d+$"));
        if (!digits.match(trimmed).hasMatch())
            return SqlError{
                245, 16, 1,
                QStringLiteral("Conversion failed when converting the %1 value '%2' to data type %3.")
                    .arg(sourceType, value, typeName)};
        bool ok = false;
        const qlonglong v = trimmed.toLongLong(&ok);
        const qlonglong lo = typeName == QLatin1String("int")        ? INT32_MIN
                             : typeName == QLatin1String("smallint") ? INT16_MIN
                             : typeName == QLatin1String("tinyint")  ? 0
                                                                     : INT64_MIN;
        const qlonglong hi = typeName == QLatin1String("int")        ? INT32_MAX
                             : typeName == QLatin1String("smallint") ? INT16_MAX
                             : typeName == QLatin1String("tinyint")  ? 255
                                                                     : INT64_MAX;
        if (kind == Kind::Integer && (!ok || v < lo || v > hi))
            return SqlError{248, 16, 1,
                            QStringLiteral("The conversion of the %1 value '%2' overflowed an %3 column.")
                                .arg(sourceType, value, typeName)};
        return std::nullopt;
    }
    case Kind::Float:
    case Kind::Numeric: {
        bool ok = trimmed.isEmpty() && kind == Kind::Float;
        if (!ok) trimmed.toDouble(&ok);
        if (ok) return std::nullopt;
        return SqlError{8114, 16, 5,
                        QStringLiteral("Error converting data type %1 to %2.").arg(sourceType, typeName)};
    }
    case Kind::DateTime:
        if (readsAsDate(value)) return std::nullopt;
        return SqlError{
            241, 16, 1,
            QStringLiteral("Conversion failed when converting date and/or time from character string.")};
    case Kind::Other:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<SqlError> checkBinding(const Statement& st) {
    const Tokens t(st);
    const std::vector<Block> blocks = findBlocks(t);
    // Every column of a derived table needs a name: "(SELECT COUNT(*) FROM T) X" has none.
    for (const Block& b : blocks) {
        if (b.from < 0) continue;
        const int fromEnd = b.clauseEnd(b.from);
        for (int k = b.from + 1; k < fromEnd; ++k) {
            if (t.d(k) != b.depth || !derivedTableAt(t, k)) continue;
            const int close = t.close(k);
            const int aliasAt = t.word(close + 1, "AS") ? close + 2 : close + 1;
            const Block* inner = blockAt(blocks, k + 1);
            if (!inner || !t.identifier(aliasAt)) {
                k = close;
                continue;
            }
            for (size_t m = 0; m < inner->items.size(); ++m) {
                const auto [ib, ie] = inner->items[m];
                const bool star = t.punct(ie - 1, "*") && (ie - ib == 1 || t.punct(ie - 2, "."));
                if (!star && itemAlias(t, ib, ie) < 0 && !isColumnRef(t, ib, ie))
                    return SqlError{8155, 16, 2,
                                    QStringLiteral("No column name was specified for column %1 of '%2'.")
                                        .arg(m + 1)
                                        .arg(t.name(aliasAt))};
            }
            k = close;
        }
    }
    return std::nullopt;
}

std::optional<SqlError> checkConversions(sqlite3* db, const Statement& st, const ParamMap& params) {
    const Tokens t(st);
    const std::vector<Block> blocks = findBlocks(t);
    const QHash<QString, QString> tables = tablesOf(t, blocks);
    if (tables.isEmpty()) return std::nullopt;

    QHash<QString, QHash<QString, QString>> columns; // table -> upper-case column -> declared type
    auto columnsOf = [&](const QString& table) -> const QHash<QString, QString>& {
        auto it = columns.find(table);
        if (it != columns.end()) return *it;
        QHash<QString, QString> cols;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, type FROM pragma_table_info(?1)", -1, &s, nullptr) ==
            SQLITE_OK) {
            const QByteArray name = table.toUtf8();
            sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW)
                cols.insert(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0))).toUpper(),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))));
        }
        sqlite3_finalize(s);
        return *columns.insert(table, cols);
    };
    // The declared type of the column reference ending at `last` (C or X.C), or empty.
    auto columnType = [&](int last) -> QString {
        const QString col = t.name(last).toUpper();
        if (t.punct(last - 1, ".") && t.identifier(last - 2)) {
            const QString owner = t.name(last - 2).toUpper();
            return tables.contains(owner) ? columnsOf(tables.value(owner)).value(col) : QString();
        }
        for (const QString& table : tables)
            if (const QString type = columnsOf(table).value(col); !type.isEmpty()) return type;
        return QString();
    };
    // Index of the first token of the column reference ending at `last`.
    auto refStart = [&](int last) {
        return t.punct(last - 1, ".") && t.identifier(last - 2) ? last - 2 : last;
    };
    auto arithmetic = [&](int i) {
        return t.punct(i, "+") || t.punct(i, "-") || t.punct(i, "*") || t.punct(i, "/") || t.punct(i, "%");
    };
    // An operand next to i that belongs to a larger expression: arithmetic, or the argument of a call.
    auto boundBefore = [&](int i) {
        return arithmetic(i) || t.punct(i, ".") ||
               (t.punct(i, "(") && i > 0 && t.at(i - 1).kind == SqlToken::Word && !isReserved(t.up(i - 1)));
    };
    auto boundAfter = [&](int i) { return arithmetic(i) || t.punct(i, ".") || t.punct(i, "("); };
    // A column operand ending at `last`.
    auto isColumnOperand = [&](int last) {
        return t.identifier(last) && !boundAfter(last + 1) && !boundBefore(refStart(last) - 1);
    };
    // A string value at i: a literal, or a text parameter; nullopt for anything else.
    auto stringValue = [&](int i) -> std::optional<std::pair<QString, QString>> {
        if (i < 0 || i >= t.n || boundBefore(i - 1) || boundAfter(i + 1)) return std::nullopt;
        const SqlToken& tok = t.at(i);
        if (tok.kind == SqlToken::String || tok.kind == SqlToken::NString) {
            const QString body = tok.kind == SqlToken::NString ? tok.text.mid(1) : tok.text;
            return std::pair{tok.kind == SqlToken::NString ? QStringLiteral("nvarchar")
                                                           : QStringLiteral("varchar"),
                             body.mid(1, body.size() - 2).replace(QLatin1String("''"), QLatin1String("'"))};
        }
        if (tok.kind == SqlToken::Variable) {
            const Param p = params.value(tok.text.toLower());
            if (const auto* s = std::get_if<QString>(&p.value); s && p.isText())
                return std::pair{p.isVarchar() ? QStringLiteral("varchar") : QStringLiteral("nvarchar"), *s};
        }
        return std::nullopt;
    };
    auto check = [&](int column, int value) -> std::optional<SqlError> {
        const auto sv = stringValue(value);
        if (!sv) return std::nullopt;
        QString typeName;
        const Kind kind = kindOf(columnType(column), &typeName);
        return conversionError(kind, typeName, sv->first, sv->second);
    };

    static const char* const comparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
    for (int i = 1; i + 1 < t.n; ++i) {
        bool cmp = false;
        for (const char* op : comparisons)
            cmp = cmp || t.punct(i, op);
        if (cmp) {
            if (isColumnOperand(i - 1))
                if (auto e = check(i - 1, i + 1)) return e;
            const int right = t.punct(i + 2, ".") ? i + 3 : i + 1;
            if (isColumnOperand(right))
                if (auto e = check(right, i - 1)) return e;
            continue;
        }
        if (!t.word(i, "IN") && !t.word(i, "BETWEEN")) continue;
        const int column = t.word(i - 1, "NOT") ? i - 2 : i - 1;
        if (!isColumnOperand(column)) continue;
        if (t.word(i, "IN") && t.punct(i + 1, "(") && !t.word(i + 2, "SELECT")) {
            const int close = t.close(i + 1);
            for (int k = i + 2; k < close; k += 2) {
                if (auto e = check(column, k)) return e;
                if (!t.punct(k + 1, ",")) break;
            }
        } else if (t.word(i, "BETWEEN")) {
            if (auto e = check(column, i + 1)) return e;
            if (t.word(i + 2, "AND"))
                if (auto e = check(column, i + 3)) return e;
        }
    }
    return std::nullopt;
}

ResultHints resultHints(const Statement& st) {
    const Tokens t(st);
    ResultHints h;
    const std::vector<Block> blocks = findBlocks(t);
    for (const Block& b : blocks) {
        for (const auto& [ib, ie] : b.items) {
            const int alias = itemAlias(t, ib, ie);
            const int expr = alias == ib ? ib + 2 : ib;
            if (alias < 0 || !t.punct(expr + 1, "(")) continue;
            const QString fn = t.up(expr);
            bool big = fn == QLatin1String("COUNT_BIG");
            for (const char* f : kRankingFunctions)
                big = big || fn == QLatin1String(f);
            if (big) h.bigintNames.insert(t.name(alias).toUpper());
        }
    }
    const auto outer =
        std::find_if(blocks.begin(), blocks.end(), [](const Block& b) { return b.depth == 0; });
    if (outer != blocks.end() && !outer->hasStar(t)) {
        for (const auto& [ib, ie] : outer->items) {
            bool unicode = false;
            for (int k = ib; k < ie; ++k)
                unicode = unicode || t.at(k).kind == SqlToken::NString;
            h.unicode.push_back(unicode);
        }
    }
    return h;
}

bool namesBigintFunction(const QString& columnName) {
    const QString up = columnName.toUpper();
    for (const char* f : kRankingFunctions)
        if (up.startsWith(QLatin1String(f) + QLatin1Char('('))) return true;
    return false;
}

} // namespace tds
