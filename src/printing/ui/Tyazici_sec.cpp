#include "Tyazici_sec.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>

Tyazici_sec::Tyazici_sec(QWidget* parent) : ModalForm(parent) {
    setObjectName(QStringLiteral("yazici_sec"));
    setWindowTitle(QStringLiteral("Yazıcı Seçimi"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    yz_adet = new QSpinBox(this);
    yz_adet->setObjectName(QStringLiteral("yz_adet"));
    yz_adet->setRange(1, 10);
    yz_adet->setValue(1);
    prnList = new QComboBox(this);
    prnList->setObjectName(QStringLiteral("prnList"));
    prnList->setMaxVisibleItems(10);
    prnList->setMinimumWidth(220);
    Button1 = new QPushButton(QStringLiteral("Tamam"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Vazgeç"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Kaç adet yazdırılsın ?"), yz_adet);
    form->addRow(QStringLiteral("Yazıcı :"), prnList);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tyazici_sec::formShow() {
    fillPrinters(QPrinterInfo::availablePrinterNames(), QPrinterInfo::defaultPrinterName());
    yz_adet->setFocus();
}

void Tyazici_sec::fillPrinters(const QStringList& names, const QString& current) {
    prnList->clear();
    if (names.isEmpty()) {
        prnList->addItem(QString::fromUtf8(kNoPrinter));
        prnList->setCurrentIndex(0);
        prnList->setEnabled(false);
        return;
    }
    prnList->setEnabled(true);
    prnList->addItems(names);
    const int at = names.indexOf(current);
    prnList->setCurrentIndex(at >= 0 ? at : 0);
}

QString Tyazici_sec::printerName() const {
    return prnList->currentText();
}

int Tyazici_sec::copies() const {
    return yz_adet->value();
}

void Tyazici_sec::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return;
    case Qt::Key_Cancel:
    case Qt::Key_Escape:
        reject();
        return;
    default:
        ModalForm::keyPressEvent(e);
    }
}
