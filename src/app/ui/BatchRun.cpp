#include "BatchRun.h"

#include "app/ui/Tbarform.h"
#include "common/AppError.h"
#include "common/ConsoleMessages.h"
#include "common/Messages.h"
#include "import/BatchFiles.h"
#include "printing/PrintRun.h"
#include "printing/ui/ReportOutput.h"
#include "printing/ui/Tyazici_sec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QTabWidget>
#include <chrono>
#include <new>

namespace {

// Lets the window repaint during long loads.
void breathe(int i) {
    if ((i & 255) == 0) QCoreApplication::processEvents();
}

QString inputFile(const QString& mode) {
    return mode == QLatin1String("0") ? QStringLiteral("TStokEx.txt") : QStringLiteral("Barkod.txt");
}

// Output that no screen shows: a PDF file or a printer without a dialog. A
// calling program must never take a run that printed nothing for done.
bool unattended(const CommandLine& cl, bool screen) {
    return !cl.pdf.isEmpty() || !cl.printer.isEmpty() || (!screen && cl.mode == QLatin1String("2"));
}

QString pdfPath(const CommandLine& cl) {
    return QDir::current().absoluteFilePath(cl.pdf);
}

const QString kRecordsKept = QStringLiteral("\r\n\r\nVeri dosyasındaki kayıtlar değiştirilmedi.");

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kFolderCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kFolderCase = Qt::CaseSensitive;
#endif

// The path as the file system will resolve it: links followed, the folder
// made canonical also when the file does not exist yet.
QString resolvedPath(const QString& path) {
    QFileInfo info(path);
    for (int hops = 0; info.isSymLink() && hops < 16; ++hops)
        info.setFile(info.symLinkTarget());
    if (info.exists()) return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + u'/' + info.fileName();
}

// Loads the mode's input file into the current data file: the file holds the
// old records or all the new ones, never a mix.
int load(Tbarform& w, UiContext& ctx, const CommandLine& cl) {
    const QString path = w.pbdzn + inputFile(cl.mode);
    RecordTable& table = w.TTAB();
    bool reading = true;
    try {
        // Checked before the records go: a file that cannot be read leaves them as they were.
        if (cl.mode == QLatin1String("0")) {
            const std::vector<BatchFiles::StockEx> records = BatchFiles::readStockEx(path);
            reading = false;
            table.replaceAll([&](RecordTable& t) {
                int i = 0;
                for (const auto& r : records) {
                    t.append();
                    t.setField(Field::NM, r.number);
                    t.setField(Field::TN, r.description);
                    t.post();
                    breathe(++i);
                }
            });
        } else {
            // Checked whole first, then read line by line: memory stays flat.
            const TextFile::Encoding encoding =
                TextFile::scan(path, [] { QCoreApplication::processEvents(); });
            reading = false;
            table.replaceAll([&](RecordTable& t) {
                BatchFiles::appendLines(t, path, encoding, [] { QCoreApplication::processEvents(); });
            });
        }
    } catch (const AppError& e) {
        const bool input =
            e.kind() == AppError::Kind::Input || (reading && e.kind() != AppError::Kind::DataFile);
        ctx.messages.error(e.message() + kRecordsKept);
        return input ? BatchRun::InputError : BatchRun::DataFileError;
    } catch (const std::bad_alloc&) {
        ctx.messages.error(
            QStringLiteral("\r\n%1 yüklenemedi: bellek yetersiz, dosya çok büyük.").arg(inputFile(cl.mode)) +
            kRecordsKept);
        return BatchRun::InputError;
    }
    return BatchRun::Done;
}

} // namespace

bool BatchRun::isKnownMode(const QString& mode) {
    static const QStringList modes = {"0", "1", "2", "3", "5", "6"};
    return modes.contains(mode);
}

bool BatchRun::loadsRecords(const QString& mode) {
    static const QStringList modes = {"0", "1", "2", "3"};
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

QString BatchRun::pdfRefused(const QString& pdf, const QString& programDir) {
    const QString target = resolvedPath(QDir::current().absoluteFilePath(pdf));
    const QString program = resolvedPath(QDir::cleanPath(programDir));
    const QString data = program + QStringLiteral("/Veriler");
    const auto refused = [&](const QString& why) {
        return QStringLiteral("--pdf bu dosyaya yazamaz: %1 (%2).")
            .arg(QDir::toNativeSeparators(target), why);
    };
    if (target.compare(data, kFolderCase) == 0 || target.startsWith(data + u'/', kFolderCase))
        return refused(QStringLiteral("veri klasöründe"));
    if (target.compare(resolvedPath(QCoreApplication::applicationFilePath()), kFolderCase) == 0)
        return refused(QStringLiteral("programın kendisi"));
    const QFileInfo info(target);
    if (info.absolutePath().compare(program, kFolderCase) == 0) {
        static const QStringList own = {"barkod_ayarlar.ini", "rapx.rtm", "rap2.rtm",   "Barkod.txt",
                                        "TStokEx.txt",        "Logo.bmp", "YMLogo.bmp", "cari_etiket.txt"};
        const QString name = info.fileName();
        // Layout files are the .ini files of the program folder.
        if (own.contains(name, Qt::CaseInsensitive) ||
            name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
            return refused(QStringLiteral("programın kendi dosyası"));
    }
    if (info.exists() && !info.isFile()) return refused(QStringLiteral("dosya değil"));
    return {};
}

int BatchRun::begin(const CommandLine& cl, const QString& programDir, bool screen, Messages& messages,
                    FolderLock& lock) {
    if (!loadsRecords(cl.mode)) return Done;
    const bool prints = cl.mode != QLatin1String("0");
    if (prints && !cl.pdf.isEmpty()) {
        if (const QString reason = pdfRefused(cl.pdf, programDir); !reason.isEmpty()) {
            messages.error(reason);
            return NeedsScreen;
        }
    } else if (prints && !cl.printer.isEmpty()) {
        if (QPrinterInfo::printerInfo(cl.printer).isNull()) {
            messages.error(QStringLiteral("Yazıcı bulunamadı: %1").arg(cl.printer));
            return NeedsScreen;
        }
    } else if (cl.mode == QLatin1String("2") && !screen && QPrinterInfo::defaultPrinterName().isEmpty()) {
        messages.error(
            QStringLiteral("Yazıcı bulunamadı: sistemde varsayılan yazıcı yok. --printer YAZICI ya da "
                           "--pdf DOSYA verin."));
        return NeedsScreen;
    }

    // A pipe or a device would hold the folder for as long as nobody writes
    // to it: refused before the lock is taken.
    const QString input = programDir + inputFile(cl.mode);
    if (QFileInfo::exists(input)) {
        try {
            BatchFiles::checkReadable(input,
                                      cl.mode == QLatin1String("0") ? BatchFiles::kMaxStockExBytes : -1);
        } catch (const AppError& e) {
            messages.error(e.message() + kRecordsKept);
            return InputError;
        }
    }

    // Two runs loading into the same folder at once would mix their records:
    // the lock is taken before start-up creates or opens any data file.
    const QString folder = programDir + QStringLiteral("Veriler");
    if (!QDir().mkpath(folder)) {
        messages.error(
            QStringLiteral("\r\nVeri klasörü oluşturulamadı: %1").arg(QDir::toNativeSeparators(folder)));
        return DataFileError;
    }
    lock = std::make_unique<QLockFile>(folder + QStringLiteral("/toplu_islem.lock"));
    // A run may print for longer than any age limit: only a lock whose
    // process has gone counts as left over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(std::chrono::seconds(cl.waitSeconds))) {
        const bool held = lock->error() == QLockFile::LockFailedError;
        lock.reset();
        if (!held) {
            messages.error(
                QStringLiteral("\r\nVeri klasörüne yazılamıyor: %1").arg(QDir::toNativeSeparators(folder)));
            return DataFileError;
        }
        messages.error(QStringLiteral("\r\nAynı program klasöründe başka bir toplu işlem sürüyor; %1 saniye "
                                      "beklendi, işlem yapılmadı.")
                           .arg(cl.waitSeconds));
        return Busy;
    }

    // The PDF file is this run's: an old one would pass for labels printed now.
    if (prints && !cl.pdf.isEmpty()) {
        const QString pdf = pdfPath(cl);
        if (QFileInfo::exists(pdf) && !QFile::remove(pdf)) {
            messages.error(
                QStringLiteral("Eski PDF dosyası silinemedi: %1").arg(QDir::toNativeSeparators(pdf)));
            return NeedsScreen;
        }
    }
    return Done;
}

int BatchRun::run(Tbarform& w, UiContext& ctx, const FailureLog& failures, const CommandLine& cl,
                  bool screen) {
    const bool headless = !screen;
    if (!isKnownMode(cl.mode)) return Done;
    if (cl.mode == QLatin1String("5")) {
        w.PageControl1->setCurrentIndex(1);
        return Done;
    }
    if (cl.mode == QLatin1String("6")) {
        w.PageControl1->setCurrentIndex(0);
        return Done;
    }
    RecordTable& table = w.TTAB();
    if (!table.isOpen()) return DataFileError; // start-up has said why

    if (!QFileInfo::exists(w.pbdzn + inputFile(cl.mode))) {
        // As the button would: nothing loaded, nothing printed. A calling
        // program waiting for labels must not take that for done.
        if (cl.mode == QLatin1String("0") || !unattended(cl, screen)) return Done;
        ctx.messages.error(QStringLiteral("\r\nBarkod.txt bulunamadı: yazdırılacak etiket yok.") +
                           kRecordsKept);
        return Stopped;
    }
    if (const int loaded = load(w, ctx, cl); loaded != Done || cl.mode == QLatin1String("0")) return loaded;

    // Modes 1, 2 and 3: preview or print what was loaded.
    std::unique_ptr<ReportOutput> output;
    if (!cl.pdf.isEmpty())
        output = std::make_unique<PdfOutput>(pdfPath(cl));
    else if (!cl.printer.isEmpty() || (headless && cl.mode != QLatin1String("3")))
        output = std::make_unique<DirectPrinterOutput>(cl.printer);

    const int mark = failures.count();
    bool produced = false;
    bool cancelled = false;
    if (cl.mode == QLatin1String("1")) {
        produced = w.mKaytlarnizle1Click(PrintRun::AllPreview, output.get());
    } else if (cl.mode == QLatin1String("2")) {
        produced = w.mKaytlarnizle1Click(PrintRun::AllPrint, output.get(), &cancelled);
    } else { // "3": printer and copies first
        Tyazici_sec* choice = w.forms().yazici_sec;
        if (output) {
            produced = w.mKaytlarnizle1Click(PrintRun::AllPrint, output.get(), &cancelled);
        } else {
            if (ctx.modal.run(*choice) != QDialog::Accepted) {
                // The user chose not to print; a calling program must not take that for printed.
                if (cl.end)
                    ConsoleMessages::writeLine(
                        {}, QStringLiteral("Yazdırma iptal edildi: yazıcı seçimi kapatıldı."));
                return cl.end ? Stopped : Done;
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
    if (!produced) {
        // A check that stopped the run has already said why; silence would
        // leave a calling program guessing.
        if (cancelled) {
            if (cl.end)
                ConsoleMessages::writeLine(
                    {}, QStringLiteral("Yazdırma iptal edildi: yazdırma penceresi kapatıldı."));
        } else if (failures.count() == mark && (cl.end || unattended(cl, screen))) {
            ConsoleMessages::writeLine({}, table.recordCount() == 0
                                               ? QStringLiteral("Yazdırılacak etiket yok: Barkod.txt boş.")
                                               : QStringLiteral("Yazdırılacak etiket yok."));
        }
        return Stopped;
    }
    // The only message after output is the list of numbers that could not be drawn.
    if (failures.count() > mark) return failures.onlyWarningsSince(mark) ? BarcodeErrors : Stopped;
    return Done;
}
