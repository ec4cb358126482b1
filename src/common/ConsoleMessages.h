#pragma once

#include "Messages.h"

#include <QList>

// The failures a run has shown (errors, warnings, plain boxes), so that a
// run that ends by itself can tell in its exit status what went wrong.
class FailureLog {
public:
    // Information and questions are no failures and are not noted.
    void note(Messages::Kind kind);
    int count() const { return int(m_kinds.size()); }
    // True when every failure noted since `mark` (an earlier count()) was a warning.
    bool onlyWarningsSince(int mark) const;

private:
    QList<Messages::Kind> m_kinds;
};

// Messages of a run without a display: each goes to standard error as one
// line; questions take their default answer. Failures are noted so the run
// can end with a non-zero status.
class ConsoleMessages : public Messages {
public:
    Button show(Kind kind, const QString& caption, const QString& text, int buttons,
                Button defaultButton) override;
    bool failed() const { return m_log.count() > 0; }
    const FailureLog& log() const { return m_log; }

    // The text as one line that is safe on any terminal: line breaks become
    // blanks, blank lines and blanks at the ends go, and every other control
    // character (NUL, ESC, BEL ...) is written as \xHH, so data can neither
    // cut the line short nor drive the terminal.
    static QString oneLine(const QString& text);
    // "caption: text" as one line on standard error; an empty caption gives the text alone.
    static void writeLine(const QString& caption, const QString& text);

private:
    FailureLog m_log;
};
