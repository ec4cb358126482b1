#pragma once

#include "common/ui/ModalForm.h"

// "Numaratör": sequential numbers as label records.
class Tnumfrom : public ModalForm {
public:
    explicit Tnumfrom(QWidget* parent = nullptr) : ModalForm(parent) {
        setObjectName(QStringLiteral("numfrom"));
        setWindowTitle(QStringLiteral("Numaratör"));
    }
};
