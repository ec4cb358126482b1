#pragma once

#include <QLocale>
#include <QString>

// The common numeric picture notation: "0" a digit always shown, "#" a digit
// shown when significant, "." the decimal point, "," thousands grouping,
// quoted text copied as it is, ";" separating the sections for positive,
// negative and zero values. Any other character is copied.
namespace NumericPicture {

QString format(double value, const QString& picture, const QLocale& locale = QLocale());

} // namespace NumericPicture
