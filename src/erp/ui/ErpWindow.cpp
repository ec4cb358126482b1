#include "ErpWindow.h"

#include "app/GeneralSettings.h"
#include "common/AppError.h"
#include "common/IniFile.h"
#include "erp/ErpPasswords.h"

#include <QInputDialog>
#include <QLineEdit>

ErpWindow::ErpWindow(UiContext& ctx, Tbarform& main, ErpPasswords& passwords, QWidget* parent)
    : ModalForm(parent), m_ctx(ctx), m_main(main), m_passwords(passwords) {}

QString ErpWindow::settingsPath() const {
    return m_ctx.programDir + QString::fromLatin1(GeneralSettings::kSettingsFile);
}

void ErpWindow::connectErp() {
    m_connection.close();
    const ErpSettings settings = ErpSettings::read(IniFile(settingsPath()));
    if (settings.server.trimmed().isEmpty())
        throw AppError(
            QStringLiteral("\r\nSQL Server bağlantı ayarları yapılmamış.\r\n\r\nAyarlar sayfasındaki \"SQL "
                           "Bağlantı Ayarları\" ile sunucuyu, veri tabanını ve kullanıcıyı giriniz."));
    m_connection.open(settings, erpPassword(m_ctx, m_passwords, settings, this));
}

void ErpWindow::formClose(int) {
    m_connection.close();
}

QString erpPassword(UiContext& ctx, ErpPasswords& passwords, const ErpSettings& settings, QWidget* parent) {
    if (const auto stored = passwords.find(settings.credentialKey())) return *stored;
    if (!settings.legacyPass.isEmpty()) return settings.legacyPass;
    QInputDialog ask(parent);
    ask.setWindowTitle(QStringLiteral("SQL Server Şifresi"));
    ask.setLabelText(QStringLiteral("%1 kullanıcısının SQL Server şifresi:").arg(settings.usr));
    ask.setTextEchoMode(QLineEdit::Password);
    if (ctx.modal.run(ask) != QDialog::Accepted)
        throw AppError(QStringLiteral("\r\nSQL Server şifresi girilmedi; bağlantı kurulmadı."));
    // Kept for this run only: the credential store could not give it.
    passwords.keepForSession(settings.credentialKey(), ask.textValue());
    return ask.textValue();
}
