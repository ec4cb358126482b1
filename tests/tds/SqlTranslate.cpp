#include "SqlTranslate.h"

#include "TsqlRules.h"

#include <QRegularExpression>

namespace tds {

namespace {

bool isWordStart(QChar c) {
    return c.isLetter() || c == '_' || c == '#';
}

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == '_' || c == '#' || c == '$' || c == '@';
}

// Index just past a quoted run that doubles `close` to escape it.
int scanQuoted(const QString& s, int from, QChar close) {
    int i = from;
    while (i < s.size()) {
        if (s[i] == close) {
            if (i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return int(s.size());
}

} // namespace

std::vector<SqlToken> tokenize(const QString& s) {
    std::vector<SqlToken> out;
    int i = 0;
    const int n = int(s.size());
    auto push = [&](SqlToken::Kind k, int from, int to) { out.push_back({k, s.mid(from, to - from)}); };
    while (i < n) {
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        int j = i + 1;
        if (c.isSpace()) {
            while (j < n && s[j].isSpace())
                ++j;
            push(SqlToken::Space, i, j);
        } else if (c == '-' && next == '-') {
            while (j < n && s[j] != '\n')
                ++j;
            push(SqlToken::Comment, i, j);
        } else if (c == '/' && next == '*') {
            int depth = 1;
            j = i + 2;
            while (j < n && depth > 0) {
                if (s[j] == '/' && j + 1 < n && s[j + 1] == '*') {
                    ++depth;
                    j += 2;
                } else if (s[j] == '*' && j + 1 < n && s[j + 1] == '/') {
                    --depth;
                    j += 2;
                } else {
                    ++j;
                }
            }
            push(SqlToken::Comment, i, j);
        } else if ((c == 'N' || c == 'n') && next == '\'') {
            j = scanQuoted(s, i + 2, '\'');
            push(SqlToken::NString, i, j);
        } else if (c == '\'') {
            j = scanQuoted(s, i + 1, '\'');
            push(SqlToken::String, i, j);
        } else if (c == '[') {
            j = scanQuoted(s, i + 1, ']');
            push(SqlToken::Bracketed, i, j);
        } else if (c == '"') {
            j = scanQuoted(s, i + 1, '"');
            push(SqlToken::Quoted, i, j);
        } else if (c == '@' && (isWordChar(next) || next == '@')) {
            const bool global = next == '@';
            j = i + (global ? 2 : 1);
            while (j < n && isWordChar(s[j]))
                ++j;
            push(global ? SqlToken::Global : SqlToken::Variable, i, j);
        } else if (c.isDigit() || (c == '.' && next.isDigit())) {
            if (c == '0' && (next == 'x' || next == 'X')) {
                j = i + 2;
                while (j < n && isxdigit(s[j].toLatin1()))
                    ++j;
            } else {
                while (j < n && (s[j].isDigit() || s[j] == '.'))
                    ++j;
                if (j < n && (s[j] == 'e' || s[j] == 'E')) {
                    int k = j + 1;
                    if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
                    if (k < n && s[k].isDigit()) {
                        j = k;
                        while (j < n && s[j].isDigit())
                            ++j;
                    }
                }
            }
            push(SqlToken::Number, i, j);
        } else if (isWordStart(c)) {
            while (j < n && isWordChar(s[j]))
                ++j;
            push(SqlToken::Word, i, j);
        } else {
            static const char* twoChar[] = {"<=", ">=", "<>", "!=", "!<", "!>", "||", "::"};
            for (const char* op : twoChar)
                if (c == op[0] && next == op[1]) j = i + 2;
            push(SqlToken::Punct, i, j);
        }
        i = j;
    }
    return out;
}

namespace {

StatementKind classify(const QString& keyword, const std::vector<SqlToken>& tokens) {
    if (keyword == QLatin1String("SELECT") || keyword == QLatin1String("WITH") || keyword.isEmpty())
        return StatementKind::Select;
    if (keyword == QLatin1String("INSERT")) return StatementKind::Insert;
    if (keyword == QLatin1String("UPDATE")) return StatementKind::Update;
    if (keyword == QLatin1String("DELETE")) return StatementKind::Delete;
    if (keyword == QLatin1String("SET")) return StatementKind::Set;
    if (keyword == QLatin1String("USE")) return StatementKind::Use;
    // A batch may start with a bare procedure name.
    if (keyword == QLatin1String("EXEC") || keyword == QLatin1String("EXECUTE") ||
        keyword.startsWith(QLatin1String("SP_")) || keyword.startsWith(QLatin1String("XP_")))
        return StatementKind::Exec;
    if (keyword == QLatin1String("COMMIT") || keyword == QLatin1String("ROLLBACK") ||
        keyword == QLatin1String("SAVE"))
        return StatementKind::Transaction;
    if (keyword == QLatin1String("BEGIN")) {
        for (const SqlToken& t : tokens)
            if (t.kind == SqlToken::Word && t.text.toUpper().startsWith(QLatin1String("TRAN")))
                return StatementKind::Transaction;
    }
    return StatementKind::Other;
}

bool oneOf(const QString& w, std::initializer_list<const char*> list) {
    for (const char* s : list)
        if (w == QLatin1String(s)) return true;
    return false;
}

// Whether `word` (upper-case, at nesting depth 0) begins a new statement.
bool startsStatement(const QString& word, const QString& first, const QString& prev, bool sawValues) {
    if (first.isEmpty()) return false;
    if (oneOf(first, {"CREATE", "ALTER"})) return false; // bodies of definitions are not split
    if (word == QLatin1String("SELECT")) {
        if (oneOf(prev, {"UNION", "ALL", "EXCEPT", "INTERSECT"})) return false;
        if (first == QLatin1String("INSERT")) return sawValues;
        return !oneOf(first, {"WITH", "DECLARE", "IF"});
    }
    if (word == QLatin1String("SET")) return !oneOf(first, {"UPDATE", "MERGE"});
    if (oneOf(word, {"INSERT", "UPDATE", "DELETE"}))
        return first != QLatin1String("WITH") && prev != QLatin1String("ON");
    return oneOf(word, {"USE", "EXEC", "EXECUTE", "DECLARE", "PRINT", "COMMIT", "ROLLBACK", "TRUNCATE",
                        "DROP", "CREATE", "ALTER", "BEGIN", "IF", "RETURN", "WHILE", "MERGE"});
}

} // namespace

std::vector<Statement> splitBatch(const QString& batch) {
    std::vector<Statement> out;
    Statement cur;
    QString prev;
    bool sawValues = false;
    int depth = 0;
    auto flush = [&] {
        bool any = false;
        for (const SqlToken& t : cur.tokens)
            any = any || t.significant();
        if (any) {
            for (const SqlToken& t : cur.tokens)
                cur.text += t.text;
            cur.text = cur.text.trimmed();
            cur.kind = classify(cur.keyword, cur.tokens);
            out.push_back(std::move(cur));
        }
        cur = Statement{};
        prev.clear();
        sawValues = false;
    };
    for (const SqlToken& t : tokenize(batch)) {
        if (t.kind == SqlToken::Punct && t.text == QLatin1String(";") && depth == 0) {
            flush();
            continue;
        }
        if (t.kind == SqlToken::Punct && t.text == QLatin1String("("))
            ++depth;
        else if (t.kind == SqlToken::Punct && t.text == QLatin1String(")"))
            depth = std::max(0, depth - 1);
        if (t.kind == SqlToken::Word && depth == 0) {
            const QString word = t.text.toUpper();
            if (startsStatement(word, cur.keyword, prev, sawValues)) flush();
            if (cur.keyword.isEmpty()) cur.keyword = word;
            sawValues = sawValues || word == QLatin1String("VALUES");
        }
        if (t.significant()) {
            prev = t.kind == SqlToken::Word ? t.text.toUpper() : t.text;
            if (cur.keyword.isEmpty() && t.kind != SqlToken::Word && t.text != QLatin1String("("))
                cur.keyword = QStringLiteral("?");
        }
        cur.tokens.push_back(t);
    }
    flush();
    return out;
}

QString quoted(const QString& s) {
    QString q = s;
    return QLatin1Char('\'') + q.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

namespace {

QString unbracket(const SqlToken& t) {
    if (t.kind == SqlToken::Bracketed) {
        QString inner = t.text.mid(1, t.text.size() - (t.text.endsWith(']') ? 2 : 1));
        return inner.replace(QLatin1String("]]"), QLatin1String("]"));
    }
    if (t.kind == SqlToken::Quoted) {
        QString inner = t.text.mid(1, t.text.size() - (t.text.endsWith('"') ? 2 : 1));
        return inner.replace(QLatin1String("\"\""), QLatin1String("\""));
    }
    return t.text;
}

QString doubleQuoted(const QString& name) {
    QString q = name;
    return QLatin1Char('"') + q.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

class Translator {
public:
    Translator(const std::vector<SqlToken>& tokens, const TranslateContext& ctx) : t(tokens), ctx(ctx) {
        markConcatenation();
    }

    QString emit(int begin, int end) {
        QString out;
        std::vector<QString> limits(1); // pending LIMIT per parenthesis level
        for (int i = begin; i < end; ++i) {
            const SqlToken& tok = t[size_t(i)];
            switch (tok.kind) {
            case SqlToken::Space:
            case SqlToken::Comment:
                out += QLatin1Char(' ');
                break;
            case SqlToken::NString:
                out += tok.text.mid(1);
                break;
            case SqlToken::Bracketed:
            case SqlToken::Quoted:
                if (const int skip = schemaPrefixEnd(i, end); skip > 0) {
                    i = skip;
                    break;
                }
                names.insert(unbracket(tok));
                out += doubleQuoted(unbracket(tok));
                break;
            case SqlToken::String:
                names.insert(
                    tok.text.mid(1, tok.text.size() - 2).replace(QLatin1String("''"), QLatin1String("'")));
                // The server reads a plain literal in the database's code page; N'...' keeps its text.
                out += throughCodePage(tok.text, ctx.collation.codePage);
                break;
            case SqlToken::Global:
                out += global(tok.text.mid(2).toUpper());
                break;
            case SqlToken::Punct:
                if (tok.text == QLatin1String("(")) {
                    const int hintEnd = bareHintEnd(i);
                    if (hintEnd > 0) { // "t (NOLOCK)"
                        i = hintEnd;
                        break;
                    }
                    limits.emplace_back();
                    out += tok.text;
                } else if (tok.text == QLatin1String(")")) {
                    if (limits.size() > 1) {
                        if (!limits.back().isEmpty()) out += QLatin1String(" LIMIT ") + limits.back();
                        limits.pop_back();
                    }
                    out += tok.text;
                } else if (tok.text == QLatin1String("+") && concat[size_t(i)]) {
                    out += QLatin1String("||");
                } else {
                    out += tok.text;
                }
                break;
            case SqlToken::Word:
                i = word(i, end, out, limits.back());
                break;
            default:
                out += tok.text;
            }
        }
        if (!limits.front().isEmpty()) out += QLatin1String(" LIMIT ") + limits.front();
        return out;
    }

    QSet<QString> names;

private:
    const std::vector<SqlToken>& t;
    const TranslateContext& ctx;
    std::vector<bool> concat; // '+' tokens that join strings

    int previousSignificant(int i) const {
        for (--i; i >= 0; --i)
            if (t[size_t(i)].significant()) return i;
        return -1;
    }

    int matchingOpen(int close) const {
        int depth = 0;
        for (int i = close; i >= 0; --i) {
            if (isPunct(i, ")"))
                ++depth;
            else if (isPunct(i, "(") && --depth == 0)
                return i;
        }
        return -1;
    }

    // Whether the operand token at i (next to a '+') is text: a literal, or a call that returns text.
    bool textOperand(int i) const {
        if (i < 0 || i >= int(t.size())) return false;
        const SqlToken& tok = t[size_t(i)];
        if (tok.kind == SqlToken::String || tok.kind == SqlToken::NString) return true;
        if (!isPunct(i, ")")) return false;
        const int open = matchingOpen(i);
        const int fn = previousSignificant(open);
        if (fn < 0 || t[size_t(fn)].kind != SqlToken::Word) return false;
        const QString name = t[size_t(fn)].text.toUpper();
        if (oneOf(name, {"LEFT", "RIGHT", "SUBSTRING", "LTRIM", "RTRIM", "UPPER", "LOWER", "REPLACE",
                         "REPLICATE", "SPACE"}))
            return true;
        if (oneOf(name, {"CAST", "CONVERT"}))
            for (int k = open; k < i; ++k)
                if (t[size_t(k)].kind == SqlToken::Word &&
                    t[size_t(k)].text.toUpper().contains(QLatin1String("CHAR")))
                    return true;
        return false;
    }

    // T-SQL joins strings with '+'. In each run of '+' between clause words, commas and
    // comparisons, a text operand next to any '+' makes all of them '||'.
    void markConcatenation() {
        const int n = int(t.size());
        concat.assign(size_t(n), false);
        std::vector<int> depth(static_cast<size_t>(n));
        for (int i = 0, d = 0; i < n; ++i) {
            if (isPunct(i, ")")) --d;
            depth[size_t(i)] = d;
            if (isPunct(i, "(")) ++d;
        }
        auto boundary = [&](int k, int d) {
            const SqlToken& tok = t[size_t(k)];
            if (depth[size_t(k)] < d) return true;
            if (depth[size_t(k)] > d) return false;
            if (tok.kind == SqlToken::Punct)
                return oneOf(tok.text, {",", ";", "=", "<", ">", "<=", ">=", "<>", "!="});
            return tok.kind == SqlToken::Word &&
                   oneOf(tok.text.toUpper(),
                         {"SELECT", "FROM", "WHERE", "AND", "OR",    "AS",     "ON",     "WHEN", "THEN",
                          "ELSE",   "END",  "ORDER", "BY",  "GROUP", "HAVING", "UNION",  "JOIN", "SET",
                          "VALUES", "LIKE", "IN",    "IS",  "NOT",   "CASE",   "BETWEEN"});
        };
        std::vector<bool> seen(static_cast<size_t>(n), false);
        for (int i = 0; i < n; ++i) {
            if (!isPunct(i, "+") || seen[size_t(i)]) continue;
            const int d = depth[size_t(i)];
            int from = i, to = i;
            while (from > 0 && !boundary(from - 1, d))
                --from;
            while (to + 1 < n && !boundary(to + 1, d))
                ++to;
            std::vector<int> pluses;
            bool text = false;
            for (int k = from; k <= to; ++k) {
                if (depth[size_t(k)] == d && isPunct(k, "+")) {
                    pluses.push_back(k);
                    text = text || textOperand(previousSignificant(k)) || textOperand(nextSignificant(k, n));
                }
            }
            for (int k : pluses) {
                seen[size_t(k)] = true;
                concat[size_t(k)] = text;
            }
        }
    }

    int nextSignificant(int i, int end) const {
        for (++i; i < end; ++i)
            if (t[size_t(i)].significant()) return i;
        return end;
    }

    bool isPunct(int i, const char* p) const {
        return i < int(t.size()) && t[size_t(i)].kind == SqlToken::Punct &&
               t[size_t(i)].text == QLatin1String(p);
    }

    bool isWord(int i, const char* w) const {
        return i < int(t.size()) && t[size_t(i)].kind == SqlToken::Word &&
               t[size_t(i)].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    int matchingParen(int open, int end) const {
        int depth = 0;
        for (int i = open; i < end; ++i) {
            if (isPunct(i, "("))
                ++depth;
            else if (isPunct(i, ")") && --depth == 0)
                return i;
        }
        return end;
    }

    static bool isHint(const QString& w) {
        return oneOf(w.toUpper(), {"NOLOCK", "READUNCOMMITTED", "READCOMMITTED", "ROWLOCK", "UPDLOCK",
                                   "HOLDLOCK", "NOWAIT", "READPAST", "TABLOCK", "TABLOCKX", "XLOCK",
                                   "PAGLOCK", "INDEX", "NOEXPAND", "SERIALIZABLE", "REPEATABLEREAD"});
    }

    // "(NOLOCK)" right after a table name: index of its ')' or -1.
    int bareHintEnd(int open) const {
        const int w = nextSignificant(open, int(t.size()));
        if (w >= int(t.size()) || t[size_t(w)].kind != SqlToken::Word || !isHint(t[size_t(w)].text))
            return -1;
        const int close = nextSignificant(w, int(t.size()));
        return isPunct(close, ")") ? close : -1;
    }

    // dbo.X, ETA_TEST.dbo.X and ETA_TEST..X name the same table here: for such a prefix
    // at i, the index of its last '.', else 0.
    int schemaPrefixEnd(int i, int end) const {
        const QString name = unbracket(t[size_t(i)]);
        if (name.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0 &&
            name.compare(ctx.database, Qt::CaseInsensitive) != 0)
            return 0;
        int dot = i + 1;
        if (!isPunct(dot, ".")) return 0;
        if (isPunct(dot + 1, ".")) ++dot;
        const int after = dot + 1;
        const bool named = after < end && (t[size_t(after)].kind == SqlToken::Word ||
                                           t[size_t(after)].kind == SqlToken::Bracketed ||
                                           t[size_t(after)].kind == SqlToken::Quoted);
        return named ? dot : 0;
    }

    QString global(const QString& name) const {
        if (name == QLatin1String("SPID")) return QString::number(ctx.spid);
        if (name == QLatin1String("VERSION"))
            return quoted(
                QStringLiteral("Microsoft SQL Server 2019 (RTM) - 15.0.2000.5 (X64) \n\tVelkora ERP test "
                               "fixture (SQLite)\n"));
        if (name == QLatin1String("TRANCOUNT")) return QString::number(ctx.trancount);
        if (name == QLatin1String("IDENTITY")) return QStringLiteral("last_insert_rowid()");
        if (name == QLatin1String("ROWCOUNT")) return QStringLiteral("changes()");
        if (name == QLatin1String("LANGUAGE")) return quoted(QStringLiteral("us_english"));
        if (name == QLatin1String("SERVERNAME")) return quoted(QStringLiteral("VELKORA-FIXTURE"));
        if (name == QLatin1String("SERVICENAME")) return quoted(QStringLiteral("MSSQLSERVER"));
        if (name == QLatin1String("MAX_PRECISION")) return QStringLiteral("38");
        if (name == QLatin1String("TEXTSIZE")) return QStringLiteral("2147483647");
        if (name == QLatin1String("MICROSOFTVERSION")) return QStringLiteral("251660240"); // 0x0F0007D0
        if (name == QLatin1String("DATEFIRST")) return QStringLiteral("7");
        if (name == QLatin1String("LOCK_TIMEOUT")) return QStringLiteral("-1");
        if (oneOf(name, {"ERROR", "OPTIONS", "LANGID", "NESTLEVEL"})) return QStringLiteral("0");
        return QStringLiteral("NULL");
    }

    // Emits the word at i (and whatever it swallows); returns the last index used.
    int word(int i, int end, QString& out, QString& limit) {
        const SqlToken& tok = t[size_t(i)];
        const QString up = tok.text.toUpper();
        const int next = nextSignificant(i, end);
        names.insert(tok.text);

        if (up == QLatin1String("SELECT")) return selectHead(i, end, out, limit);
        if (const int skip = schemaPrefixEnd(i, end); skip > 0) return skip;
        const bool call = isPunct(next, "(");
        if (call && up == QLatin1String("ISNULL")) {
            out += QLatin1String("IFNULL");
            return i;
        }
        if (call && (up == QLatin1String("LEFT") || up == QLatin1String("RIGHT"))) {
            out += up == QLatin1String("LEFT") ? QLatin1String("tsql_left") : QLatin1String("tsql_right");
            return i;
        }
        if (call && up == QLatin1String("CONVERT")) return convert(next, end, out);
        if (call && up == QLatin1String("COUNT_BIG")) {
            out += QLatin1String("COUNT");
            return i;
        }
        if (call && up == QLatin1String("WITH")) {
            const int w = nextSignificant(next, end);
            if (w < end && t[size_t(w)].kind == SqlToken::Word && isHint(t[size_t(w)].text))
                return matchingParen(next, end);
        }
        if (up == QLatin1String("COLLATE") && next < end && t[size_t(next)].kind == SqlToken::Word) {
            const QString c = t[size_t(next)].text.toUpper();
            out += QLatin1String("COLLATE ") +
                   (c.contains(QLatin1String("_BIN")) || c.contains(QLatin1String("_CS"))
                        ? QLatin1String("BINARY")
                        : QLatin1String("TURKISH_CI"));
            return next;
        }
        if (oneOf(up, {"NVARCHAR", "VARCHAR", "VARBINARY"}) && call) {
            const int m = nextSignificant(next, end);
            const int close = nextSignificant(m, end);
            if (isWord(m, "MAX") && isPunct(close, ")")) {
                out += tok.text;
                return close;
            }
        }
        out += tok.text;
        return i;
    }

    // SELECT [DISTINCT|ALL] [TOP (n) | TOP n [PERCENT] [WITH TIES]]
    int selectHead(int i, int end, QString& out, QString& limit) {
        out += t[size_t(i)].text;
        int j = nextSignificant(i, end);
        if (isWord(j, "DISTINCT") || isWord(j, "ALL")) {
            out += QLatin1Char(' ') + t[size_t(j)].text;
            i = j;
            j = nextSignificant(j, end);
        }
        if (!isWord(j, "TOP")) return i;
        int k = nextSignificant(j, end);
        QString count;
        if (isPunct(k, "(")) {
            const int close = matchingParen(k, end);
            count = QLatin1Char('(') + emit(k + 1, close) + QLatin1Char(')');
            k = close;
        } else if (k < end) {
            count = t[size_t(k)].text;
        }
        int last = k;
        int after = nextSignificant(last, end);
        if (isWord(after, "PERCENT")) { // TOP 100 PERCENT keeps every row
            count.clear();
            last = after;
            after = nextSignificant(last, end);
        }
        if (isWord(after, "WITH") && isWord(nextSignificant(after, end), "TIES"))
            last = nextSignificant(after, end);
        if (limit.isEmpty()) limit = count;
        return last;
    }

    // CONVERT(type, expr [, style]) -> CAST(expr AS type)
    int convert(int open, int end, QString& out) {
        const int close = matchingParen(open, end);
        std::vector<int> commas;
        int depth = 0;
        for (int i = open + 1; i < close; ++i) {
            if (isPunct(i, "("))
                ++depth;
            else if (isPunct(i, ")"))
                --depth;
            else if (depth == 0 && isPunct(i, ","))
                commas.push_back(i);
        }
        if (commas.empty()) {
            out += QLatin1String("CONVERT") + emit(open, close + 1);
            return close;
        }
        QString type = emit(open + 1, commas[0]).trimmed();
        type.remove(QRegularExpression(QStringLiteral("\\(\\s*max\\s*\\)"),
                                       QRegularExpression::CaseInsensitiveOption));
        const int exprEnd = commas.size() > 1 ? commas[1] : close;
        out += QLatin1String("CAST(") + emit(commas[0] + 1, exprEnd) + QLatin1String(" AS ") + type +
               QLatin1Char(')');
        return close;
    }
};

} // namespace

Translation translate(const Statement& st, const TranslateContext& ctx) {
    Translator tr(st.tokens, ctx);
    Translation out;
    out.sql = tr.emit(0, int(st.tokens.size())).trimmed();
    out.names = tr.names;
    out.collation = ctx.collation;
    ResultHints hints = resultHints(st);
    out.bigintNames = std::move(hints.bigintNames);
    out.unicodeColumns = std::move(hints.unicode);
    return out;
}

namespace {

QString afterLastDot(QString s) {
    s = s.trimmed();
    const int dot = int(s.lastIndexOf(QLatin1Char('.')));
    return dot >= 0 ? s.mid(dot + 1) : s;
}

QString lastSignificantToken(const Statement& st) {
    for (auto it = st.tokens.rbegin(); it != st.tokens.rend(); ++it)
        if (it->significant()) return it->text;
    return QString();
}

} // namespace

SqlError mapSqliteError(const QString& msg, const Statement& st) {
    auto after = [&](const char* prefix) { return msg.mid(int(qstrlen(prefix))).trimmed(); };
    SqlError e;
    if (msg.startsWith(QLatin1String("no such table:"))) {
        QString name = after("no such table:");
        if (name.startsWith(QLatin1String("main."))) name = name.mid(5);
        e = {208, 16, 1, QStringLiteral("Invalid object name '%1'.").arg(name)};
    } else if (msg.startsWith(QLatin1String("unknown database"))) {
        e = {208, 16, 1, QStringLiteral("Invalid object name '%1'.").arg(after("unknown database"))};
    } else if (msg.startsWith(QLatin1String("no such column:"))) {
        e = {207, 16, 1,
             QStringLiteral("Invalid column name '%1'.").arg(afterLastDot(after("no such column:")))};
    } else if (msg.startsWith(QLatin1String("ambiguous column name:"))) {
        e = {
            209, 16, 1,
            QStringLiteral("Ambiguous column name '%1'.").arg(afterLastDot(after("ambiguous column name:")))};
    } else if (msg.startsWith(QLatin1String("no such function:"))) {
        e = {195, 15, 10,
             QStringLiteral("'%1' is not a recognized built-in function name.")
                 .arg(after("no such function:"))};
    } else if (msg.startsWith(QLatin1String("near \""))) {
        const QString near = msg.section(QLatin1Char('"'), 1, -2);
        e = {102, 15, 1, QStringLiteral("Incorrect syntax near '%1'.").arg(near)};
    } else if (msg.startsWith(QLatin1String("unrecognized token:"))) {
        const QString tok = msg.section(QLatin1Char('"'), 1, -2);
        if (tok.startsWith(QLatin1Char('\'')))
            e = {105, 15, 1,
                 QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(tok.mid(1))};
        else
            e = {102, 15, 1, QStringLiteral("Incorrect syntax near '%1'.").arg(tok)};
    } else if (msg.startsWith(QLatin1String("incomplete input")) ||
               msg.contains(QLatin1String("syntax error"))) {
        e = {102, 15, 1, QStringLiteral("Incorrect syntax near '%1'.").arg(lastSignificantToken(st))};
    } else if (msg.startsWith(QLatin1String("UNIQUE constraint failed:"))) {
        const QString table = after("UNIQUE constraint failed:").section(QLatin1Char('.'), 0, 0);
        e = {2627, 14, 1,
             QStringLiteral("Violation of PRIMARY KEY constraint 'PK_%1'. Cannot insert duplicate key in "
                            "object 'dbo.%1'.")
                 .arg(table)};
    } else if (msg.startsWith(QLatin1String("NOT NULL constraint failed:"))) {
        const QString col = after("NOT NULL constraint failed:");
        e = {
            515, 16, 2,
            QStringLiteral(
                "Cannot insert the value NULL into column '%1', table 'dbo.%2'; column does not allow nulls.")
                .arg(col.section(QLatin1Char('.'), 1), col.section(QLatin1Char('.'), 0, 0))};
    } else if (msg.contains(QLatin1String("already exists"))) {
        e = {2714, 16, 6,
             QStringLiteral("There is already an object named '%1' in the database.")
                 .arg(msg.section(QLatin1Char(' '), 1, 1))};
    } else {
        e = {50000, 16, 1, msg};
    }
    return e;
}

} // namespace tds
