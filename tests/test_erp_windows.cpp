// The ERP windows against a TDS server on loopback: connection settings and
// password, stock list, price choice, barcode-to-stock.
#include "common/AppError.h"
#include "common/IniFile.h"
#include "erp/AddressLabels.h"
#include "erp/StockList.h"
#include "erp/ui/StockListModel.h"
#include "erp/ui/Teta_sql1.h"
#include "erp/ui/Tetabar2stokAl.h"
#include "erp/ui/Tfiyat_sec.h"
#include "erp/ui/Tsql_ayarlari.h"
#include "support/ErpFixture.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

namespace {
QSet<QString> codes(const std::vector<StockRow>& rows) {
    QSet<QString> out;
    for (const auto& r : rows)
        out.insert(r.STKKOD);
    return out;
}
QList<QStringList> records(RecordTable& t) {
    QList<QStringList> out;
    for (int r = 0; r < t.recordCount(); ++r) {
        const LabelRecord x = t.rowAt(r);
        out << QStringList{x.NM, x.TN, x.TN2, x.TN3, x.TN4, x.display(Field::ADET), x.MENSEI};
    }
    return out;
}
} // namespace

class TestErpWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void stockListWindow() {
        ErpApp app;
        Tbarform& w = app.start();
        Teta_sql1* s = w.forms().eta_sql1;
        s->formShow();
        QVERIFY2(app.messages.shown.isEmpty(), qPrintable(app.messages.texts().join("|")));
        std::vector<StockRow>& rows = s->list()->rows();
        const QString join =
            QStringLiteral("SELECT COUNT(*) FROM STKKART INNER JOIN STKBARKOD ON STKKART.STKKOD = "
                           "STKBARKOD.STKBARSTKKOD");
        const int all = app.count(join);
        QVERIFY(all > 0 && all < app.count("SELECT COUNT(*) FROM STKBARKOD") + 1);
        QCOMPARE(int(rows.size()), all); // one row per barcode; cards without one are left out
        QCOMPARE(rows.front().STKKOD, QStringLiteral("1001"));
        QCOMPARE(rows.front().MENSEI, QStringLiteral("052"));
        QVERIFY(std::none_of(rows.begin(), rows.end(), [](const StockRow& r) { return r.STKKOD == "1030"; }));
        const auto de =
            std::find_if(rows.begin(), rows.end(), [](const StockRow& r) { return r.STKKOD == "1003"; });
        QCOMPARE(de->MENSEI, QStringLiteral("DE")); // blanks around the origin removed

        s->drpBarx->setCurrentIndex(3); // "3. Barkod"
        QCOMPARE(int(rows.size()), app.count(join + " WHERE STKBARITEMNO = 3"));
        QVERIFY(rows.size() < size_t(all));
        s->drpBarx->setCurrentIndex(0);

        // The quote is matched literally, case aside.
        s->Edit1->setText("O'NEIL");
        QTest::keyClick(s->Edit1, Qt::Key_Return);
        QCOMPARE(codes(rows), (QSet<QString>{"1002", "1028"}));
        QVERIFY(app.server.statements().join("\n").contains("N'%O''NEIL%'"));
        // Case aside, Turkish letters included: "çikolata" finds "ÇİKOLATA".
        s->Edit1->setText("çikolata");
        QTest::keyClick(s->Edit1, Qt::Key_Return);
        QVERIFY(!rows.empty());
        QVERIFY(std::all_of(rows.begin(), rows.end(),
                            [](const StockRow& r) { return r.STKCINSI.contains("ÇİKOLATA"); }));
        QTest::keyClick(s->Edit1, Qt::Key_Escape);
        QCOMPARE(s->Edit1->text(), QString());
        QCOMPARE(int(rows.size()), all);

        // Range by the popup: first and second code.
        auto rowOf = [&](const QString& code) {
            return int(
                std::find_if(rows.begin(), rows.end(), [&](const StockRow& r) { return r.STKKOD == code; }) -
                rows.begin());
        };
        s->grid->setCurrentIndex(s->list()->index(rowOf("1003"), 0));
        s->setFirstOfRange();
        s->grid->setCurrentIndex(s->list()->index(rowOf("1005"), 0));
        s->setSecondOfRange();
        QCOMPARE(s->Edit1->text(), QStringLiteral("1003?1005"));
        QCOMPARE(codes(rows), (QSet<QString>{"1003", "1004", "1005"}));

        // Sorting, and F1 shows the query.
        s->Edit1->clear();
        s->drpOrderBy->setCurrentIndex(1);
        QVERIFY(s->currentQuery().endsWith("ORDER BY STKKART.STKCINSI"));
        QCOMPARE(rows.front().STKCINSI, QStringLiteral("ANTEP FISTIĞI 200 G"));
        QTest::keyClick(s, Qt::Key_F1);
        QVERIFY(s->sqlmem->isVisibleTo(s));
        QCOMPARE(s->sqlmem->toPlainText(), QString(s->currentQuery()).replace("\r\n", "\n"));
        s->drpOrderBy->setCurrentIndex(0);
    }

    void pricesAndAdding() {
        ErpApp app;
        Tbarform& w = app.start();
        Teta_sql1* s = w.forms().eta_sql1;
        s->formShow();
        s->Edit1->setText("1001?1002");
        s->refresh();
        std::vector<StockRow>& rows = s->list()->rows(); // 1001 (one barcode), 1002 (four)
        auto fill = [&](int type, int number, bool confirm) {
            app.modal.scripts.push_back([=](QDialog& d) {
                auto& f = dynamic_cast<Tfiyat_sec&>(d);
                f.drpSTKFIYNO->setCurrentIndex(type);
                f.drpSTKFIYITEMNO->setValue(number);
                (confirm ? f.Button1 : f.Button2)->click();
                return ScriptedModal::kDialogResult;
            });
            s->Button1Click();
        };
        fill(1, 2, true); // the second sales price
        QCOMPARE(rows[0].FIYAT, 4.5);
        QCOMPARE(rows[1].FIYAT, 0.0); // 1002 has one sales price only
        fill(0, 2, true);             // second purchase price: 1001 has it, 1002 keeps what it had
        QCOMPARE(rows[0].FIYAT, 3.75);
        fill(2, 2, true); // "Fiyat No": the second price whatever its type
        QCOMPARE(rows[0].FIYAT, 5.0);
        QCOMPARE(rows[1].FIYAT, 12.35);
        fill(1, 1, false); // cancelled: prices stay, the choice is remembered
        QCOMPARE(rows[0].FIYAT, 5.0);
        const IniFile ini(app.dir.file("barkod_ayarlar.ini"));
        QCOMPARE(ini.readInteger("eta_sql", "drpSTKFIYNO", -9), 1);
        QCOMPARE(ini.readInteger("eta_sql", "drpSTKFIYITEMNO", -9), 1);

        s->tickAll(true);
        QCOMPARE(rows.size(), size_t(4)); // 1001 with one barcode, 1002 with three
        const int skipped =
            int(std::find_if(rows.begin(), rows.end(),
                             [](const StockRow& r) { return r.STKBARKOD == "8691234000038"; }) -
                rows.begin());
        s->list()->toggle(skipped);
        s->findChild<QLineEdit*>(QStringLiteral("drpTanim1"))->setText("%StokCinsi");
        s->findChild<QLineEdit*>(QStringLiteral("drpTanim2"))->setText("Fiyat: %Fiyat TL");
        s->findChild<QLineEdit*>(QStringLiteral("drpTanim4"))->setText("%Barkod / %Birim2");
        app.addRecord("önceki");
        s->Button4Click();
        QCOMPARE(s->result(), int(QDialog::Accepted));
        const QList<QStringList> got = records(w.TTAB());
        QCOMPARE(got.size(), 4); // the unticked barcode is left out
        QCOMPARE(got[1], (QStringList{"8691234000014", "ÇİKOLATALI GOFRET 40 G", "Fiyat: 5,00 TL", "",
                                      "8691234000014 / KOLİ", "1", "052"}));
        QStringList added;
        for (int i = 1; i < got.size(); ++i)
            added << got[i][0];
        QVERIFY(!added.contains("8691234000038"));
        QVERIFY(added.contains("8690000007776"));
        QCOMPARE(got[2][2], QStringLiteral("Fiyat: 12,35 TL"));
        QCOMPARE(got[2][6], QStringLiteral("TR"));
        QCOMPARE(got[2][3], QString()); // an empty template leaves its field alone
        // Templates are kept for both stock windows.
        s->formClose(QDialog::Accepted);
        QCOMPARE(IniFile(app.dir.file("barkod_ayarlar.ini")).readString("eta_sql", "drpTanim4"),
                 QStringLiteral("%Barkod / %Birim2"));
    }

    void priceFillPreparesOnce() {
        ErpApp app;
        Tbarform& w = app.start();
        Teta_sql1* s = w.forms().eta_sql1;
        s->formShow();
        QSet<QString> cards;
        for (const StockRow& r : s->list()->rows())
            cards.insert(r.STKKOD);
        QVERIFY(cards.size() > 5);
        app.modal.scripts.push_back([](QDialog& d) {
            dynamic_cast<Tfiyat_sec&>(d).Button1->click();
            return ScriptedModal::kDialogResult;
        });
        app.server.clearStatements();
        s->Button1Click();
        // One statement for the fill, run once per card.
        const QStringList calls = app.server.rpcCalls();
        QCOMPARE(calls.count("sp_prepexec") + calls.count("sp_prepare"), 1);
        QCOMPARE(calls.count("sp_execute"), int(cards.size()) - 1);
        QVERIFY(calls.count("sp_unprepare") <= 1);
    }

    void addingNothing() {
        ErpApp app;
        Tbarform& w = app.start();
        Teta_sql1* s = w.forms().eta_sql1;
        s->formShow();
        s->Edit1->setText("yok böyle bir stok");
        s->refresh();
        s->setResult(QDialog::Rejected);
        s->Button4Click(); // an empty list: the window stays open
        QCOMPARE(s->result(), int(QDialog::Rejected));
        s->Edit1->clear();
        s->refresh();
        s->Button4Click(); // rows but none ticked: closes, adds nothing
        QCOMPARE(s->result(), int(QDialog::Accepted));
        QCOMPARE(w.TTAB().recordCount(), 0);
    }

    void scans_data() {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<int>("priceType");
        QTest::addColumn<int>("priceNumber");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("record"); // NM, TN, TN2, MENSEI; empty: none
        QTest::newRow("found, 052 becomes TR")
            << "8691234000014" << 1 << 2 << ""
            << QStringList{"8691234000014", "1001 ÇİKOLATALI GOFRET 40 G", "4,50 052", "TR"};
        QTest::newRow("no such barcode")
            << "8690000000000" << 1 << 1 << "\r\nBarkod bulunamadı !" << QStringList{};
        QTest::newRow("no such price")
            << "8691234000021" << 1 << 9 << "\r\nStok fiyatı bulunamadı, işlem devam edecek !"
            << QStringList{"8691234000021", "1002 O'NEIL ÇİKOLATA 80 G", "0,00 TR", "TR"};
        QTest::newRow("origin with blanks kept")
            << "8691234000045" << 0 << 1 << ""
            << QStringList{"8691234000045", "1003 SÜZME ÇAM BALI 850 G", "15,76  DE ", " DE "};
        QTest::newRow("quote in the barcode matched literally")
            << "86'12" << 0 << 1 << "\r\nBarkod bulunamadı !" << QStringList{};
        QTest::newRow("card missing")
            << "8699999999994" << 0 << 1 << "\r\nStok bulunamadı !" << QStringList{};
    }
    void scans() {
        QFETCH(QString, barcode);
        QFETCH(int, priceType);
        QFETCH(int, priceNumber);
        QFETCH(QString, message);
        QFETCH(QStringList, record);
        ErpApp app;
        app.sql("INSERT INTO STKBARKOD VALUES ('8699999999994', 'YOK-KART', 1)");
        Tbarform& w = app.start();
        Tetabar2stokAl* b = w.forms().etabar2stokAl;
        b->formShow();
        b->findChild<QLineEdit*>(QStringLiteral("drpTanim1"))->setText("%StokKodu %StokCinsi");
        b->findChild<QLineEdit*>(QStringLiteral("drpTanim2"))->setText("%Fiyat %Mensei");
        b->drpSTKFIYNO->setCurrentIndex(priceType);
        b->drpSTKFIYITEMNO->setValue(priceNumber);
        b->txtBarkod->setText(barcode);
        QTest::keyClick(b->txtBarkod, Qt::Key_Return);
        QCOMPARE(b->txtBarkod->text(), QString()); // ready for the next scan
        QCOMPARE(app.messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(app.messages.shown.first().caption, QStringLiteral("Dikkat"));
            QCOMPARE(app.messages.shown.first().kind, Messages::Kind::Warning);
        }
        if (record.isEmpty()) {
            QCOMPARE(w.TTAB().recordCount(), 0);
            return;
        }
        const LabelRecord r = w.TTAB().rowAt(0);
        QCOMPARE((QStringList{r.NM, r.TN, r.TN2, r.MENSEI}), record);
        QCOMPARE(r.ADET.value_or(0), 1.0);
        QCOMPARE(b->lblInfo->text(), "Eklendi: " + barcode);
    }

    void scanningTwiceAddsTwice() {
        ErpApp app;
        Tbarform& w = app.start();
        Tetabar2stokAl* b = w.forms().etabar2stokAl;
        b->formShow();
        for (int i = 0; i < 2; ++i) {
            b->txtBarkod->setText("8690000007776"); // on two cards: the first row the server gives
            b->scan();
        }
        QCOMPARE(w.TTAB().recordCount(), 2);
        QVERIFY(app.messages.texts().size() <= 2); // perhaps no price, never an error
        b->formClose(QDialog::Accepted);
        QCOMPARE(IniFile(app.dir.file("barkod_ayarlar.ini")).readInteger("eta_sql", "drpSTKFIYNO", -9),
                 b->drpSTKFIYNO->currentIndex());
    }

    void connectionFailures_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "yanlış" << true << "Login failed";
        QTest::newRow("nobody listening") << "Gizli*123" << false << "SQL Server bağlantısı kurulamadı";
    }
    void connectionFailures() {
        QFETCH(QString, password);
        QFETCH(bool, listening);
        QFETCH(QString, message);
        ErpApp app;
        app.credentials.secrets.insert(app.settings().credentialKey(), password);
        if (!listening) app.server.stop();
        Tbarform& w = app.start();
        Teta_sql1* s = w.forms().eta_sql1;
        s->formShow(); // the window stays open with an empty list
        QCOMPARE(s->list()->rowCount(), 0);
        QCOMPARE(app.messages.shown.size(), 1);
        QVERIFY2(app.messages.texts().first().contains(message), qPrintable(app.messages.texts().first()));
        QVERIFY(!app.messages.texts().first().contains(password));
    }

    // The login asks for encryption: a server that requires it gets TLS for
    // the whole session, one that offers none is still reached.
    void encryptedLogin_data() {
        QTest::addColumn<int>("offered");
        QTest::addColumn<int>("session");
        QTest::newRow("required") << int(TdsEncryption::Required) << int(TdsTls::Full);
        QTest::newRow("on") << int(TdsEncryption::On) << int(TdsTls::Full);
        QTest::newRow("none offered") << int(TdsEncryption::NotSupported) << int(TdsTls::None);
    }
    void encryptedLogin() {
        QFETCH(int, offered);
        QFETCH(int, session);
        TdsServer::Options o;
        o.encryption = TdsEncryption(offered);
        ErpApp app(o);
        ErpConnection c;
        c.open(app.settings(), QStringLiteral("Gizli*123"));
        QCOMPARE(int(app.server.lastSessionTls()), session);
        const std::vector<StockRow> rows = StockList::load(c, StockList::queryText("ÇİKOLATA", 0, 0));
        QVERIFY(!rows.empty());
        QVERIFY(rows.front().STKCINSI.contains(QStringLiteral("ÇİKOLATA")));
    }

    // Search texts go as Unicode literals: on a database whose default code
    // page lacks İ, ş or ğ they still find the Turkish text of the columns.
    void turkishSearchOnANonTurkishDatabase() {
        TdsServer::Options o;
        o.databaseCollation = QStringLiteral("Latin1_General_CI_AS");
        ErpApp app(o);
        ErpConnection c;
        c.open(app.settings(), QStringLiteral("Gizli*123"));
        for (const QString search : {QStringLiteral("İNCE BELLİ"), QStringLiteral("Şeftali"), QStringLiteral("IĞDIR")}) {
            const std::vector<StockRow> rows = StockList::load(c, StockList::queryText(search, 0, 0));
            QVERIFY2(!rows.empty(), qPrintable(search));
            QVERIFY(rows.front().STKCINSI.contains(search, Qt::CaseInsensitive));
        }
    }

    // A connection lost in the middle of a result is an error, never a
    // shorter list; the next call says at once that the connection is gone.
    void resultCutShort_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("afterRows");
        QTest::newRow("stock list") << "stock" << "FROM STKKART INNER JOIN" << 3;
        QTest::newRow("accounts") << "accounts" << "FROM CARKART" << 2;
        QTest::newRow("orders") << "orders" << "websis_siparis" << 1;
        QTest::newRow("addresses") << "addresses" << "from ADRESLER" << 0;
        QTest::newRow("prices") << "prices" << "FROM STKFIYAT" << 0;
        QTest::newRow("scan: barcode") << "scan" << "FROM STKBARKOD WHERE" << 0;
        QTest::newRow("scan: card") << "scan" << "FROM STKKART" << 0;
        QTest::newRow("scan: price") << "scan" << "FROM STKFIYAT" << 0;
    }
    void resultCutShort() {
        QFETCH(QString, call);
        QFETCH(QString, when);
        QFETCH(int, afterRows);
        ErpApp app;
        ErpConnection c;
        c.open(app.settings(), QStringLiteral("Gizli*123"));
        auto run = [&] {
            if (call == "stock") return int(StockList::load(c, StockList::queryText("", 0, 0)).size());
            if (call == "accounts") return int(AddressLabels::loadAccounts(c).size());
            if (call == "orders") return int(AddressLabels::loadOrders(c, {}).size());
            if (call == "addresses")
                return int(AddressLabels::findAddresses(c, {"C0001", "C0002", "C0003"}, 1).size());
            if (call == "prices") return int(PriceLookup::findAll(c, {"1001", "1002", "1003"}, 1, 1).size());
            const ScanResult r = ScanResult::lookup(c, "8691234000014", 1, 1);
            return r.outcome == ScanResult::Found && r.price ? 1 : 0;
        };
        QVERIFY(run() > 0);
        app.server.injectFault({TdsFault::Drop, afterRows, when});
        QString message;
        try {
            run();
        } catch (const AppError& e) {
            message = e.message();
        }
        QVERIFY2(message.contains("SQL Server bağlantısı koptu"), qPrintable(message));
        QVERIFY(!c.isOpen());
        message.clear();
        try {
            run();
        } catch (const AppError& e) {
            message = e.message();
        }
        QVERIFY2(message.contains("SQL Server bağlantısı koptu"), qPrintable(message));
    }

    // An error that comes after the result's description (as SQL Server
    // sends a failed conversion) fails the list instead of ending it empty.
    void errorAfterTheDescriptionFailsTheList() {
        ErpApp app;
        ErpConnection c;
        c.open(app.settings(), QStringLiteral("Gizli*123"));
        QString sql = StockList::queryText("", 0, 0);
        sql.replace("WHERE 1 = 1", "WHERE STKBARKOD.STKBARITEMNO = 'bir'");
        QString message;
        try {
            StockList::load(c, sql);
        } catch (const AppError& e) {
            message = e.message();
        }
        QVERIFY2(message.contains("Conversion failed"), qPrintable(message));
        QVERIFY(c.isOpen());
    }

    // A query the server does not answer in time is cancelled on the wire
    // and reported; when the server answers the cancel the connection stays
    // usable, when it answers nothing the connection is given up.
    void stalledServer_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("afterRows");
        QTest::addColumn<bool>("usableAfter");
        QTest::newRow("busy before any row") << int(TdsFault::Busy) << 0 << true;
        QTest::newRow("busy mid-result") << int(TdsFault::Busy) << 2 << true;
        QTest::newRow("black hole mid-result") << int(TdsFault::BlackHole) << 2 << false;
    }
    void stalledServer() {
        QFETCH(int, kind);
        QFETCH(int, afterRows);
        QFETCH(bool, usableAfter);
        ErpApp app;
        IniFile(app.dir.file("barkod_ayarlar.ini")).writeString("sql", "query_timeout", "1");
        ErpConnection c;
        c.open(app.settings(), QStringLiteral("Gizli*123"));
        QCOMPARE(c.queryTimeoutSeconds(), 1);
        const QString sql = StockList::queryText("", 0, 0);
        const size_t all = StockList::load(c, sql).size();
        app.server.injectFault({TdsFault::Kind(kind), afterRows, "FROM STKKART INNER JOIN"});
        QString message;
        try {
            StockList::load(c, sql);
        } catch (const AppError& e) {
            message = e.message();
        }
        QVERIFY2(message.contains("1 saniye içinde yanıt vermedi"), qPrintable(message));
        QVERIFY2(message.contains("query_timeout"), qPrintable(message));
        QCOMPARE(app.server.attentionCount(), 1);
        QCOMPARE(c.isOpen(), usableAfter);
        if (usableAfter) {
            QCOMPARE(StockList::load(c, sql).size(), all);
        } else {
            QVERIFY(message.contains("bağlantı kesildi"));
            QVERIFY_THROWS_EXCEPTION(AppError, StockList::load(c, sql));
        }
    }

    void passwordSettings() {
        ErpApp app;
        Tbarform& w = app.start();
        // An older file kept the password in clear: it is used, then moved on saving.
        IniFile(app.dir.file("barkod_ayarlar.ini")).writeString("sql", "pass", "Eski*1");
        app.credentials.secrets.clear();
        Tsql_ayarlari* d = w.forms().sql_ayarlari;
        d->formShow();
        QCOMPARE(d->xPassword->text(), QStringLiteral("Eski*1"));
        QCOMPARE(d->xPassword->echoMode(), QLineEdit::Password);
        d->xPassword->setText("Yeni*2");
        d->RzBitBtn17Click();
        const IniFile ini(app.dir.file("barkod_ayarlar.ini"));
        QVERIFY(!ini.hasKey("sql", "pass"));
        QVERIFY(!readFile(app.dir.file("barkod_ayarlar.ini")).contains("Yeni"));
        QCOMPARE(app.credentials.secrets.value(app.settings().credentialKey()), QStringLiteral("Yeni*2"));
        QCOMPARE(ini.readString("sql", "server"), QStringLiteral("127.0.0.1,%1").arg(app.port));

        // Without a reachable store: kept for this run, and the user is told.
        app.credentials.reachable = false;
        d->formShow();
        d->xPassword->setText("Gizli*123");
        d->RzBitBtn17Click();
        QVERIFY(app.messages.texts().last().contains("güvenli şifre deposuna kaydedilemedi"));
        QVERIFY(!readFile(app.dir.file("barkod_ayarlar.ini")).contains("Gizli"));
        w.forms().eta_sql1->formShow();
        QVERIFY(w.forms().eta_sql1->list()->rowCount() > 0);
    }

    void passwordAskedWhenNoneIsKept() {
        ErpApp app;
        app.credentials.secrets.clear();
        Tbarform& w = app.start();
        app.modal.scripts.push_back([](QDialog& d) {
            auto& ask = dynamic_cast<QInputDialog&>(d);
            if (ask.textEchoMode() != QLineEdit::Password) return int(QDialog::Rejected);
            ask.setTextValue("Gizli*123");
            return int(QDialog::Accepted);
        });
        w.forms().eta_sql1->formShow();
        QVERIFY(w.forms().eta_sql1->list()->rowCount() > 0);
        QVERIFY(app.credentials.secrets.isEmpty()); // asked for, kept in memory only
        w.forms().etabar2stokAl->formShow();        // not asked again in this run
        QCOMPARE(app.modal.shownTitles.size(), 1);
    }
};

QTEST_MAIN(TestErpWindows)
#include "test_erp_windows.moc"
