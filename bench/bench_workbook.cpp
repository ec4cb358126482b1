// Reading a long first sheet through Workbook::open(...)->readRows(7, ...):
// 100,000 rows of .xlsx with the text in shared strings as Excel keeps it, and
// 65,000 rows of .xls (the format holds at most 65,536 rows a sheet).
// Usage: bench_workbook [xlsx rows]
#include "common/AppError.h"
#include "import/Workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

double peakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

bool run(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void bench(const char* label, const QString& path) {
    const double before = peakMiB();
    double early = 0;
    int rows = 0;
    qint64 characters = 0;
    QElapsedTimer timer;
    timer.start();
    const auto reader = Workbook::open(path);
    reader->readRows(7, [&](int index, const QVector<Workbook::Cell>& cells) {
        for (const Workbook::Cell& c : cells)
            characters += Workbook::cellText(c).size();
        rows = index;
        if (index == 10000) early = peakMiB();
        return true;
    });
    std::printf("%s: %d rows x 7 cells (%lld characters) in %.2f s; peak RSS %.0f MiB before, %.0f MiB after "
                "10,000 rows, %.0f MiB at the end\n",
                label, rows, static_cast<long long>(characters), timer.nsecsElapsed() / 1e9, before, early,
                peakMiB());
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int xlsxRows = argc > 1 ? std::atoi(argv[1]) : 100000;
    constexpr int kXlsRows = 65000;
    QTemporaryDir tmp;
    const QString xlsx = tmp.filePath(QStringLiteral("long.xlsx")),
                  xls = tmp.filePath(QStringLiteral("long.xls"));
    // Written by another process, so that the writer's memory is not counted as the reader's.
    auto write = [](const char* kind, int rows, const QString& path) {
        return run(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(FIXTURE_SCRIPT), QLatin1String(kind), QString::number(rows), path});
    };
    if (!write("--xlsx", xlsxRows, xlsx) || !write("--xls", kXlsRows, xls)) {
        std::fprintf(stderr, "could not write the workbooks\n");
        return 1;
    }
    try {
        bench("xlsx", xlsx);
        bench("xls", xls);
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
