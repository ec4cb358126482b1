#pragma once

#include "common/ui/ModalForm.h"

// "Fiyat Ekle": which price of a stock card to add.
class Tfiyat_sec : public ModalForm {
public:
    explicit Tfiyat_sec(QWidget* parent = nullptr) : ModalForm(parent) {
        setObjectName(QStringLiteral("fiyat_sec"));
        setWindowTitle(QStringLiteral("Fiyat Ekle"));
    }
};
