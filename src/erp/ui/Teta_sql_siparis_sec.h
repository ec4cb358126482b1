#pragma once

#include "common/ui/ModalForm.h"

// "ETA Websis Sipariş Cari Seçimi": customers of web orders as address labels.
class Teta_sql_siparis_sec : public ModalForm {
public:
    explicit Teta_sql_siparis_sec(QWidget* parent = nullptr) : ModalForm(parent) {
        setObjectName(QStringLiteral("eta_sql_siparis_sec"));
        setWindowTitle(QStringLiteral("ETA Websis Sipariş Cari Seçimi"));
    }
};
