#pragma once

#include "common/ui/ModalForm.h"

// "Baskı Seçenekleri": print options of the document module.
class Tbar_yazdir1 : public ModalForm {
public:
    explicit Tbar_yazdir1(QWidget* parent = nullptr) : ModalForm(parent) {
        setObjectName(QStringLiteral("bar_yazdir1"));
        setWindowTitle(QStringLiteral("Baskı Seçenekleri"));
    }
};
