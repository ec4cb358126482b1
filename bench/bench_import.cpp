// Text import at size: a generated Barkod.txt (200 MB unless a size in MB is
// given: `bench_import 1024`) read line by line on its own, then appended as
// "Text'den Veri Al" does, post rules included; then Excel imports of
// generated workbooks (skipped with --no-excel).
#include "import/BatchFiles.h"
#include "import/ExcelImport.h"
#include "import/TextFile.h"
#include "records/DataFolder.h"
#include "records/PostRules.h"
#include "records/RecordTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"

namespace {

// Lines of 13-digit numbers with CR LF, up to `bytes`.
qint64 writeNumbers(const QString& path, qint64 bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return -1;
    QByteArray piece;
    qint64 lines = 0, written = 0;
    while (written < bytes) {
        piece.clear();
        while (piece.size() < (1 << 20) && written + piece.size() < bytes) {
            piece += QByteArray::number(8690000000000LL + lines) + "\r\n";
            ++lines;
        }
        if (f.write(piece) != piece.size()) return -1;
        written += piece.size();
    }
    return lines;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    qint64 megabytes = 200;
    bool excel = true;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--no-excel")
            excel = false;
        else
            megabytes = std::atoll(argv[i]);
    }
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/Barkod.txt");
    QElapsedTimer timer;
    timer.start();
    const qint64 lines = writeNumbers(path, megabytes << 20);
    if (lines < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("text file: %lld MB, %lld lines written in %.2f s\n", megabytes, lines,
                timer.nsecsElapsed() / 1e9);

    // The reader alone: check pass and line pass, nothing kept.
    timer.restart();
    const TextFile::Encoding encoding = TextFile::scan(path);
    const double scanned = timer.nsecsElapsed() / 1e9;
    qint64 read = 0;
    TextFile::forEachLine(path, encoding, [&](const QString&) { ++read; });
    std::printf("text reader: %lld lines, check %.2f s, read %.2f s, peak %.0f MiB\n", read, scanned,
                timer.nsecsElapsed() / 1e9 - scanned, peakMiB());

    DataFolder folder(tmp.path());
    folder.ensureStandardFiles();
    RecordTable table;
    table.addBeforePostHook([](LabelRecord& r) { PostRules::apply(r, {}, QDateTime::currentDateTime()); });
    table.open(folder.filePath(QStringLiteral("Default.db")));
    timer.restart();
    BatchFiles::appendTextFile(table, path, [] { QCoreApplication::processEvents(); });
    std::printf("text import: %d records in %.2f s, peak %.0f MiB\n", table.recordCount(),
                timer.nsecsElapsed() / 1e9, peakMiB());
    if (!excel) return 0;

    // Excel imports of generated workbooks (an .xls sheet holds 65,536 rows at most).
    const std::pair<const char*, int> books[] = {{"--xlsx", 100000}, {"--xls", 65000}};
    for (const auto& [kind, rows] : books) {
        const QString book = tmp.path() + QStringLiteral("/liste.") + QString::fromLatin1(kind + 2);
        QProcess python;
        python.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(WORKBOOK_SCRIPT), QString::fromLatin1(kind), QString::number(rows), book});
        if (!python.waitForFinished(600000) || python.exitCode() != 0) {
            std::fprintf(stderr, "%s\n", python.readAllStandardError().constData());
            return 1;
        }
        const int before = table.recordCount();
        timer.restart();
        ExcelImport::run(book, table, [](int, int) { QCoreApplication::processEvents(); });
        std::printf("Excel import %s: %d rows in %.2f s, peak %.0f MiB\n", kind + 2,
                    table.recordCount() - before, timer.nsecsElapsed() / 1e9, peakMiB());
    }
    return 0;
}
