#pragma once

#include <QLocale>
#include <QString>

// The common numeric picture notation (as FormatFloat reads it): "0" a digit
// always shown, "#" a digit shown when significant, the first "." the decimal
// point, "," anywhere asks for thousands grouping, "E+"/"E-"/"e+"/"e-" with up
// to four "0" scientific notation, quoted text and any other character copied
// where it stands, ";" separating the sections for positive, negative and
// zero values (an empty one falls back to the first). An empty picture, or an
// empty first section, gives the general number form.
namespace NumericPicture {

QString format(double value, const QString& picture, const QLocale& locale = QLocale());

} // namespace NumericPicture
