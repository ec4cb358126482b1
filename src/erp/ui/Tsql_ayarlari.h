#pragma once

#include "common/ui/ModalForm.h"

// "SQL Server Bağlantı Ayarları": the ERP database connection.
class Tsql_ayarlari : public ModalForm {
public:
    explicit Tsql_ayarlari(QWidget* parent = nullptr) : ModalForm(parent) {
        setObjectName(QStringLiteral("sql_ayarlari"));
        setWindowTitle(QStringLiteral("SQL Server Bağlantı Ayarları"));
    }
};
