// Print run, label geometry, barcode rules and rendering: labels are checked
// by decoding them back, not against stored pictures.
#define ZX_USE_UTF8
#include "printing/Barcode.h"
#include "printing/LabelGeometry.h"
#include "printing/LabelRenderer.h"
#include "printing/PrintRun.h"
#include "records/DataFolder.h"
#include "records/PostRules.h"
#include "records/RecordTable.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QtTest>
#include <ZXing/ReadBarcode.h>
#include <zint.h>

namespace {

// A label with a roomy barcode box and quiet zones, one label per page.
LayoutSettings testLayout(int reportType, int direction) {
    LayoutSettings s;
    s.reportType = reportType;
    s.paper = 10; // Custom
    s.labelHeight = 100;
    s.labelWidth = 100;
    s.rotation = direction;
    const bool turned = direction != 0;
    s.barcodeLeft = 12;               // left
    s.barcodeTop = 12;               // top
    s.barcodeWidth = turned ? 30 : 76; // width
    s.barcodeHeight = turned ? 76 : 30; // height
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

namespace {

// Ink down one pixel column, antialiased edges counted by their coverage, so
// that a stroke's height comes out to a fraction of a pixel.
struct Stroke {
    double height, centre; // px
};

double coverage(const QImage& img, int x, int y) {
    return (255 - qGray(img.pixel(x, y))) / 255.0;
}

// The strokes of the darkest column in `area`: the stems of the letters "H"
// set one under the other.
QList<Stroke> stems(const QImage& img, const QRect& area) {
    int column = -1;
    double most = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        double sum = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            sum += coverage(img, x, y);
        if (sum > most) {
            most = sum;
            column = x;
        }
    }
    QList<Stroke> out;
    double sum = 0, moment = 0;
    for (int y = area.top(); column >= 0 && y <= area.bottom() + 1; ++y) {
        const double c = y <= area.bottom() ? coverage(img, column, y) : 0;
        if (c > 0.02) {
            sum += c;
            moment += c * (y + 0.5);
        } else if (sum > 0) {
            out.append({sum, moment / sum});
            sum = moment = 0;
        }
    }
    return out;
}

// Cap height and line spacing of a font, in em, from the font itself.
QPair<double, double> emRatios(const QString& family) {
    QFont f(family);
    f.setPixelSize(2000);
    f.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF fm(f);
    return {fm.capHeight() / 2000, fm.lineSpacing() / 2000};
}

QImage rendered(const PrintJob& job, int dpi, bool viaPdf) {
    const LabelRenderer r(job);
    if (!viaPdf) return r.pageImage(0, dpi);
    QTemporaryDir dir;
    writePdf(r, dir.filePath("t.pdf"));
    QProcess::execute("pdftoppm", {"-r", QString::number(dpi), "-gray", "-png", "-singlefile",
                                   dir.filePath("t.pdf"), dir.filePath("t")});
    return QImage(dir.filePath("t.png"));
}

// A 60 x 40 mm roll label without a barcode; description line 1 in a box at
// 4 mm from the top and left, 50 mm wide.
LayoutSettings textLabel(double points, double boxHeight) {
    LayoutSettings s;
    s.reportType = 8;
    s.paper = 10;
    s.labelWidth = 60;
    s.labelHeight = 40;
    s.barcodeHeight = s.barcodeWidth = 0;
    s.descriptions[0] = {true, points, 4, 4, boxHeight, 50};
    return s;
}

PrintJob textJob(const LayoutSettings& s, const QString& text) {
    PrintJob job = singleLabel(s, 0, "1");
    LabelRow row = job.rows.front();
    row.TN = text;
    job.rows.assign(1, row);
    return job;
}

QRect pixels(const QRectF& mm, double dotsPerMm) {
    return QRectF(mm.topLeft() * dotsPerMm, mm.size() * dotsPerMm).toAlignedRect();
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void rollLayoutThreeColumns() {
        LayoutSettings s;
        s.reportType = 10; // "* 3 Sütun (Barkod Yazıcılar İçin)"
        s.labelWidth = 40;
        s.labelHeight = 25;
        s.paper = 10; // Custom
        s.barcodeWidth = 60;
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
        s.reportType = 3; // "4 Sütunlu"
        s.paper = 9;       // A4
        s.labelWidth = 50;
        s.labelHeight = 30;
        s.barcodeWidth = 60;
        s.marginLeft = 10;
        s.marginRight = 10;
        s.marginTop = 6;
        s.marginBottom = 6;
        s.line3StruckThrough = true;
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
        s.orientation = 1;
        QCOMPARE(LabelGeometry::compute(s).paper, QSizeF(297, 210));
        s.reportType = 7;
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
        s.reportType = 2;
        s.paper = 10;
        s.labelHeight = 31; // band 30
        s.labelWidth = 70;
        s.columnTraversal = traversal;
        LabelGeometry g = LabelGeometry::compute(s);
        g.paper = QSizeF(210, 90);
        for (int i = 0; i < origins.size(); ++i)
            QCOMPARE(g.labelOrigin(i), origins[i]);
    }

    void extraTextAndBarWidth() {
        LayoutSettings s;
        s.reportType = 0;
        s.extraWidth = 0.4;
        s.extraHeight = 5;
        s.extraAlignment = 2;
        s.barWidthChoice = 2; // "0,454"
        LabelGeometry g = LabelGeometry::compute(s);
        QVERIFY(!g.extra.autoSize);
        QCOMPARE(g.extra.rect.width(), 0.0);
        QCOMPARE(g.extra.align, LabelGeometry::Align::Center);
        QCOMPARE(g.barcode.narrowBar, 0.454);
        s.extraWidth = 0;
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
        auto numbers = [](const LabelRows& rows) {
            QStringList n;
            for (const auto& r : rows)
                n << r.NM + (r.YULogo.isEmpty() ? "" : "Y") + (r.LOGO.isEmpty() ? "" : "L");
            return n;
        };
        // Origin control on: only "TR" and "052" get the domestic logo.
        const LabelRows rows = PrintRun::buildRows(t, PrintRun::AllPreview, logo, domestic, true, false);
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
        s.humanReadable = false;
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
        s.humanReadable = false;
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

    // A number the symbology would have to alter to draw is refused on roll
    // layouts too (no content check there): the error mark, nothing that
    // scans, and the run counts the record.
    void numbersTheSymbologyWouldAlterAreRefused_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("number");
        QTest::newRow("Code 39 lower case would scan as upper case") << int(Barcode::Code39) << "abc";
        QTest::newRow("EAN-13 of 11 digits would be zero-padded") << int(Barcode::Ean13) << "12345678901";
        QTest::newRow("EAN-13 of 7 digits would be an EAN-8") << int(Barcode::Ean13) << "1234567";
        QTest::newRow("EAN-13 with a '+' would get an add-on") << int(Barcode::Ean13) << "869000000000+12";
        QTest::newRow("EAN-8 of 6 digits would be zero-padded") << int(Barcode::Ean8) << "123456";
        QTest::newRow("EAN-8 of 12 digits would be an EAN-13") << int(Barcode::Ean8) << "869000000000";
        QTest::newRow("UPC-A of 10 digits would be zero-padded") << int(Barcode::UpcA) << "1234567890";
        QTest::newRow("UPC-E of 5 digits would be zero-padded") << int(Barcode::UpcE) << "12345";
        QTest::newRow("Interleaved 2 of 5 of odd length would get a zero")
            << int(Barcode::Int2of5) << "12345";
    }
    void numbersTheSymbologyWouldAlterAreRefused() {
        QFETCH(int, type);
        QFETCH(QString, number);
        const PrintJob job = singleLabel(testLayout(8, 0), type, number);
        QCOMPARE(job.barcodeFailures().size(), 1);
        QCOMPARE(decode(LabelRenderer(job).pageImage(0, 300), ZXing::BarcodeFormat::Any), QString());
    }

    // Under the bars stands what a scanner returns: no start and stop asterisks.
    void code39TextIsTheNumber() {
        QCOMPARE(Barcode::encode(Barcode::Code39, "KOD39-1").text, QStringLiteral("KOD39-1"));
    }

    // A symbol longer than its box is marked, not cut: measured at the
    // chosen bar width for PDF and preview, at whole dots where painted on a
    // raster device.
    void aSymbolLongerThanItsBoxIsMarked_data() {
        QTest::addColumn<int>("barWidth");  // "Bar genişliği" index
        QTest::addColumn<double>("box");    // box length over the symbol's length at the chosen width
        QTest::addColumn<int>("direction"); // "Nesne Yönü" index
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("marked");
        QTest::newRow("box 10 % short") << 0 << 0.9 << 0 << 300 << true;
        QTest::newRow("box exactly as long") << 0 << 1.0 << 0 << 300 << false;
        QTest::newRow("turned: the box's height is its length") << 0 << 0.9 << 1 << 300 << true;
        QTest::newRow("0,354 mm fits, 203 dpi's 3 dots (0,375 mm) do not") << 1 << 1.03 << 0 << 203 << true;
        QTest::newRow("0,554 mm does not fit, 203 dpi's 4 dots (0,500 mm) do")
            << 3 << 0.95 << 0 << 203 << false;
    }
    void aSymbolLongerThanItsBoxIsMarked() {
        QFETCH(int, barWidth);
        QFETCH(double, box);
        QFETCH(int, direction);
        QFETCH(int, dpi);
        QFETCH(bool, marked);
        const QString number = "ABC-12345";
        LayoutSettings s = testLayout(8, direction);
        s.barWidthChoice = barWidth;
        s.humanReadable = false;
        const double symbolMm = Barcode::encode(Barcode::Code128, number).widthModules * s.narrowBarWidth();
        (direction ? s.barcodeHeight : s.barcodeWidth) = symbolMm * box;
        PrintJob job = singleLabel(s, Barcode::Code128, number);
        QCOMPARE(job.barcodeFailures().size(), box < 1 ? 1 : 0); // at the chosen bar width
        const LabelRenderer r(std::move(job));
        QCOMPARE(decode(r.pageImage(0, dpi), ZXing::BarcodeFormat::Code128), marked ? QString() : number);
        QCOMPARE(r.barcodeFailures().size(), marked ? 1 : 0); // at the dots it was painted with
    }

    // The blank space before and after the symbol, up to the label's edges,
    // against the symbology's quiet zone at the chosen bar width.
    void quietZones_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("barWidth");
        QTest::addColumn<double>("before"); // mm from the label's edge to the symbol
        QTest::addColumn<double>("after");  // mm from the symbol to the label's other edge
        QTest::addColumn<QStringList>("shortSides");
        QTest::addColumn<QString>("need");
        QTest::newRow("EAN-13 wants 11 modules before") << int(Barcode::Ean13) << 0 << 0 << 2.5 << 10.0
                                                        << QStringList{"solundaki"} << "2,80 mm (11 modül)";
        QTest::newRow("EAN-13 wants 7 modules after")
            << int(Barcode::Ean13) << 0 << 0 << 3.0 << 1.5 << QStringList{"sağındaki"} << "1,78 mm (7 modül)";
        QTest::newRow("EAN-13 with room on both sides")
            << int(Barcode::Ean13) << 0 << 0 << 2.8 << 1.8 << QStringList{} << "";
        QTest::newRow("Code 128 wants 10 modules after its symbol")
            << int(Barcode::Code128) << 0 << 0 << 3.0 << 2.4 << QStringList{"sağındaki"}
            << "2,54 mm (10 modül)";
        QTest::newRow("Code 128 at 0,454 mm") << int(Barcode::Code128) << 0 << 2 << 4.0 << 10.0
                                              << QStringList{"solundaki"} << "4,54 mm (10 modül)";
        QTest::newRow("POSTNET wants 1/8 inch whatever the bar width")
            << int(Barcode::Postnet) << 0 << 0 << 3.0 << 10.0 << QStringList{"solundaki"} << "3,18 mm";
        QTest::newRow("turned to read upwards: the space below comes first")
            << int(Barcode::Code128) << 1 << 0 << 1.0 << 10.0 << QStringList{"altındaki"}
            << "2,54 mm (10 modül)";
    }
    void quietZones() {
        QFETCH(int, type);
        QFETCH(int, direction);
        QFETCH(int, barWidth);
        QFETCH(double, before);
        QFETCH(double, after);
        QFETCH(QStringList, shortSides);
        QFETCH(QString, need);
        const QString number = type == Barcode::Ean13     ? "869000000000"
                               : type == Barcode::Postnet ? "12345"
                                                          : "ABC-12345";
        LayoutSettings s = testLayout(8, direction);
        s.barWidthChoice = barWidth;
        const double length =
            before + Barcode::encode(type, number).widthModules * s.narrowBarWidth() + after;
        if (direction == 0) {
            s.barcodeLeft = before;
            s.labelWidth = length;
        } else { // the box's bottom is where the symbol starts
            s.labelHeight = length;
            s.barcodeTop = length - before - s.barcodeHeight;
        }
        const QString note = PrintRun::quietZoneNote(singleLabel(s, type, number));
        QStringList found;
        for (const char* side : {"solundaki", "sağındaki", "altındaki", "üstündeki"})
            if (note.contains(QString::fromUtf8(side))) found << QString::fromUtf8(side);
        QCOMPARE(found, shortSides);
        QVERIFY2(note.contains(need), qPrintable(note));
    }

    void pdfHasOnePagePerPageOfLabels() {
        TempProgramFolder dir;
        LayoutSettings s = testLayout(1, 0); // 2 columns
        s.paper = 9;
        s.labelHeight = 30; // 9 rows of 29 mm on A4
        PrintJob job = singleLabel(s, 0, "1");
        job.rows.assign(41, job.rows.front());
        const LabelRenderer r(std::move(job));
        QCOMPARE(r.pageCount(), 3);
        writePdf(r, dir.file("out.pdf"));
        const QByteArray pdf = readFile(dir.file("out.pdf"));
        QVERIFY(pdf.startsWith("%PDF"));
        QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 3);
    }

    // A size in points is exact on every device: letter heights follow the
    // points, lines are the font's own line spacing apart, two 8-point lines
    // fit the 6,50 mm the settings page asks for, and the number under the
    // bars is Courier New 8 pt.
    void typeSizesAreExactOnEveryDevice_data() {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("viaPdf");
        QTest::addColumn<bool>("extraText"); // the extra text instead of description line 1
        for (const bool extra : {false, true}) {
            const char* what = extra ? "extra text" : "description";
            QTest::addRow("%s, 203 dpi", what) << 203 << false << extra;
            QTest::addRow("%s, 300 dpi", what) << 300 << false << extra;
            QTest::addRow("%s, 600 dpi", what) << 600 << false << extra;
            QTest::addRow("%s, PDF read at 300 dpi", what) << 300 << true << extra;
        }
    }
    void typeSizesAreExactOnEveryDevice() {
        QFETCH(int, dpi);
        QFETCH(bool, viaPdf);
        QFETCH(bool, extraText);
        const double dotsPerMm = dpi / 25.4;
        // Within 3 %, or one dot where a dot is more.
        auto near = [dotsPerMm](double measured, double expected) {
            return std::abs(measured - expected) <= std::max(0.03 * expected, 1 / dotsPerMm);
        };
        // The text in a box at 4 mm from the label's top and left, 50 mm wide.
        auto label = [extraText](int points, double boxHeight, const QString& text) {
            LayoutSettings s = textLabel(points, boxHeight);
            if (!extraText) return textJob(s, text);
            s.descriptions[0].show = false;
            s.extraShown = true;
            s.extraText = text;
            s.extraLeft = s.extraTop = 4;
            s.extraWidth = 50;
            s.extraHeight = boxHeight;
            s.extraFontSize = points;
            s.extraFontName = "Arial";
            return singleLabel(s, 0, "1");
        };
        const auto [cap, spacing] = emRatios("Arial");
        QMap<int, double> caps;
        for (int points : {8, 9, 10, 11, 12}) {
            const double em = points * 25.4 / 72;
            const QImage page = rendered(label(points, 30, "H\r\nH"), dpi, viaPdf);
            const QList<Stroke> lines = stems(page, pixels({4, 4, 8, 30}, dotsPerMm));
            QCOMPARE(lines.size(), 2);
            const double capMm = (lines[0].height + lines[1].height) / 2 / dotsPerMm;
            const double pitchMm = (lines[1].centre - lines[0].centre) / dotsPerMm;
            QVERIFY2(near(capMm, cap * em),
                     qPrintable(
                         QString("%1 pt: cap height %2 mm, not %3 mm").arg(points).arg(capMm).arg(cap * em)));
            QVERIFY2(near(pitchMm, spacing * em), qPrintable(QString("%1 pt: lines %2 mm apart, not %3 mm")
                                                                 .arg(points)
                                                                 .arg(pitchMm)
                                                                 .arg(spacing * em)));
            caps[points] = capMm;
        }
        const double ratio = caps[12] / caps[8];
        QVERIFY2(std::abs(ratio - 1.5) <= 1.5 * 0.03, qPrintable(QString("12 pt / 8 pt = %1").arg(ratio)));
        if (extraText) return; // its box is whole millimetres

        // Two 8-point lines in a 6,50 mm box: nothing of them is cut.
        auto ink = [&](double boxHeight) {
            const QImage page = rendered(label(8, boxHeight, "Hgjy\r\nHgjy"), dpi, viaPdf);
            double sum = 0;
            const QRect area = pixels({3, 3, 20, 10}, dotsPerMm);
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    sum += coverage(page, x, y);
            return sum;
        };
        const double roomy = ink(30);
        QVERIFY(roomy > 0);
        QVERIFY2(std::abs(ink(6.5) - roomy) <= 0.005 * roomy, "two 8-point lines do not fit 6,50 mm");

        // The number under the bars.
        LayoutSettings s = textLabel(8, 30);
        s.descriptions[0].show = false;
        s.barcodeLeft = s.barcodeTop = 4;
        s.barcodeHeight = 15;
        s.barcodeWidth = 50;
        const Barcode::Pattern pattern = Barcode::encode(Barcode::Code128, "HHH");
        const double symbol = pattern.widthModules * 0.254;
        const double textTop = 4 + 15 - 8 * 25.4 / 72 * 1.15;
        const QImage page = rendered(singleLabel(s, Barcode::Code128, "HHH"), dpi, viaPdf);
        const QList<Stroke> number = stems(page, pixels({4, textTop + 0.1, symbol, 4}, dotsPerMm));
        QCOMPARE(number.size(), 1);
        const double courierCap = emRatios("Courier New").first * 8 * 25.4 / 72;
        QVERIFY2(near(number[0].height / dotsPerMm, courierCap),
                 qPrintable(QString("%1 mm, not %2 mm").arg(number[0].height / dotsPerMm).arg(courierCap)));
    }
};

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
