// The print run as the main window starts it: its checks and messages, the
// quiet-zone hint and note, long runs, the printer choice.
#define ZX_USE_UTF8
#include "layout/ui/SettingsPage.h"
#include "printing/Barcode.h"
#include "printing/LabelGeometry.h"
#include "printing/LabelRenderer.h"
#include "printing/PrintRun.h"
#include "records/DataFolder.h"
#include "records/RecordTable.h"
#include "support/AppFixture.h"

#include <QLabel>
#include <QtTest>
#include <ZXing/ReadBarcode.h>

namespace {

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

QRect pixels(const QRectF& mm, double dotsPerMm) {
    return QRectF(mm.topLeft() * dotsPerMm, mm.size() * dotsPerMm).toAlignedRect();
}

} // namespace

class TestPrintingWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    // The settings page shows the shortfall beside the barcode fields for the
    // chosen type; the print run says it once, as a note, and prints.
    void quietZoneHintAndNoteOnce() {
        App app("[genel]\r\n");
        writeFile(app.dir.file("rapx.rtm"), "x");
        Tbarform& w = app.start();
        app.addRecord("8690000000005");
        w.typex->setCurrentIndex(Barcode::Ean13);
        LayoutSettings s = w.settingsPage()->settings();
        s.reportType = 8;
        s.barcodeLeft = 3;
        w.settingsPage()->setSettings(s);
        const QLabel* hint = w.settingsPage()->lblSessizBolge;
        QVERIFY(hint->isHidden());
        s.barcodeLeft = 1;
        w.settingsPage()->setSettings(s);
        QVERIFY(!hint->isHidden());
        QVERIFY2(hint->text().contains("2,80 mm"), qPrintable(hint->text()));
        w.typex->setCurrentIndex(Barcode::Ean8);
        QVERIFY2(hint->text().contains("1,78 mm"), qPrintable(hint->text()));
        w.typex->setCurrentIndex(Barcode::Ean13);
        w.mKaytlarnizle1Click(PrintRun::ActivePrint);
        w.mKaytlarnizle1Click(PrintRun::ActivePreview);
        QCOMPARE(app.output.runs.size(), 2);
        QCOMPARE(app.messages.shown.size(), 1);
        QCOMPARE(app.messages.shown.first().kind, Messages::Kind::Information);
        QVERIFY(app.messages.texts().first().contains("2,80 mm"));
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
        QTest::newRow("type outside the list (12 in the ini)")
            << 12 << 0 << true << true << "RAPOR TÜRÜ GEÇERSİZ" << 0;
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
        s.reportType = reportType;
        s.barcodeLeft = 3; // quiet zone enough for every type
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
        LayoutSettings s = w.settingsPage()->settings();
        s.barcodeLeft = 3; // quiet zone enough
        w.settingsPage()->setSettings(s);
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

    // A long run makes its rows a page at a time, in order, lays the extra
    // text out once, and its walk through the records moves the grid once,
    // not at every record.
    void longRunsMakeRowsPageByPage() {
        App app("[genel]\r\n");
        writeFile(app.dir.file("rapx.rtm"), "x");
        Tbarform& w = app.start();
        LayoutSettings s = w.settingsPage()->settings();
        s.extraShown = true;
        s.extraText = "Velkora Gıda A.Ş.\r\nKonya";
        s.extraLeft = 70;
        s.extraTop = 18;
        s.extraFontSize = 7;
        w.settingsPage()->setSettings(s);
        QStringList expected;
        {
            RecordTable::Batch batch(w.TTAB(), true);
            for (int i = 0; i < 150; ++i) {
                const QString number = QString::number(1000 + i);
                w.TTAB().appendWithValues({number, {}, {}, {}, {}, QString::number(i % 3 + 1)});
                for (int copy = 0; copy <= i % 3; ++copy)
                    expected << number;
            }
        }
        const QSignalSpy moves(&w.TTAB(), &RecordTable::currentChanged);
        QTemporaryDir out;
        QStringList printed, firstOnPage;
        int perPage = 0;
        size_t largest = 0;
        int extraLayouts = 0;
        app.output.inspect = [&](const LabelRenderer& labels) {
            writePdf(labels, out.filePath("labels.pdf"));
            extraLayouts = labels.extraTextLayouts();
            const LabelGeometry& g = labels.job().geometry;
            perPage = g.labelsPerPage();
            largest = labels.job().rows.largestSlice();
            for (const LabelRow& row : labels.job().rows)
                printed << row.NM;
            for (int page : {0, labels.pageCount() - 1}) {
                const QRectF label(g.labelOrigin(0), QSizeF(g.columnWidth, g.bandHeight));
                firstOnPage << decode(labels.pageImage(page, 300).copy(pixels(label, 300 / 25.4)),
                                      ZXing::BarcodeFormat::Code128);
            }
        };
        w.mKaytlarnizle1Click(PrintRun::AllPrint);
        QCOMPARE(app.output.runs.size(), 1);
        QCOMPARE(printed, expected);
        QVERIFY(perPage > 1 && perPage < expected.size());
        QCOMPARE(largest, size_t(perPage)); // one page of rows at a time
        QCOMPARE(extraLayouts, 1);
        const int lastPage = (int(expected.size()) - 1) / perPage;
        QCOMPARE(firstOnPage, (QStringList{expected.first(), expected[lastPage * perPage]}));
        QVERIFY2(moves.count() <= 2, qPrintable(QString::number(moves.count())));
        QCOMPARE(w.TTAB().currentRow(), 0);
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

QTEST_MAIN(TestPrintingWindows)
#include "test_printing_windows.moc"
