#include "Tsql_ayarlari.h"

#include "common/GeneralSettings.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "erp/ErpPasswords.h"
#include "erp/ErpSettings.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

Tsql_ayarlari::Tsql_ayarlari(UiContext& ctx, ErpPasswords& passwords, QWidget* parent)
    : ModalForm(parent), m_ctx(ctx), m_passwords(passwords) {
    setObjectName(QStringLiteral("sql_ayarlari"));
    setWindowTitle(QStringLiteral("SQL Server Bağlantı Ayarları"));
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(220);
        return e;
    };
    xServer = edit("xServer");
    xDatabase = edit("xDatabase");
    xUsername = edit("xUsername");
    xPassword = edit("xPassword");
    xPassword->setEchoMode(QLineEdit::Password);
    RzBitBtn17 = new QPushButton(QStringLiteral("Ayarları Kaydet"), this);
    RzBitBtn17->setObjectName(QStringLiteral("RzBitBtn17"));
    RzBitBtn18 = new QPushButton(QStringLiteral("Vazgeç"), this);
    RzBitBtn18->setObjectName(QStringLiteral("RzBitBtn18"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("SQL Server"), xServer);
    form->addRow(QStringLiteral("ETA SQL Şirket Veri Tabanı"), xDatabase);
    form->addRow(QStringLiteral("SQL Server Kullanıcı Adı"), xUsername);
    form->addRow(QStringLiteral("SQL Server Kullanıcı Şifresi"), xPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn17);
    buttons->addWidget(RzBitBtn18);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(RzBitBtn17, &QPushButton::clicked, this,
            [this] { runGuarded(m_ctx.messages, [this] { RzBitBtn17Click(); }); });
    connect(RzBitBtn18, &QPushButton::clicked, this, &QDialog::reject);
}

void Tsql_ayarlari::formShow() {
    const ErpSettings s =
        ErpSettings::read(IniFile(GeneralSettings::filePath(m_ctx.programDir)));
    xServer->setText(s.server);
    xDatabase->setText(s.db);
    xUsername->setText(s.usr);
    xPassword->setText(m_passwords.find(s.credentialKey()).value_or(s.legacyPass));
}

void Tsql_ayarlari::RzBitBtn17Click() {
    IniFile ini(GeneralSettings::filePath(m_ctx.programDir));
    ErpSettings s = ErpSettings::read(ini);
    s.server = xServer->text();
    s.db = xDatabase->text();
    s.usr = xUsername->text();
    // The password leaves the file (an older version kept it there in clear).
    s.write(ini);
    if (!m_passwords.keep(s.credentialKey(), xPassword->text()))
        m_ctx.messages.information(
            QStringLiteral("\r\nŞifre, bilgisayarın güvenli şifre deposuna kaydedilemedi.\r\n"
                           "Program kapanana kadar hatırlanacak; sonra bağlanırken yeniden "
                           "sorulacak."));
    accept();
}
