// The two numerators at full size, post rules included: an EAN-8 run of
// 999,999 records and a sequential run of 1,000,000 formatted numbers.
#include "numbering/Numerators.h"
#include "records/DataFolder.h"
#include "records/PostRules.h"
#include "records/RecordTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    DataFolder folder(tmp.path());
    folder.ensureStandardFiles();
    auto fresh = [&](const QString& name) {
        folder.createDataFile(name);
        auto t = std::make_unique<RecordTable>();
        t->addBeforePostHook([](LabelRecord& r) { PostRules::apply(r, {}, QDateTime::currentDateTime()); });
        t->open(folder.filePath(name));
        return t;
    };
    int progressCalls = 0;
    auto progress = [&](qint64) {
        ++progressCalls;
        QCoreApplication::processEvents();
    };

    QElapsedTimer timer;
    auto ean = fresh("ean.db");
    timer.start();
    Numerators::run(*ean, Numerators::Ean{1, 999999, false}, progress);
    std::printf("EAN-8: %d records in %.2f s, %d progress updates, peak %.0f MiB\n", ean->recordCount(),
                timer.nsecsElapsed() / 1e9, progressCalls, peakMiB());

    auto seq = fresh("seq.db");
    Numerators::Sequential s;
    s.start = 1;
    s.end = 1000000;
    s.usePicture = true;
    s.picture = QStringLiteral("0000000");
    s.descriptionIsNumber = true;
    progressCalls = 0;
    timer.restart();
    Numerators::run(*seq, s, progress);
    std::printf("sequential: %d records in %.2f s, %d progress updates, peak %.0f MiB\n", seq->recordCount(),
                timer.nsecsElapsed() / 1e9, progressCalls, peakMiB());
    return 0;
}
