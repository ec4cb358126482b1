#include "SettingsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}
} // namespace

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabSheet2"));

    rapor_turu = named(new QComboBox(this), "rapor_turu");
    rapor_turu->addItems(reportTypeNames());
    rapor_turu->setMaxVisibleItems(15);
    rapor_turu->setCurrentIndex(0);
    c_auto_file = named(new QCheckBox(QStringLiteral("Her gün için otomatik dosya oluştur"), this), "c_auto_file");
    chkototar = named(new QCheckBox(QStringLiteral("Tanım1 Tarih Saat Yaz"), this), "chkototar");
    chkototar2 = named(new QCheckBox(QStringLiteral("Tanım2 Tarih Saat Yaz"), this), "chkototar2");
    dt_format = named(new QComboBox(this), "dt_format");
    dt_format->setEditable(true);
    dt_format->addItems({QStringLiteral("dd.mm.yyyy hh:mm"), QStringLiteral("dd.mm.yyyy")});
    dt_format->setCurrentIndex(-1);
    dt_format->setEditText(QString());
    veriSatirX = named(new QSpinBox(this), "veriSatirX");
    veriSatirX->setRange(1, 7);
    veriSatirX->setValue(1);
    chkHucreSecimli = named(new QCheckBox(QStringLiteral("Hücre Seçimli"), this), "chkHucreSecimli");
    btnSqlAyarlari = named(new QPushButton(QStringLiteral("SQL Bağlantı Ayarları"), this), "btnSqlAyarlari");
    btnAyarlarNasil = named(new QPushButton(QStringLiteral("Ayarlar Nasıl Yapılır??"), this), "btnAyarlarNasil");

    auto* report = new QFormLayout;
    report->addRow(QStringLiteral("Rapor Türü : "), rapor_turu);
    auto* entry = named(new QGroupBox(QStringLiteral("Kayıt Girişi"), this), "grpKayitGirisi");
    auto* entryForm = new QFormLayout(entry);
    entryForm->addRow(chkototar);
    entryForm->addRow(chkototar2);
    entryForm->addRow(QStringLiteral("Tarih Saat Formatı"), dt_format);
    entryForm->addRow(QStringLiteral("Veri Giriş Satırı"), veriSatirX);
    entryForm->addRow(chkHucreSecimli);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSqlAyarlari);
    buttons->addWidget(btnAyarlarNasil);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(report);
    layout->addWidget(c_auto_file);
    layout->addWidget(entry);
    layout->addStretch();
    layout->addLayout(buttons);
}

QStringList SettingsPage::reportTypeNames() {
    return {QStringLiteral("Tek Sütun"),
            QStringLiteral("2 Sütunlu"),
            QStringLiteral("3 Sütunlu"),
            QStringLiteral("4 Sütunlu"),
            QStringLiteral("5 Sütunlu"),
            QStringLiteral("6 Sütunlu"),
            QStringLiteral("7 Sütunlu"),
            QStringLiteral("---"),
            QStringLiteral("* Tek Sütun (Barkod Yazıcılar İçin)"),
            QStringLiteral("* 2 Sütun (Barkod Yazıcılar İçin)"),
            QStringLiteral("* 3 Sütun (Barkod Yazıcılar İçin)"),
            QStringLiteral("* 4 Sütun (Barkod Yazıcılar İçin)")};
}

PostRuleSettings SettingsPage::postRuleSettings() const {
    return {chkototar->isChecked(), chkototar2->isChecked(), dt_format->currentText()};
}
