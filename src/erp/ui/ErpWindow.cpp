#include "ErpWindow.h"

#include "ErpWaitPanel.h"
#include "common/GeneralSettings.h"
#include "common/AppError.h"
#include "common/IniFile.h"
#include "erp/ErpPasswords.h"

#include <QCloseEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

ErpWindow::ErpWindow(UiContext& ctx, Workspace& workspace, ErpPasswords& passwords, QWidget* parent)
    : ModalForm(parent), m_ctx(ctx), m_workspace(workspace), m_passwords(passwords), m_wait(new ErpWaitPanel(this)) {
    m_connection.setWait(m_wait);
}

void ErpWindow::keyPressEvent(QKeyEvent* e) {
    if (m_wait->waiting() && e->key() == Qt::Key_Escape) {
        m_wait->requestCancel();
        e->accept();
        return;
    }
    ModalForm::keyPressEvent(e);
}

void ErpWindow::closeEvent(QCloseEvent* e) {
    if (m_wait->waiting()) {
        // The query is cancelled first; the window closes once it has ended.
        m_wait->requestCancel();
        if (!m_closeAfterWait) {
            m_closeAfterWait = true;
            QTimer::singleShot(0, this, [this] { closeWhenIdle(); });
        }
        e->ignore();
        return;
    }
    ModalForm::closeEvent(e);
}

void ErpWindow::reject() {
    if (m_wait->waiting()) {
        m_wait->requestCancel();
        return;
    }
    ModalForm::reject();
}

void ErpWindow::closeWhenIdle() {
    if (m_wait->waiting()) {
        QTimer::singleShot(50, this, [this] { closeWhenIdle(); });
        return;
    }
    m_closeAfterWait = false;
    ModalForm::reject();
}

QString ErpWindow::settingsPath() const {
    return GeneralSettings::filePath(m_ctx.programDir);
}

void ErpWindow::connectErp() {
    m_connection.close();
    const ErpSettings settings = ErpSettings::read(IniFile(settingsPath()));
    if (settings.server.trimmed().isEmpty())
        throw AppError(
            QStringLiteral("\r\nSQL Server bağlantı ayarları yapılmamış.\r\n\r\nAyarlar sayfasındaki \"SQL "
                           "Bağlantı Ayarları\" ile sunucuyu, veri tabanını ve kullanıcıyı giriniz."));
    const ErpPassword password = erpPassword(m_ctx, m_passwords, settings, this);
    m_connection.open(settings, password.text);
    // A typed password is kept only once it has logged in: a mistyped one
    // would otherwise fail every connect of this run without asking again.
    if (password.typed) m_passwords.keepForSession(settings.credentialKey(), password.text);
}

void ErpWindow::formClose(int) {
    m_connection.close();
}

ErpPassword erpPassword(UiContext& ctx, ErpPasswords& passwords, const ErpSettings& settings,
                        QWidget* parent) {
    if (const auto stored = passwords.find(settings.credentialKey())) return {*stored, false};
    if (!settings.legacyPass.isEmpty()) return {settings.legacyPass, false};
    QInputDialog ask(parent);
    ask.setWindowTitle(QStringLiteral("SQL Server Şifresi"));
    ask.setLabelText(QStringLiteral("%1 kullanıcısının SQL Server şifresi:").arg(settings.usr));
    ask.setTextEchoMode(QLineEdit::Password);
    // Qt's own texts follow the loaded translation; these are the program's.
    ask.setOkButtonText(QStringLiteral("Tamam"));
    ask.setCancelButtonText(QStringLiteral("İptal"));
    // Room for the whole title beside the title bar's icon and its buttons.
    constexpr int kTitleBarRoom = 200;
    const QSize hint = ask.sizeHint();
    ask.resize(qMax(hint.width(), ask.fontMetrics().horizontalAdvance(ask.windowTitle()) + kTitleBarRoom),
               hint.height());
    if (ctx.modal.run(ask) != QDialog::Accepted)
        throw AppError(QStringLiteral("\r\nSQL Server şifresi girilmedi; bağlantı kurulmadı."));
    return {ask.textValue(), true};
}
