#include "BatchRun.h"

#include "app/ui/Tbarform.h"
#include "common/AppError.h"
#include "common/Messages.h"
#include "import/BatchFiles.h"
#include "printing/PrintRun.h"
#include "printing/ui/ReportOutput.h"
#include "printing/ui/Tyazici_sec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTabWidget>
#include <cstdio>
#include <memory>

namespace {

// Lets the window repaint during long loads.
void breathe(int i) {
    if ((i & 255) == 0) QCoreApplication::processEvents();
}

// The file holds the old records or all the new ones, never a mix.
void replaceRecords(RecordTable& table, const std::function<void(RecordTable&)>& load) {
    table.replaceAll(load);
}

} // namespace

bool BatchRun::isKnownMode(const QString& mode) {
    static const QStringList modes = {"0", "1", "2", "3", "5", "6"};
    return modes.contains(mode);
}

QString BatchRun::screenNeeded(const CommandLine& cl, const QString& programDir) {
    // Without Barkod.txt these modes do nothing, screen or not.
    if (!QFileInfo::exists(programDir + QStringLiteral("Barkod.txt")) || !cl.pdf.isEmpty()) return {};
    if (cl.mode == QLatin1String("1"))
        return QStringLiteral("Önizleme için ekran gerekir: --pdf DOSYA verin ya da programı bir ekranda "
                              "çalıştırın.");
    if (cl.mode == QLatin1String("3") && cl.printer.isEmpty())
        return QStringLiteral("Yazıcı seçimi için ekran gerekir: --printer YAZICI ya da --pdf DOSYA verin.");
    return {};
}

int BatchRun::run(Tbarform& w, UiContext& ctx, const CommandLine& cl, bool screen) {
    const bool headless = !screen;
    if (!isKnownMode(cl.mode)) return Done;
    const QString dir = w.pbdzn;
    RecordTable& table = w.TTAB();

    // Two programs loading into the same folder at once would mix their records.
    std::unique_ptr<QLockFile> lock;
    if (cl.mode == "0" || cl.mode == "1" || cl.mode == "2" || cl.mode == "3") {
        QDir().mkpath(dir + QStringLiteral("Veriler"));
        lock = std::make_unique<QLockFile>(dir + QStringLiteral("Veriler/toplu_islem.lock"));
        if (!lock->tryLock(cl.waitSeconds * 1000)) {
            ctx.messages.error(
                QStringLiteral("\r\nAynı program klasöründe başka bir toplu işlem sürüyor; %1 saniye "
                               "beklendi, işlem yapılmadı.")
                    .arg(cl.waitSeconds));
            return Busy;
        }
    }

    try {
        if (cl.mode == "0") {
            const QString path = dir + QStringLiteral("TStokEx.txt");
            if (QFileInfo::exists(path)) {
                const std::vector<BatchFiles::StockEx> records = BatchFiles::readStockEx(path);
                replaceRecords(table, [&](RecordTable& t) {
                    int i = 0;
                    for (const auto& r : records) {
                        t.append();
                        t.setField(Field::NM, r.number);
                        t.setField(Field::TN, r.description);
                        t.post();
                        breathe(++i);
                    }
                });
            }
            return Done;
        }
        if (cl.mode == "5") {
            w.PageControl1->setCurrentIndex(1);
            return Done;
        }
        if (cl.mode == "6") {
            w.PageControl1->setCurrentIndex(0);
            return Done;
        }

        // Modes 1, 2 and 3: Barkod.txt, then preview or print.
        const QString path = dir + QStringLiteral("Barkod.txt");
        if (!QFileInfo::exists(path)) return Done;
        // Read first: a file that cannot be read leaves the records as they were.
        const QString text = BatchFiles::readText(path);
        replaceRecords(table, [&](RecordTable& t) {
            BatchFiles::appendNumbers(t, text, [] { QCoreApplication::processEvents(); });
        });
    } catch (const AppError& e) {
        ctx.messages.error(e.message());
        return InputError;
    }

    std::unique_ptr<ReportOutput> output;
    if (!cl.pdf.isEmpty())
        output = std::make_unique<PdfOutput>(QDir::current().absoluteFilePath(cl.pdf));
    else if (!cl.printer.isEmpty() || (headless && cl.mode != "3"))
        output = std::make_unique<DirectPrinterOutput>(cl.printer);

    bool produced = false;
    bool cancelled = false;
    if (cl.mode == "1") {
        produced = w.mKaytlarnizle1Click(PrintRun::AllPreview, output.get());
    } else if (cl.mode == "2") {
        produced = w.mKaytlarnizle1Click(PrintRun::AllPrint, output.get(), &cancelled);
    } else { // "3": printer and copies first
        Tyazici_sec* choice = w.forms().yazici_sec;
        if (output) {
            produced = w.mKaytlarnizle1Click(PrintRun::AllPrint, output.get(), &cancelled);
        } else {
            if (ctx.modal.run(*choice) != QDialog::Accepted) {
                // The user chose not to print; a calling program must not take that for printed.
                if (cl.end) {
                    std::fputs("Yazdırma iptal edildi: yazıcı seçimi kapatıldı.\n", stderr);
                    return Stopped;
                }
                return Done;
            }
            for (ReportSetup* r : {&w.rapor, &w.rapor2}) {
                r->printerName = choice->printerName();
                r->copies = choice->copies();
            }
            produced = w.mKaytlarnizle1Click(PrintRun::AllPrint, nullptr, &cancelled);
            for (ReportSetup* r : {&w.rapor, &w.rapor2})
                r->copies = 1;
        }
    }
    // Nothing printed (an empty Barkod.txt, a cancelled print dialog): a calling
    // program must not take the run for done. A check that stopped the run has
    // already said why.
    if (!produced) {
        if (cl.end && (cancelled || table.recordCount() == 0))
            std::fputs(cancelled ? "Yazdırma iptal edildi: yazdırma penceresi kapatıldı.\n"
                                 : "Yazdırılacak etiket yok: Barkod.txt boş.\n",
                       stderr);
        return Stopped;
    }
    return Done;
}
