// Layout settings and layout files.
#include "common/IniFile.h"
#include "layout/LayoutFileStore.h"
#include "layout/LayoutSettings.h"
#include "support/TestSupport.h"

#include <QtTest>

namespace {

// Every setting away from both its initial value and its missing-key default.
LayoutSettings unusual() {
    LayoutSettings s;
    s.marginTop = 3;
    s.marginBottom = 4;
    s.marginLeft = -2;
    s.marginRight = 7;
    s.orientation = 1;
    s.columnTraversal = 1;
    s.humanReadable = false;
    s.stampTN = true;
    s.stampTN2 = true;
    s.dateTimePattern = QStringLiteral("dd.mm.yy Saat hh:nn");
    s.domesticByOrigin = false;
    s.extraShown = true;
    s.gridRowLines = 5;
    s.gridCellSelection = false;
    s.dnoToDn = true;
    s.labelHeight = 26.5;
    s.labelWidth = 48.25;
    s.barcodeTop = 1.5;
    s.barcodeLeft = 2.125;
    s.barcodeHeight = 12.75;
    s.barcodeWidth = 44.4;
    s.barWidthChoice = 3;
    s.paper = 10;
    s.rotation = 2;
    for (int i = 0; i < 4; ++i)
        s.descriptions[size_t(i)] = {true, 7.0 + i, 10.5 + i, 1.25 + i, 3.5 + i, 30.125 + i};
    s.line3StruckThrough = true;
    s.extraText = QStringLiteral("İndirim %20\r\nŞok fiyat");
    s.extraLeft = 1.5;
    s.extraTop = 2.5;
    s.extraHeight = 3.5;
    s.extraWidth = 40.75;
    s.extraFontSize = 9.5;
    s.extraAlignment = 2;
    s.extraFontName = QStringLiteral("Çizgi Sans");
    s.extraBold = true;
    s.logoLeft = 1;
    s.logoTop = 2;
    s.logoHeight = 52;
    s.logoWidth = 93;
    s.domesticLogoLeft = 5;
    s.domesticLogoTop = 6;
    s.domesticLogoHeight = 21;
    s.domesticLogoWidth = 50;
    return s;
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void saveThenLoadGivesBackEveryValue_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey);
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
    }
    void saveThenLoadGivesBackEveryValue() {
        QFETCH(QLocale, locale);
        QLocale::setDefault(locale);
        TempProgramFolder dir;
        const LayoutSettings s = unusual();
        LayoutFileStore store(dir.path());
        store.save(QStringLiteral("etiket.ini"), s);
        QCOMPARE(IniFile(dir.file("etiket.ini")).readString("AYARLAR", "bilgilerxxx"),
                 locale.language() == QLocale::Turkish ? QStringLiteral("26,5") : QStringLiteral("26.5"));
        QCOMPARE(LayoutFile::saveValues(s).size(), 66);
        const LayoutSettings back = store.load(QStringLiteral("etiket.ini"), LayoutSettings());
        QCOMPARE(back, s);
    }

    void missingKeyDefaults() {
        TempProgramFolder dir;
        writeFile(dir.file("bos.ini"), "[AYARLAR]\r\nbilgilerxxx=kırk\r\nveriSatirX=x\r\n");
        const LayoutSettings s = LayoutFileStore(dir.path()).load("bos.ini", LayoutSettings());
        QCOMPARE(s.marginTop, 6);
        QCOMPARE(s.labelHeight, 26.0); // did not parse
        QCOMPARE(s.labelWidth, 99.0);
        QCOMPARE(s.barcodeHeight, 17.0);
        QCOMPARE(s.barcodeWidth, 95.0);
        QCOMPARE(s.paper, 9);
        QCOMPARE(s.gridRowLines, 2);
        QVERIFY(s.gridCellSelection);
        QVERIFY(s.domesticByOrigin);
        QVERIFY(s.humanReadable);
        QCOMPARE(s.dateTimePattern, QStringLiteral("dd.mm.yyyy hh:mm"));
        QCOMPARE(s.extraFontName, QStringLiteral("Arial"));
        QCOMPARE(s.extraText, QString());
        const LayoutSettings::Description upper{false, 8, 4, 0, 2.879, 34.713};
        const LayoutSettings::Description lower{false, 0, 0, 0, 0, 0};
        QCOMPARE(s.descriptions[0], upper);
        QCOMPARE(s.descriptions[1], upper);
        QCOMPARE(s.descriptions[2], lower);
        QCOMPARE(s.descriptions[3], lower);
    }

    // A layout file written under one number format reads back whole under
    // another, the C locale of a run without LANG included.
    void decimalsReadWhateverTheLocale_data() {
        QTest::addColumn<QLocale>("writer");
        QTest::addColumn<QLocale>("reader");
        const QLocale tr(QLocale::Turkish, QLocale::Turkey), en(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("Turkish file, C reader") << tr << QLocale::c();
        QTest::newRow("C file, Turkish reader") << QLocale::c() << tr;
        QTest::newRow("English file, Turkish reader") << en << tr;
    }
    void decimalsReadWhateverTheLocale() {
        QFETCH(QLocale, writer);
        QFETCH(QLocale, reader);
        TempProgramFolder dir;
        QLocale::setDefault(writer);
        LayoutFileStore(dir.path()).save("etiket.ini", unusual());
        QLocale::setDefault(reader);
        const LayoutSettings s = LayoutFileStore(dir.path()).load("etiket.ini", LayoutSettings());
        QCOMPARE(s, unusual());
        QCOMPARE(s.narrowBarWidth(), 0.554); // the choice "0,554"
    }

    void extraTextEscapes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("line break and blank") << "A\r\nB C"
                                              << "A\\rB\\sC"
                                              << "A\r\nB C";
        QTest::newRow("bare line feed") << "A\nB"
                                        << "A\\rB"
                                        << "A\r\nB";
        QTest::newRow("literal backslash-r becomes a break") << "C:\\rapor"
                                                             << "C:\\rapor"
                                                             << "C:\r\napor";
        QTest::newRow("turkish letters") << "Şeker Ğ"
                                         << "Şeker\\sĞ"
                                         << "Şeker Ğ";
    }
    void extraTextEscapes() {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(QString, readBack);
        QCOMPARE(LayoutFile::escapeText(text), stored);
        QCOMPARE(LayoutFile::unescapeText(stored), readBack);
    }

    void escapesReadWithoutRegardToCase() {
        QCOMPARE(LayoutFile::unescapeText("A\\RB\\Sc"), QStringLiteral("A\r\nB c"));
    }

    void saveKeepsTheFileSaveAsReplacesIt() {
        TempProgramFolder dir;
        const QByteArray original =
            "[genel]\r\ntypex=2\r\n[AYARLAR]\r\nbilinmeyen=1\r\nMarginTopx=9\r\n[sql]\r\nserver=x\r\n";
        writeFile(dir.file("barkod_ayarlar.ini"), original);
        writeFile(dir.file("eski.ini"), original);
        LayoutFileStore store(dir.path());
        LayoutSettings s = unusual();
        s.reportType = 9;
        s.dailyDataFile = true;
        store.save("barkod_ayarlar.ini", s);
        IniFile main(dir.file("barkod_ayarlar.ini"));
        QCOMPARE(main.readString("AYARLAR", "bilinmeyen"), QStringLiteral("1"));
        QCOMPARE(main.readInteger("AYARLAR", "MarginTopx", 0), 3);
        QCOMPARE(main.readString("sql", "server"), QStringLiteral("x"));
        QCOMPARE(main.readInteger("genel", "typex", 0), 2);
        QCOMPARE(main.readInteger("genel", "rapor_turu", 0), 9);
        QCOMPARE(main.readInteger("genel", "c_auto_file", 0), 1);

        store.saveAs(dir.file("eski.ini"), s);
        IniFile replaced(dir.file("eski.ini"));
        QCOMPARE(replaced.sections(), QStringList{"AYARLAR"});
        QVERIFY(readFile(dir.file("eski.ini")).startsWith("[AYARLAR]\r\nchkYerliAktif=0\r\n"));
        QVERIFY(!replaced.hasKey("AYARLAR", "veriSatirX"));
        QVERIFY(!replaced.hasKey("AYARLAR", "chkHucreSecimli"));
        QCOMPARE(LayoutFile::saveAsValues(s).size(), 64);
        // Turkish text is stored as Windows-1254 bytes.
        QVERIFY(readFile(dir.file("eski.ini")).contains("ek_yazi_tip=\xC7izgi Sans"));
        const LayoutSettings back = store.load("eski.ini", LayoutSettings());
        QCOMPARE(back.gridRowLines, 2);
        QVERIFY(back.gridCellSelection);
        QCOMPARE(back.extraText, s.extraText);
        QCOMPARE(back.dateTimePattern, s.dateTimePattern);
    }
};

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
