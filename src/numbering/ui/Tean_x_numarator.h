#pragma once

#include "common/ui/ModalForm.h"

// "EAN Numaratör": EAN-8 numbers with check digits.
class Tean_x_numarator : public ModalForm {
public:
    explicit Tean_x_numarator(QWidget* parent = nullptr) : ModalForm(parent) {
        setObjectName(QStringLiteral("ean_x_numarator"));
        setWindowTitle(QStringLiteral("EAN Numaratör"));
    }
};
