// Print run, label geometry, barcode rules and rendering: labels are checked
// by decoding them back, not against stored pictures.
#define ZX_USE_UTF8
#include "layout/ui/SettingsPage.h"
#include "printing/Barcode.h"
#include "printing/LabelGeometry.h"
#include "printing/LabelRenderer.h"
#include "printing/PrintRun.h"
#include "records/DataFolder.h"
#include "records/PostRules.h"
#include "records/RecordTable.h"
#include "support/AppFixture.h"

#include <QtTest>
#include <ZXing/ReadBarcode.h>
#include <zint.h>

namespace {

// A label with a roomy barcode box and quiet zones, one label per page.
LayoutSettings testLayout(int reportType, int direction) {
    LayoutSettings s;
    s.rapor_turu = reportType;
    s.pgtp = 10; // Custom
    s.etiket_yukseklik = 100;
    s.ColumnWidthx = 100;
    s.nesne_yonu = direction;
    const bool turned = direction != 0;
    s.RzSpinEdit4 = 12;               // left
    s.RzSpinEdit3 = 12;               // top
    s.RzSpinEdit2 = turned ? 30 : 76; // width
    s.RzSpinEdit1 = turned ? 76 : 30; // height
    return s;
}

PrintJob singleLabel(const LayoutSettings& s, int type, const QString& number) {
    PrintJob job;
    job.geometry = LabelGeometry::compute(s);
    job.barcodeType = type;
    job.rows.push_back({number, {}, {}, {}, {}, {}, {}});
    return job;
}

QString decode(const QImage& image, ZXing::BarcodeFormat format) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryRotate(true);
    hints.setTryHarder(true);
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    return r.isValid() ? QString::fromStdString(r.text()) : QString();
}

// Dark runs along one image row: (start, width) in pixels.
QList<QPair<int, int>> darkRuns(const QImage& img, int y) {
    QList<QPair<int, int>> runs;
    int start = -1;
    for (int x = 0; x <= img.width(); ++x) {
        const bool dark = x < img.width() && qGray(img.pixel(x, y)) < 128;
        if (dark && start < 0) start = x;
        if (!dark && start >= 0) {
            runs.append({start, x - start});
            start = -1;
        }
    }
    return runs;
}

// zint's own bars for a number, widths in modules with wide elements made 3.
QList<int> zintBarWidths(int symbology, const QByteArray& data, bool threeToOne) {
    zint_symbol* s = ZBarcode_Create();
    s->symbology = symbology;
    ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    QList<int> widths;
    const int row = s->rows - 1;
    for (int x = 0; x < s->width;) {
        const bool dark = (s->encoded_data[row][x >> 3] >> (x & 7)) & 1;
        int run = 1;
        while (x + run < s->width &&
               (((s->encoded_data[row][(x + run) >> 3] >> ((x + run) & 7)) & 1) == dark))
            ++run;
        if (dark) widths << (threeToOne && run > 1 ? 3 : run);
        x += run;
    }
    ZBarcode_Delete(s);
    return widths;
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void rollLayoutThreeColumns() {
        LayoutSettings s;
        s.rapor_turu = 10; // "* 3 Sütun (Barkod Yazıcılar İçin)"
        s.ColumnWidthx = 40;
        s.etiket_yukseklik = 25;
        s.pgtp = 10; // Custom
        s.RzSpinEdit2 = 60;
        const LabelGeometry g = LabelGeometry::compute(s);
        QCOMPARE(g.report, LabelGeometry::Report::Roll);
        QCOMPARE(g.paper, QSizeF(120, 25));
        QCOMPARE(g.columns, 3);
        QCOMPARE(g.columnWidth, 38.0);
        QCOMPARE(g.bandHeight, 24.0);
        QCOMPARE(g.barcode.rect.width(), 60.0);
        QCOMPARE(g.labelsPerPage(), 3);
        QCOMPARE(g.labelOrigin(2), QPointF(80, 0));
    }

    void sheetLayout() {
        LayoutSettings s;
        s.rapor_turu = 3; // "4 Sütunlu"
        s.pgtp = 9;       // A4
        s.ColumnWidthx = 50;
        s.etiket_yukseklik = 30;
        s.RzSpinEdit2 = 60;
        s.MarginLeftx = 10;
        s.MarginRightx = 10;
        s.MarginTopx = 6;
        s.MarginBottomx = 6;
        s.tn3_uczl = true;
        const LabelGeometry g = LabelGeometry::compute(s);
        QCOMPARE(g.report, LabelGeometry::Report::Sheet);
        QCOMPARE(g.paper, QSizeF(210, 297));
        QCOMPARE(g.columns, 4);
        QCOMPARE(g.columnWidth, 48.0);
        QCOMPARE(g.bandHeight, 29.0);
        QCOMPARE(g.barcode.rect.width(), 59.5);
        QVERIFY(!g.descriptions[2].strikeOut);       // struck through on barcode printers only
        QCOMPARE(g.rowsPerPage(), 9);                // (297 - 12) / 29
        QCOMPARE(g.labelOrigin(1), QPointF(10, 35)); // down the first column
        QCOMPARE(g.labelOrigin(9), QPointF(57.5, 6));
        s.orientationx = 1;
        QCOMPARE(LabelGeometry::compute(s).paper, QSizeF(297, 210));
        s.rapor_turu = 7;
        QCOMPARE(LabelGeometry::compute(s).report, LabelGeometry::Report::None);
    }

    void traversalOnThreeColumns_data() {
        QTest::addColumn<int>("traversal");
        QTest::addColumn<QList<QPointF>>("origins");
        // Three columns of 70 mm on 210 mm, three rows of 30 mm on a 90 mm page.
        QTest::newRow("top to bottom")
            << 0 << QList<QPointF>{{0, 0}, {0, 30}, {0, 60}, {70, 0}, {70, 30}, {70, 60}, {140, 0}};
        QTest::newRow("left to right")
            << 1 << QList<QPointF>{{0, 0}, {70, 0}, {140, 0}, {0, 30}, {70, 30}, {140, 30}, {0, 60}};
    }
    void traversalOnThreeColumns() {
        QFETCH(int, traversal);
        QFETCH(QList<QPointF>, origins);
        LayoutSettings s;
        s.rapor_turu = 2;
        s.pgtp = 10;
        s.etiket_yukseklik = 31; // band 30
        s.ColumnWidthx = 70;
        s.rColumnTraversal = traversal;
        LabelGeometry g = LabelGeometry::compute(s);
        g.paper = QSizeF(210, 90);
        for (int i = 0; i < origins.size(); ++i)
            QCOMPARE(g.labelOrigin(i), origins[i]);
    }

    void extraTextAndBarWidth() {
        LayoutSettings s;
        s.rapor_turu = 0;
        s.ek_genislik = 0.4;
        s.ek_yukseklik = 5;
        s.ek_hiza = 2;
        s.ComboBox1 = 2; // "0,454"
        LabelGeometry g = LabelGeometry::compute(s);
        QVERIFY(!g.extra.autoSize);
        QCOMPARE(g.extra.rect.width(), 0.0);
        QCOMPARE(g.extra.align, LabelGeometry::Align::Center);
        QCOMPARE(g.barcode.narrowBar, 0.454);
        s.ek_genislik = 0;
        QVERIFY(LabelGeometry::compute(s).extra.autoSize);
        QLocale::setDefault(QLocale::c());
        QCOMPARE(LabelGeometry::compute(s).barcode.narrowBar, 0.454); // "0,454" whatever the locale
    }

    void contentCheck_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("valid");
        QTest::newRow("EAN-13 12 digits") << 2 << "869000000000" << true;
        QTest::newRow("EAN-13 13 digits") << 2 << "8690000000001" << true;
        QTest::newRow("EAN-13 14 digits") << 2 << "86900000000012" << false;
        QTest::newRow("EAN-13 with a letter") << 2 << "86900000000A" << false;
        QTest::newRow("EAN-8 7") << 3 << "1234567" << true;
        QTest::newRow("EAN-8 9") << 3 << "123456789" << false;
        QTest::newRow("UPC-A 11") << 7 << "12345678901" << true;
        QTest::newRow("UPC-A 10") << 7 << "1234567890" << false;
        QTest::newRow("UPC-E 6") << 8 << "123456" << true;
        QTest::newRow("UPC-E 7") << 8 << "0123456" << true;
        QTest::newRow("UPC-E 8") << 8 << "01234565" << false;
        QTest::newRow("Int2of5 any digits") << 4 << "1" << true;
        QTest::newRow("MSI blank") << 5 << "12 3" << false;
        QTest::newRow("Postnet empty") << 6 << "" << false;
        QTest::newRow("Code128 anything") << 0 << "" << true;
        QTest::newRow("Code39 anything") << 1 << "ab+" << true;
    }
    void contentCheck() {
        QFETCH(int, type);
        QFETCH(QString, number);
        QFETCH(bool, valid);
        QCOMPARE(Barcode::contentValid(type, number), valid);
    }

    void lineBreaksAndQuantities() {
        QCOMPARE(PrintRun::lineBreaks("A++++B"), QStringLiteral("A\r\n+B"));
        QCOMPARE(PrintRun::lineBreaks("A+++B+++"), QStringLiteral("A\r\nB\r\n"));
        const std::pair<std::optional<double>, int> cases[] = {
            {3.0, 3}, {2.5, 2}, {3.5, 4}, {0.0, 0}, {-1.0, 0}, {std::nullopt, 0}, {0.5, 0}, {1.5, 2}};
        for (const auto& [q, n] : cases)
            QCOMPARE(PrintRun::labelCount(q), n);
    }

    void rowsByModeAndOrigin() {
        TempProgramFolder dir;
        DataFolder folder(dir.path());
        folder.ensureStandardFiles();
        RecordTable t;
        t.open(folder.filePath("Default.db"));
        t.appendWithValues({"1", "a+++b", {}, {}, {}, "2", "TR"});
        t.appendWithValues({"2", {}, {}, {}, {}, "0", "052"});
        t.appendWithValues({"3", {}, {}, {}, {}, "1", "tr"});
        const QByteArray logo("L"), ym("Y");
        int reads = 0;
        auto domestic = [&]() -> const QByteArray& {
            ++reads;
            return ym;
        };
        auto numbers = [](const std::vector<LabelRow>& rows) {
            QStringList n;
            for (const auto& r : rows)
                n << r.NM + (r.YULogo.isEmpty() ? "" : "Y") + (r.LOGO.isEmpty() ? "" : "L");
            return n;
        };
        // Origin control on: only "TR" and "052" get the domestic logo.
        std::vector<LabelRow> rows =
            PrintRun::buildRows(t, PrintRun::AllPreview, logo, domestic, true, false);
        QCOMPARE(numbers(rows), (QStringList{"1YL", "1YL", "3L"}));
        QCOMPARE(rows[0].TN, QStringLiteral("a\r\nb"));
        QVERIFY(t.atEnd());
        // Origin control off: every row when the logo is printed at all.
        QCOMPARE(numbers(PrintRun::buildRows(t, PrintRun::AllPrint, {}, domestic, false, true)),
                 (QStringList{"1Y", "1Y", "3Y"}));
        QCOMPARE(numbers(PrintRun::buildRows(t, PrintRun::AllPrint, {}, domestic, false, false)),
                 (QStringList{"1", "1", "3"}));
        // The active record only; from the active record on.
        t.moveTo(1);
        QVERIFY(
            PrintRun::buildRows(t, PrintRun::ActivePrint, {}, domestic, false, false).empty()); // quantity 0
        t.moveTo(2);
        QCOMPARE(numbers(PrintRun::buildRows(t, PrintRun::FromActivePreview, {}, domestic, false, false)),
                 QStringList{"3"});
        t.first();
        QCOMPARE(numbers(PrintRun::buildRows(t, PrintRun::FromActivePrint, {}, domestic, false, false)),
                 (QStringList{"1", "1", "3"}));
        QVERIFY(reads > 0);
    }

    void decodesBack_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        using F = ZXing::BarcodeFormat;
        QTest::newRow("Code128") << 0 << "ABC-12345" << int(F::Code128) << "ABC-12345";
        QTest::newRow("Code39") << 1 << "KOD39-1" << int(F::Code39) << "KOD39-1";
        QTest::newRow("EAN-13 of 12") << 2 << "869000000000" << int(F::EAN13) << "8690000000005";
        QTest::newRow("EAN-13 of 13") << 2 << "4006381333931" << int(F::EAN13) << "4006381333931";
        QTest::newRow("EAN-8 of 7") << 3 << "1234567" << int(F::EAN8) << "12345670";
        QTest::newRow("EAN-8 of 8") << 3 << "12345670" << int(F::EAN8) << "12345670";
        QTest::newRow("Int2of5") << 4 << "12345678" << int(F::ITF) << "12345678";
        QTest::newRow("UPC-A") << 7 << "03600029145" << int(F::UPCA) << "036000291452";
        QTest::newRow("UPC-E") << 8 << "123456" << int(F::UPCE) << "01234565";
    }
    void decodesBack() {
        QFETCH(int, type);
        QFETCH(QString, number);
        QFETCH(int, format);
        QFETCH(QString, expected);
        for (int report : {0, 8})
            for (int direction : {0, 1, 2}) {
                const LabelRenderer r(singleLabel(testLayout(report, direction), type, number));
                const QImage page = r.pageImage(0, 300);
                QCOMPARE(decode(page, ZXing::BarcodeFormat(format)), expected);
            }
    }

    void msiBarsFollowZintAtThreeToOne() {
        LayoutSettings s = testLayout(0, 0);
        s.PrintHumanReadablex = false;
        const LabelRenderer r(singleLabel(s, Barcode::Msi, "1234"));
        const QImage page = r.pageImage(0, 300);
        const int y = int((12 + 10) * 300 / 25.4); // through the bars
        const auto runs = darkRuns(page, y);
        const QList<int> expected = zintBarWidths(BARCODE_MSI_PLESSEY, "1234", true);
        QCOMPARE(runs.size(), expected.size());
        for (int i = 0; i < runs.size(); ++i)
            QCOMPARE(runs[i].second, expected[i] * 3);                  // 0.254 mm = 3 dots
        QCOMPARE(runs.first().first, int(std::round(12 * 300 / 25.4))); // left-aligned in the box
    }

    void postnetHasTallAndShortBars() {
        LayoutSettings s = testLayout(8, 0);
        s.PrintHumanReadablex = false;
        const LabelRenderer r(singleLabel(s, Barcode::Postnet, "12345"));
        const QImage page = r.pageImage(0, 300);
        const int top = int(std::ceil(12 * 300 / 25.4)) + 2, bottom = int((12 + 30) * 300 / 25.4) - 2;
        const int all = darkRuns(page, bottom).size(), tall = darkRuns(page, top).size();
        const QList<int> zintAll = zintBarWidths(BARCODE_POSTNET, "12345", false);
        QCOMPARE(all, zintAll.size()); // 5 digits + check digit, 5 bars each, 2 frame bars
        QCOMPARE(all, 32);
        QCOMPARE(tall, 14); // two of five bars per digit are tall, and the frame bars
    }

    void aRefusedNumberShowsAnErrorMark() {
        const LabelRenderer r(
            singleLabel(testLayout(0, 0), Barcode::Ean13, "4006381333932")); // wrong check digit
        const QImage page = r.pageImage(0, 300);
        QCOMPARE(decode(page, ZXing::BarcodeFormat::EAN13), QString());
        bool red = false;
        for (int x = 0; x < page.width() && !red; x += 2)
            for (int y = 0; y < page.height() && !red; y += 2)
                red = page.pixelColor(x, y).red() > 200 && page.pixelColor(x, y).green() < 80;
        QVERIFY(red);
        QCOMPARE(singleLabel(testLayout(0, 0), Barcode::Ean13, "4006381333932").barcodeFailures().size(), 1);
        QVERIFY(!Barcode::encode(Barcode::UpcE, "9123456").ok()); // number system 9 would be changed silently
        QVERIFY(!Barcode::encode(Barcode::Code128, "Şeker").ok());
    }

    void pdfHasOnePagePerPageOfLabels() {
        TempProgramFolder dir;
        LayoutSettings s = testLayout(1, 0); // 2 columns
        s.pgtp = 9;
        s.etiket_yukseklik = 30; // 9 rows of 29 mm on A4
        PrintJob job = singleLabel(s, 0, "1");
        job.rows.assign(41, job.rows.front());
        const LabelRenderer r(std::move(job));
        QCOMPARE(r.pageCount(), 3);
        writePdf(r, dir.file("out.pdf"));
        const QByteArray pdf = readFile(dir.file("out.pdf"));
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 3);
    }

    // The run through the main window: checks, messages, output, the record table afterwards.
    void printRunChecks_data() {
        QTest::addColumn<int>("reportType");
        QTest::addColumn<int>("barcodeType");
        QTest::addColumn<bool>("hasTemplate");
        QTest::addColumn<bool>("hasLayout"); // false: a first run, the page's initial label size 0 x 0
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("outputs");
        QTest::newRow("separator type") << 7 << 0 << true << true << "RAPOR TÜRÜ GEÇERSİZ" << 0;
        QTest::newRow("no template")
            << 8 << 0 << false << true
            << "\r\nRapor dosyası bulunamadı.\r\n\r\nLütfen programı kapatın ve Programın "
               "Kurulumunu çalıştırın."
            << 0;
        QTest::newRow("content check on sheets") << 0 << 2 << true << true
                                                 << "Aktif satırdaki Barkod Numarası Seçmiş olduğunuz baskı "
                                                    "türüne uygun değil.\r\nGerekli değişiklikleri "
                                                    "yapınız.\r\rEAN_13   0..9  Min 12 Mak 13 karakter "
                                                 << 0;
        QTest::newRow("no check on barcode printers") << 8 << 2 << true << true << "" << 1;
        const QString noSize = "\r\nEtiket ölçüleri girilmemiş: Etiket Yüksekliği 0 mm, Etiket Genişliği 0 "
                               "mm.\r\n\r\nAyarlar sayfasında etiket yüksekliğini ve genişliğini girip "
                               "\"Ayarları Kaydet\" ile kaydedin ya da \"Ayar Yükle\" ile bir ayar dosyası "
                               "yükleyin.\r\n\r\n*** İşlem gerçekleştirilmedi.";
        QTest::newRow("first run without a layout") << 1 << 0 << true << false << noSize << 0;
    }
    void printRunChecks() {
        QFETCH(int, reportType);
        QFETCH(int, barcodeType);
        QFETCH(bool, hasTemplate);
        QFETCH(bool, hasLayout);
        QFETCH(QString, message);
        QFETCH(int, outputs);
        App app(hasLayout ? QByteArray("[genel]\r\n") : QByteArray());
        if (hasTemplate) writeFile(app.dir.file("rapx.rtm"), "x");
        Tbarform& w = app.start();
        app.addRecord("8690000000005");
        app.addRecord("86900A");
        app.addRecord("8690000000018");
        w.TTAB().moveTo(0);
        w.typex->setCurrentIndex(barcodeType);
        LayoutSettings s = w.settingsPage()->settings();
        s.rapor_turu = reportType;
        w.settingsPage()->setSettings(s);
        w.mKaytlarnizle1Click(PrintRun::ActivePrint);
        QCOMPARE(app.messages.texts().join("|"), message);
        if (message.contains("ölçüleri")) QCOMPARE(app.messages.shown.first().kind, Messages::Kind::Warning);
        QCOMPARE(app.output.runs.size(), outputs);
        // A failed content check leaves the failing record active; output leaves the first.
        QCOMPARE(w.TTAB().currentRow(), message.startsWith("Aktif") ? 1 : 0);
        if (outputs) {
            QVERIFY(!app.output.runs.first().preview);
            QCOMPARE(app.output.runs.first().job.rows.size(), size_t(1));
            QCOMPARE(app.output.runs.first().job.rows.front().NM, QStringLiteral("8690000000005"));
        }
    }

    void printRunRefusesUnsavedChangesAndReportsBadBarcodes() {
        App app("[genel]\r\n");
        writeFile(app.dir.file("rapx.rtm"), "x");
        Tbarform& w = app.start();
        app.addRecord("8690000000005");
        app.addRecord("4006381333932"); // wrong check digit
        w.typex->setCurrentIndex(Barcode::Ean13);
        w.TTAB().edit();
        w.TTAB().setField(Field::TN, "değişti");
        w.mKaytlarnizle1Click(PrintRun::AllPreview);
        QCOMPARE(app.messages.texts().size(), 1);
        QVERIFY(app.messages.texts().first().startsWith("\r\nAktif kayıtta değişiklik yapılmış."));
        QVERIFY(app.output.runs.isEmpty());
        w.TTAB().cancel();
        app.messages.shown.clear();
        w.TTAB().last();
        w.mKaytlarnizle1Click(PrintRun::AllPreview);
        QCOMPARE(app.output.runs.size(), 1);
        QVERIFY(app.output.runs.first().preview);
        QCOMPARE(app.output.runs.first().job.rows.size(), size_t(2));
        QCOMPARE(w.TTAB().currentRow(), 0);
        QCOMPARE(app.messages.texts().size(), 1);
        QVERIFY(app.messages.texts().first().contains("4006381333932"));
    }

    void printerChoiceDialog() {
        App app;
        Tbarform& w = app.start();
        Tyazici_sec* d = w.forms().yazici_sec;
        QCOMPARE(d->windowTitle(), QStringLiteral("Yazıcı Seçimi"));
        d->fillPrinters({}, {});
        QCOMPARE(d->printerName(), QStringLiteral("<Yazıcı Bulunamadı>"));
        QVERIFY(!d->prnList->isEnabled());
        d->fillPrinters({"A", "B"}, "B");
        QCOMPARE(d->printerName(), QStringLiteral("B"));
        QVERIFY(d->prnList->isEnabled());
        QCOMPARE(d->yz_adet->minimum(), 1);
        QCOMPARE(d->yz_adet->maximum(), 10);
    }
};

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
