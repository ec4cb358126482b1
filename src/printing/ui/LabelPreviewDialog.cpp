#include "LabelPreviewDialog.h"

#include "ReportOutput.h"
#include "common/AppError.h"
#include "common/Messages.h"
#include "common/ui/QtMessages.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// One page, painted by the label renderer at the chosen zoom.
class PageView : public QWidget {
public:
    PageView(const LabelRenderer& labels, QWidget* parent) : QWidget(parent), m_labels(labels) {
        setObjectName(QStringLiteral("pageView"));
        updateSize();
    }
    void setPage(int page) {
        m_page = page;
        update();
    }
    void setZoom(double zoom) {
        m_zoom = zoom;
        updateSize();
        update();
    }
    double zoom() const { return m_zoom; }
    int page() const { return m_page; }
    QSizeF paperPixels(double zoom) const {
        const QSizeF mm = m_labels.job().geometry.paper;
        return {mm.width() * logicalDpiX() / 25.4 * zoom, mm.height() * logicalDpiY() / 25.4 * zoom};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(m_zoom, m_zoom);
        LabelRenderer::scaleToMillimetres(p);
        try {
            m_labels.paintPage(p, m_page);
        } catch (const std::exception& e) {
            // The page's rows are read from the data file as it is shown; an
            // error cannot leave a paint event, so the page says it.
            p.resetTransform();
            p.setPen(Qt::red);
            p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                       QString::fromUtf8(e.what()).trimmed());
        }
    }

private:
    void updateSize() { setFixedSize(paperPixels(m_zoom).toSize().expandedTo(QSize(1, 1))); }

    const LabelRenderer& m_labels;
    int m_page = 0;
    double m_zoom = 1.0;
};

LabelPreviewDialog::LabelPreviewDialog(const LabelRenderer& labels, ReportSetup& setup, QWidget* parent)
    : QDialog(parent), m_labels(labels), m_setup(setup) {
    setObjectName(QStringLiteral("LabelPreviewDialog"));
    setWindowTitle(QStringLiteral("Baskı Önizleme"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    auto tool = [this](QStyle::StandardPixmap icon, const QString& tip, const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        return b;
    };
    QToolButton* first = tool(QStyle::SP_MediaSkipBackward, QStringLiteral("İlk Sayfa"), "btnFirst");
    QToolButton* prev = tool(QStyle::SP_MediaSeekBackward, QStringLiteral("Önceki Sayfa"), "btnPrev");
    QToolButton* next = tool(QStyle::SP_MediaSeekForward, QStringLiteral("Sonraki Sayfa"), "btnNext");
    QToolButton* last = tool(QStyle::SP_MediaSkipForward, QStringLiteral("Son Sayfa"), "btnLast");
    m_page = new QSpinBox(this);
    m_page->setObjectName(QStringLiteral("spnPage"));
    m_page->setRange(1, std::max(1, labels.pageCount()));
    m_pageCount = new QLabel(QStringLiteral("/ %1").arg(labels.pageCount()), this);
    m_zoom = new QComboBox(this);
    m_zoom->setObjectName(QStringLiteral("cmbZoom"));
    for (int z : {50, 75, 100, 150, 200, 300, 400})
        m_zoom->addItem(QStringLiteral("%%1").arg(z), z / 100.0);
    m_zoom->addItem(QStringLiteral("Sayfa Genişliği"), -1.0);
    m_zoom->addItem(QStringLiteral("Tüm Sayfa"), -2.0);
    auto* print =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Yazdır"), this);
    print->setObjectName(QStringLiteral("btnPrint"));
    auto* pdf = new QPushButton(QStringLiteral("PDF olarak kaydet"), this);
    pdf->setObjectName(QStringLiteral("btnPdf"));
    auto* close = new QPushButton(QStringLiteral("Kapat"), this);
    close->setObjectName(QStringLiteral("btnClose"));

    auto* bar = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{first, prev, m_page, m_pageCount, next, last, m_zoom, print, pdf})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(close);

    m_view = new PageView(labels, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_view);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(first, &QToolButton::clicked, this, [this] { showPage(0); });
    connect(prev, &QToolButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(next, &QToolButton::clicked, this, [this] { showPage(currentPage() + 1); });
    connect(last, &QToolButton::clicked, this, [this] { showPage(m_labels.pageCount() - 1); });
    connect(m_page, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
    connect(m_zoom, &QComboBox::currentIndexChanged, this,
            [this] { setZoom(m_zoom->currentData().toDouble()); });
    connect(print, &QPushButton::clicked, this, &LabelPreviewDialog::printPages);
    connect(pdf, &QPushButton::clicked, this, &LabelPreviewDialog::savePdf);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    m_zoom->setCurrentIndex(2); // 100 %
}

int LabelPreviewDialog::currentPage() const {
    return m_view->page();
}

void LabelPreviewDialog::showPage(int page) {
    page = std::clamp(page, 0, std::max(0, m_labels.pageCount() - 1));
    m_view->setPage(page);
    if (m_page->value() != page + 1) m_page->setValue(page + 1);
}

double LabelPreviewDialog::zoom() const {
    return m_view->zoom();
}

void LabelPreviewDialog::setZoom(double zoom) {
    if (zoom < 0) {
        // Fit the width, or the whole page, into the visible area.
        const QSizeF page = m_view->paperPixels(1.0);
        const QSize room = m_scroll->viewport()->size() - QSize(8, 8);
        const double byWidth = room.width() / std::max(page.width(), 1.0);
        const double byHeight = room.height() / std::max(page.height(), 1.0);
        zoom = zoom == -1.0 ? byWidth : std::min(byWidth, byHeight);
    }
    m_view->setZoom(std::clamp(zoom, 0.05, 8.0));
}

void LabelPreviewDialog::printPages() {
    QtMessages messages(this);
    runGuarded(messages, [this] {
        QPrinter printer(QPrinter::HighResolution);
        setUpPrinter(printer, m_labels, m_setup);
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return;
        printLabels(printer, m_labels);
    });
}

void LabelPreviewDialog::savePdf() {
    QtMessages messages(this);
    runGuarded(messages, [this] {
        QString path = QFileDialog::getSaveFileName(this, QStringLiteral("PDF olarak kaydet"), QString(),
                                                    QStringLiteral("PDF Dosyası (*.pdf)"));
        if (path.isEmpty()) return;
        if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
        writePdf(m_labels, path);
    });
}
