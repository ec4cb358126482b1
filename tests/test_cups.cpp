// Printing through a real spooler: a CUPS scheduler of the test's own, with
// label printers that write what they receive to files, driven by the real
// program as a calling program and as a user drive it.
#define ZX_USE_UTF8
#include "printing/ui/PaperBin.h"
#include "support/GuiDriver.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <ZXing/ReadBarcode.h>
#include <algorithm>
#include <csignal>
#include <cups/cups.h>
#include <grp.h>
#include <memory>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

using namespace gui;

namespace {

const QStringList kNumbers{"8690000000005", "ABC-12", "4006381333931"};

// A label printer: a source for sheets ("Tray1", the default) and a roll.
// CUPS lists them as media-source "tray-1" and "main-roll". The filter hands
// the job's document on unchanged, so the queue's file holds what a printer
// would have received.
QByteArray labelPrinterPpd(const QString& filter) {
    return QByteArrayLiteral("*PPD-Adobe: \"4.3\"\n"
                             "*FormatVersion: \"4.3\"\n"
                             "*FileVersion: \"1.0\"\n"
                             "*LanguageVersion: English\n"
                             "*LanguageEncoding: ISOLatin1\n"
                             "*PCFileName: \"LABELTST.PPD\"\n"
                             "*Manufacturer: \"Test\"\n"
                             "*Product: \"(Label Printer)\"\n"
                             "*ModelName: \"Label Printer\"\n"
                             "*ShortNickName: \"Label Printer\"\n"
                             "*NickName: \"Label Printer\"\n"
                             "*PSVersion: \"(3010.000) 0\"\n"
                             "*LanguageLevel: \"3\"\n"
                             "*ColorDevice: False\n"
                             "*DefaultColorSpace: Gray\n"
                             "*FileSystem: False\n"
                             "*Throughput: \"1\"\n"
                             "*LandscapeOrientation: Plus90\n"
                             "*TTRasterizer: Type42\n"
                             "*cupsFilter: \"application/pdf 0 ") +
           filter.toUtf8() +
           QByteArrayLiteral("\"\n"
                             "*OpenUI *PageSize/Media Size: PickOne\n"
                             "*OrderDependency: 10 AnySetup *PageSize\n"
                             "*DefaultPageSize: A4\n"
                             "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                             "*CloseUI: *PageSize\n"
                             "*OpenUI *PageRegion/Media Size: PickOne\n"
                             "*OrderDependency: 10 AnySetup *PageRegion\n"
                             "*DefaultPageRegion: A4\n"
                             "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                             "*CloseUI: *PageRegion\n"
                             "*DefaultImageableArea: A4\n"
                             "*ImageableArea A4/A4: \"0 0 595 842\"\n"
                             "*DefaultPaperDimension: A4\n"
                             "*PaperDimension A4/A4: \"595 842\"\n"
                             "*OpenUI *InputSlot/Media Source: PickOne\n"
                             "*OrderDependency: 10 AnySetup *InputSlot\n"
                             "*DefaultInputSlot: Tray1\n"
                             "*InputSlot Tray1/Tray 1: \"<</MediaPosition 1>>setpagedevice\"\n"
                             "*InputSlot Roll/Roll: \"<</MediaPosition 2>>setpagedevice\"\n"
                             "*CloseUI: *InputSlot\n");
}

// cupsd with its configuration, spool and queues in a temporary folder,
// listening on a free loopback port: a system scheduler, if any, is neither
// needed nor touched.
class PrivateCups {
public:
    ~PrivateCups() {
        if (m_cupsd.state() == QProcess::NotRunning) return;
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(15000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished();
        }
    }

    // Empty when the scheduler answers; otherwise why it does not.
    QString start() {
        const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/local/sbin"});
        if (cupsd.isEmpty() || QStandardPaths::findExecutable("lpadmin").isEmpty())
            return "cupsd or lpadmin not installed";
        if (!m_dir.isValid()) return "no temporary folder";
        // The scheduler runs filters as another user: they must reach the folder.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther);
        QDir(m_dir.path()).mkpath("spool/tmp");
        QDir(m_dir.path()).mkpath("log");
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) return "no free port";
            m_port = probe.serverPort();
        }
        writeFile(file("cupsd.conf"),
                  QStringLiteral("Listen 127.0.0.1:%1\n"
                                 "LogLevel info\n"
                                 "Browsing No\n"
                                 "WebInterface No\n"
                                 "DefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                 "  </Limit>\n</Policy>\n")
                      .arg(m_port)
                      .toUtf8());
        QByteArray files = QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/tmp\n"
                                          "CacheDir %1/cache\nStateDir %1/state\n"
                                          "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                                          "PageLog %1/log/page_log\nFileDevice Yes\nSandboxing Relaxed\n")
                               .arg(m_dir.path())
                               .toUtf8();
        if (geteuid() != 0) {
            // Unprivileged, the scheduler and its filters run as the user who starts it.
            const passwd* user = getpwuid(geteuid());
            const group* grp = getgrgid(getegid());
            if (user && grp) files += QByteArray("User ") + user->pw_name + "\nGroup " + grp->gr_name + "\n";
        }
        writeFile(file("cups-files.conf"), files);
        writeFile(file("passthrough"), "#!/bin/sh\nexec cat \"${6:--}\"\n");
        QFile::setPermissions(file("passthrough"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                       QFile::ExeOther);
        writeFile(file("label.ppd"), labelPrinterPpd(file("passthrough")));

        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        // A test that crashes takes its scheduler with it.
        m_cupsd.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_cupsd.start(cupsd, {"-f", "-c", file("cupsd.conf"), "-s", file("cups-files.conf")});
        if (!m_cupsd.waitForStarted(10000)) return "cupsd does not start: " + m_cupsd.errorString();
        const bool answers = QTest::qWaitFor(
            [this] {
                if (m_cupsd.state() == QProcess::NotRunning) return true;
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, m_port);
                return s.waitForConnected(200);
            },
            20000);
        if (!answers || m_cupsd.state() == QProcess::NotRunning)
            return "cupsd does not answer: " + QString::fromLocal8Bit(m_cupsd.readAll()) +
                   QString::fromLocal8Bit(readFile(file("log/error_log")).right(2000));
        return {};
    }

    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // What the printer received: its device file.
    QString output(const QString& printer) const { return file(printer + ".prn"); }

    // Empty when done; otherwise lpadmin's words.
    QString lpadmin(const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("lpadmin", args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return "lpadmin " + args.join(' ') + ": " + QString::fromLocal8Bit(p.readAll());
        return {};
    }
    QString addPrinter(const QString& name) {
        return lpadmin({"-p", name, "-E", "-v", "file://" + output(name), "-P", file("label.ppd")});
    }

private:
    // No blanks in the path: it goes into a device URI and the PPD's filter line.
    QTemporaryDir m_dir{QDir::tempPath() + "/velkora-cups-XXXXXX"};
    QProcess m_cupsd;
    quint16 m_port = 0;
};

struct Job {
    int id = 0;
    int state = 0;
    int copies = 1; // CUPS leaves it out for one copy
    QString mediaSource;
};

// The printer's jobs as the scheduler keeps them, finished ones included.
QList<Job> jobsOn(const QString& printer) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QList<Job> out;
    for (int i = 0; i < n; ++i) {
        Job job{jobs[i].id, int(jobs[i].state)};
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const QByteArray uri = "ipp://localhost/printers/" + printer.toUtf8();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.id);
        if (ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/")) {
            if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER))
                job.copies = ippGetInteger(a, 0);
            if (ipp_attribute_t* a = ippFindAttribute(response, "media-source", IPP_TAG_ZERO))
                job.mediaSource = QString::fromUtf8(ippGetString(a, 0, nullptr));
            ippDelete(response);
        }
        out << job;
    }
    cupsFreeJobs(n, jobs);
    return out;
}

// Waits for the one job the printer received after `before` to finish.
std::optional<Job> newJobDone(const QString& printer, int before) {
    std::optional<Job> found;
    (void)QTest::qWaitFor(
        [&] {
            for (const Job& j : jobsOn(printer))
                if (j.id > before && j.state >= IPP_JSTATE_CANCELED) found = j;
            return found.has_value();
        },
        60000);
    return found;
}

int lastJob(const QString& printer) {
    int last = 0;
    for (const Job& j : jobsOn(printer))
        last = std::max(last, j.id);
    return last;
}

// What a printer received: the barcode of each page and the page sizes in mm.
struct Received {
    QStringList labels;
    QList<QSizeF> pages;
};
Received received(const QString& pdf) {
    constexpr int kDpi = 300;
    QTemporaryDir pages;
    QProcess pdftoppm;
    pdftoppm.start("pdftoppm", {"-r", QString::number(kDpi), "-gray", "-png", pdf, pages.filePath("page")});
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0) return {{"pdftoppm failed"}, {}};
    Received r;
    for (const QString& page : QDir(pages.path()).entryList({"page*.png"}, QDir::Files, QDir::Name)) {
        const QImage img = QImage(pages.filePath(page)).convertToFormat(QImage::Format_Grayscale8);
        const ZXing::ImageView view(img.constBits(), img.width(), img.height(), ZXing::ImageFormat::Lum,
                                    int(img.bytesPerLine()));
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::Code128);
        r.labels << QString::fromStdString(ZXing::ReadBarcode(view, hints).text());
        r.pages << QSizeF(img.width(), img.height()) * 25.4 / kDpi;
    }
    return r;
}

// Every page is the label (PDF pages are whole points: within half a millimetre).
bool pagesAreLabels(const Received& r) {
    return !r.pages.isEmpty() && std::all_of(r.pages.begin(), r.pages.end(), [](QSizeF mm) {
        return std::abs(mm.width() - 80) < 0.5 && std::abs(mm.height() - 40) < 0.5;
    });
}

// A program folder with an 80 × 40 mm label on a barcode printer's roll, one
// across (report type 8), Code 128, and the numbers in Barkod.txt.
void prepareFolder(const TempProgramFolder& dir) {
    writeFile(dir.file("rapx.rtm"), "x");
    writeFile(dir.file("barkod_ayarlar.ini"),
              "[genel]\r\nrapor_turu=8\r\ntypex=0\r\n[AYARLAR]\r\npgtp=10\r\nbilgilerxxx=40\r\n"
              "ColumnWidthx=80\r\nRzSpinEdit3=5\r\nRzSpinEdit4=8\r\nRzSpinEdit1=20\r\nRzSpinEdit2=70\r\n");
    writeFile(dir.file("Barkod.txt"), kNumbers.join("\r\n").toLatin1() + "\r\n");
}

} // namespace

class TestCups : public QObject {
    Q_OBJECT
    std::unique_ptr<PrivateCups> m_cups;
    QString m_unavailable;

private Q_SLOTS:
    void initTestCase() {
        Program::setUpApplication(*qApp);
        m_cups = std::make_unique<PrivateCups>();
        m_unavailable = m_cups->start();
        if (!m_unavailable.isEmpty()) return;
        // Before the first CUPS call of this process: libcups keeps the server it found first.
        qputenv("CUPS_SERVER", m_cups->server().toLatin1());
        for (const char* v : {"LPDEST", "PRINTER"})
            qunsetenv(v);
        // The office printer is the system's default, so choosing the label printer is a choice.
        QString error = m_cups->addPrinter("Etiket_Rulo");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = m_cups->addPrinter("Ofis_A4");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        error = m_cups->lpadmin({"-d", "Ofis_A4"});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    void cleanupTestCase() { m_cups.reset(); }

    // The bin names a source only where the printer has one for it.
    void binChoice_data() {
        QTest::addColumn<QString>("bin");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("roll on a CUPS queue")
            << "Sürekli Rulo" << QStringList{"tray-1", "main-roll"} << "main-roll";
        QTest::newRow("roll by the Windows driver's own name")
            << "Sürekli Rulo" << QStringList{"Otomatik Seçim", "Sürekli Rulo"} << "Sürekli Rulo";
        QTest::newRow("roll on a queue without one")
            << "Sürekli Rulo" << QStringList{"tray-1", "manual"} << "";
        QTest::newRow("sheets: the printer's own choice")
            << "Default" << QStringList{"auto", "main-roll"} << "";
    }
    void binChoice() {
        QFETCH(QString, bin);
        QFETCH(QStringList, sources);
        QFETCH(QString, chosen);
        QCOMPARE(PaperBin::choose(bin, sources), chosen);
    }

    // `velkora 2 1 --printer NAME` as a calling program starts it: the job
    // reaches the printer, each page is a label that scans back to its
    // record, and the roll report's bin "Sürekli Rulo" goes with it.
    void namedPrinter() {
        if (!m_unavailable.isEmpty()) QSKIP(qPrintable(m_unavailable));
        TempProgramFolder dir;
        prepareFolder(dir);
        const QString printer = "Etiket_Rulo";
        QFile::remove(m_cups->output(printer));
        const int before = lastJob(printer);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELKORA_PROGRAM_DIR", dir.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationDirPath() + "/velkora", {"2", "1", "--printer", printer});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const std::optional<Job> job = newJobDone(printer, before);
        QVERIFY(job);
        QCOMPARE(job->state, int(IPP_JSTATE_COMPLETED));
        const Received r = received(m_cups->output(printer));
        QCOMPARE(r.labels, kNumbers);
        QVERIFY(pagesAreLabels(r));
        QCOMPARE(job->mediaSource, QString("main-roll"));
    }

    // Mode 3 with a screen: the printer choice lists the spooler's printers
    // with the system's default chosen; the user picks the label printer and
    // two copies, confirms the print dialog, and the job asks for two copies
    // from the roll.
    void printerChoiceWithCopies() {
        if (!m_unavailable.isEmpty()) QSKIP(qPrintable(m_unavailable));
        const QStringList printers{"Etiket_Rulo", "Ofis_A4"};
        QCOMPARE(QPrinterInfo::availablePrinterNames(), printers);
        TempProgramFolder dir;
        prepareFolder(dir);
        QFile::remove(m_cups->output("Etiket_Rulo"));
        const int before = lastJob("Etiket_Rulo");
        QStringList listed;
        QString preselected;
        MemoryCredentials credentials;
        ModalAnswers modals;
        modals.push([&](QWidget* m) {
            auto* list = child<QComboBox>(m, "prnList");
            for (int i = 0; i < list->count(); ++i)
                listed << list->itemText(i);
            preselected = list->currentText();
            activate(m);
            key(Qt::Key_A, Qt::ControlModifier); // the copies box has the focus
            type("2");
            key(Qt::Key_Tab);
            type("Etiket"); // the list finds a printer by its first letters
            click(buttonIn(m, "Tamam"));
        });
        modals.push([](QWidget* m) {
            for (auto* box : m->findChildren<QDialogButtonBox*>())
                if (box->isVisible()) {
                    click(box->button(QDialogButtonBox::Ok));
                    return;
                }
        });
        const int status = Program::run(CommandLine::parse({"3", "1"}), true, dir.path(), &credentials);
        QCOMPARE(modals.seen, (QStringList{"Yazıcı Seçimi", "Yazdır"}));
        QCOMPARE(modals.unexpected, QStringList());
        QCOMPARE(listed, printers);
        QCOMPARE(preselected, QString("Ofis_A4"));
        QCOMPARE(status, 0);
        const std::optional<Job> job = newJobDone("Etiket_Rulo", before);
        QVERIFY(job);
        QCOMPARE(job->state, int(IPP_JSTATE_COMPLETED));
        QCOMPARE(job->copies, 2);
        QCOMPARE(job->mediaSource, QString("main-roll"));
        const Received r = received(m_cups->output("Etiket_Rulo"));
        QCOMPARE(r.labels, kNumbers);
        QVERIFY(pagesAreLabels(r)); // the print dialog changed the printer, not the paper
    }
};

QTEST_MAIN(TestCups)
#include "test_cups.moc"
