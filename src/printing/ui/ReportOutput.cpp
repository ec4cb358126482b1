#include "ReportOutput.h"

#include "LabelPreviewDialog.h"
#include "PaperBin.h"
#include "common/AppError.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {
// The report's paper: its layout decides it.
void setUpPaper(QPrinter& printer, const LabelRenderer& labels) {
    printer.setFullPage(true);
    const QSizeF paper = labels.job().geometry.paper;
    if (paper.width() > 0 && paper.height() > 0)
        printer.setPageSize(
            QPageSize(paper, QPageSize::Millimeter, labels.job().geometry.paperName, QPageSize::FuzzyMatch));
    printer.setPageOrientation(QPageLayout::Portrait); // the size above is already turned
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}
} // namespace

void setUpPrinter(QPrinter& printer, const LabelRenderer& labels, const ReportSetup& setup) {
    if (!setup.printerName.isEmpty()) printer.setPrinterName(setup.printerName);
    printer.setCopyCount(std::max(1, setup.copies));
    printer.setDocName(QStringLiteral("Report"));
    setUpPaper(printer, labels);
    PaperBin::apply(printer, setup.paperBin);
}

void printLabels(QPrinter& printer, const LabelRenderer& labels) {
    // Qt's print dialog puts a size of its own in place of a custom one (a
    // roll's label): the paper is the layout's, whatever a dialog proposed.
    setUpPaper(printer, labels);
    QPainter p;
    if (!p.begin(&printer))
        throw AppError(QStringLiteral("\r\nYazıcıya gönderilemedi: %1").arg(printer.printerName()));
    LabelRenderer::scaleToMillimetres(p);
    const double dotsPerMm = printer.resolution() / 25.4;
    for (int page = 0; page < labels.pageCount(); ++page) {
        if (page > 0 && !printer.newPage())
            throw AppError(QStringLiteral("\r\nYazıcıya gönderilemedi: %1").arg(printer.printerName()));
        labels.paintPage(p, page, dotsPerMm);
    }
    if (!p.end()) throw AppError(QStringLiteral("\r\nYazıcıya gönderilemedi: %1").arg(printer.printerName()));
}

namespace {
// A dialog opened while a modal window is up belongs over that window: there
// it stacks on top and takes the input.
QWidget* dialogParent(QWidget* parent) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? modal : parent;
}
} // namespace

void ReportOutput::preview(QWidget* parent, const LabelRenderer& labels, ReportSetup& setup) {
    LabelPreviewDialog dialog(labels, setup, dialogParent(parent));
    // Maximised by its state, not by showing it: exec() makes a dialog modal
    // only as it shows it, and a dialog shown before gets no input while
    // another modal window is open.
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

bool ReportOutput::print(QWidget* parent, const LabelRenderer& labels, ReportSetup& setup, bool askUser) {
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, labels, setup);
    if (askUser) {
        QPrintDialog dialog(&printer, dialogParent(parent));
        if (dialog.exec() != QDialog::Accepted) return false;
        // The bin is the report's, its source the printer's: the user may
        // have chosen another printer.
        PaperBin::apply(printer, setup.paperBin);
    }
    printLabels(printer, labels);
    return true;
}

void PdfOutput::preview(QWidget*, const LabelRenderer& labels, ReportSetup&) {
    writePdf(labels, m_path);
}
bool PdfOutput::print(QWidget*, const LabelRenderer& labels, ReportSetup&, bool) {
    writePdf(labels, m_path);
    return true;
}

void DirectPrinterOutput::preview(QWidget*, const LabelRenderer&, ReportSetup&) {
    throw AppError(
        QStringLiteral("Önizleme için ekran gerekir: --pdf DOSYA ile PDF'e yazdırın ya da programı bitir "
                       "bayrağı olmadan çalıştırın."));
}

bool DirectPrinterOutput::print(QWidget*, const LabelRenderer& labels, ReportSetup& setup, bool) {
    const QString name = m_printer.isEmpty() ? QPrinterInfo::defaultPrinterName() : m_printer;
    if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull())
        throw AppError(name.isEmpty() ? QStringLiteral("Yazıcı bulunamadı: sistemde varsayılan yazıcı yok.")
                                      : QStringLiteral("Yazıcı bulunamadı: %1").arg(name));
    ReportSetup direct = setup;
    direct.printerName = name;
    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, labels, direct);
    printLabels(printer, labels);
    return true;
}
