#include "Tetabar2stokAl.h"

#include "Teta_sql1.h"
#include "app/ui/Tbarform.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "erp/StockList.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
const QString kSection = QStringLiteral("eta_sql");
}

Tetabar2stokAl::Tetabar2stokAl(UiContext& ctx, Tbarform& main, ErpPasswords& passwords, QWidget* parent)
    : ErpWindow(ctx, main, passwords, parent) {
    setObjectName(QStringLiteral("etabar2stokAl"));
    setWindowTitle(QStringLiteral("Barkod'dan Stok Al"));
    resize(507, 248);
    auto* templates = new QFormLayout;
    for (int i = 0; i < 4; ++i) {
        drpTanim[size_t(i)] = new QLineEdit(this);
        drpTanim[size_t(i)]->setObjectName(QStringLiteral("drpTanim%1").arg(i + 1));
        templates->addRow(QStringLiteral("Tanım-%1").arg(i + 1), drpTanim[size_t(i)]);
    }
    drpSTKFIYNO = new QComboBox(this);
    drpSTKFIYNO->setObjectName(QStringLiteral("drpSTKFIYNO"));
    drpSTKFIYNO->addItems({QStringLiteral("Alış Fiyatı"), QStringLiteral("Satış Fiyatı")});
    drpSTKFIYITEMNO = new QSpinBox(this);
    drpSTKFIYITEMNO->setObjectName(QStringLiteral("drpSTKFIYITEMNO"));
    drpSTKFIYITEMNO->setRange(1, 99);
    txtBarkod = new QLineEdit(this);
    txtBarkod->setObjectName(QStringLiteral("txtBarkod"));
    QFont big = txtBarkod->font();
    big.setPointSize(14);
    txtBarkod->setFont(big);
    lblInfo = new QLabel(QStringLiteral("---"), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    auto* price = new QHBoxLayout;
    price->addWidget(new QLabel(QStringLiteral("Fiyat Tipi"), this));
    price->addWidget(drpSTKFIYNO);
    price->addWidget(new QLabel(QStringLiteral("Fiyat No"), this));
    price->addWidget(drpSTKFIYITEMNO);
    price->addStretch();
    auto* upper = new QHBoxLayout;
    upper->addLayout(templates, 1);
    upper->addWidget(placeholderList(this));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(upper);
    layout->addLayout(price);
    layout->addWidget(new QLabel(QStringLiteral("Stok Barkod Okutunuz"), this));
    layout->addWidget(txtBarkod);
    layout->addWidget(lblInfo);
    // A scanner ends each code with Enter; the box must not close the window.
    connect(txtBarkod, &QLineEdit::returnPressed, this,
            [this] { runGuarded(m_ctx.messages, [this] { scan(); }); });
}

Tetabar2stokAl::~Tetabar2stokAl() = default;

QString Tetabar2stokAl::barcodeQuery(const QString& barcode) {
    return ScanResult::barcodeQuery(barcode);
}

void Tetabar2stokAl::formShow() {
    lblInfo->setText(QStringLiteral("---"));
    m_connection.close();
    const IniFile ini(settingsPath());
    for (int i = 0; i < 4; ++i)
        drpTanim[size_t(i)]->setText(ini.readString(kSection, QStringLiteral("drpTanim%1").arg(i + 1)));
    const int type = ini.readInteger(kSection, QStringLiteral("drpSTKFIYNO"), 0);
    drpSTKFIYNO->setCurrentIndex(type >= 0 && type < drpSTKFIYNO->count() ? type : -1);
    drpSTKFIYITEMNO->setValue(ini.readInteger(kSection, QStringLiteral("drpSTKFIYITEMNO"), 1));
    runGuarded(m_ctx.messages, [this] { connectErp(); });
    txtBarkod->clear();
    txtBarkod->setFocus();
}

void Tetabar2stokAl::formClose(int result) {
    runGuarded(m_ctx.messages, [this] {
        QList<QPair<QString, QString>> values;
        for (int i = 0; i < 4; ++i)
            values.append({QStringLiteral("drpTanim%1").arg(i + 1), drpTanim[size_t(i)]->text()});
        values.append({QStringLiteral("drpSTKFIYNO"), QString::number(drpSTKFIYNO->currentIndex())});
        values.append({QStringLiteral("drpSTKFIYITEMNO"), QString::number(drpSTKFIYITEMNO->value())});
        IniFile(settingsPath()).writeValues(kSection, values);
    });
    ErpWindow::formClose(result);
}

void Tetabar2stokAl::warn(const QString& text) {
    m_ctx.messages.show(Messages::Kind::Warning, QStringLiteral("Dikkat"), text, Messages::Ok, Messages::Ok);
}

void Tetabar2stokAl::scan() {
    double price = 0;
    const int type = drpSTKFIYNO->currentIndex();
    const int number = drpSTKFIYITEMNO->value();
    const QString b = txtBarkod->text();
    txtBarkod->clear(); // ready for the next scan whatever follows
    if (b.isEmpty()) return;

    const ScanResult found = ScanResult::lookup(m_connection, b, type, number);
    if (found.outcome == ScanResult::NoBarcode) {
        warn(QStringLiteral("\r\nBarkod bulunamadı !"));
        return;
    }
    if (found.outcome == ScanResult::NoCard) {
        warn(QStringLiteral("\r\nStok bulunamadı !"));
        return;
    }
    const QString &stkkod = found.code, &name = found.name, &unit1 = found.unit1, &unit2 = found.unit2,
                  &origin = found.origin;
    if (found.price)
        price = *found.price;
    else
        warn(QStringLiteral("\r\nStok fiyatı bulunamadı, işlem devam edecek !"));

    const DescriptionTemplate::Values v{stkkod, name, origin, unit1, unit2, b, price};
    RecordTable& t = m_main.TTAB();
    t.append();
    try {
        t.setField(Field::NM, b);
        for (int k = 0; k < 4; ++k) {
            const QString templ = drpTanim[size_t(k)]->text();
            if (!templ.isEmpty())
                t.setField(static_cast<Field>(k + 1), DescriptionTemplate::fill(templ, k, v));
        }
        t.setField(Field::MENSEI, origin == QLatin1String("052") ? QStringLiteral("TR") : origin);
        t.setAdet(1);
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
    lblInfo->setText(QStringLiteral("Eklendi: ") + b);
}
