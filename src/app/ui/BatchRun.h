#pragma once

#include "app/CommandLine.h"

#include <QLockFile>
#include <memory>

class FailureLog;
class Messages;
class Tbarform;
struct UiContext;

// The command-line handling: loads Barkod.txt or TStokEx.txt into the current
// data file and previews or prints the labels, as other programs ask.
class BatchRun {
public:
    // Exit statuses. Calling programs test these numbers: keep them.
    enum Exit {
        Done = 0,
        Stopped = 1,       // the print run stopped on a check, was cancelled, or had nothing to print
        NeedsScreen = 2,   // a screen or a printer is needed, or the arguments are wrong
        InputError = 3,    // Barkod.txt or TStokEx.txt cannot be read or is not such a file
        Busy = 4,          // another batch run holds the program folder
        DataFileError = 5, // the data file is unusable: corrupt, locked, read-only, disk full
        BarcodeErrors = 6, // done, but some labels carry "BARKOD HATASI"
    };

    // Holds the program folder while a batch run loads and prints.
    using FolderLock = std::unique_ptr<QLockFile>;

    // Before start-up touches the data folder: refuses arguments and input
    // files that cannot be used, then, for the modes that load records, takes
    // the folder lock, so that runs started together load and print one after
    // the other. Returns Done when the run may go on; otherwise `messages`
    // has said why.
    static int begin(const CommandLine& cl, const QString& programDir, bool screen, Messages& messages,
                     FolderLock& lock);

    // Runs the mode once start-up is done. Without a screen nothing is shown:
    // output goes to the PDF file or a printer without dialog. `failures` is
    // the log of the messages shown. Returns the exit status.
    static int run(Tbarform& w, UiContext& ctx, const FailureLog& failures, const CommandLine& cl,
                   bool screen);

    // Why this run cannot be done without a screen; empty when it can. Asked
    // before anything is loaded, so a refused run leaves the records alone.
    static QString screenNeeded(const CommandLine& cl, const QString& programDir);

    static bool isKnownMode(const QString& mode);
    // Modes 0 to 3 replace the records of the current data file.
    static bool loadsRecords(const QString& mode);
    // Why `--pdf` may not name this file (one of the program's own, or in the
    // data folder); empty when it may.
    static QString pdfRefused(const QString& pdf, const QString& programDir);
};
