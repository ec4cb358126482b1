// Prints every record of a data file to PDF through the print run, as
// "Tümünü Yazdır" would: 2 columns x 10 rows on A4, Code 128, two text
// lines and the extra text on every label. Also opens the preview of the
// largest run, and prints the same labels through the program without a
// screen ("velkora 2 1 --pdf", the path other programs take).
//   bench_print [labels...]   (default 1000 10000 100000)
// Peak memory is the process's so far: run one count per process to read
// each count's own peak.
#include "common/GeneralSettings.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "printing/LabelRenderer.h"
#include "printing/PrintRun.h"
#include "printing/ui/LabelPreviewDialog.h"
#include "records/DataFolder.h"
#include "records/RecordTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"

namespace {
// Processor time (user and system) of this process, or of its finished
// children, in seconds: less at the mercy of other load than the clock.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class PrintMessages : public Messages {
public:
    Button show(Kind, const QString&, const QString& text, int, Button def) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return def;
    }
};

LayoutSettings layout() {
    LayoutSettings s;
    s.reportType = 1; // 2 columns
    s.paper = 9;       // A4
    s.marginTop = s.marginBottom = 6;
    s.marginLeft = s.marginRight = 5;
    s.labelHeight = 29.5; // 10 bands of 28.5 mm
    s.labelWidth = 99;
    s.barcodeLeft = 2;
    s.barcodeTop = 1;
    s.barcodeHeight = 14;
    s.barcodeWidth = 60;
    s.descriptions[0] = {true, 8, 17, 2, 4, 90};
    s.descriptions[1] = {true, 8, 22, 2, 4, 90};
    s.extraShown = true;
    s.extraText = QStringLiteral("Velkora Gıda A.Ş.\r\nOrganize Sanayi Bölgesi 12. Cadde No: 4 Konya");
    s.extraLeft = 63;
    s.extraTop = 1;
    s.extraWidth = 33;
    s.extraHeight = 14;
    s.extraFontSize = 7;
    s.extraAlignment = 2;
    s.extraFontName = QStringLiteral("Arial");
    return s;
}

// The same labels through the executable, without a screen: Barkod.txt is
// loaded into the data file and printed to PDF. Returns false when the
// executable is not built.
bool programRun(int count) {
    const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/velkora");
    if (!QFileInfo::exists(exe)) return false;
    QTemporaryDir tmp;
    const QString dir = tmp.path() + u'/';
    QFile(dir + "rapx.rtm").open(QIODevice::WriteOnly);
    {
        IniFile ini(GeneralSettings::filePath(dir));
        const LayoutSettings s = layout();
        ini.writeInteger(QStringLiteral("genel"), QStringLiteral("rapor_turu"), s.reportType);
        ini.writeInteger(QStringLiteral("genel"), QStringLiteral("typex"), 0);
        ini.writeValues(QString::fromLatin1(LayoutFile::kSection), LayoutFile::saveValues(s));
    }
    {
        QFile in(dir + "Barkod.txt");
        in.open(QIODevice::WriteOnly);
        QByteArray lines;
        for (int i = 0; i < count; ++i)
            lines += QByteArray::number(8690000000000LL + i) + "\r\n";
        in.write(lines);
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELKORA_PROGRAM_DIR"), dir);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    p.start(exe, {QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("--pdf"), dir + "out.pdf"});
    p.waitForFinished(-1);
    const double total = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    std::printf("%7d labels through \"velkora 2 1 --pdf\" without a screen: exit %d, %.3f s (CPU %.3f s) = "
                "%.0f labels/s (loading included), peak %.0f MiB\n",
                count, p.exitCode(), total, cpu, count / total, u.ru_maxrss / 1024.0);
    std::fflush(stdout);
    return true;
}
} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << std::atoi(argv[i]);
    if (counts.isEmpty()) counts = {1000, 10000, 100000};

    QTemporaryDir tmp;
    const QString dir = tmp.path() + u'/';
    QFile t(dir + "rapx.rtm");
    t.open(QIODevice::WriteOnly);
    t.close();
    DataFolder folder(dir);
    folder.ensureStandardFiles();
    const LayoutSettings settings = layout();
    PrintMessages messages;

    for (int count : counts) {
        const QString name = QStringLiteral("bench%1.db").arg(count);
        folder.createDataFile(name);
        RecordTable table;
        table.open(folder.filePath(name));
        {
            RecordTable::Batch batch(table);
            for (int i = 0; i < count; ++i)
                table.appendWithValues({QString::number(8690000000000LL + i),
                                        QStringLiteral("Ürün %1").arg(i),
                                        QStringLiteral("Fiyat: %1,50 TL").arg(i % 100),
                                        {},
                                        {},
                                        QStringLiteral("1")});
        }
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        const PrintRun::Context context{table, settings, 0, dir, messages, {}};
        std::optional<PrintJob> job = PrintRun::prepare(context, PrintRun::AllPrint);
        if (!job) return 1;
        const QStringList failures = job->barcodeFailures();
        const double prepared = timer.nsecsElapsed() / 1e9;
        const LabelRenderer labels(std::move(*job));
        const QString pdf = dir + QStringLiteral("out%1.pdf").arg(count);
        writePdf(labels, pdf);
        const double total = timer.nsecsElapsed() / 1e9;
        std::printf(
            "%7d labels, %5d pages: rows %.3f s, PDF %.3f s in all (CPU %.3f s) = %.0f labels/s, %.1f MB "
            "file, peak %.0f MiB\n",
            count, labels.pageCount(), prepared, total, cpuSeconds(RUSAGE_SELF) - cpuBefore, count / total,
            QFileInfo(pdf).size() / 1e6, peakMiB());
        std::fflush(stdout);
        QFile::remove(pdf);

        if (count == counts.last()) {
            timer.restart();
            ReportSetup setup;
            LabelPreviewDialog preview(labels, setup);
            preview.resize(1200, 900);
            preview.show();
            QApplication::processEvents();
            preview.grab();
            std::printf("preview of %d labels shown after %.3f s\n", count, timer.nsecsElapsed() / 1e9);
        }
        table.close();
        QFile::remove(folder.filePath(name));
    }
    for (int count : counts)
        if (!programRun(count)) break;
    return 0;
}
