// Text import at size: a 1,000,000-line text file read and appended as
// "Text'den Veri Al" does, post rules included.
#include "import/BatchFiles.h"
#include "records/DataFolder.h"
#include "records/PostRules.h"
#include "records/RecordTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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
    return 0;
}
