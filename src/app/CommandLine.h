#pragma once

#include <QString>
#include <QStringList>

// What other programs pass on the command line: the mode, the end flag and
// the options for unattended runs.
struct CommandLine {
    QString mode;                                 // first positional argument; empty when none
    bool end = false;                             // second positional argument is exactly "1"
    QString pdf;                                  // --pdf FILE
    QString printer;                              // --printer NAME
    int waitSeconds = 60;                         // --wait SECONDS: how long to wait for another batch run
    static constexpr int kMaxWaitSeconds = 86400; // a day: more is a mistake, not a wish
    bool help = false;
    QString error; // an option without its value, a bad value, an unknown option

    bool hasArguments() const { return !mode.isNull(); }
    static CommandLine parse(const QStringList& arguments); // without the program name
    static QString usage();
};
