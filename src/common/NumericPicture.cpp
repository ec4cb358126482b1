#include "NumericPicture.h"

#include "common/TextRules.h"

#include <QStringList>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace NumericPicture {

namespace {

struct Token {
    enum Kind { Digit, Point, Comma, Exponent, Literal } kind;
    QChar ch;               // Digit: '0' or '#'; Exponent: 'E' or 'e'
    QString text = {};      // Literal
    bool plusSign = false;  // Exponent: "E+" shows '+' for a positive exponent
    int exponentDigits = 0; // Exponent: at least this many digits
};

// Splits into sections at ';' outside quotes.
QStringList sections(const QString& picture) {
    QStringList out;
    QString current;
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            current += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    out << current;
    return out;
}

std::vector<Token> tokenize(const QString& section) {
    std::vector<Token> tokens;
    bool point = false, exponent = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = section.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            tokens.push_back({Token::Literal, c, section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if ((c == u'0' || c == u'#') && !exponent) {
            tokens.push_back({Token::Digit, c});
        } else if (c == u'.' && !exponent) {
            if (!point) tokens.push_back({Token::Point, c}); // a second point is ignored
            point = true;
        } else if (c == u',' && !exponent) {
            tokens.push_back({Token::Comma, c});
        } else if ((c == u'E' || c == u'e') && !exponent && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            exponent = true;
            Token t{Token::Exponent, c};
            t.plusSign = section[i + 1] == u'+';
            i += 1;
            int zeros = 0;
            while (i + 1 < section.size() && section[i + 1] == u'0') {
                ++zeros;
                ++i;
            }
            t.exponentDigits = std::min(zeros, 4);
            tokens.push_back(t);
        } else {
            tokens.push_back({Token::Literal, c, QString(c)});
        }
    }
    return tokens;
}

// A non-negative value as decimal digits: 0.d1d2d3... × 10^point, without
// trailing zeros; no digits for zero.
struct Decimal {
    std::string digits;
    int point = 0;
    bool isZero() const { return digits.empty(); }
};

Decimal decimalOf(double a) {
    Decimal d;
    if (a == 0) return d;
    char buf[64];
    // The shortest text that reads back as the same double: 2.345 is 2.345,
    // not 2.34499999..., so halves round as the user reads them.
    const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    const std::string s(buf, r.ptr);
    const size_t e = s.find('e');
    d.digits = s.substr(0, 1) + (e > 2 ? s.substr(2, e - 2) : std::string());
    d.point = std::stoi(s.substr(e + 1)) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps `n` digits from the first (n may be zero or negative), rounding half
// away from zero.
void roundTo(Decimal& d, int n) {
    if (d.isZero() || int(d.digits.size()) <= n) return;
    if (n < 0) {
        d = {};
        return;
    }
    const bool up = d.digits[size_t(n)] >= '5';
    d.digits.resize(size_t(n));
    if (up) {
        int i = n - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9')
            d.digits[size_t(i--)] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[size_t(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty()) d.point = 0;
}

char digitAt(const Decimal& d, int index) {
    return index >= 0 && index < int(d.digits.size()) ? d.digits[size_t(index)] : '0';
}

struct Rendered {
    QString text;
    bool zero = false; // the value shown is zero after rounding
    bool general = false;
};

Rendered formatSection(double magnitude, const QString& section, const QLocale& locale) {
    const std::vector<Token> tokens = tokenize(section);
    int intPlaces = 0, decPlaces = 0, minInt = 0, minDec = 0;
    bool grouping = false, pastPoint = false;
    const Token* exponent = nullptr;
    int leftmostZero = -1;
    for (const Token& t : tokens) {
        if (t.kind == Token::Point) pastPoint = true;
        if (t.kind == Token::Comma) grouping = true;
        if (t.kind == Token::Exponent) exponent = &t;
        if (t.kind != Token::Digit) continue;
        if (!pastPoint) {
            if (t.ch == u'0' && leftmostZero < 0) leftmostZero = intPlaces;
            ++intPlaces;
        } else {
            ++decPlaces;
            if (t.ch == u'0') minDec = decPlaces; // up to the rightmost 0
        }
    }
    if (leftmostZero >= 0) minInt = intPlaces - leftmostZero; // from the leftmost 0 on

    Decimal d = decimalOf(magnitude);
    std::string intDigits, decDigits;
    QString exponentText;
    if (exponent) {
        const int significant = std::max(1, intPlaces + decPlaces);
        roundTo(d, significant);
        const int shown = d.isZero() ? 0 : d.point - intPlaces;
        for (int i = 0; i < intPlaces; ++i)
            intDigits += digitAt(d, i);
        for (int i = 0; i < decPlaces; ++i)
            decDigits += digitAt(d, intPlaces + i);
        exponentText = exponent->ch;
        if (shown < 0)
            exponentText += u'-';
        else if (exponent->plusSign)
            exponentText += u'+';
        exponentText += QString::number(std::abs(shown)).rightJustified(exponent->exponentDigits, u'0');
    } else {
        // Very large values have no room in a fixed picture.
        if (d.point > 18) return {{}, false, true};
        roundTo(d, d.point + decPlaces);
        for (int i = 0; i < d.point; ++i)
            intDigits += digitAt(d, i);
        for (int i = 0; i < decPlaces; ++i)
            decDigits += digitAt(d, d.point + i);
        if (int(intDigits.size()) < minInt) intDigits.insert(0, size_t(minInt) - intDigits.size(), '0');
    }
    while (int(decDigits.size()) > minDec && decDigits.back() == '0')
        decDigits.pop_back();

    // The placeholders from the right take the integer digits; digits beyond
    // them go to the first one; the group separator follows every digit with a
    // multiple of three digits after it. Literals stay where they stand.
    const QString groupSeparator = locale.groupSeparator();
    const int intCount = int(intDigits.size());
    const int extra = std::max(0, intCount - intPlaces);
    int written = 0;
    QString out;
    auto writeIntDigit = [&](char c) {
        out += QLatin1Char(c);
        ++written;
        const int after = intCount - written;
        if (grouping && after > 0 && after % 3 == 0) out += groupSeparator;
    };
    auto writeExtra = [&] {
        for (int i = 0; i < extra; ++i)
            writeIntDigit(intDigits[size_t(i)]);
    };
    int intSeen = 0, decSeen = 0;
    pastPoint = false;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Token::Digit:
            if (!pastPoint) {
                if (intSeen == 0) writeExtra();
                const int fromRight = intPlaces - 1 - intSeen++;
                if (fromRight < intCount) writeIntDigit(intDigits[size_t(intCount - 1 - fromRight)]);
            } else if (decSeen < int(decDigits.size())) {
                out += QLatin1Char(decDigits[size_t(decSeen++)]);
            }
            break;
        case Token::Point:
            pastPoint = true;
            if (intPlaces == 0) writeExtra(); // no integer place: the digits stand before the point
            if (!decDigits.empty()) out += locale.decimalPoint();
            break;
        case Token::Comma:
            break;
        case Token::Exponent:
            out += exponentText;
            break;
        case Token::Literal:
            out += t.text;
            break;
        }
    }
    return {out, d.isZero(), false};
}

} // namespace

QString format(double value, const QString& picture, const QLocale& locale) {
    const QStringList parts = sections(picture);
    // No picture for positive values: the general number form.
    if (parts[0].isEmpty() || !std::isfinite(value)) return TextRules::shortestDecimal(value, locale);
    auto part = [&](int i) { return i < parts.size() ? parts[i] : QString(); };
    const bool negative = value < 0;
    const bool ownNegative = negative && !part(1).isEmpty();
    if (value != 0) {
        const Rendered r = formatSection(std::fabs(value), ownNegative ? parts[1] : parts[0], locale);
        if (r.general) return TextRules::shortestDecimal(value, locale);
        if (!r.zero) return negative && !ownNegative ? u'-' + r.text : r.text;
    }
    // Zero, or a value that rounds to zero: the zero section, else the first, without sign.
    return formatSection(0, part(2).isEmpty() ? parts[0] : parts[2], locale).text;
}

} // namespace NumericPicture
