#pragma once

#include "common/ui/ModalForm.h"

// "ETA SQL STOK VERİ ALIM FORMU": stock cards of the ERP as label records.
class Teta_sql1 : public ModalForm {
public:
    explicit Teta_sql1(QWidget* parent = nullptr) : ModalForm(parent) {
        setObjectName(QStringLiteral("eta_sql1"));
        setWindowTitle(QStringLiteral("ETA SQL STOK VERİ ALIM FORMU"));
    }
};
