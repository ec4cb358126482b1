// Workbooks at size, each case in a process of its own so that its peak
// memory is its own:
// - 100,000 rows of .xlsx (text in shared strings, as Excel keeps it) and
//   65,000 rows of .xls, read through Workbook::open(...)->readRows(7, ...),
//   then imported end to end through ExcelImport::run into a data file, and
//   through the main window's command;
// - zip bombs: a sheet of blanks and one shared string inflating 1000 times,
//   refused; a gigabyte of blanks deflating only 36 times, read through;
// - an .xls whose DIMENSION record claims the whole 65,536 x 256 grid.
// Usage: bench_workbook [xlsx rows]
#include "common/AppError.h"
#include "import/ExcelImport.h"
#include "import/Workbook.h"
#include "import/ui/ImportCommands.h"
#include "records/DataFolder.h"
#include "records/PostRules.h"
#include "records/RecordTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "support/AppFixture.h"

namespace {

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString firstLine(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

void refused(const char* what, const QElapsedTimer& timer, const AppError& e) {
    std::printf("  %s: refused in %.2f s: \"%s\"; peak RSS %.0f MiB\n", what, timer.nsecsElapsed() / 1e9,
                qPrintable(firstLine(e.message().section(QStringLiteral("\r\n\r\n"), 1))), peakMiB());
}

// Reads the first sheet; reports the time to the first progress report and
// to the first row, the whole time and the peak memory.
int read(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    double firstProgress = -1, firstRow = -1;
    int rows = 0;
    qint64 characters = 0;
    try {
        const auto reader = Workbook::open(path);
        const Workbook::Range range = reader->readRows(
            7,
            [&](const Workbook::Row& row) {
                if (firstRow < 0) firstRow = timer.nsecsElapsed() / 1e9;
                for (const Workbook::Cell& c : row.cells)
                    characters += Workbook::cellText(c).size();
                rows = row.index;
                return true;
            },
            [&](double) {
                if (firstProgress < 0) firstProgress = timer.nsecsElapsed() / 1e9;
            });
        std::printf(
            "  read: %d rows of %d (%lld characters) in %.2f s; first progress after %.3f s, first row "
            "after %.3f s; peak RSS %.0f MiB\n",
            rows, range.rowCount(), static_cast<long long>(characters), timer.nsecsElapsed() / 1e9,
            firstProgress, firstRow, peakMiB());
    } catch (const AppError& e) {
        refused("read", timer, e);
    }
    return 0;
}

// "Excel'den Veri Al" without its dialogs: into a data file, post rules
// included, letting the event loop run at every progress report.
int import(const QString& path) {
    QTemporaryDir tmp;
    DataFolder folder(tmp.path());
    folder.ensureStandardFiles();
    RecordTable table;
    table.addBeforePostHook([](LabelRecord& r) { PostRules::apply(r, {}, QDateTime::currentDateTime()); });
    table.open(folder.filePath(QStringLiteral("Default.db")));
    QElapsedTimer timer;
    timer.start();
    int reports = 0;
    try {
        const ExcelImport::Result r = ExcelImport::run(path, table, [&](int, int) {
            ++reports;
            QCoreApplication::processEvents();
        });
        std::printf("  import: %d records in %.2f s (%d progress reports); peak RSS %.0f MiB\n", r.added,
                    timer.nsecsElapsed() / 1e9, reports, peakMiB());
    } catch (const AppError& e) {
        refused("import", timer, e);
    }
    return 0;
}

// "Excel'den Veri Al" as the user gives it, through the main window (drawn
// offscreen) with its progress bar, dialogs answered by script.
int program(const QString& path) {
    App app;
    Tbarform& w = app.start();
    w.show();
    app.files.answers.push_back(path);
    int shown = 0;
    QObject::connect(w.pb1, &QProgressBar::valueChanged, [&] { ++shown; });
    QElapsedTimer timer;
    timer.start();
    const bool ok = runGuarded(app.messages, [&] { w.imports->ExceldenVeriAl1Click(); });
    std::printf("  program: %d records in %.2f s (progress bar moved %d times)%s; peak RSS %.0f MiB\n",
                w.TTAB().recordCount(), timer.nsecsElapsed() / 1e9, shown,
                ok ? ""
                   : qPrintable(QStringLiteral(", refused: \"%1\"")
                                    .arg(firstLine(
                                        app.messages.texts().last().section(QStringLiteral("\r\n\r\n"), 1)))),
                peakMiB());
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--program") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return program(app.arguments().value(2));
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (mode == "--read") return read(args.value(2));
    if (mode == "--import") return import(args.value(2));

    const int xlsxRows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir tmp;
    auto file = [&](const char* name) { return tmp.filePath(QLatin1String(name)); };
    // Written by another process, so that the writer's memory is not counted as the reader's.
    const std::pair<QStringList, QString> books[] = {
        {{QStringLiteral("--xlsx"), QString::number(xlsxRows)}, file("long.xlsx")},
        {{QStringLiteral("--xls"), QStringLiteral("65000")}, file("long.xls")},
        {{QStringLiteral("--bomb-blanks"), QStringLiteral("512")}, file("bomb_blanks.xlsx")},
        {{QStringLiteral("--bomb-string"), QStringLiteral("2048")}, file("bomb_string.xlsx")},
        {{QStringLiteral("--noisy-blanks"), QStringLiteral("1024")}, file("noisy_blanks.xlsx")},
        {{QStringLiteral("--grid-xls")}, file("grid.xls")},
    };
    for (const auto& [kind, path] : books) {
        if (!run(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(FIXTURE_SCRIPT)} + kind + QStringList{path})) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
    }
    const std::pair<const char*, const char*> cases[] = {
        {"long.xlsx", "100,000 rows (or as asked) of seven columns"},
        {"long.xls", "65,000 rows of seven columns"},
        {"bomb_blanks.xlsx", "a sheet inflating to 512 MiB of blanks (deflate's utmost, 1:1000)"},
        {"bomb_string.xlsx", "one shared string inflating to 2 GiB"},
        {"noisy_blanks.xlsx", "a sheet with 1 GiB of blanks that deflate 1:36, under the ratio refused"},
        {"grid.xls", "two cells, DIMENSION claiming 65,536 x 256"},
    };
    for (const auto& [name, what] : cases) {
        const QString path = file(name);
        std::printf("%s (%.1f MB): %s\n", name, QFileInfo(path).size() / 1e6, what);
        std::fflush(stdout);
        for (const char* mode : {"--read", "--import", "--program"})
            if (!run(app.applicationFilePath(), {QLatin1String(mode), path})) {
                // A refusal is reported by the case itself; a crash is not.
                std::printf("  %s: ended abnormally\n", mode + 2);
            }
    }
    return 0;
}
