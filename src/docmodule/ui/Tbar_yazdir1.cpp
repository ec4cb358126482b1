#include "Tbar_yazdir1.h"

#include "common/GeneralSettings.h"
#include "common/IniFile.h"
#include "common/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>

namespace {
const QString kSection = QStringLiteral("bar_yazdir1");
}

Tbar_yazdir1::Tbar_yazdir1(UiContext& ctx, QWidget* parent) : ModalForm(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("bar_yazdir1"));
    setWindowTitle(QStringLiteral("Baskı Seçenekleri"));
    auto spin = [this](const char* name, int min, int max) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(min, max);
        s->setValue(1);
        return s;
    };
    e1 = spin("e1", 1, 100000);
    e2 = spin("e2", 1, 1000);
    yz_adet = spin("yz_adet", 1, 10);
    drpTur = new QComboBox(this);
    drpTur->setObjectName(QStringLiteral("drpTur"));
    drpTur->addItems({QStringLiteral("1 x 1"), QStringLiteral("9 x 3"), QStringLiteral("9 x 4")});
    chkNew = new QCheckBox(QStringLiteral("Yeni sayfaya oluştur"), this);
    chkNew->setObjectName(QStringLiteral("chkNew"));
    chkPrint = new QCheckBox(QStringLiteral("Sonucu Yazdır"), this);
    chkPrint->setObjectName(QStringLiteral("chkPrint"));
    prnList = new QComboBox(this);
    prnList->setObjectName(QStringLiteral("prnList"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Vazgeç"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Kaç Adet"), e1);
    form->addRow(QStringLiteral("Kaç Kopya"), e2);
    form->addRow(QStringLiteral("Sayfa Türü"), drpTur);
    form->addRow(chkNew);
    form->addRow(QStringLiteral("Kaç adet yazdırılsın ?"), yz_adet);
    form->addRow(chkPrint);
    form->addRow(QStringLiteral("Yazıcı :"), prnList);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void Tbar_yazdir1::formShow() {
    prnList->clear();
    prnList->addItems(QPrinterInfo::availablePrinterNames());
    const IniFile ini(GeneralSettings::filePath(m_ctx.programDir));
    e1->setValue(ini.readInteger(kSection, QStringLiteral("e1"), 1));
    e2->setValue(ini.readInteger(kSection, QStringLiteral("e2"), 1));
    drpTur->setCurrentIndex(
        std::clamp(ini.readInteger(kSection, QStringLiteral("drpTur"), 0), 0, drpTur->count() - 1));
    yz_adet->setValue(ini.readInteger(kSection, QStringLiteral("yz_adet"), 1));
    chkPrint->setChecked(ini.readBool(kSection, QStringLiteral("chkPrint"), false));
    chkNew->setChecked(ini.readBool(kSection, QStringLiteral("chkNew"), false));
    const int printer = prnList->findText(ini.readString(kSection, QStringLiteral("prnList")));
    if (printer >= 0) prnList->setCurrentIndex(printer);
}

void Tbar_yazdir1::formClose(int) {
    runGuarded(m_ctx.messages, [this] {
        auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
        IniFile(GeneralSettings::filePath(m_ctx.programDir))
            .writeValues(kSection, {{QStringLiteral("e1"), QString::number(e1->value())},
                                    {QStringLiteral("e2"), QString::number(e2->value())},
                                    {QStringLiteral("drpTur"), QString::number(drpTur->currentIndex())},
                                    {QStringLiteral("yz_adet"), QString::number(yz_adet->value())},
                                    {QStringLiteral("chkPrint"), flag(chkPrint->isChecked())},
                                    {QStringLiteral("chkNew"), flag(chkNew->isChecked())},
                                    {QStringLiteral("prnList"), prnList->currentText()}});
    });
}
