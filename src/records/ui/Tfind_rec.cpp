#include "Tfind_rec.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

Tfind_rec::Tfind_rec(QWidget* parent) : ModalForm(parent) {
    setObjectName(QStringLiteral("find_rec"));
    setWindowTitle(QStringLiteral("Kayıt Bul"));
    setFixedSize(262, 103);
    RadioGroup1 = new QGroupBox(QStringLiteral("Sorgulama Alanı"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    rbNumara = new QRadioButton(QStringLiteral("Numara"), RadioGroup1);
    rbNumara->setObjectName(QStringLiteral("rbNumara"));
    rbNumara->setChecked(true);
    rbTanim = new QRadioButton(QStringLiteral("Tanım"), RadioGroup1);
    rbTanim->setObjectName(QStringLiteral("rbTanim"));
    auto* radios = new QHBoxLayout(RadioGroup1);
    radios->setContentsMargins(6, 2, 6, 2);
    radios->addWidget(rbNumara);
    radios->addWidget(rbTanim);
    ex = new QLineEdit(this);
    ex->setObjectName(QStringLiteral("ex"));
    btnOk = new QPushButton(QStringLiteral("Tamam"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* left = new QVBoxLayout;
    left->addWidget(RadioGroup1);
    left->addWidget(ex);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QRadioButton* rb : {rbNumara, rbTanim})
        connect(rb, &QRadioButton::clicked, ex, [this] { ex->setFocus(); });
}

bool Tfind_rec::searchByNumber() const {
    return rbNumara->isChecked();
}
