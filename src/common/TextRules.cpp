#include "TextRules.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace TextRules {

QString trimControl(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

std::optional<int> parseInteger(const QString& s) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && s[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i >= n) return std::nullopt;
    long long value = 0;
    for (; i < n; ++i) {
        const int d = s[i].isDigit() && s[i].unicode() < 128 ? s[i].unicode() - '0'
                      : base == 16 && s[i].toLower() >= u'a' && s[i].toLower() <= u'f'
                          ? s[i].toLower().unicode() - 'a' + 10
                          : -1;
        if (d < 0 || d >= base) return std::nullopt;
        value = value * base + d;
        if (value > (long long)std::numeric_limits<unsigned int>::max()) return std::nullopt;
    }
    if (base == 16 && value > std::numeric_limits<int>::max()) // hex may name the full 32 bits
        value -= (1LL << 32);
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

double roundHalfEven(double v) {
    if (!std::isfinite(v)) return v;
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff < 0.5) return f;
    if (diff > 0.5) return f + 1;
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

QString shortestDecimal(double v, const QLocale& locale) {
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (v == 0) return QStringLiteral("0");
    // 15 significant digits, correctly rounded: d.dddddddddddddde±x
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
    const std::string s(buf, r.ptr);
    const size_t e = s.find('e');
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    const int exponent = std::stoi(s.substr(e + 1));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    QString out = v < 0 ? QStringLiteral("-") : QString();
    const QString point = locale.decimalPoint();
    if (exponent >= -5 && exponent < 15) {
        // Fixed: at least 0.00001 and an integer part of 15 digits at most.
        std::string intPart, fraction;
        if (exponent >= 0) {
            const size_t n = size_t(exponent) + 1;
            intPart = digits.substr(0, std::min(n, digits.size()));
            intPart.resize(n, '0');
            if (digits.size() > n) fraction = digits.substr(n);
        } else {
            intPart = "0";
            fraction = std::string(size_t(-exponent - 1), '0') + digits;
        }
        out += QLatin1String(intPart.c_str());
        if (!fraction.empty()) out += point + QLatin1String(fraction.c_str());
        return out;
    }
    // Scientific: a bare E, a sign only below zero, no leading zeros (1E20, 1,5E-7).
    out += QLatin1Char(digits[0]);
    if (digits.size() > 1) out += point + QLatin1String(digits.c_str() + 1);
    return out + u'E' + QString::number(exponent);
}

std::optional<double> parseDecimal(const QString& s, const QLocale& locale) {
    QString t = trimControl(s);
    const QString dp = locale.decimalPoint();
    if (dp != QLatin1String(".")) {
        if (t.contains(u'.')) return std::nullopt;
        t.replace(dp, QLatin1String("."));
    }
    // [+-] digits [. digits] [e [+-] digits], at least one digit in the mantissa
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9')
            ++i;
        return i - from;
    };
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    qsizetype mantissa = digits();
    if (i < n && t[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return std::nullopt;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
        if (digits() == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace TextRules
