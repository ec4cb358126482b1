#include "Tean_x_numarator.h"

#include "common/GeneralSettings.h"
#include "common/IniFile.h"
#include "common/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("eanx");
}

Tean_x_numarator::Tean_x_numarator(UiContext& ctx, QWidget* parent) : ModalForm(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("ean_x_numarator"));
    setWindowTitle(QStringLiteral("EAN Numaratör"));
    chk1x = new QCheckBox(QStringLiteral("Başlangıç Numarası"), this);
    chk1x->setObjectName(QStringLiteral("chk1x"));
    chk1x->setToolTip(QStringLiteral("Veriyi sabit almak için seçim yapınız"));
    e1 = new QSpinBox(this);
    e1->setObjectName(QStringLiteral("e1"));
    e1->setRange(1, 9999999);
    e1->setValue(1);
    e1->setToolTip(QStringLiteral("Başlangıç numarasının +1 değerinden başlanılacaktır"));
    e1->setMinimumWidth(100);
    Button1 = new QPushButton(QStringLiteral("..."), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setToolTip(QStringLiteral("Tarih ataması yap"));
    Button1->setFixedWidth(28);
    e2 = new QSpinBox(this);
    e2->setObjectName(QStringLiteral("e2"));
    e2->setRange(1, 999999);
    e2->setValue(1);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItem(QStringLiteral("EAN 8"));
    RzBitBtn1 = new QPushButton(QStringLiteral("Tamam"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setDefault(true);
    RzBitBtn2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));

    auto* start = new QHBoxLayout;
    start->addWidget(e1);
    start->addWidget(Button1);
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("+ Adet Arttır"), this));
    count->addWidget(e2);
    auto* kind = new QHBoxLayout;
    kind->addWidget(ComboBox1);
    kind->addWidget(new QLabel(QStringLiteral("max:7"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chk1x);
    layout->addLayout(start);
    layout->addLayout(count);
    layout->addLayout(kind);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(QDate::currentDate()); });
}

void Tean_x_numarator::formShow() {
    const IniFile ini(GeneralSettings::filePath(m_ctx.programDir));
    e1->setValue(ini.readInteger(kSection, QStringLiteral("e1"), 1));
    e2->setValue(ini.readInteger(kSection, QStringLiteral("e2"), 1));
    chk1x->setChecked(ini.readBool(kSection, QStringLiteral("chk1x"), false));
}

void Tean_x_numarator::formClose(int) {
    runGuarded(m_ctx.messages, [this] {
        IniFile(GeneralSettings::filePath(m_ctx.programDir))
            .writeValues(kSection, {{QStringLiteral("e1"), QString::number(e1->value())},
                                    {QStringLiteral("e2"), QString::number(e2->value())},
                                    {QStringLiteral("chk1x"),
                                     chk1x->isChecked() ? QStringLiteral("1") : QStringLiteral("0")}});
    });
}

void Tean_x_numarator::Button1Click(const QDate& today) {
    e1->setValue(today.toString(QStringLiteral("ddMM")).toInt());
}

Numerators::Ean Tean_x_numarator::values() const {
    Numerators::Ean e;
    e.start = e1->value();
    e.count = e2->value();
    e.fixedPrefix = chk1x->isChecked();
    return e;
}
