#include "PaperBin.h"

#include <QPrintEngine>
#include <QPrinter>

#if defined(VELKORA_CUPS)
#include <cups/cups.h>
#include <memory>
#elif defined(Q_OS_WIN)
#include <cwchar>
#include <optional>
#include <vector>
#include <windows.h>
#endif

namespace PaperBin {

QString choose(const QString& bin, const QStringList& sources) {
    if (bin.isEmpty()) return {};
    for (const QString& s : sources)
        if (s.compare(bin, Qt::CaseInsensitive) == 0) return s;
    if (bin != QString::fromUtf8(kRoll)) return {};
    // IPP calls the roll "main-roll" (a PPD's "Roll" too), further rolls
    // "roll-N" or "alternate-roll"; drivers name it in their own language.
    if (sources.contains(QLatin1String("main-roll"))) return QStringLiteral("main-roll");
    for (const char* word : {"roll", "rulo", "continuous", "sürekli"})
        for (const QString& s : sources)
            if (s.contains(QString::fromUtf8(word), Qt::CaseInsensitive)) return s;
    return {};
}

#if defined(VELKORA_CUPS)

namespace {

// Qt's CUPS print engine hands these name/value pairs to CUPS as job
// options; its own print dialog keeps its choices there as well.
constexpr auto kCupsJobOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

struct FreeDest {
    void operator()(cups_dest_t* d) const { cupsFreeDests(1, d); }
};
struct FreeDestInfo {
    void operator()(cups_dinfo_t* i) const { cupsFreeDestInfo(i); }
};

// The queue's `media-source-supported`, from the server CUPS_SERVER names.
QStringList mediaSources(const QString& printer) {
    const QByteArray name = printer.section(u'/', 0, 0).toLocal8Bit();
    const QByteArray instance = printer.section(u'/', 1).toLocal8Bit();
    const std::unique_ptr<cups_dest_t, FreeDest> dest(cupsGetNamedDest(
        CUPS_HTTP_DEFAULT, name.constData(), instance.isEmpty() ? nullptr : instance.constData()));
    if (!dest) return {};
    const std::unique_ptr<cups_dinfo_t, FreeDestInfo> info(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    if (!info) return {};
    ipp_attribute_t* supported =
        cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "media-source");
    QStringList out;
    for (int i = 0; i < ippGetCount(supported); ++i)
        out << QString::fromUtf8(ippGetString(supported, i, nullptr));
    return out;
}

} // namespace

void apply(QPrinter& printer, const QString& bin) {
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty()) return;
    QStringList options = printer.printEngine()->property(kCupsJobOptions).toStringList();
    for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
        // A slot picked in the print dialog's printer properties is the user's word.
        if (options.at(i) == QLatin1String("InputSlot")) return;
        if (options.at(i) == QLatin1String("media-source")) {
            options.remove(i, 2); // set for the printer chosen before the dialog
            i -= 2;
        }
    }
    const QString source = choose(bin, mediaSources(printer.printerName()));
    if (!source.isEmpty()) options << QStringLiteral("media-source") << source;
    printer.printEngine()->setProperty(kCupsJobOptions, options);
}

#elif defined(Q_OS_WIN)

namespace {

struct Bin {
    QString name;
    int id;
};

QList<Bin> driverBins(const QString& printer) {
    const auto device = reinterpret_cast<LPCWSTR>(printer.utf16());
    const int n = DeviceCapabilitiesW(device, nullptr, DC_BINS, nullptr, nullptr);
    if (n <= 0) return {};
    constexpr int kNameLength = 24; // DC_BINNAMES: fixed fields, not always terminated
    std::vector<WORD> ids(size_t(n));
    std::vector<wchar_t> names(size_t(n) * kNameLength);
    if (DeviceCapabilitiesW(device, nullptr, DC_BINS, reinterpret_cast<LPWSTR>(ids.data()), nullptr) != n ||
        DeviceCapabilitiesW(device, nullptr, DC_BINNAMES, names.data(), nullptr) != n)
        return {};
    QList<Bin> bins;
    for (int i = 0; i < n; ++i) {
        const wchar_t* name = names.data() + size_t(i) * kNameLength;
        bins.append({QString::fromWCharArray(name, int(wcsnlen(name, kNameLength))), int(ids[size_t(i)])});
    }
    return bins;
}

// Qt numbers the standard bins by its own list; a driver's own bins (from
// DMBIN_USER on) go by their number.
std::optional<QPrinter::PaperSource> paperSource(int dmbin) {
    if (dmbin >= DMBIN_USER) return QPrinter::PaperSource(dmbin);
    switch (dmbin) {
    case DMBIN_UPPER:
        return QPrinter::OnlyOne;
    case DMBIN_LOWER:
        return QPrinter::Lower;
    case DMBIN_MIDDLE:
        return QPrinter::Middle;
    case DMBIN_MANUAL:
        return QPrinter::Manual;
    case DMBIN_ENVELOPE:
        return QPrinter::Envelope;
    case DMBIN_ENVMANUAL:
        return QPrinter::EnvelopeManual;
    case DMBIN_AUTO:
        return QPrinter::Auto;
    case DMBIN_TRACTOR:
        return QPrinter::Tractor;
    case DMBIN_SMALLFMT:
        return QPrinter::SmallFormat;
    case DMBIN_LARGEFMT:
        return QPrinter::LargeFormat;
    case DMBIN_LARGECAPACITY:
        return QPrinter::LargeCapacity;
    case DMBIN_CASSETTE:
        return QPrinter::Cassette;
    case DMBIN_FORMSOURCE:
        return QPrinter::FormSource;
    default:
        return std::nullopt;
    }
}

} // namespace

void apply(QPrinter& printer, const QString& bin) {
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty()) return;
    const QList<Bin> bins = driverBins(printer.printerName());
    QStringList names;
    for (const Bin& b : bins)
        names << b.name;
    const QString name = choose(bin, names);
    if (name.isEmpty()) return;
    const qsizetype at = names.indexOf(name);
    if (const std::optional<QPrinter::PaperSource> source = paperSource(bins.at(at).id))
        printer.setPaperSource(*source);
}

#else

// No way to name the printer's sources here: the printer's own choice stands.
void apply(QPrinter&, const QString&) {}

#endif

} // namespace PaperBin
