// The command line, run as other programs run it: the real executable in a
// process of its own, each case in its own program folder.
#define ZX_USE_UTF8
#include "common/IniFile.h"
#include "records/RecordTable.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QtTest>
#include <ZXing/ReadBarcode.h>

namespace {

struct Result {
    int exitCode;
    QString err;
};

Result runProgram(const TempProgramFolder& dir, const QStringList& args, int timeoutMs = 60000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELKORA_PROGRAM_DIR", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(QCoreApplication::applicationDirPath() + "/velkora", args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, "timeout"};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// One label per page on a barcode-printer layout, with the template file present.
void prepareFolder(const TempProgramFolder& dir, int reportType = 8, int barcodeType = 0) {
    writeFile(dir.file("rapx.rtm"), "x");
    writeFile(dir.file("barkod_ayarlar.ini"),
              QStringLiteral(
                  "[genel]\r\nrapor_turu=%1\r\ntypex=%2\r\n[AYARLAR]\r\npgtp=10\r\nbilgilerxxx=40\r\n"
                  "ColumnWidthx=80\r\nRzSpinEdit3=5\r\nRzSpinEdit4=8\r\nRzSpinEdit1=20\r\nRzSpinEdit2=70\r\n")
                  .arg(reportType)
                  .arg(barcodeType)
                  .toLatin1());
}

QStringList storedNumbers(const TempProgramFolder& dir, QList<double>* quantities = nullptr,
                          QStringList* texts = nullptr) {
    RecordTable t;
    t.open(dir.file("Veriler/Default.db"));
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r) {
        const LabelRecord rec = t.rowAt(r);
        out << rec.NM;
        if (quantities) *quantities << rec.ADET.value_or(0);
        if (texts) *texts << rec.TN;
    }
    return out;
}

void seedRecords(const TempProgramFolder& dir, const QStringList& numbers) {
    QDir().mkpath(dir.file("Veriler"));
    if (!QFileInfo::exists(dir.file("Veriler/Default.db")))
        RecordTable::createDataFile(dir.file("Veriler/Default.db"));
    RecordTable t;
    t.open(dir.file("Veriler/Default.db"));
    for (const QString& n : numbers)
        t.appendWithValues({n});
}

QByteArray stockEx(const QByteArray& number, int numberLength, const QByteArray& text, int textLength) {
    QByteArray r(84, ' ');
    r[0] = char(numberLength);
    r.replace(1, number.size(), number);
    r[23] = char(textLength);
    r.replace(24, text.size(), text);
    return r;
}

} // namespace

class TestBatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printsEveryLineToPdfInOrder() {
        TempProgramFolder dir;
        prepareFolder(dir);
        seedRecords(dir, {"old"});
        writeFile(dir.file("Barkod.txt"), "8690000000005\r\nABC-12\r\n4006381333931\r\n");
        const Result r = runProgram(dir, {"2", "1", "--pdf", "out.pdf"});
        QCOMPARE(r.exitCode, 0);
        QList<double> quantities;
        QCOMPARE(storedNumbers(dir, &quantities), (QStringList{"8690000000005", "ABC-12", "4006381333931"}));
        QCOMPARE(quantities, (QList<double>{1, 1, 1}));
        // One decodable barcode per label, in the data file's order.
        QProcess pdftoppm;
        pdftoppm.start("pdftoppm", {"-r", "300", "-gray", "-png", dir.file("out.pdf"), dir.file("page")});
        QVERIFY(pdftoppm.waitForFinished(60000));
        QStringList decoded;
        for (const QString& page : QDir(dir.path()).entryList({"page*.png"}, QDir::Files, QDir::Name)) {
            const QImage img = QImage(dir.file(page)).convertToFormat(QImage::Format_Grayscale8);
            const ZXing::ImageView view(img.constBits(), img.width(), img.height(), ZXing::ImageFormat::Lum,
                                        int(img.bytesPerLine()));
            ZXing::DecodeHints hints;
            hints.setFormats(ZXing::BarcodeFormat::Code128);
            const auto result = ZXing::ReadBarcode(view, hints);
            decoded << QString::fromStdString(result.text());
        }
        QCOMPARE(decoded, (QStringList{"8690000000005", "ABC-12", "4006381333931"}));
        // The end flag skips the window's closing steps: the barcode type is not written back.
        QVERIFY(!IniFile(dir.file("barkod_ayarlar.ini")).readString("genel", "typex").isEmpty());
    }

    void modes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("barkodTxt"); // null: no file
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("stderrPart");
        QTest::newRow("preview without Barkod.txt")
            << QStringList{"1", "1"} << QByteArray() << 0 << QStringList{"old"} << "";
        QTest::newRow("unknown mode ends at once")
            << QStringList{"7", "1"} << QByteArray("1\r\n") << 0 << QStringList{"old"} << "";
        QTest::newRow("preview needs a screen")
            << QStringList{"1", "1"} << QByteArray("5\r\n6") << 2 << QStringList{"old"} << "ekran";
        QTest::newRow("printer choice needs a screen")
            << QStringList{"3", "1"} << QByteArray("5") << 2 << QStringList{"old"} << "ekran";
        QTest::newRow("unknown printer") << QStringList{"2", "1", "--printer", "YokBoyleYazici"}
                                         << QByteArray("5") << 1 << QStringList{"5"} << "YokBoyleYazici";
        QTest::newRow("settings page")
            << QStringList{"5", "1"} << QByteArray("5") << 0 << QStringList{"old"} << "";
        QTest::newRow("UTF-8 with byte-order mark, empty line kept")
            << QStringList{"2", "1", "--pdf", "x.pdf"}
            << QByteArray("\xEF\xBB\xBF"
                          "\xC3\x9C"
                          "1\r\n\r\n")
            << 0 << QStringList{"Ü1", ""} << "";
        QTest::newRow("a number the barcode type cannot draw") << QStringList{"2", "1", "--pdf", "x.pdf"}
                                                               << QByteArray("\xDE"
                                                                             "1")
                                                               << 1 << QStringList{"Ş1"} << "Ş1";
        QTest::newRow("missing option value")
            << QStringList{"2", "1", "--pdf"} << QByteArray("5") << 2 << QStringList{"old"} << "--pdf";
    }
    void modes() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, barkodTxt);
        QFETCH(int, exitCode);
        QFETCH(QStringList, records);
        QFETCH(QString, stderrPart);
        TempProgramFolder dir;
        prepareFolder(dir);
        seedRecords(dir, {"old"});
        if (!barkodTxt.isNull()) writeFile(dir.file("Barkod.txt"), barkodTxt);
        const Result r = runProgram(dir, args);
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
        QCOMPARE(storedNumbers(dir), records);
        if (stderrPart.isEmpty())
            QCOMPARE(r.err, QString());
        else {
            QVERIFY2(r.err.contains(stderrPart), qPrintable(r.err));
            QCOMPARE(r.err.trimmed().count('\n'), 0); // one line
        }
    }

    void aFailedCheckEndsNonZero() {
        TempProgramFolder dir;
        prepareFolder(dir, 0, 2); // sheet layout, EAN-13
        writeFile(dir.file("Barkod.txt"), "8690000000005\r\n12AB\r\n");
        const Result r = runProgram(dir, {"2", "1", "--pdf", "out.pdf"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("Barkod Numarası Seçmiş olduğunuz baskı türüne uygun değil"),
                 qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(dir.file("out.pdf")));
    }

    void stockExRecords() {
        TempProgramFolder dir;
        prepareFolder(dir);
        seedRecords(dir, {"old"});
        QByteArray file = stockEx("8690000000005", 13,
                                  "\xDE"
                                  "eker",
                                  5) +
                          stockEx("12345", 3, "uzun", 200) +
                          QByteArray("\x01\x02", 2); // 170 bytes: two records, two bytes ignored
        QCOMPARE(file.size(), 170);
        file[84 + 0] = char(99); // a number length beyond its 22-byte field takes the whole field
        writeFile(dir.file("TStokEx.txt"), file);
        const Result r = runProgram(dir, {"0", "1"});
        QCOMPARE(r.exitCode, 0);
        QStringList texts;
        QCOMPARE(storedNumbers(dir, nullptr, &texts),
                 (QStringList{"8690000000005", "12345" + QString(17, ' ')}));
        QCOMPARE(texts, (QStringList{"Şeker", "uzun" + QString(56, ' ')}));
        QVERIFY(!QFileInfo::exists(dir.file("out.pdf")));
    }

    void aSecondRunWaitsForTheFirst() {
        TempProgramFolder dir;
        prepareFolder(dir);
        seedRecords(dir, {"old"});
        writeFile(dir.file("Barkod.txt"), "5");
        QLockFile held(dir.file("Veriler/toplu_islem.lock"));
        QVERIFY(held.lock());
        const Result r = runProgram(dir, {"2", "1", "--pdf", "out.pdf", "--wait", "1"});
        QCOMPARE(r.exitCode, 4);
        QVERIFY(r.err.contains("başka bir toplu işlem"));
        QCOMPARE(storedNumbers(dir), QStringList{"old"});
        held.unlock();
        QCOMPARE(runProgram(dir, {"2", "1", "--pdf", "out.pdf", "--wait", "1"}).exitCode, 0);
        QCOMPARE(storedNumbers(dir), QStringList{"5"});
    }
};

QTEST_GUILESS_MAIN(TestBatch)
#include "test_batch.moc"
