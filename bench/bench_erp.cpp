// The ERP windows against the TDS test server on loopback, at size:
//   - the stock list with 100,000 generated cards (one barcode each),
//   - "Fiyat Ekle" over 10,000 listed rows,
//   - "Etiket Hazırla" for 10,000 customer accounts with one copy each,
//   - barcode scans one after another, time per scan.
#include "TdsServer.h"
#include "app/ui/AppWindows.h"
#include "common/ConsoleMessages.h"
#include "common/GeneralSettings.h"
#include "common/IniFile.h"
#include "common/ui/FileChooser.h"
#include "erp/ErpConnection.h"
#include "erp/ErpPasswords.h"
#include "erp/ui/AccountListModel.h"
#include "erp/ui/StockListModel.h"
#include "erp/ui/Teta_sql1.h"
#include "erp/ui/Teta_sql_cari_sec.h"
#include "erp/ui/Teta_sql_siparis_sec.h"
#include "erp/ui/Tetabar2stokAl.h"
#include "erp/ui/Tfiyat_sec.h"
#include "printing/ui/ReportOutput.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Confirms the price choice dialog ("Aktar"); every other dialog is cancelled.
class Answers : public ModalRunner {
public:
    int run(QDialog& d) override {
        if (auto* prices = dynamic_cast<Tfiyat_sec*>(&d)) {
            prices->formShow();
            prices->Button1->click();
            return prices->result();
        }
        return QDialog::Rejected;
    }
};

class Store : public CredentialStore {
public:
    std::optional<QString> read(const QString&) override { return QStringLiteral("Gizli*123"); }
    bool write(const QString&, const QString&) override { return true; }
    void remove(const QString&) override {}
};
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TdsServer::Options options;
    options.extraCards = 100000;
    TdsServer server(options);
    QElapsedTimer timer;
    timer.start();
    const quint16 port = server.start();
    std::printf("test server with %d extra cards ready after %.1f s\n", options.extraCards,
                timer.nsecsElapsed() / 1e9);

    QTemporaryDir dir;
    const QString programDir = dir.path() + u'/';
    ErpSettings settings;
    settings.server = QStringLiteral("127.0.0.1,%1").arg(port);
    settings.db = options.database;
    settings.usr = options.user;
    IniFile ini(GeneralSettings::filePath(programDir));
    settings.write(ini);
    {
        // 10,000 customer accounts with one address each.
        ErpConnection c;
        c.open(settings, options.password);
        c.run(QString(), [](ErpSession& s) {
            s.statement().execDirect(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                           "INSERT INTO CARKART SELECT 'B' || i, 'FİRMA ' || i FROM n"));
            s.statement().execDirect(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                           "INSERT INTO ADRESLER (ADRKOD1, ADRMODUL, ADRITEMNO, ADRADRES1, ADRIL) "
                           "SELECT 'B' || i, 2, 1, 'CADDE ' || i, 'ANKARA' FROM n"));
        });
    }

    ConsoleMessages messages;
    Answers modal;
    FileChooser files;
    ReportOutput output;
    Store store;
    UiContext ctx{messages, modal, files, output, programDir, &store};
    AppWindows windows(ctx, {});
    Tbarform& w = windows.barform();
    w.FormShow();

    Teta_sql1* stock = w.forms().eta_sql1;
    timer.restart();
    stock->formShow();
    std::printf("stock list: %d rows listed in %.2f s\n", stock->list()->rowCount(),
                timer.nsecsElapsed() / 1e9);

    stock->Edit1->setText(QStringLiteral("T0000001?T0010000"));
    stock->refresh();
    timer.restart();
    server.clearStatements();
    const int requestsBefore = server.requestCount();
    stock->Button1Click();
    const double seconds = timer.nsecsElapsed() / 1e9;
    const QStringList calls = server.rpcCalls();
    std::printf("Fiyat Ekle: %d rows priced in %.2f s; %.2f requests per card (%lld prepares, %lld executes)\n",
                stock->list()->rowCount(), seconds,
                double(server.requestCount() - requestsBefore) / qMax(1, stock->list()->rowCount()),
                qlonglong(calls.count(QStringLiteral("sp_prepexec")) + calls.count(QStringLiteral("sp_prepare"))),
                qlonglong(calls.count(QStringLiteral("sp_execute"))));

    Tetabar2stokAl* scan = w.forms().etabar2stokAl;
    scan->formShow();
    const int scanRequestsBefore = server.requestCount();
    const int scans = 200;
    timer.restart();
    for (int i = 0; i < scans; ++i) {
        scan->txtBarkod->setText(stock->list()->rows()[size_t(i * 37 % stock->list()->rowCount())].STKBARKOD);
        scan->scan();
    }
    std::printf("scans: %d in %.2f s, %.1f ms per scan, %.1f requests per scan\n", scans, timer.nsecsElapsed() / 1e9,
                timer.nsecsElapsed() / 1e6 / scans, double(server.requestCount() - scanRequestsBefore) / scans);

    Teta_sql_cari_sec* accounts = w.forms().eta_sql_cari_sec;
    accounts->formShow();
    accounts->Memo1->setPlainText(QStringLiteral("%ADRES1 %ILI"));
    for (AccountRow& r : accounts->list()->rows())
        r.copies = 1;
    const int before = w.TTAB().recordCount();
    timer.restart();
    accounts->Button4Click();
    std::printf("Etiket Hazırla: %d accounts, %d labels in %.2f s\n", int(accounts->list()->rows().size()),
                w.TTAB().recordCount() - before, timer.nsecsElapsed() / 1e9);
    return messages.failed() ? 1 : 0;
}
