#pragma once

#include "printing/LabelRenderer.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class PageView;

// The preview of a print run: one page at a time, painted when shown, so
// even a hundred thousand labels open at once. Page navigation, zoom, print
// and save as PDF.
class LabelPreviewDialog : public QDialog {
    Q_OBJECT
public:
    LabelPreviewDialog(const LabelRenderer& labels, ReportSetup& setup, QWidget* parent = nullptr);

    int currentPage() const;
    void showPage(int page);
    // 1.0 is 100 %: the page at its real size on the screen.
    void setZoom(double zoom);
    double zoom() const;

private:
    void printPages();
    void savePdf();

    const LabelRenderer& m_labels;
    ReportSetup& m_setup;
    PageView* m_view;
    QScrollArea* m_scroll;
    QSpinBox* m_page;
    QLabel* m_pageCount;
    QComboBox* m_zoom;
};
