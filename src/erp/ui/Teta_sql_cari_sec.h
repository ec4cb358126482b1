#pragma once

#include "common/ui/ModalForm.h"

// "ETA SQL CARİ SEÇ": customer accounts as address labels.
class Teta_sql_cari_sec : public ModalForm {
public:
    explicit Teta_sql_cari_sec(QWidget* parent = nullptr) : ModalForm(parent) {
        setObjectName(QStringLiteral("eta_sql_cari_sec"));
        setWindowTitle(QStringLiteral("ETA SQL CARİ SEÇ"));
    }
};
