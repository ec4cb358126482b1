#include "Tinput_form.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Tinput_form::Tinput_form(QWidget* parent) : ModalForm(parent) {
    setObjectName(QStringLiteral("input_form"));
    setFixedSize(357, 123);
    lbl_info = new QLabel(this);
    lbl_info->setObjectName(QStringLiteral("lbl_info"));
    lbl_info->setWordWrap(true);
    lbl_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl_info->setGeometry(8, 8, 264, 77);
    txt_msg = new QLineEdit(this);
    txt_msg->setObjectName(QStringLiteral("txt_msg"));
    txt_msg->setGeometry(8, 92, 264, 22);
    btn_ok = new QPushButton(QStringLiteral("Tamam"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_ok->setGeometry(280, 8, 70, 26);
    btn_ok->setDefault(true);
    btn_cancel = new QPushButton(QStringLiteral("Vazgeç"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    btn_cancel->setGeometry(280, 40, 70, 26);
    connect(btn_ok, &QPushButton::clicked, this, [this] {
        DURUM = true;
        accept();
    });
    connect(btn_cancel, &QPushButton::clicked, this, [this] {
        DURUM = false;
        reject();
    });
}

void Tinput_form::formShow() {
    DURUM = false;
    txt_msg->setFocus();
    btn_ok->setText(QStringLiteral("Tamam"));
    btn_cancel->setText(QStringLiteral("Vazgeç"));
}

void Tinput_form::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btn_ok->click();
        return;
    case Qt::Key_Escape:
    case Qt::Key_F12:
        btn_cancel->click();
        return;
    default:
        ModalForm::keyPressEvent(e);
    }
}
