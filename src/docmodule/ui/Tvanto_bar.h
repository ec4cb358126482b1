#pragma once

#include "common/ui/ModalForm.h"

// "VANTO Barkod Basım Modülü": document numbers from the number service.
class Tvanto_bar : public ModalForm {
public:
    explicit Tvanto_bar(QWidget* parent = nullptr) : ModalForm(parent) {
        setObjectName(QStringLiteral("vanto_bar"));
        setWindowTitle(QStringLiteral("VANTO Barkod Basım Modülü"));
    }
};
