/*
 * Builds an EAN-8 code: the body is left-padded with zeros to seven digits, then its check digit
 * is appended.
 */
#include "Ean8.h"

namespace Ean8 {

int checkDigit(const QString& body) {
    int sum = 0;
    for (int i = 0; i < 7 && i < body.size(); ++i) {
        const int d = body[i].digitValue();
        sum += (i % 2 == 0) ? 3 * d : d;
    }
    const int r = sum % 10;
    return r == 0 ? 0 : 10 - r;
}

QString code(const QString& body) {
    const QString padded = body.rightJustified(7, u'0');
    return padded + QString::number(checkDigit(padded));
}

} // namespace Ean8
