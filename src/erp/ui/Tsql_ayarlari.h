#pragma once

#include "common/ui/ModalForm.h"
#include "common/ui/UiContext.h"

class ErpPasswords;
class QLineEdit;
class QPushButton;

// "SQL Server Bağlantı Ayarları": where the ERP database lies and how to log
// in. Server, database and user go to section "sql"; the password goes to the
// credential store, never to the file.
class Tsql_ayarlari : public ModalForm {
public:
    Tsql_ayarlari(UiContext& ctx, ErpPasswords& passwords, QWidget* parent = nullptr);

    void formShow() override;
    void RzBitBtn17Click(); // "Ayarları Kaydet"

    QLineEdit* xServer;
    QLineEdit* xDatabase;
    QLineEdit* xUsername;
    QLineEdit* xPassword;
    QPushButton* RzBitBtn17;
    QPushButton* RzBitBtn18;

private:
    UiContext& m_ctx;
    ErpPasswords& m_passwords;
};
