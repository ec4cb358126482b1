// Settings file reads at start: the general settings and the layout, about 80
// keys, from barkod_ayarlar.ini when it carries a 10 MB line or 10 MB of
// blank lines; then one save of the layout into it.
#include "BenchSupport.h"
#include "common/GeneralSettings.h"
#include "common/IniFile.h"
#include "layout/LayoutFileStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void write(const QString& path, const QByteArray& bytes, bool old) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.flush();
    // A start usually finds the file as it was left long before.
    if (old) f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
}

void measure(const char* what, const QString& dir) {
    const QString path = GeneralSettings::filePath(dir);
    const int reads = IniFile::fileReads(), parses = IniFile::parses();
    QElapsedTimer timer;
    timer.start();
    const GeneralSettings g = GeneralSettings::read(IniFile(path));
    const LayoutSettings s = LayoutFileStore(dir).load(g.aktif_dosya, LayoutSettings());
    const double start = timer.nsecsElapsed() / 1e9;
    std::printf("%-34s start %.3f s (%d file reads, %d parses)", what, start, IniFile::fileReads() - reads,
                IniFile::parses() - parses);
    timer.restart();
    LayoutFileStore(dir).save(g.aktif_dosya, s);
    std::printf(", save %.3f s, peak %.0f MiB\n", timer.nsecsElapsed() / 1e9, peakMiB());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString dir = tmp.path() + u'/';
    const QString path = GeneralSettings::filePath(dir);
    const QByteArray keys = "[genel]\r\nrapor_turu=8\r\ntypex=2\r\n[AYARLAR]\r\nbilgilerxxx=40,5\r\n"
                            "ColumnWidthx=80\r\n";
    const QByteArray line = "[not]\r\nuzun=" + QByteArray(10 << 20, 'x') + "\r\n";
    const QByteArray blanks = QByteArray("\r\n").repeated(5 << 20);
    for (bool old : {true, false}) {
        const char* when = old ? "long ago" : "just now";
        write(path, keys, old);
        measure(qPrintable(QStringLiteral("small file, written %1").arg(when)), dir);
        write(path, line + keys, old);
        measure(qPrintable(QStringLiteral("10 MB line, written %1").arg(when)), dir);
        write(path, keys + blanks, old);
        measure(qPrintable(QStringLiteral("10 MB blank lines, written %1").arg(when)), dir);
    }
    return 0;
}
