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
    // With askUser the print dialog comes first; a cancelled dialog prints
    // nothing and returns false.
    virtual bool print(QWidget* parent, const LabelRenderer& labels, ReportSetup& setup, bool askUser = true);
};

// Sets up a printer for the report: its paper and paper bin, printer and
// copies. Sends the pages on the layout's paper. Throws AppError.
class QPrinter;
void printLabels(QPrinter& printer, const LabelRenderer& labels);
void setUpPrinter(QPrinter& printer, const LabelRenderer& labels, const ReportSetup& setup);

// Writes the labels to a PDF file, for preview and print alike.
class PdfOutput : public ReportOutput {
public:
    explicit PdfOutput(QString path) : m_path(std::move(path)) {}
    void preview(QWidget*, const LabelRenderer& labels, ReportSetup&) override;
    bool print(QWidget*, const LabelRenderer& labels, ReportSetup&, bool) override;

private:
    QString m_path;
};

// Prints without a dialog to a named printer (the system default when the
// name is empty); a preview is refused, since nobody could see it.
class DirectPrinterOutput : public ReportOutput {
public:
    explicit DirectPrinterOutput(QString printer) : m_printer(std::move(printer)) {}
    void preview(QWidget*, const LabelRenderer&, ReportSetup&) override;
    bool print(QWidget*, const LabelRenderer& labels, ReportSetup& setup, bool) override;

private:
    QString m_printer;
};
