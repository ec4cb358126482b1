#include "NumericPicture.h"

#include <QStringList>
#include <cmath>
#include <vector>

namespace NumericPicture {

namespace {

enum class Kind { Zero, Hash, Point, Comma, Literal };
struct Token {
    Kind kind;
    QString text; // literals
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
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            const qsizetype end = section.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            tokens.push_back({Kind::Literal, section.mid(i + 1, stop - i - 1)});
            i = stop;
        } else if (c == u'0') {
            tokens.push_back({Kind::Zero, {}});
        } else if (c == u'#') {
            tokens.push_back({Kind::Hash, {}});
        } else if (c == u'.') {
            tokens.push_back({Kind::Point, {}});
        } else if (c == u',') {
            tokens.push_back({Kind::Comma, {}});
        } else {
            tokens.push_back({Kind::Literal, QString(c)});
        }
    }
    return tokens;
}

bool isDigit(Kind k) {
    return k == Kind::Zero || k == Kind::Hash;
}

QString formatSection(double value, const QString& section, const QLocale& locale) {
    const std::vector<Token> tokens = tokenize(section);
    // The placeholder area runs from the first to the last digit or point.
    int first = -1, last = -1, point = -1;
    for (int i = 0; i < int(tokens.size()); ++i) {
        if (isDigit(tokens[size_t(i)].kind) || tokens[size_t(i)].kind == Kind::Point) {
            if (first < 0) first = i;
            last = i;
        }
        if (tokens[size_t(i)].kind == Kind::Point && point < 0) point = i;
    }
    QString prefix, suffix;
    for (int i = 0; i < int(tokens.size()); ++i) {
        const Token& t = tokens[size_t(i)];
        if (t.kind != Kind::Literal) continue;
        if (first < 0 || i < first)
            prefix += t.text;
        else if (i > last)
            suffix += t.text;
    }
    if (first < 0) return prefix; // no placeholder: the text as it is

    // Integer and decimal placeholders, grouping, minimum digits.
    const int intEnd = point >= 0 ? point : last + 1;
    int intPlaceholders = 0, minInt = 0, decPlaceholders = 0, minDec = 0;
    bool grouping = false, innerLiterals = false;
    bool seenZero = false;
    for (int i = first; i < intEnd; ++i) {
        const Kind k = tokens[size_t(i)].kind;
        if (k == Kind::Comma) grouping = true;
        if (k == Kind::Literal) innerLiterals = true;
        if (!isDigit(k)) continue;
        ++intPlaceholders;
        if (k == Kind::Zero) seenZero = true;
        if (seenZero) ++minInt; // from the leftmost 0 on, every place shows a digit
    }
    if (point >= 0)
        for (int i = point + 1; i <= last; ++i) {
            const Kind k = tokens[size_t(i)].kind;
            if (!isDigit(k)) continue;
            ++decPlaceholders;
            if (k == Kind::Zero) minDec = decPlaceholders; // up to the rightmost 0
        }

    // Digits of the value, rounded half away from zero to the decimals shown.
    const double scale = std::pow(10.0, decPlaceholders);
    const double rounded = std::round(std::fabs(value) * scale) / scale;
    const QString fixed = QString::number(rounded, 'f', decPlaceholders);
    QString intDigits = fixed.section(u'.', 0, 0);
    QString decDigits = decPlaceholders > 0 ? fixed.section(u'.', 1, 1) : QString();
    if (intDigits == QLatin1String("0") && minInt == 0) intDigits.clear();
    while (intDigits.size() < minInt)
        intDigits.prepend(u'0');
    while (decDigits.size() > minDec && decDigits.endsWith(u'0'))
        decDigits.chop(1);

    QString intText;
    if (innerLiterals && !grouping) {
        // Literals among the placeholders: fill the places from the right.
        QString digits = intDigits;
        for (int i = intEnd - 1; i >= first; --i) {
            const Token& t = tokens[size_t(i)];
            if (t.kind == Kind::Literal) {
                intText.prepend(t.text);
            } else if (isDigit(t.kind) && !digits.isEmpty()) {
                intText.prepend(digits.right(1));
                digits.chop(1);
            }
        }
        intText.prepend(digits); // a longer number is never cut
    } else {
        if (grouping) {
            const QString sep = locale.groupSeparator();
            for (qsizetype at = intDigits.size() - 3; at > 0; at -= 3)
                intDigits.insert(at, sep);
        }
        intText = intDigits;
        for (int i = first; i < intEnd; ++i) // literals inside a grouped area still show, after the number
            if (tokens[size_t(i)].kind == Kind::Literal && grouping) intText += tokens[size_t(i)].text;
    }
    QString out = prefix + intText;
    if (!decDigits.isEmpty()) out += locale.decimalPoint() + decDigits;
    return out + suffix;
}

} // namespace

QString format(double value, const QString& picture, const QLocale& locale) {
    const QStringList parts = sections(picture);
    if (value == 0 && parts.size() >= 3 && !parts[2].isEmpty()) return formatSection(value, parts[2], locale);
    if (value < 0 && parts.size() >= 2 && !parts[1].isEmpty()) return formatSection(value, parts[1], locale);
    const QString text = formatSection(value, parts[0], locale);
    // One section for both signs: the minus comes in front, unless nothing non-zero is shown.
    if (value < 0) {
        bool nonZero = false;
        for (QChar c : text)
            if (c.isDigit() && c != u'0') nonZero = true;
        if (nonZero) return u'-' + text;
    }
    return text;
}

} // namespace NumericPicture
