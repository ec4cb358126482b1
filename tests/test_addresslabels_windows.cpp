// The address-label windows of ERP customer accounts and web orders, against the TDS test server.
#include "common/Codepage.h"
#include "common/IniFile.h"
#include "erp/AddressLabels.h"
#include "erp/ui/AccountListModel.h"
#include "erp/ui/Teta_sql_cari_sec.h"
#include "erp/ui/Teta_sql_siparis_sec.h"
#include "support/ErpFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>

namespace {
QList<QStringList> records(RecordTable& t) {
    QList<QStringList> out;
    for (int r = 0; r < t.recordCount(); ++r) {
        const LabelRecord x = t.rowAt(r);
        out << QStringList{x.NM, x.TN, x.TN2, x.display(Field::ADET)};
    }
    return out;
}
int rowOf(AccountListModel* m, const QString& code, const QString& orderNo = {}) {
    for (size_t i = 0; i < m->rows().size(); ++i)
        if (m->rows()[i].code == code && (orderNo.isEmpty() || m->rows()[i].orderNo == orderNo))
            return int(i);
    return -1;
}
void setCopies(AccountListModel* m, const QString& code, int copies, const QString& orderNo = {}) {
    m->rows()[size_t(rowOf(m, code, orderNo))].copies = copies;
}
} // namespace

class TestAddressLabelsWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void accountLabels() {
        ErpApp app;
        app.sql("INSERT INTO ADRESLER (ADRKOD1, ADRMODUL, ADRITEMNO, ADRADRES1, ADRIL) VALUES ('C0004', 2, "
                "1, 'ÇARŞI', '')");
        writeFile(app.dir.file("cari_etiket.txt"),
                  Codepage::encode1254("%CARUNVAN  %ADRES1 %ILI\r\n%POSTAKODU"));
        IniFile(app.dir.file("barkod_ayarlar.ini"))
            .writeValues("genel", {{"chknn", "1"}, {"adres_item", "0"}});
        Tbarform& w = app.start();
        Teta_sql_cari_sec* c = w.forms().eta_sql_cari_sec;
        c->formShow();
        QVERIFY2(app.messages.shown.isEmpty(), qPrintable(app.messages.texts().join('|')));
        AccountListModel* m = c->list();
        QCOMPARE(int(m->rows().size()), app.count("SELECT COUNT(*) FROM CARKART"));
        QCOMPARE(c->Memo1->toPlainText(), QStringLiteral("%CARUNVAN  %ADRES1 %ILI\n%POSTAKODU"));
        QCOMPARE(c->chknn->currentIndex(), 1);

        setCopies(m, "C0001", 3); // one address item 1
        setCopies(m, "C0005", 1);
        setCopies(m, "C0006", 4); // no address item 1: one bare label
        setCopies(m, "C0002", 2); // two addresses item 1: one bare label
        setCopies(m, "C0004", 1); // an empty city
        setCopies(m, "C0003", 1);
        c->Edit1->setText("zeytin"); // hides C0003, which still gets its label
        QCOMPARE(c->filter()->rowCount(), 1);
        app.addRecord("önceki");
        c->Button4Click();
        QCOMPARE(c->result(), int(QDialog::Accepted));
        QCOMPARE(w.TTAB().currentRow(), 0);

        QMap<QString, QList<QStringList>> byAccount;
        for (const QStringList& r : records(w.TTAB()))
            byAccount[r[0]] << r;
        const QString oz = "ÖZTÜRK GIDA SAN. VE TİC. LTD. ŞTİ.";
        const QString ozText = oz + "  ORGANİZE SANAYİ BÖLGESİ ANKARA\r\n06935";
        QCOMPARE(byAccount["C0001"], (QList<QStringList>{{"C0001", "(3/1) " + oz, ozText, "1"},
                                                         {"C0001", "(3/2) " + oz, ozText, "1"},
                                                         {"C0001", "(3/3) " + oz, ozText, "1"}}));
        QCOMPARE(byAccount["C0005"],
                 (QList<QStringList>{{"C0005", "İSTANBUL ŞARKÜTERİ",
                                      "İSTANBUL ŞARKÜTERİ  İSTİKLAL CAD. NO:42 İSTANBUL\r\n34433", "1"}}));
        QCOMPARE(byAccount["C0006"], (QList<QStringList>{{"C0006", "ŞİMŞEK ELEKTRİK", "", "1"}}));
        QCOMPARE(byAccount["C0002"], (QList<QStringList>{{"C0002", "YILMAZ MARKETÇİLİK A.Ş.", "", "1"}}));
        QCOMPARE(byAccount["C0004"].value(0).value(2),
                 QStringLiteral("DOĞU ANADOLU TOPTAN GIDA  ÇARŞI \r\n"));
        QCOMPARE(byAccount["C0003"].size(), 1);
        QCOMPARE(byAccount.size(), 7); // with "önceki"
        // The template is saved as Windows-1254 with CR LF.
        QCOMPARE(readFile(app.dir.file("cari_etiket.txt")),
                 Codepage::encode1254("%CARUNVAN  %ADRES1 %ILI\r\n%POSTAKODU"));
    }

    void copiesButtons() {
        ErpApp app;
        Tbarform& w = app.start();
        Teta_sql_cari_sec* c = w.forms().eta_sql_cari_sec;
        c->formShow();
        AccountListModel* m = c->list();
        auto copies = [&] {
            QList<int> out;
            for (int r = 0; r < c->filter()->rowCount(); ++r)
                out << m->rows()[size_t(c->filter()->mapToSource(c->filter()->index(r, 0)).row())].copies;
            return out;
        };
        c->plusAll();
        c->plusAll();
        c->grid->setCurrentIndex(c->filter()->index(0, 0));
        c->plus();
        c->grid->setCurrentIndex(c->filter()->index(2, 0));
        c->minusFromHere(); // from the third row down; the first two keep theirs
        const QList<int> after = copies();
        QCOMPARE(after.mid(0, 3), (QList<int>{3, 2, 1}));
        QVERIFY(std::all_of(after.begin() + 2, after.end(), [](int n) { return n == 1; }));
        c->grid->setCurrentIndex(c->filter()->index(0, 0));
        for (int i = 0; i < 5; ++i)
            c->minus();
        QCOMPARE(copies().first(), 0); // never below zero
        // Typed straight into the cell.
        QVERIFY(c->filter()->setData(c->filter()->index(1, m->copiesColumn()), "7", Qt::EditRole));
        QCOMPARE(copies()[1], 7);
        QVERIFY(!c->filter()->setData(c->filter()->index(1, m->copiesColumn()), "-1", Qt::EditRole));
        // Case aside, Turkish letters included.
        c->Edit1->setText("IHLAMUR");
        QCOMPARE(c->filter()->rowCount(), 1);
        QTest::keyClick(c->Edit1, Qt::Key_Escape);
        QCOMPARE(c->filter()->rowCount(), int(m->rows().size()));
        c->formClose(QDialog::Rejected);
        QCOMPARE(IniFile(app.dir.file("barkod_ayarlar.ini")).readInteger("genel", "adres_item", -1), 0);
    }

    void searchTakesEveryFormOfIAsOne_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("dotless capital typed as i") << "o'neil" << QStringList{"C0007"};
        QTest::newRow("dotted capital typed as I") << "ISTANBUL" << QStringList{"C0005"};
        QTest::newRow("dotted capital typed as ı") << "ıstanbul" << QStringList{"C0005"};
        QTest::newRow("small dotless typed as İ") << "İHLAMUR" << QStringList{"C0009"};
        QTest::newRow("small dotless typed as i") << "ihlamur" << QStringList{"C0009"};
        QTest::newRow("other letters keep their case rule") << "şimşek" << QStringList{"C0006"};
        QTest::newRow("by code") << "c000" << QStringList{"C0005", "C0006", "C0007", "C0009"};
        QTest::newRow("no match") << "ğğ" << QStringList{};
    }
    void searchTakesEveryFormOfIAsOne() {
        QFETCH(QString, search);
        QFETCH(QStringList, codes);
        AccountListModel model(false, nullptr);
        std::vector<AccountRow> rows;
        for (const auto& [code, title] : std::vector<std::pair<QString, QString>>{
                 {"C0005", "İSTANBUL ŞARKÜTERİ"},
                 {"C0006", "ŞİMŞEK ELEKTRİK"},
                 {"C0007", "GÜLER O'NEIL DIŞ TİCARET"},
                 {"C0009", "ıhlamur kafe"}})
            rows.push_back(AccountRow{code, title});
        model.setRows(std::move(rows));
        AccountFilter filter;
        filter.setSourceModel(&model);
        filter.setSearch(search);
        QStringList got;
        for (int r = 0; r < filter.rowCount(); ++r)
            got << filter.index(r, 0).data().toString();
        QCOMPARE(got, codes);
    }

    void emptyListStillClosesAndSaves() {
        ErpApp app;
        app.sql("DELETE FROM CARKART");
        IniFile(app.dir.file("barkod_ayarlar.ini")).writeString("genel", "cs_tanim2_readonly", "1");
        Tbarform& w = app.start();
        Teta_sql_cari_sec* c = w.forms().eta_sql_cari_sec;
        c->formShow();
        QVERIFY(c->Memo1->isReadOnly());
        c->Memo1->setPlainText("Sabit");
        c->Button4Click();
        QCOMPARE(c->result(), int(QDialog::Accepted));
        QCOMPARE(w.TTAB().recordCount(), 0);
        QCOMPARE(readFile(app.dir.file("cari_etiket.txt")), QByteArray("Sabit"));
    }

    void orders_data() {
        QTest::addColumn<QString>("states");
        QTest::addColumn<QString>("countWhere"); // empty: no list, an error
        QTest::newRow("every order") << ""
                                     << "";
        QTest::newRow("two states") << "1, 2"
                                    << "WHERE SIPARIS_DRM IN (1, 2)";
        QTest::newRow("hostile") << "1) OR 1=1 --"
                                 << "-";
        QTest::newRow("malformed") << "1,,2"
                                   << "-";
    }
    void orders() {
        QFETCH(QString, states);
        QFETCH(QString, countWhere);
        ErpApp app;
        IniFile(app.dir.file("barkod_ayarlar.ini")).writeString("genel", "SiparisTurListesi", states);
        Tbarform& w = app.start();
        Teta_sql_cari_sec* o = w.forms().eta_sql_siparis_sec;
        o->formShow();
        if (countWhere == "-") {
            QCOMPARE(o->list()->rowCount(), 0);
            QCOMPARE(app.messages.shown.size(), 1);
            QVERIFY(app.messages.texts().first().contains("SiparisTurListesi"));
            QVERIFY(!app.server.statements().join('\n').contains("OR 1=1"));
            return;
        }
        QVERIFY2(app.messages.shown.isEmpty(), qPrintable(app.messages.texts().join('|')));
        QCOMPARE(o->list()->rowCount(), app.count("SELECT COUNT(*) FROM websis_siparis " + countWhere));
        QCOMPARE(o->list()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QStringLiteral("Sipariş Toplamı"));
        if (!states.isEmpty()) return;
        // Two orders of one account with copies 1 and 2: three labels, style 0.
        o->chknn->setCurrentIndex(0);
        o->drpTanim1->setCurrentIndex(0);
        setCopies(o->list(), "C0001", 1, "SIP000001");
        setCopies(o->list(), "C0001", 2, "SIP000002");
        const int row = rowOf(o->list(), "C0001", "SIP000001");
        QCOMPARE(o->list()->index(row, 4).data().toString(), QStringLiteral("1.250,50"));
        o->Button4Click();
        const QList<QStringList> got = records(w.TTAB());
        QCOMPARE(got.size(), 3);
        for (const QStringList& r : got) {
            QCOMPARE(r[0], QStringLiteral("C0001"));
            QCOMPARE(r[1], QStringLiteral("ÖZTÜRK GIDA SAN. VE TİC. LTD. ŞTİ."));
        }
    }
};

QTEST_MAIN(TestAddressLabelsWindows)
#include "test_addresslabels_windows.moc"
