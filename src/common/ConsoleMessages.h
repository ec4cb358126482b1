#pragma once

#include "Messages.h"

// Messages of a run without a display: each goes to standard error as one
// line; questions take their default answer. Errors and warnings are
// remembered so the run can end with a non-zero status.
class ConsoleMessages : public Messages {
public:
    Button show(Kind kind, const QString& caption, const QString& text, int buttons,
                Button defaultButton) override;
    bool failed() const { return !m_firstFailure.isNull(); }
    QString firstFailure() const { return m_firstFailure; }
    static QString oneLine(const QString& text);

private:
    QString m_firstFailure;
};
