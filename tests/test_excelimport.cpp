// "Excel'den Veri Al" through the main window: both workbook kinds, the
// used range, the conversions, the messages.
#include "import/ExcelImport.h"
#include "import/ui/ImportCommands.h"
#include "support/AppFixture.h"

#include <QProcess>
#include <QProgressBar>
#include <QtTest>

namespace {
QList<QStringList> records(RecordTable& t) {
    QList<QStringList> out;
    for (int r = 0; r < t.recordCount(); ++r) {
        const LabelRecord x = t.rowAt(r);
        out << QStringList{x.NM, x.TN, x.TN2, x.display(Field::ADET), x.MENSEI};
    }
    return out;
}
} // namespace

class TestExcelImport : public QObject {
    Q_OBJECT
    QTemporaryDir m_fixtures;

private Q_SLOTS:
    void initTestCase() {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(IMPORT_FIXTURE_SCRIPT), m_fixtures.path()});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    }
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void bothKindsGiveTheSameRecords_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << "liste.xlsx";
        QTest::newRow("xls") << "liste.xls";
    }
    void bothKindsGiveTheSameRecords() {
        QFETCH(QString, file);
        App app;
        Tbarform& w = app.start();
        app.addRecord("önceki");
        app.files.answers.push_back(m_fixtures.path() + u'/' + file);
        w.imports->ExceldenVeriAl1Click();
        QCOMPARE(app.files.shown.first().title,
                 QStringLiteral("Excel Sütun Formatı: Barkod No | Tanım 1 | Tanım 2"));
        // The question first (No is its default), then the end message.
        QCOMPARE(app.messages.shown.size(), 2);
        QCOMPARE(app.messages.shown[0].caption, QStringLiteral("Dikkat"));
        QVERIFY(app.messages.texts()[0].endsWith("işleme devam edilsin mi?"));
        QCOMPARE(app.messages.texts()[1], QStringLiteral("İŞLEM TAMAMLANDI."));
        const QList<QStringList> expected{
            {"önceki", "", "", "1", ""},
            {"BARKOD", "TANIM 1", "TANIM 2", "1", "MENŞEİ"}, // a title row is a row like any other
            {"8690000000001", "Çay", "Siyah", "3", "TR"},    // a number keeps every digit
            {"8690000000002", "Şeker", "", "1", "TR"},       // -4 and "*" through the post rules
            {"8690000000003", "Un", "", "1", "052"},         // "2,5" is no whole number
            {"8690000000004", "Tuz", "", "1", "DE"},         // trimmed; "iki" gives 1
            {"8690000000005", "Pirinç", "2,5", "1", ""},     // a decimal as the user writes it
        };
        QCOMPARE(records(w.TTAB()), expected);
        QCOMPARE(w.TTAB().currentRow(), expected.size() - 1);
        QVERIFY(w.pb1->isVisibleTo(&w)); // left visible at its last position
        QCOMPARE(w.pb1->value(), w.pb1->maximum());
        QCOMPARE(w.pb1->maximum(), 7);
    }

    // Formula cells give the results saved with them; where the file holds
    // none, the end message says which cells came in empty or as 0.
    void formulas_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::addColumn<QString>("unsure"); // cells the end message names
        QTest::newRow("xls: results saved")
            << "formulas.xls"
            << QList<QStringList>{{"8690000000017", "Çay 1 kg", "", "3", "TR"},
                                  {"8690000000024", "DOĞRU", "", "1", ""}}
            << "";
        QTest::newRow("xlsx by openpyxl: no results")
            << "formulas.xlsx" << QList<QStringList>{{"8690000000024", "Un", "", "1", ""}}
            << "A1, F1, A3, B3, C3, D3, E3, F3, G3, A4 … (toplam 16 hücre)";
    }
    void formulas() {
        QFETCH(QString, file);
        QFETCH(QList<QStringList>, expected);
        QFETCH(QString, unsure);
        App app;
        Tbarform& w = app.start();
        app.files.answers.push_back(m_fixtures.path() + u'/' + file);
        w.imports->ExceldenVeriAl1Click();
        QCOMPARE(records(w.TTAB()), expected);
        const QString end = app.messages.texts().last();
        QVERIFY2(end.startsWith(QStringLiteral("İŞLEM TAMAMLANDI.")), qPrintable(end));
        if (unsure.isEmpty())
            QCOMPARE(end, QStringLiteral("İŞLEM TAMAMLANDI."));
        else
            QVERIFY2(end.contains(unsure + QStringLiteral("\r\n")), qPrintable(end));
    }

    // A workbook whose only sheet is a chart sheet has no worksheet.
    void noWorksheet_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("xls") << "only_chart.xls";
        QTest::newRow("xlsx") << "only_chart.xlsx";
    }
    void noWorksheet() {
        QFETCH(QString, file);
        App app;
        Tbarform& w = app.start();
        app.files.answers.push_back(m_fixtures.path() + u'/' + file);
        w.imports->ExceldenVeriAl1Click();
        QCOMPARE(w.TTAB().recordCount(), 0);
        QCOMPARE(app.messages.texts().last(), QStringLiteral("\r\nBELİRLENEN DOSYADA SAYFA BULUNAMADI."));
    }

    void refusedOrBadFiles_data() {
        QTest::addColumn<QByteArray>("content"); // null: answer No
        QTest::addColumn<QString>("message");
        QTest::newRow("answered No") << QByteArray() << "";
        QTest::newRow("not a workbook") << QByteArray("düz metin\r\n") << "Excel";
        QTest::newRow("truncated zip") << QByteArray("PK\x03\x04\x14\x00", 6) << "Excel";
    }
    void refusedOrBadFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        App app;
        Tbarform& w = app.start();
        const QString path = app.dir.file("kitap.xlsx");
        writeFile(path, content.isNull() ? QByteArray("x") : content);
        app.files.answers.push_back(path);
        if (content.isNull()) app.messages.answers.push_back(Messages::No);
        const bool ok = runGuarded(app.messages, [&] { w.imports->ExceldenVeriAl1Click(); });
        QCOMPARE(w.TTAB().recordCount(), 0);
        if (message.isEmpty()) {
            QVERIFY(ok);
            QCOMPARE(app.messages.shown.size(), 1);
        } else {
            QVERIFY(!ok);
            QVERIFY2(app.messages.texts().last().contains(message), qPrintable(app.messages.texts().last()));
            QVERIFY(app.messages.texts().last().contains("kitap.xlsx"));
        }
    }

    void quantities() {
        const std::pair<QString, int> cases[] = {{"3", 3},   {"", 1},   {"-4", -4}, {"2,5", 1},
                                                 {"iki", 1}, {"+7", 7}, {"1e3", 1}};
        for (const auto& [text, n] : cases)
            QCOMPARE(ExcelImport::quantity(text), n);
    }
};

QTEST_MAIN(TestExcelImport)
#include "test_excelimport.moc"
