// Appends label records through the record operations (post rules included),
// then opens the file and shows it in the record grid; then deletes every
// other record from outside (the worst case for the row list, one run a
// record) and reloads. Prints the figures.
//   bench_records [records=1000000] [folder]
#include "common/Messages.h"
#include "records/DataFolder.h"
#include "records/PostRules.h"
#include "records/RecordTable.h"
#include "records/ui/RecordGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <unistd.h>

#include "BenchSupport.h"

namespace {
class NoMessages : public Messages {
public:
    Button show(Kind, const QString&, const QString& text, int, Button def) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return def;
    }
};

// Resident memory now (not the peak), in MiB.
double residentMiB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> pages = statm.readAll().split(' ');
    return pages.size() > 1 ? pages[1].toLongLong() * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir tmp;
    const QString programDir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.path();
    DataFolder folder(programDir);
    folder.ensureStandardFiles();
    const QString name = QStringLiteral("bench.db");
    folder.removeDataFile(name);
    folder.createDataFile(name);

    QElapsedTimer timer;
    {
        RecordTable table;
        table.addBeforePostHook(
            [](LabelRecord& r) { PostRules::apply(r, {}, QDateTime::currentDateTime()); });
        table.open(folder.filePath(name));
        timer.start();
        RecordTable::Batch batch(table);
        for (int i = 0; i < count; ++i) {
            table.append();
            table.setField(Field::NM, QString::number(8690000000000LL + i));
            table.setField(Field::TN, QStringLiteral("Ürün açıklaması %1").arg(i));
            table.setField(Field::TN2, QStringLiteral("Fiyat: 12,50 TL"));
            table.setField(Field::ADET, QStringLiteral("1"));
            table.setField(Field::MENSEI, QStringLiteral("*"));
            table.post();
        }
    }
    const double appendSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("append: %d records in %.2f s (%.0f records/s), peak %.0f MiB\n", count, appendSeconds,
                count / appendSeconds, peakMiB());

    NoMessages messages;
    RecordTable table;
    timer.restart();
    table.open(folder.filePath(name));
    const double openSeconds = timer.nsecsElapsed() / 1e9;
    RecordGrid grid(table, messages);
    grid.resize(940, 400);
    grid.show();
    QApplication::processEvents();
    grid.grab(); // paint the first screen of rows
    const double shownSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("open: %d records in %.3f s, grid shown after %.3f s, peak %.0f MiB\n", table.recordCount(),
                openSeconds, shownSeconds, peakMiB());
    timer.restart();
    table.last();
    grid.grab();
    std::printf("last record shown after %.3f s\n", timer.nsecsElapsed() / 1e9);

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outside"));
        db.setDatabaseName(folder.filePath(name));
        if (!db.open() ||
            !QSqlQuery(db).exec(QStringLiteral("DELETE FROM \"%1\" WHERE rowid % 2 = 0").arg(name))) {
            std::fprintf(stderr, "cannot delete every other record\n");
            return 1;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("outside"));
    const double before = residentMiB();
    timer.restart();
    table.reloadIfChangedOutside();
    const double reloadSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    table.first();
    table.last();
    grid.grab();
    std::printf("every other record deleted: %d records reloaded in %.3f s (resident %+.1f MiB), "
                "last shown after %.3f s\n",
                table.recordCount(), reloadSeconds, residentMiB() - before, timer.nsecsElapsed() / 1e9);
    return 0;
}
