#include "Tnumfrom.h"

#include "common/Messages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <limits>

const QString Tnumfrom::kHelpText = QStringLiteral(
    "Kullanımı:\r\n0000 formatının sonucu\r\n\r\n1 rakamını 0001\r\n10 rakamını 0010\r\n100 rakamını "
    "0100\r\n1000 "
    "rakamını 1000\r\n\r\nolarak yansıtır.\r\n\r\n*** hane sayısı arttırımı için Sıfır sayısını arttırın");
const QString Tnumfrom::kRangeWarning = QStringLiteral("\r\nBAŞLANGIÇ VE BİTİŞ NUMARALARI UYGUN DEĞİL.");

Tnumfrom::Tnumfrom(UiContext& ctx, QWidget* parent) : ModalForm(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("numfrom"));
    setWindowTitle(QStringLiteral("Numaratör"));
    auto spin = [this](const char* name) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        s->setValue(0);
        s->setMinimumWidth(110);
        return s;
    };
    e1 = spin("e1");
    e2 = spin("e2");
    e3 = new QLineEdit(this);
    e3->setObjectName(QStringLiteral("e3"));
    Edit1 = new QLineEdit(QStringLiteral("0000"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    RzBitBtn3 = new QPushButton(QStringLiteral("?"), this);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    RzBitBtn3->setFixedWidth(24);
    CheckBox2 = new QCheckBox(QStringLiteral("Format Kullan"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox1 = new QCheckBox(QStringLiteral("Tanım=Numara"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    RzBitBtn1 = new QPushButton(QStringLiteral("Tamam"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setDefault(true);
    RzBitBtn2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));

    auto* picture = new QHBoxLayout;
    picture->addWidget(Edit1);
    picture->addWidget(RzBitBtn3);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Başlangıç Numarası"), e1);
    form->addRow(QStringLiteral("Bitiş Numarası"), e2);
    form->addRow(QStringLiteral("Toplu Tanım"), e3);
    form->addRow(QStringLiteral("Sayısal Format (Hane)"), picture);
    form->addRow(CheckBox2);
    form->addRow(CheckBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { m_ctx.messages.information(kHelpText); });
}

void Tnumfrom::formShow() {
    e1->setFocus();
}

void Tnumfrom::done(int r) {
    if (r == QDialog::Accepted && !values().rangeValid()) {
        m_ctx.messages.warning(kRangeWarning);
        return;
    }
    ModalForm::done(r);
}

Numerators::Sequential Tnumfrom::values() const {
    Numerators::Sequential s;
    s.start = e1->value();
    s.end = e2->value();
    s.description = e3->text();
    s.picture = Edit1->text();
    s.usePicture = CheckBox2->isChecked();
    s.descriptionIsNumber = CheckBox1->isChecked();
    return s;
}
