#include "TdsCollation.h"

#include <array>

namespace tds {

namespace {

// Windows-1252 0x80..0x9F; the unassigned bytes stand for the C1 controls.
constexpr char16_t kWestern80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                     0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

char16_t toUnicode(uint8_t b, int codePage) {
    if (b < 0x80) return b;
    if (b < 0xA0) {
        if (codePage == 1254 && (b == 0x8E || b == 0x9E)) return b; // no Ž, ž in Turkish
        return kWestern80[b - 0x80];
    }
    if (codePage == 1254) {
        switch (b) {
        case 0xD0:
            return 0x011E; // Ğ
        case 0xDD:
            return 0x0130; // İ
        case 0xDE:
            return 0x015E; // Ş
        case 0xF0:
            return 0x011F; // ğ
        case 0xFD:
            return 0x0131; // ı
        case 0xFE:
            return 0x015F; // ş
        default:
            break;
        }
    }
    return b; // the rest of the upper half is Latin-1
}

struct Table {
    std::array<char16_t, 256> toU{};
    // Byte for a BMP character, 0 when the code page lacks it.
    std::array<uint8_t, 65536> fromU{};
    explicit Table(int codePage) {
        for (int b = 0; b < 256; ++b) {
            toU[size_t(b)] = toUnicode(uint8_t(b), codePage);
            fromU[toU[size_t(b)]] = uint8_t(b);
        }
    }
};

const Table& table(int codePage) {
    static const Table turkish(1254), western(1252);
    return codePage == 1254 ? turkish : western;
}

Collation make(const char* name, uint32_t lcid, uint8_t flags, uint8_t sortId, int codePage) {
    const uint32_t info = lcid | uint32_t(flags) << 20;
    const char b[5] = {char(info), char(info >> 8), char(info >> 16), char(info >> 24), char(sortId)};
    return {QString::fromLatin1(name), QByteArray(b, 5), codePage};
}

// Flags: 0x1 ignore case, 0x4 ignore kana, 0x8 ignore width (what _CI_AS and _CS_AS carry).
const Collation kCollations[] = {
    make("Turkish_CI_AS", 0x041F, 0xD, 0, 1254),
    make("Turkish_CS_AS", 0x041F, 0xC, 0, 1254),
    make("Latin1_General_CI_AS", 0x0409, 0xD, 0, 1252),
    make("Latin1_General_CS_AS", 0x0409, 0xC, 0, 1252),
    make("SQL_Latin1_General_CP1_CI_AS", 0x0409, 0xD, 52, 1252),
};

} // namespace

std::optional<Collation> collationByName(const QString& name) {
    for (const Collation& c : kCollations)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return c;
    return std::nullopt;
}

const Collation& turkishCollation() {
    return kCollations[0];
}

int codePageOf(const char collation[5]) {
    const uint32_t info = uint8_t(collation[0]) | uint32_t(uint8_t(collation[1])) << 8 |
                          uint32_t(uint8_t(collation[2])) << 16 | uint32_t(uint8_t(collation[3])) << 24;
    if (info & (1u << 26)) return 65001;
    return (info & 0x3FF) == 0x01F ? 1254 : 1252; // primary language Turkish, whatever the sublanguage
}

QByteArray encodeCodePage(const QString& text, int codePage) {
    if (codePage == 65001) return text.toUtf8();
    const Table& t = table(codePage);
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const uint8_t b = t.fromU[u];
        out.append(b != 0 || u == 0 ? char(b) : '?');
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
    return out;
}

QString decodeCodePage(const QByteArray& bytes, int codePage) {
    if (codePage == 65001) return QString::fromUtf8(bytes);
    const Table& t = table(codePage);
    QString s(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        s[i] = QChar(t.toU[uint8_t(bytes[i])]);
    return s;
}

bool fitsCodePage(const QString& text, int codePage) {
    if (codePage == 65001) return true;
    const Table& t = table(codePage);
    for (const QChar c : text)
        if (t.fromU[c.unicode()] == 0 && c.unicode() != 0) return false;
    return true;
}

} // namespace tds
