#pragma once

#include "common/ui/ModalForm.h"

// "Yazıcı Seçimi": printer and copies for a batch print.
class Tyazici_sec : public ModalForm {
public:
    explicit Tyazici_sec(QWidget* parent = nullptr) : ModalForm(parent) {
        setObjectName(QStringLiteral("yazici_sec"));
        setWindowTitle(QStringLiteral("Yazıcı Seçimi"));
    }
};
