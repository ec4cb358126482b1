#include "LabelRecord.h"

#include "common/TextRules.h"

#include <stdexcept>

QString& LabelRecord::text(Field f) {
    switch (f) {
    case Field::NM:
        return NM;
    case Field::TN:
        return TN;
    case Field::TN2:
        return TN2;
    case Field::TN3:
        return TN3;
    case Field::TN4:
        return TN4;
    case Field::MENSEI:
        return MENSEI;
    case Field::ADET:
        break;
    }
    throw std::logic_error("ADET is no text field");
}

const QString& LabelRecord::text(Field f) const {
    return const_cast<LabelRecord*>(this)->text(f);
}

QString LabelRecord::display(Field f) const {
    if (f == Field::ADET) return ADET ? TextRules::shortestDecimal(*ADET) : QString();
    return text(f);
}
