// Text import at size: a 1,000,000-line text file read and appended as
// "Text'den Veri Al" does, post rules included.
#include "import/BatchFiles.h"
#include "import/ExcelImport.h"
#include "import/ExcelImport.h"
#include "records/DataFolder.h"
#include "records/PostRules.h"
#include "records/RecordTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir tmp;
    const QString path = tmp.path() + QStringLiteral("/liste.txt");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < lines; ++i)
            f.write(QByteArray::number(8690000000000LL + i) + "\r\n");
    }
    DataFolder folder(tmp.path());
    folder.ensureStandardFiles();
    RecordTable table;
    table.addBeforePostHook([](LabelRecord& r) { PostRules::apply(r, {}, QDateTime::currentDateTime()); });
    table.open(folder.filePath(QStringLiteral("Default.db")));
    QElapsedTimer timer;
    timer.start();
    BatchFiles::appendNumbers(table, BatchFiles::readText(path), [] { QCoreApplication::processEvents(); });
    std::printf("text import: %d lines in %.2f s, peak %.0f MiB\n", table.recordCount(),
                timer.nsecsElapsed() / 1e9, peakMiB());

    // Excel imports of generated workbooks (an .xls sheet holds 65,536 rows at most).
    const std::pair<const char*, int> books[] = {{"--xlsx", 100000}, {"--xls", 65000}};
    for (const auto& [kind, rows] : books) {
        const QString book = tmp.path() + QStringLiteral("/liste.") + QString::fromLatin1(kind + 2);
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(WORKBOOK_SCRIPT), QString::fromLatin1(kind), QString::number(rows), book});
        if (!python.waitForFinished(600000) || python.exitCode() != 0) {
            std::fprintf(stderr, "%s\n", python.readAllStandardError().constData());
            return 1;
        }
        const int before = table.recordCount();
        timer.restart();
        ExcelImport::run(book, table, [](int, int) { QCoreApplication::processEvents(); });
        std::printf("Excel import %s: %d rows in %.2f s, peak %.0f MiB\n", kind + 2, table.recordCount() - before,
                    timer.nsecsElapsed() / 1e9, peakMiB());
    }
    return 0;
}
