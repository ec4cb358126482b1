#pragma once

#include "common/ui/ModalForm.h"
#include "erp/ErpConnection.h"

class ErpPasswords;
class Tbarform;

// What every ERP window shares: its own connection, opened on show from
// section "sql" of barkod_ayarlar.ini and closed on close, and the password
// from the credential store (or asked for, masked, and kept for this run once
// it has logged in).
class ErpWindow : public ModalForm {
public:
    ErpWindow(UiContext& ctx, Tbarform& main, ErpPasswords& passwords, QWidget* parent);

    ErpConnection& connection() { return m_connection; }
    QString settingsPath() const;

protected:
    // Closes, reads the settings, connects. Throws AppError.
    void connectErp();
    void formClose(int result) override;

    UiContext& m_ctx;
    Tbarform& m_main;
    ErpPasswords& m_passwords;
    ErpConnection m_connection;
};

struct ErpPassword {
    QString text;
    bool typed = false; // asked for now, not yet known to log in
};

// The password for the ERP settings: the credential store, a password left in
// clear by an older version, or asked for now. Throws AppError when the user
// gives none.
ErpPassword erpPassword(UiContext& ctx, ErpPasswords& passwords, const ErpSettings& settings,
                        QWidget* parent);
