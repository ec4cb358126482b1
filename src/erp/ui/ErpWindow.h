#pragma once

#include "common/ui/ModalForm.h"
#include "common/ui/UiContext.h"
#include "erp/ErpConnection.h"

class ErpPasswords;
class ErpWaitPanel;
class Workspace;

// What every ERP window shares: its own connection, opened on show from
// section "sql" of barkod_ayarlar.ini and closed on close, and the password
// from the credential store (or asked for, masked, and kept for this run once
// it has logged in).
class ErpWindow : public ModalForm {
public:
    ErpWindow(UiContext& ctx, Workspace& workspace, ErpPasswords& passwords, QWidget* parent);

    ErpConnection& connection() { return m_connection; }
    QString settingsPath() const;

    ErpWaitPanel* waitPanel() const { return m_wait; }

protected:
    // Closes, reads the settings, connects. Throws AppError.
    void connectErp();
    void formClose(int result) override;
    // While a query runs, Escape cancels it and the close box cancels it and
    // closes the window once it has ended.
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void closeWhenIdle();

protected:

    UiContext& m_ctx;
    Workspace& m_workspace;
    ErpPasswords& m_passwords;
    ErpConnection m_connection;
    ErpWaitPanel* m_wait;
    bool m_closeAfterWait = false;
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
