#include "SqliteTurkish.h"

#include <QDateTime>
#include <QUuid>

#include <sqlite3.h>

#include <vector>

namespace tds {

namespace {

uint32_t nextCodePoint(const unsigned char*& p, const unsigned char* end) {
    const unsigned char c = *p++;
    if (c < 0x80) return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    uint32_t v = c & (0x3F >> extra);
    while (extra-- > 0 && p < end && (*p & 0xC0) == 0x80)
        v = v << 6 | (*p++ & 0x3F);
    return v;
}

// Sort weight: case folded the Turkish way (i/İ and ı/I are different letters) and
// ordered like the Turkish alphabet (Ç after C, Ğ after G, İ after I, Ö, Ş, Ü likewise).
inline uint32_t weight(uint32_t c) {
    if (c < 0x80) {
        if (c == 'i') return 'I' * 4 + 1;
        if (c >= 'a' && c <= 'z') return (c - 32) * 4;
        return c * 4;
    }
    switch (c) {
    case 0xC7:
    case 0xE7:
        return 'C' * 4 + 1;
    case 0x11E:
    case 0x11F:
        return 'G' * 4 + 1;
    case 0x130:
        return 'I' * 4 + 1;
    case 0x131:
        return 'I' * 4;
    case 0xD6:
    case 0xF6:
        return 'O' * 4 + 1;
    case 0x15E:
    case 0x15F:
        return 'S' * 4 + 1;
    case 0xDC:
    case 0xFC:
        return 'U' * 4 + 1;
    default:
        return QChar::toUpper(char32_t(c)) * 4;
    }
}

int trimmedLength(const unsigned char* p, int n) {
    while (n > 0 && p[n - 1] == ' ')
        --n; // like SQL Server, '=' ignores trailing spaces
    return n;
}

int compareUtf8(const unsigned char* a, int na, const unsigned char* b, int nb) {
    const unsigned char* ea = a + trimmedLength(a, na);
    const unsigned char* eb = b + trimmedLength(b, nb);
    while (a < ea && b < eb) {
        while (a < ea && b < eb && *a == *b && *a < 0x80) { // same ASCII byte, same weight
            ++a;
            ++b;
        }
        if (a == ea || b == eb) break;
        const uint32_t wa = weight(nextCodePoint(a, ea));
        const uint32_t wb = weight(nextCodePoint(b, eb));
        if (wa != wb) return wa < wb ? -1 : 1;
    }
    return a < ea ? 1 : b < eb ? -1 : 0;
}

int collate(void*, int na, const void* a, int nb, const void* b) {
    return compareUtf8(static_cast<const unsigned char*>(a), na, static_cast<const unsigned char*>(b), nb);
}

std::vector<uint32_t> weights(const unsigned char* p, int n) {
    std::vector<uint32_t> out;
    out.reserve(size_t(n));
    const unsigned char* end = p + n;
    while (p < end)
        out.push_back(weight(nextCodePoint(p, end)));
    return out;
}

struct PatternItem {
    enum Kind { Literal, AnyOne, AnyRun, Set } kind = Literal;
    uint32_t w = 0;
    bool negate = false;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;

    bool matches(uint32_t c) const {
        switch (kind) {
        case Literal:
            return c == w;
        case AnyOne:
            return true;
        case Set: {
            bool in = false;
            for (const auto& [lo, hi] : ranges)
                in = in || (c >= lo && c <= hi);
            return in != negate;
        }
        default:
            return false;
        }
    }
};

std::vector<PatternItem> parsePattern(const std::vector<uint32_t>& raw, const std::vector<uint32_t>& cps,
                                      int64_t escape) {
    std::vector<PatternItem> items;
    for (size_t i = 0; i < cps.size(); ++i) {
        PatternItem it;
        const uint32_t c = cps[i];
        if (escape >= 0 && c == uint32_t(escape) && i + 1 < cps.size()) {
            it.w = raw[++i];
        } else if (c == '%') {
            it.kind = PatternItem::AnyRun;
        } else if (c == '_') {
            it.kind = PatternItem::AnyOne;
        } else if (c == '[') {
            size_t j = i + 1;
            it.kind = PatternItem::Set;
            if (j < cps.size() && cps[j] == '^') {
                it.negate = true;
                ++j;
            }
            bool closed = false;
            for (bool first = true; j < cps.size(); first = false) {
                if (cps[j] == ']' && !first) {
                    closed = true;
                    break;
                }
                uint32_t lo = raw[j];
                uint32_t hi = lo;
                if (j + 2 < cps.size() && cps[j + 1] == '-' && cps[j + 2] != ']') {
                    hi = raw[j + 2];
                    j += 3;
                } else {
                    ++j;
                }
                it.ranges.emplace_back(lo, hi);
            }
            if (!closed) { // an unclosed '[' is an ordinary character
                it = PatternItem{};
                it.w = raw[i];
            } else {
                i = j;
            }
        } else {
            it.w = raw[i];
        }
        items.push_back(std::move(it));
    }
    return items;
}

bool likeMatch(const std::vector<uint32_t>& text, const std::vector<PatternItem>& pat) {
    size_t t = 0, p = 0, starP = SIZE_MAX, starT = 0;
    while (t < text.size()) {
        if (p < pat.size() && pat[p].kind == PatternItem::AnyRun) {
            starP = p++;
            starT = t;
        } else if (p < pat.size() && pat[p].matches(text[t])) {
            ++p;
            ++t;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p].kind == PatternItem::AnyRun)
        ++p;
    return p == pat.size();
}

std::vector<uint32_t> codePoints(const unsigned char* p, int n) {
    std::vector<uint32_t> out;
    const unsigned char* end = p + n;
    while (p < end)
        out.push_back(nextCodePoint(p, end));
    return out;
}

bool likeUtf8(const unsigned char* text, int nt, const unsigned char* pattern, int np, int64_t escape) {
    const std::vector<uint32_t> cps = codePoints(pattern, np);
    std::vector<uint32_t> raw(cps.size());
    for (size_t i = 0; i < cps.size(); ++i)
        raw[i] = weight(cps[i]);
    return likeMatch(weights(text, nt), parsePattern(raw, cps, escape));
}

QString argText(sqlite3_value* v) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

QString turkishUpper(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        c = c == QChar('i') ? QChar(0x130) : c == QChar(0x131) ? QChar('I') : c.toUpper();
    return out;
}

QString turkishLower(const QString& s) {
    QString out = s;
    for (QChar& c : out)
        c = c == QChar('I') ? QChar(0x131) : c == QChar(0x130) ? QChar('i') : c.toLower();
    return out;
}

bool anyNull(int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void fnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    int64_t escape = -1;
    if (argc == 3) {
        const unsigned char* e = sqlite3_value_text(argv[2]);
        const int n = sqlite3_value_bytes(argv[2]);
        if (n > 0) escape = nextCodePoint(e, e + n);
    }
    const auto* pattern = sqlite3_value_text(argv[0]);
    const int np = sqlite3_value_bytes(argv[0]);
    const auto* text = sqlite3_value_text(argv[1]);
    const int nt = sqlite3_value_bytes(argv[1]);
    sqlite3_result_int(ctx, likeUtf8(text, nt, pattern, np, escape));
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, turkishUpper(argText(argv[0])));
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    resultText(ctx, turkishLower(argText(argv[0])));
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

void fnGetUtcDate(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

const SessionInfo* info(sqlite3_context* ctx) {
    return static_cast<const SessionInfo*>(sqlite3_user_data(ctx));
}

void fnDbName(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, info(ctx)->database);
}

void fnUserName(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, info(ctx)->user);
}

void fnSchemaName(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, QStringLiteral("dbo"));
}

void fnServerProperty(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const QString name = argText(argv[0]).toLower();
    static const QHash<QString, QString> props = {
        {"productversion", "15.0.2000.5"}, {"productmajorversion", "15"},
        {"productlevel", "RTM"},           {"edition", "Developer Edition (64-bit)"},
        {"servername", "VELKORA-FIXTURE"}, {"machinename", "VELKORA-FIXTURE"},
        {"collation", "Turkish_CI_AS"},
    };
    if (name == QLatin1String("engineedition")) return sqlite3_result_int(ctx, 3);
    const auto it = props.find(name);
    if (it == props.end()) return sqlite3_result_null(ctx);
    resultText(ctx, *it);
}

void fnObjectId(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    QString name = argText(argv[0]);
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    name = name.section(QLatin1Char('.'), -1);
    sqlite3_stmt* st = nullptr;
    sqlite3* db = sqlite3_context_db_handle(ctx);
    sqlite3_prepare_v2(
        db, "SELECT rowid FROM sqlite_master WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE", -1,
        &st, nullptr);
    const QByteArray u = name.toUtf8();
    sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW)
        sqlite3_result_int64(ctx, 1000 + sqlite3_column_int64(st, 0));
    else
        sqlite3_result_null(ctx);
    sqlite3_finalize(st);
}

void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    QString s = argText(argv[0]);
    int n = int(s.size());
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    sqlite3_result_int(ctx, n);
}

void fnDataLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(ctx);
    case SQLITE_BLOB:
        return sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    case SQLITE_TEXT:
        return sqlite3_result_int(ctx, int(argText(argv[0]).size() * 2));
    default:
        return sqlite3_result_int(ctx, 8);
    }
}

void fnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return sqlite3_result_null(ctx);
    const QString needle = turkishUpper(argText(argv[0]));
    const QString hay = turkishUpper(argText(argv[1]));
    const int start = argc > 2 ? std::max(1, sqlite3_value_int(argv[2])) : 1;
    sqlite3_result_int(ctx, int(hay.indexOf(needle, start - 1)) + 1);
}

void fnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).left(std::max(0, sqlite3_value_int(argv[1]))));
}

void fnRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).right(std::max(0, sqlite3_value_int(argv[1]))));
}

void fnReplicate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return sqlite3_result_null(ctx);
    resultText(ctx, argText(argv[0]).repeated(std::clamp(sqlite3_value_int(argv[1]), 0, 8000)));
}

void fnSpace(sqlite3_context* ctx, int, sqlite3_value** argv) {
    resultText(ctx, QString(std::clamp(sqlite3_value_int(argv[0]), 0, 8000), QLatin1Char(' ')));
}

void datePart(sqlite3_context* ctx, sqlite3_value* v, int from, int len) {
    const QString s = argText(v);
    bool ok = false;
    const int n = s.mid(from, len).toInt(&ok);
    if (!ok) return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, n);
}

void fnYear(sqlite3_context* ctx, int, sqlite3_value** argv) {
    datePart(ctx, argv[0], 0, 4);
}
void fnMonth(sqlite3_context* ctx, int, sqlite3_value** argv) {
    datePart(ctx, argv[0], 5, 2);
}
void fnDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
    datePart(ctx, argv[0], 8, 2);
}

void fnScopeIdentity(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int64(ctx, sqlite3_last_insert_rowid(sqlite3_context_db_handle(ctx)));
}

void fnNewId(sqlite3_context* ctx, int, sqlite3_value**) {
    resultText(ctx, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
}

} // namespace

int turkishCompare(const QString& a, const QString& b) {
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return compareUtf8(reinterpret_cast<const unsigned char*>(ua.constData()), int(ua.size()),
                       reinterpret_cast<const unsigned char*>(ub.constData()), int(ub.size()));
}

bool turkishLike(const QString& text, const QString& pattern, QChar escape) {
    const QByteArray t = text.toUtf8(), p = pattern.toUtf8();
    return likeUtf8(reinterpret_cast<const unsigned char*>(t.constData()), int(t.size()),
                    reinterpret_cast<const unsigned char*>(p.constData()), int(p.size()),
                    escape.isNull() ? -1 : escape.unicode());
}

void registerTurkishSql(sqlite3* db, const SessionInfo* session) {
    sqlite3_create_collation(db, "TURKISH_CI", SQLITE_UTF8, nullptr, collate);
    struct Fn {
        const char* name;
        int args;
        void (*fn)(sqlite3_context*, int, sqlite3_value**);
        bool deterministic;
    };
    static const Fn fns[] = {
        {"like", 2, fnLike, true},
        {"like", 3, fnLike, true},
        {"upper", 1, fnUpper, true},
        {"lower", 1, fnLower, true},
        {"getdate", 0, fnGetDate, false},
        {"sysdatetime", 0, fnGetDate, false},
        {"getutcdate", 0, fnGetUtcDate, false},
        {"db_name", 0, fnDbName, true},
        {"db_name", 1, fnDbName, true},
        {"user_name", 0, fnUserName, true},
        {"suser_name", 0, fnUserName, true},
        {"suser_sname", 0, fnUserName, true},
        {"schema_name", 0, fnSchemaName, true},
        {"serverproperty", 1, fnServerProperty, true},
        {"object_id", 1, fnObjectId, false},
        {"object_id", 2, fnObjectId, false},
        {"len", 1, fnLen, true},
        {"datalength", 1, fnDataLength, true},
        {"charindex", 2, fnCharIndex, true},
        {"charindex", 3, fnCharIndex, true},
        {"tsql_left", 2, fnLeft, true},
        {"tsql_right", 2, fnRight, true},
        {"replicate", 2, fnReplicate, true},
        {"space", 1, fnSpace, true},
        {"year", 1, fnYear, true},
        {"month", 1, fnMonth, true},
        {"day", 1, fnDay, true},
        {"scope_identity", 0, fnScopeIdentity, false},
        {"newid", 0, fnNewId, false},
    };
    for (const Fn& f : fns) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function(db, f.name, f.args, flags, const_cast<SessionInfo*>(session), f.fn, nullptr,
                                nullptr);
    }
}

} // namespace tds
