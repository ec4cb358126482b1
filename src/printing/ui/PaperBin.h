#pragma once

#include <QString>
#include <QStringList>

class QPrinter;

// The report's paper bin on the printer that prints it. Reports name their
// bin as a Windows driver does ("Sürekli Rulo", "Default"); a CUPS queue
// names its sources by IPP keywords ("main-roll", "tray-1"), a Windows driver
// by names of its own.
namespace PaperBin {

// The barcode-printer report's bin.
inline constexpr const char* kRoll = "Sürekli Rulo";

// Which of the printer's sources serves the bin: the one of the same name;
// for the roll, a roll source ("main-roll" first); otherwise none, which
// leaves the choice to the printer ("Default" among them).
QString choose(const QString& bin, const QStringList& sources);

// Sends the bin with the job on the printer now set: as the `media-source`
// job option on CUPS, as the driver's bin on Windows. Where the printer has
// no source for it, or the system names none, the bin is left out.
void apply(QPrinter& printer, const QString& bin);

} // namespace PaperBin
