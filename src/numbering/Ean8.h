#pragma once

#include <QString>

// EAN-8: a seven-digit body and its GS1 mod-10 check digit.
namespace Ean8 {

// Reads the first seven characters, which must be digits.
int checkDigit(const QString& body);
// The body padded to seven digits with leading zeros, then its check digit.
QString code(const QString& body);

} // namespace Ean8
