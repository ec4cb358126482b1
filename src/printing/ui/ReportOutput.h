#pragma once

#include "printing/LabelRenderer.h"

class QWidget;

// Where a print run's labels go: the preview window or a printer. The
// program shows the preview and the print dialog; tests and unattended runs
// install their own.
class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    virtual void preview(QWidget* parent, const LabelRenderer& labels, ReportSetup& setup);
    // With askUser the print dialog comes first; a cancelled dialog prints nothing.
    virtual void print(QWidget* parent, const LabelRenderer& labels, ReportSetup& setup, bool askUser = true);
};

// Sends the pages to a printer set up for the report's paper. Throws AppError.
class QPrinter;
void printLabels(QPrinter& printer, const LabelRenderer& labels);
void setUpPrinter(QPrinter& printer, const LabelRenderer& labels, const ReportSetup& setup);
