#include "Codepage.h"

#include <QStringList>
#include <array>
#include <unordered_map>
#include <vector>

namespace Codepage {
namespace {

// 0x80..0x9F; undefined positions keep their C1 control code so they round-trip.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178};

struct Table {
    std::array<char16_t, 256> toUnicode{};
    std::unordered_map<char16_t, unsigned char> fromUnicode;
    std::vector<bool> representable = std::vector<bool>(0x10000, false);
    Table() {
        for (int b = 0; b < 256; ++b) {
            char16_t u = char16_t(b);
            if (b >= 0x80 && b < 0xA0) u = kHigh[b - 0x80];
            switch (b) {
            case 0xD0:
                u = 0x011E;
                break; // Ğ
            case 0xDD:
                u = 0x0130;
                break; // İ
            case 0xDE:
                u = 0x015E;
                break; // Ş
            case 0xF0:
                u = 0x011F;
                break; // ğ
            case 0xFD:
                u = 0x0131;
                break; // ı
            case 0xFE:
                u = 0x015F;
                break; // ş
            default:
                break;
            }
            toUnicode[b] = u;
            fromUnicode.emplace(u, static_cast<unsigned char>(b));
            representable[u] = true;
        }
    }
};

const Table& table() {
    static const Table t;
    return t;
}

} // namespace

QString decode1254(const QByteArray& bytes) {
    const auto& t = table();
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(t.toUnicode[static_cast<unsigned char>(bytes[i])]);
    return out;
}

QByteArray encode1254(const QString& text) {
    const auto& t = table();
    QByteArray out(text.size(), Qt::Uninitialized);
    char* d = out.data();
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            d[n++] = char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        const auto it = t.fromUnicode.find(c);
        d[n++] = it == t.fromUnicode.end() ? '?' : char(it->second);
    }
    out.truncate(n);
    return out;
}

QString fitToField(const QString& text, int width) {
    // Text that already fits and holds only code-page characters needs no round trip.
    if (text.size() <= width) {
        const auto& rep = table().representable;
        bool fits = true;
        for (QChar c : text)
            if (!rep[c.unicode()]) {
                fits = false;
                break;
            }
        if (fits) return text;
    }
    return decode1254(encode1254(text).left(width));
}

QString decodeText(const QByteArray& bytes, TextEncoding* detected) {
    auto set = [&](TextEncoding e) {
        if (detected) *detected = e;
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        set(TextEncoding::Utf8Bom);
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        set(TextEncoding::Utf16LeBom);
        const QByteArray body = bytes.mid(2);
        QString s(body.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(char16_t(uchar(body[2 * i]) | (uchar(body[2 * i + 1]) << 8)));
        return s;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        set(TextEncoding::Utf16BeBom);
        const QByteArray body = bytes.mid(2);
        QString s(body.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i)
            s[i] = QChar(char16_t((uchar(body[2 * i]) << 8) | uchar(body[2 * i + 1])));
        return s;
    }
    set(TextEncoding::Windows1254);
    return decode1254(bytes);
}

QByteArray encodeText(const QString& text, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LeBom:
    case TextEncoding::Utf16BeBom: {
        const bool le = encoding == TextEncoding::Utf16LeBom;
        QByteArray out(le ? "\xFF\xFE" : "\xFE\xFF");
        out.reserve(2 + text.size() * 2);
        for (QChar c : text) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            out.append(le ? lo : hi);
            out.append(le ? hi : lo);
        }
        return out;
    }
    case TextEncoding::Windows1254:
        break;
    }
    return encode1254(text);
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

} // namespace Codepage
