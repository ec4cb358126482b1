// The stock list's queries and description templates, and stock rows and
// scanned cards as label records.
#include "common/AppError.h"
#include "erp/StockList.h"
#include "support/TestSupport.h"

#include <QtTest>

namespace {
QList<QStringList> records(RecordTable& t) {
    QList<QStringList> out;
    for (int r = 0; r < t.recordCount(); ++r) {
        const LabelRecord x = t.rowAt(r);
        out << QStringList{x.NM, x.TN, x.TN2, x.TN3, x.TN4, x.display(Field::ADET), x.MENSEI};
    }
    return out;
}
} // namespace

class TestErp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void stockQueryTexts_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("filter");
        QTest::newRow("range, first barcode")
            << "0001?0010" << 1
            << "WHERE 1 = 1 AND (STKBARKOD.STKBARITEMNO = 1) AND (STKKART.STKKOD BETWEEN N'0001' AND N'0010')";
        QTest::newRow("open start") << "?0010" << 0
                                    << "WHERE 1 = 1 AND (STKKART.STKKOD BETWEEN N'' AND N'0010')";
        QTest::newRow("open end") << "0001?" << 0 << "WHERE 1 = 1 AND (STKKART.STKKOD BETWEEN N'0001' AND N'')";
        QTest::newRow("second question mark kept")
            << "A?B?C" << 0 << "WHERE 1 = 1 AND (STKKART.STKKOD BETWEEN N'A' AND N'B?C')";
        QTest::newRow("quote doubled")
            << "O'NEIL" << 0
            << "WHERE 1 = 1 AND ((STKKART.STKKOD LIKE N'%O''NEIL%') OR (STKKART.STKCINSI LIKE "
               "N'%O''NEIL%'))";
        QTest::newRow("nothing") << "" << 3 << "WHERE 1 = 1 AND (STKBARKOD.STKBARITEMNO = 3)";
    }
    void stockQueryTexts() {
        QFETCH(QString, search);
        QFETCH(int, position);
        QFETCH(QString, filter);
        QCOMPARE(StockList::filterLine(search, position), filter);
        const QStringList lines = StockList::queryText(search, position, StockList::ByName).split("\r\n");
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[2], QStringLiteral(" STKBARKOD ON STKKART.STKKOD = STKBARKOD.STKBARSTKKOD"));
        QCOMPARE(lines[3], filter);
        QCOMPARE(lines[4], QStringLiteral("ORDER BY STKKART.STKCINSI"));
    }

    void templates() {
        DescriptionTemplate::Values v{"1001", "GOFRET %Fiyat", "052", "ADET",
                                      "KOLİ", "8691234000014", 1234.5};
        QCOMPARE(DescriptionTemplate::fill("%StokCinsi", 0, v),
                 QStringLiteral("GOFRET 1.234,50")); // replaced in order
        QCOMPARE(DescriptionTemplate::fill("%Barkod %Mensei", 0, v), QStringLiteral("%Barkod 052"));
        QCOMPARE(DescriptionTemplate::fill("%Barkod", 3, v), QStringLiteral("8691234000014"));
        QCOMPARE(DescriptionTemplate::price(0), QStringLiteral("0,00"));
    }

    void tickedRowsBecomeRecords() {
        TempProgramFolder dir;
        RecordTable t;
        openDefaultFile(t, dir);
        t.appendWithValues({"önceki"});
        std::vector<StockRow> rows(3);
        rows[0] = {"1001", "GOFRET", "8691234000014", 1234.5, "ADET", "KOLİ", "052", true, 1};
        rows[1] = {"1002", "ÇİKOLATA", "8691234000021", 7, "ADET", "", "TR", false, 2};
        rows[2] = {"1003", "BAL", "8691234000045", 15.75, "KG", "", " DE ", true, 3};
        const int added = StockList::appendTicked(
            t, rows, {"%StokKodu %StokCinsi", "", "%Barkod", "%Barkod %Fiyat %Birim2"});
        QCOMPARE(added, 2);
        // An empty template leaves its line alone; "%Barkod" is filled in line 4 only.
        QCOMPARE(records(t), (QList<QStringList>{
                                 {"önceki", "", "", "", "", "", ""},
                                 {"8691234000014", "1001 GOFRET", "", "%Barkod", "8691234000014 1.234,50 KOLİ", "", "052"},
                                 {"8691234000045", "1003 BAL", "", "%Barkod", "8691234000045 15,75 ", "", " DE "}}));
    }

    void scannedCardBecomesOneRecord_data() {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("priced");
        QTest::addColumn<QStringList>("written"); // TN2, MENSEI
        QTest::newRow("052 written TR") << "052" << true << QStringList{"4,50 052", "TR"};
        QTest::newRow("no price counts as 0") << "TR" << false << QStringList{"0,00 TR", "TR"};
        QTest::newRow("another origin kept as it is") << " DE " << true << QStringList{"4,50  DE ", " DE "};
    }
    void scannedCardBecomesOneRecord() {
        QFETCH(QString, origin);
        QFETCH(bool, priced);
        QFETCH(QStringList, written);
        TempProgramFolder dir;
        RecordTable t;
        openDefaultFile(t, dir);
        ScanResult found;
        found.outcome = ScanResult::Found;
        found.code = "1001";
        found.name = "GOFRET";
        found.unit1 = "ADET";
        found.origin = origin;
        if (priced) found.price = 4.5;
        found.appendRecord(t, "8691234000014", {"%StokKodu %StokCinsi", "%Fiyat %Mensei", "", "%Barkod/%Birim1"});
        QCOMPARE(records(t), (QList<QStringList>{{"8691234000014", "1001 GOFRET", written[0], "",
                                                  "8691234000014/ADET", "1", written[1]}}));
    }

    void refusedScanLeavesNoRecord() {
        TempProgramFolder dir;
        RecordTable t;
        openDefaultFile(t, dir);
        t.addBeforePostHook([](LabelRecord&) { throw AppError(QStringLiteral("\r\nDisk dolu.")); });
        ScanResult found;
        found.outcome = ScanResult::Found;
        found.code = "1001";
        QVERIFY_THROWS_EXCEPTION(AppError, found.appendRecord(t, "8691234000014", {}));
        QCOMPARE(t.state(), RecordTable::State::Browse); // the half-made record is gone
        QCOMPARE(t.recordCount(), 0);
    }
};

QTEST_MAIN(TestErp)
#include "test_erp.moc"
