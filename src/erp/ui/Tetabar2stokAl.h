#pragma once

#include "common/ui/ModalForm.h"

// "Barkod'dan Stok Al": a scanned barcode's stock card as a label record.
class Tetabar2stokAl : public ModalForm {
public:
    explicit Tetabar2stokAl(QWidget* parent = nullptr) : ModalForm(parent) {
        setObjectName(QStringLiteral("etabar2stokAl"));
        setWindowTitle(QStringLiteral("Barkod'dan Stok Al"));
    }
};
