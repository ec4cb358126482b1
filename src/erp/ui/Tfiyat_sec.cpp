#include "Tfiyat_sec.h"

#include "common/GeneralSettings.h"
#include "common/IniFile.h"
#include "common/Messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

Tfiyat_sec::Tfiyat_sec(UiContext& ctx, QWidget* parent) : ModalForm(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("fiyat_sec"));
    setWindowTitle(QStringLiteral("Fiyat Ekle"));
    drpSTKFIYNO = new QComboBox(this);
    drpSTKFIYNO->setObjectName(QStringLiteral("drpSTKFIYNO"));
    drpSTKFIYNO->addItems(
        {QStringLiteral("Alış Fiyatı"), QStringLiteral("Satış Fiyatı"), QStringLiteral("Fiyat No")});
    drpSTKFIYITEMNO = new QSpinBox(this);
    drpSTKFIYITEMNO->setObjectName(QStringLiteral("drpSTKFIYITEMNO"));
    drpSTKFIYITEMNO->setRange(1, 99);
    Button1 = new QPushButton(QStringLiteral("Aktar"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fiyat Tipi"), drpSTKFIYNO);
    form->addRow(QStringLiteral(" No"), drpSTKFIYITEMNO);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(Button1, &QPushButton::clicked, this, [this] {
        drm = true;
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        drm = false;
        reject();
    });
}

void Tfiyat_sec::formShow() {
    const IniFile ini(GeneralSettings::filePath(m_ctx.programDir));
    const int type = ini.readInteger(QStringLiteral("eta_sql"), QStringLiteral("drpSTKFIYNO"), 1);
    drpSTKFIYNO->setCurrentIndex(type >= 0 && type < drpSTKFIYNO->count() ? type : -1);
    drpSTKFIYITEMNO->setValue(
        ini.readInteger(QStringLiteral("eta_sql"), QStringLiteral("drpSTKFIYITEMNO"), 1));
    drm = false;
}

void Tfiyat_sec::formClose(int) {
    runGuarded(m_ctx.messages, [this] {
        IniFile(GeneralSettings::filePath(m_ctx.programDir))
            .writeValues(QStringLiteral("eta_sql"),
                         {{QStringLiteral("drpSTKFIYNO"), QString::number(drpSTKFIYNO->currentIndex())},
                          {QStringLiteral("drpSTKFIYITEMNO"), QString::number(drpSTKFIYITEMNO->value())}});
    });
}
