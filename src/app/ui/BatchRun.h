#pragma once

#include "app/CommandLine.h"

class Tbarform;
struct UiContext;

// The command-line handling: loads Barkod.txt or TStokEx.txt into the current
// data file and previews or prints the labels, as other programs ask.
class BatchRun {
public:
    enum Exit { Done = 0, Stopped = 1, NeedsScreen = 2, InputError = 3, Busy = 4 };

    // Runs the mode. Without a screen nothing is shown: output goes to the
    // PDF file or a printer without dialog. Returns the exit status.
    static int run(Tbarform& w, UiContext& ctx, const CommandLine& cl, bool screen);
    // Why this run cannot be done without a screen; empty when it can. Asked
    // before anything is loaded, so a refused run leaves the records alone.
    static QString screenNeeded(const CommandLine& cl, const QString& programDir);

    static bool isKnownMode(const QString& mode);
};
