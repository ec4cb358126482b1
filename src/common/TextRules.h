#pragma once

#include <QLocale>
#include <QString>
#include <optional>

// Small text and number rules shared by settings, records and imports.
namespace TextRules {

// Removes every character with a code of 32 or less at both ends.
QString trimControl(const QString& s);

// Optional leading blanks, optional sign, then decimal digits or a "$"/"0x"
// hexadecimal number; anything else (trailing text included) is no integer.
std::optional<int> parseInteger(const QString& s);

// Nearest whole number, an exact half to the even neighbour.
double roundHalfEven(double v);

// The general number form: up to 15 significant digits, the locale's
// decimal separator, no thousands separator; fixed notation from 0.00001 up
// to an integer part of 15 digits, otherwise scientific with a bare E, a sign
// only for a negative exponent and no leading zeros in it (1E20, 1,5E-7).
QString shortestDecimal(double v, const QLocale& locale = QLocale());

// A decimal number as the user types it: blanks around, optional sign, digits
// with the locale's decimal separator, optional exponent. Thousands separators
// and the other separator are refused.
std::optional<double> parseDecimal(const QString& s, const QLocale& locale = QLocale());

} // namespace TextRules
