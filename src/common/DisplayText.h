#pragma once

#include <QString>

// Message and label texts carry Windows line breaks (CR LF, or a lone CR);
// widgets here break lines on LF only.
inline QString toDisplayLineBreaks(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// The program's short date format.
constexpr const char* kShortDateFormat = "dd.MM.yyyy";
