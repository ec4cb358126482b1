// The command line, run as other programs run it: the real executable in a
// process of its own, each case in its own program folder.
#define ZX_USE_UTF8
#include "common/IniFile.h"
#include "records/RecordTable.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <ZXing/ReadBarcode.h>
#include <memory>

namespace {

struct Result {
    int exitCode;
    QString err;
};

std::unique_ptr<QProcess> startProgram(const TempProgramFolder& dir, const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELKORA_PROGRAM_DIR", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(dir.path());
    p->start(QCoreApplication::applicationDirPath() + "/velkora", args);
    return p;
}

Result finish(QProcess& p, int timeoutMs = 60000) {
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-1, "timeout"};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

Result runProgram(const TempProgramFolder& dir, const QStringList& args, int timeoutMs = 60000) {
    return finish(*startProgram(dir, args), timeoutMs);
}

// The barcodes of a PDF's labels, page by page.
QStringList decodedLabels(const QString& pdf) {
    QTemporaryDir pages;
    QProcess pdftoppm;
    pdftoppm.start("pdftoppm", {"-r", "300", "-gray", "-png", pdf, pages.filePath("page")});
    if (!pdftoppm.waitForFinished(60000)) return {"pdftoppm failed"};
    QStringList decoded;
    for (const QString& page : QDir(pages.path()).entryList({"page*.png"}, QDir::Files, QDir::Name)) {
        const QImage img = QImage(pages.filePath(page)).convertToFormat(QImage::Format_Grayscale8);
        const ZXing::ImageView view(img.constBits(), img.width(), img.height(), ZXing::ImageFormat::Lum,
                                    int(img.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::Code128);
        decoded << QString::fromStdString(ZXing::ReadBarcode(view, hints).text());
    }
    return decoded;
}

bool makeFifo(const QString& path) {
    return QProcess::execute("mkfifo", {path}) == 0;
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
        QCOMPARE(decodedLabels(dir.file("out.pdf")),
                 (QStringList{"8690000000005", "ABC-12", "4006381333931"}));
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
        QTest::newRow("unknown printer, refused before loading")
            << QStringList{"2", "1", "--printer", "YokBoyleYazici"} << QByteArray("5") << 2
            << QStringList{"old"} << "YokBoyleYazici";
        QTest::newRow("settings page")
            << QStringList{"5", "1"} << QByteArray("5") << 0 << QStringList{"old"} << "";
        QTest::newRow("UTF-8 with byte-order mark, empty line kept")
            << QStringList{"2", "1", "--pdf", "x.pdf"}
            << QByteArray("\xEF\xBB\xBF"
                          "\xC3\x9C"
                          "1\r\n\r\n")
            << 0 << QStringList{"Ü1", ""} << "";
        QTest::newRow("a NUL in Barkod.txt refuses it, records kept")
            << QStringList{"2", "1", "--pdf", "x.pdf"}
            << QByteArray("5\r\n6\x00"
                          "7\r\n",
                          7)
            << 3 << QStringList{"old"} << "2. satırda NUL";
        QTest::newRow("printed, but a number the barcode type cannot draw")
            << QStringList{"2", "1", "--pdf", "x.pdf"}
            << QByteArray("\xDE"
                          "1")
            << 6 << QStringList{"Ş1"} << "Ş1";
        QTest::newRow("missing option value")
            << QStringList{"2", "1", "--pdf"} << QByteArray("5") << 2 << QStringList{"old"} << "--pdf";
        QTest::newRow("a mistyped option is no print on the default printer")
            << QStringList{"2", "1", "--pfd", "x.pdf"} << QByteArray("5") << 2 << QStringList{"old"}
            << "--pfd";
        QTest::newRow("--wait beyond a day") << QStringList{"2", "1", "--pdf", "x.pdf", "--wait", "86401"}
                                             << QByteArray("5") << 2 << QStringList{"old"} << "--wait";
        QTest::newRow("--wait whose milliseconds overflow")
            << QStringList{"2", "1", "--pdf", "x.pdf", "--wait", "2147484"} << QByteArray("5") << 2
            << QStringList{"old"} << "--wait";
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

    // Every exit status a calling program can see is explained by --help.
    void helpExplainsEveryStatus() {
        TempProgramFolder dir;
        const std::unique_ptr<QProcess> p = startProgram(dir, {"--help"});
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitCode(), 0);
        const QString help = QString::fromLocal8Bit(p->readAllStandardOutput());
        const QString statuses = help.section(QStringLiteral("Çıkış kodu"), 1);
        for (int status = 0; status <= 6; ++status)
            QVERIFY2(statuses.contains(QStringLiteral("\n  %1  ").arg(status)), qPrintable(help));
        QVERIFY(statuses.contains("BARKOD HATASI"));
    }

    // `velkora 2 1 --pdf F && lp F` must never print an old F: a run that
    // writes no labels leaves no F behind.
    void noOldPdfOutlivesARunThatPrintsNothing_data() {
        QTest::addColumn<int>("reportType");
        QTest::addColumn<int>("barcodeType");
        QTest::addColumn<QByteArray>("barkodTxt"); // null: no file
        QTest::addColumn<QString>("stderrPart");
        QTest::newRow("no Barkod.txt") << 8 << 0 << QByteArray() << "Barkod.txt";
        QTest::newRow("an empty Barkod.txt") << 8 << 0 << QByteArray("") << "etiket yok";
        QTest::newRow("the content check stops the run")
            << 0 << 2 << QByteArray("8690000000005\r\n12AB\r\n")
            << "Barkod Numarası Seçmiş olduğunuz baskı türüne uygun değil";
    }
    void noOldPdfOutlivesARunThatPrintsNothing() {
        QFETCH(int, reportType);
        QFETCH(int, barcodeType);
        QFETCH(QByteArray, barkodTxt);
        QFETCH(QString, stderrPart);
        TempProgramFolder dir;
        prepareFolder(dir, reportType, barcodeType);
        if (!barkodTxt.isNull()) writeFile(dir.file("Barkod.txt"), barkodTxt);
        writeFile(dir.file("out.pdf"), "%PDF-1.4 yesterday's labels");
        const Result r = runProgram(dir, {"2", "1", "--pdf", "out.pdf"});
        QVERIFY2(r.exitCode == 1, qPrintable(r.err));
        QVERIFY2(r.err.contains(stderrPart), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(dir.file("out.pdf")));
    }

    // --pdf never writes over the program's own files or into its data folder.
    void pdfNeverNamesTheProgramsFiles_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("settings file") << "barkod_ayarlar.ini";
        QTest::newRow("a layout file") << "Etiket40x20.ini";
        QTest::newRow("report template") << "rapx.rtm";
        QTest::newRow("the input file itself") << "Barkod.txt";
        QTest::newRow("the data file") << "Veriler/Default.db";
        QTest::newRow("a new file in the data folder") << "Veriler/etiket.pdf";
        QTest::newRow("a link to a template") << "link.pdf";
    }
    void pdfNeverNamesTheProgramsFiles() {
        QFETCH(QString, target);
        TempProgramFolder dir;
        prepareFolder(dir);
        seedRecords(dir, {"old"});
        writeFile(dir.file("Barkod.txt"), "5\r\n");
        writeFile(dir.file("Etiket40x20.ini"), "[AYARLAR]\r\npgtp=10\r\n");
        QVERIFY(QFile::link(dir.file("rapx.rtm"), dir.file("link.pdf")));
        const QStringList files{"barkod_ayarlar.ini", "Etiket40x20.ini", "rapx.rtm", "Barkod.txt",
                                "Veriler/Default.db"};
        QList<QByteArray> before;
        for (const QString& f : files)
            before << readFile(dir.file(f));
        const Result r = runProgram(dir, {"2", "1", "--pdf", target});
        QVERIFY2(r.exitCode == 2, qPrintable(r.err));
        QVERIFY2(r.err.contains("--pdf"), qPrintable(r.err));
        for (int i = 0; i < files.size(); ++i)
            QVERIFY2(readFile(dir.file(files[i])) == before[i], qPrintable(files[i]));
        QVERIFY(!QFileInfo::exists(dir.file("Veriler/etiket.pdf")));
        QCOMPARE(storedNumbers(dir), QStringList{"old"});
    }

    // An input file that is no regular file, or a TStokEx.txt too large to
    // load (Barkod.txt is read line by line, whatever its size), is refused
    // before the folder lock is asked for (the lock is held here, so waiting
    // for it would end with status 4), and the records stay.
    void inputThatCannotBeLoaded_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::newRow("Barkod.txt a pipe") << "2"
                                           << "Barkod.txt"
                                           << "fifo";
        QTest::newRow("TStokEx.txt a pipe") << "0"
                                            << "TStokEx.txt"
                                            << "fifo";
        QTest::newRow("Barkod.txt a device") << "2"
                                             << "Barkod.txt"
                                             << "device";
        QTest::newRow("TStokEx.txt too large for memory") << "0"
                                                          << "TStokEx.txt"
                                                          << "large";
    }
    void inputThatCannotBeLoaded() {
        QFETCH(QString, mode);
        QFETCH(QString, file);
        QFETCH(QString, kind);
        TempProgramFolder dir;
        prepareFolder(dir);
        seedRecords(dir, {"old"});
        const QString path = dir.file(file);
        if (kind == "fifo" && !makeFifo(path)) QSKIP("mkfifo not available");
        if (kind == "device" && !QFile::link("/dev/zero", path)) QSKIP("no /dev/zero");
        if (kind == "large") {
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(qint64(65) << 20)); // sparse: no disk space used
        }
        QLockFile held(dir.file("Veriler/toplu_islem.lock"));
        QVERIFY(held.lock());
        const Result r = runProgram(dir, {mode, "1", "--pdf", "out.pdf", "--wait", "1"}, 20000);
        QVERIFY2(r.exitCode == 3, qPrintable(r.err));
        QVERIFY2(r.err.contains(file), qPrintable(r.err));
        QCOMPARE(r.err.trimmed().count('\n'), 0);
        held.unlock();
        QCOMPARE(storedNumbers(dir), QStringList{"old"});
    }

    void stockExRecords() {
        TempProgramFolder dir;
        prepareFolder(dir);
        seedRecords(dir, {"old"});
        const QByteArray file = stockEx("8690000000005", 13,
                                        "\xDE"
                                        "eker",
                                        5) +
                                stockEx("12345", 3, "uzun", 60) +
                                QByteArray("\x01\x02", 2); // 170 bytes: two records, two bytes ignored
        QCOMPARE(file.size(), 170);
        writeFile(dir.file("TStokEx.txt"), file);
        const Result r = runProgram(dir, {"0", "1"});
        QCOMPARE(r.exitCode, 0);
        QStringList texts;
        QCOMPARE(storedNumbers(dir, nullptr, &texts), (QStringList{"8690000000005", "123"}));
        QCOMPARE(texts, (QStringList{"Şeker", "uzun" + QString(56, ' ')}));
    }

    // A file that is no TStokEx.txt is refused whole, naming where it first
    // goes wrong; the records stay.
    void stockExThatIsNotOne_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        const QByteArray good = stockEx("8690000000005", 13, "elma", 4);
        QTest::newRow("number length 23 in the third record")
            << good + good + stockEx("12345", 23, "x", 1)
            << "3. kaydın barkod numarası uzunluğu 23, en çok 22 "
               "olabilir (dosyanın 168. baytı";
        QTest::newRow("description length 61 in the first record")
            << stockEx("1", 1, "x", 61) + good
            << "1. kaydın açıklama uzunluğu 61, en çok 60 olabilir (dosyanın "
               "23. baytı";
        QTest::newRow("a text file") << QByteArray("8690000000005\r\n").repeated(12) << "1. kaydın barkod";
        QByteArray noise(84 * 20, '\0');
        quint32 x = 2463534242u; // xorshift: the same bytes on every run
        for (char& c : noise) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = char(x);
        }
        QTest::newRow("random bytes") << noise << "kaydın";
        QTest::newRow("shorter than one record") << QByteArray("8690000000005\r\n") << "15 bayt";
    }
    void stockExThatIsNotOne() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        TempProgramFolder dir;
        prepareFolder(dir);
        seedRecords(dir, {"old"});
        writeFile(dir.file("TStokEx.txt"), bytes);
        const Result r = runProgram(dir, {"0", "1"});
        QVERIFY2(r.exitCode == 3, qPrintable(r.err));
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QCOMPARE(storedNumbers(dir), QStringList{"old"});
    }

    // The data file itself is unusable: that is said apart from a print run
    // that stopped on a check.
    void unusableDataFile_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("says");
        QTest::newRow("corrupt") << "corrupt"
                                 << "bozuk";
        QTest::newRow("held by another program") << "locked"
                                                 << "kilitli";
        QTest::newRow("read-only") << "readonly"
                                   << "salt okunur";
    }
    void unusableDataFile() {
        QFETCH(QString, how);
        QFETCH(QString, says);
        TempProgramFolder dir;
        prepareFolder(dir);
        seedRecords(dir, {"old"});
        writeFile(dir.file("Barkod.txt"), "5\r\n");
        const QString db = dir.file("Veriler/Default.db");
        QSqlDatabase holder;
        if (how == "corrupt") {
            QFile::remove(db + "-wal");
            QFile::remove(db + "-shm");
            writeFile(db, QByteArray("SQLite format 3").append(4096, '\x7F'));
        } else if (how == "locked") {
            holder = QSqlDatabase::addDatabase("QSQLITE", "holder");
            holder.setDatabaseName(db);
            QVERIFY(holder.open());
            QVERIFY(QSqlQuery(holder).exec("BEGIN IMMEDIATE"));
        } else {
            QVERIFY(QFile::setPermissions(db, QFile::ReadOwner | QFile::ReadUser));
            if (QFile(db).open(QIODevice::ReadWrite))
                QSKIP("running as root: a read-only file is still writable");
        }
        const Result r = runProgram(dir, {"2", "1", "--pdf", "out.pdf"});
        if (holder.isOpen()) {
            QSqlQuery(holder).exec("ROLLBACK");
            holder.close();
        }
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase("holder");
        QVERIFY2(r.exitCode == 5, qPrintable(r.err));
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(dir.file("out.pdf")));
    }

    // Data from the input reaches standard error whole and harmless: ESC and
    // BEL are written out. (A NUL refuses the file: see modes().)
    void messagesAreOneSafeLine() {
        TempProgramFolder dir;
        prepareFolder(dir, 8, 2); // barcode-printer layout, EAN-13: letters cannot be drawn
        writeFile(dir.file("Barkod.txt"), QByteArray("1234\x1B[2J\x07"
                                                     "56\r\n"));
        const std::unique_ptr<QProcess> p = startProgram(dir, {"2", "1", "--pdf", "out.pdf"});
        QVERIFY(p->waitForFinished(60000));
        const QByteArray err = p->readAllStandardError();
        QCOMPARE(p->exitCode(), 6);
        QVERIFY2(err.contains("1234\\x1B[2J\\x0756"), err.constData());
        for (const char c : err)
            QVERIFY2(uchar(c) >= 0x20 || c == '\n', err.toHex().constData());
        QCOMPARE(err.count('\n'), 1);
    }

    void aSecondRunWaitsForTheFirst() {
        TempProgramFolder dir;
        prepareFolder(dir);
        writeFile(dir.file("Barkod.txt"), "5");
        QVERIFY(QDir().mkpath(dir.file("Veriler")));
        QLockFile held(dir.file("Veriler/toplu_islem.lock"));
        QVERIFY(held.lock());
        const Result r = runProgram(dir, {"2", "1", "--pdf", "out.pdf", "--wait", "1"});
        QCOMPARE(r.exitCode, 4);
        QVERIFY(r.err.contains("başka bir toplu işlem"));
        // The lock comes before start-up creates or opens the data file.
        QVERIFY(!QFileInfo::exists(dir.file("Veriler/Default.db")));
        held.unlock();
        QCOMPARE(runProgram(dir, {"2", "1", "--pdf", "out.pdf", "--wait", "1"}).exitCode, 0);
        QCOMPARE(storedNumbers(dir), QStringList{"5"});
    }

    // Five runs started together on a new program folder, each with its own
    // Barkod.txt written just before it starts: every PDF holds one whole set
    // of labels, and the data file the set of the run that printed last.
    void fiveRunsAtOnce() {
        TempProgramFolder dir;
        prepareFolder(dir);
        QList<QStringList> sets;
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < 5; ++i) {
            QStringList set;
            for (int k = 0; k <= i; ++k)
                set << QStringLiteral("RUN%1-%2").arg(i).arg(k);
            sets << set;
            QSaveFile barkod(dir.file("Barkod.txt")); // whole or not at all, as a calling program writes it
            QVERIFY(barkod.open(QIODevice::WriteOnly));
            barkod.write(set.join("\r\n").toLatin1());
            QVERIFY(barkod.commit());
            runs.push_back(
                startProgram(dir, {"2", "1", "--pdf", QStringLiteral("out%1.pdf").arg(i), "--wait", "120"}));
        }
        for (auto& p : runs) {
            const Result r = finish(*p, 150000);
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        }
        QDateTime lastWritten;
        QStringList lastPrinted;
        for (int i = 0; i < 5; ++i) {
            const QString pdf = dir.file(QStringLiteral("out%1.pdf").arg(i));
            const QStringList labels = decodedLabels(pdf);
            QVERIFY2(sets.contains(labels), qPrintable(labels.join(", ")));
            const QDateTime written = QFileInfo(pdf).lastModified();
            if (!lastWritten.isValid() || written > lastWritten) {
                lastWritten = written;
                lastPrinted = labels;
            }
        }
        QCOMPARE(storedNumbers(dir), lastPrinted);
    }

    // A run killed in the middle of a large load leaves the old records whole,
    // and the next run goes ahead.
    void aKilledLoadKeepsTheOldRecords() {
        TempProgramFolder dir;
        prepareFolder(dir);
        seedRecords(dir, {"old1", "old2"});
        QByteArray lines;
        for (int i = 0; i < 300000; ++i)
            lines += "869" + QByteArray::number(1000000000 + i) + "-ETIKET\r\n";
        writeFile(dir.file("Barkod.txt"), lines);
        const std::unique_ptr<QProcess> p = startProgram(dir, {"2", "1", "--pdf", "out.pdf"});
        // The load is under way once its records spill into the write-ahead log.
        const QString wal = dir.file("Veriler/Default.db-wal");
        QVERIFY(QTest::qWaitFor(
            [&] { return QFileInfo(wal).size() > (1 << 20) || p->state() == QProcess::NotRunning; }, 60000));
        QVERIFY2(p->state() != QProcess::NotRunning, p->readAllStandardError().constData());
        p->kill();
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(storedNumbers(dir), (QStringList{"old1", "old2"}));
        writeFile(dir.file("Barkod.txt"), "5");
        const Result next = runProgram(dir, {"2", "1", "--pdf", "out.pdf", "--wait", "10"});
        QVERIFY2(next.exitCode == 0, qPrintable(next.err));
        QCOMPARE(storedNumbers(dir), QStringList{"5"});
    }

    // Label sizes with either decimal separator give the same page, whatever
    // the locale; a scheduler starts the program without LANG.
    void decimalSettingsWhateverTheLocale_data() {
        QTest::addColumn<QString>("locale"); // empty: no locale variable at all
        QTest::newRow("no LANG") << "";
        QTest::newRow("C") << "C";
        QTest::newRow("Turkish") << "tr_TR.UTF-8";
    }
    void decimalSettingsWhateverTheLocale() {
        QFETCH(QString, locale);
        TempProgramFolder dir;
        writeFile(dir.file("rapx.rtm"), "x");
        writeFile(
            dir.file("barkod_ayarlar.ini"),
            "[genel]\r\nrapor_turu=8\r\n[AYARLAR]\r\npgtp=10\r\nbilgilerxxx=50,5\r\nColumnWidthx=60.5\r\n");
        writeFile(dir.file("Barkod.txt"), "5\r\n");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : env.keys())
            if (name.startsWith("LC_") || name == "LANG" || name == "LANGUAGE") env.remove(name);
        if (!locale.isEmpty()) env.insert("LC_ALL", locale);
        env.insert("VELKORA_PROGRAM_DIR", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/velkora",
                {"2", "1", "--pdf", dir.file("out.pdf")});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        QProcess info;
        info.start("pdfinfo", {dir.file("out.pdf")});
        QVERIFY(info.waitForFinished(60000));
        // 60.5 x 50.5 mm in whole points; the missing-key defaults would give 99 x 26 mm.
        const QByteArray shown = info.readAllStandardOutput().simplified();
        QVERIFY2(shown.contains("Page size: 171 x 143 pts"), shown.constData());
    }

    // Labels that carry "BARKOD HATASI" end with status 6 and name the
    // number; a narrow quiet zone prints all the same and is only a note.
    void barcodeTroubleAndStatus_data() {
        QTest::addColumn<int>("barcodeType");
        QTest::addColumn<int>("boxLeft");  // mm
        QTest::addColumn<int>("boxWidth"); // mm
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrPart");
        QTest::newRow("Code 39 lower case") << 1 << 8 << 70 << QByteArray("abc") << 6 << "abc:";
        QTest::newRow("symbol longer than its box")
            << 0 << 8 << 10 << QByteArray("ABCDEFGHIJKL") << 6 << "ABCDEFGHIJKL: barkod kutuya sığmıyor";
        QTest::newRow("1 mm before a Code 128") << 0 << 1 << 70 << QByteArray("ABC") << 0 << "Code 128 için";
    }
    void barcodeTroubleAndStatus() {
        QFETCH(int, barcodeType);
        QFETCH(int, boxLeft);
        QFETCH(int, boxWidth);
        QFETCH(QByteArray, number);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrPart);
        TempProgramFolder dir;
        writeFile(dir.file("rapx.rtm"), "x");
        writeFile(
            dir.file("barkod_ayarlar.ini"),
            QStringLiteral("[genel]\r\nrapor_turu=8\r\ntypex=%1\r\n[AYARLAR]\r\npgtp=10\r\nbilgilerxxx=40\r\n"
                           "ColumnWidthx=80\r\nRzSpinEdit3=5\r\nRzSpinEdit4=%2\r\nRzSpinEdit1=20\r\n"
                           "RzSpinEdit2=%3\r\n")
                .arg(barcodeType)
                .arg(boxLeft)
                .arg(boxWidth)
                .toLatin1());
        writeFile(dir.file("Barkod.txt"), number + "\r\n");
        const Result r = runProgram(dir, {"2", "1", "--pdf", "out.pdf"});
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.err));
        QVERIFY2(r.err.contains(stderrPart), qPrintable(r.err));
        QVERIFY(QFileInfo::exists(dir.file("out.pdf")));
    }

    // A first run without any layout: label size 0 x 0 prints nothing and says why.
    void aFirstRunWithoutALayoutPrintsNothing() {
        TempProgramFolder dir;
        writeFile(dir.file("rapx.rtm"), "x");
        writeFile(dir.file("Barkod.txt"), "8690000000005\r\n");
        const Result r = runProgram(dir, {"2", "1", "--pdf", "out.pdf"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("Etiket ölçüleri girilmemiş"), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(dir.file("out.pdf")));
    }
};

QTEST_GUILESS_MAIN(TestBatch)
#include "test_batch.moc"
