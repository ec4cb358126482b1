#pragma once

#include "app/CommandLine.h"

class Tbarform;
struct UiContext;

// The command-line handling: loads Barkod.txt or TStokEx.txt into the current
// data file and previews or prints the labels, as other programs ask.
class BatchRun {
public:
    enum Exit { Done = 0, Stopped = 1, NeedsScreen = 2, InputError = 3, Busy = 4 };

    // Runs the mode. `headless`: no display, messages go to standard error.
    // Returns the exit status for the calling program.
    static int run(Tbarform& w, UiContext& ctx, const CommandLine& cl, bool headless);

    static bool isKnownMode(const QString& mode);
};
