#include "Tetabar2stokAl.h"

#include "DescriptionTemplates.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/ui/Workspace.h"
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

Tetabar2stokAl::Tetabar2stokAl(UiContext& ctx, Workspace& workspace, ErpPasswords& passwords, QWidget* parent)
    : ErpWindow(ctx, workspace, passwords, parent) {
    setObjectName(QStringLiteral("etabar2stokAl"));
    setWindowTitle(QStringLiteral("Barkod'dan Stok Al"));
    resize(507, 248);
    templates = new DescriptionTemplates(this);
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
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(templates);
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
    templates->read(ini);
    const int type = ini.readInteger(kSection, QStringLiteral("drpSTKFIYNO"), 0);
    drpSTKFIYNO->setCurrentIndex(type >= 0 && type < drpSTKFIYNO->count() ? type : -1);
    drpSTKFIYITEMNO->setValue(ini.readInteger(kSection, QStringLiteral("drpSTKFIYITEMNO"), 1));
    runGuarded(m_ctx.messages, [this] { connectErp(); });
    txtBarkod->clear();
    txtBarkod->setFocus();
}

void Tetabar2stokAl::formClose(int result) {
    runGuarded(m_ctx.messages, [this] {
        QList<QPair<QString, QString>> values = templates->values();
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
    if (!found.price) warn(QStringLiteral("\r\nStok fiyatı bulunamadı, işlem devam edecek !"));
    found.appendRecord(m_workspace.TTAB(), b, templates->texts());
    lblInfo->setText(QStringLiteral("Eklendi: ") + b);
}
