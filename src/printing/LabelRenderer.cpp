#include "LabelRenderer.h"

#include "common/AppError.h"

#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>
#include <QVarLengthArray>
#include <cmath>

namespace {
constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr int kPatternCacheLimit = 4096;
} // namespace

LabelRenderer::LabelRenderer(PrintJob job) : m_job(std::move(job)) {}

void LabelRenderer::scaleToMillimetres(QPainter& p) {
    const QPaintDevice* d = p.device();
    p.scale(d->logicalDpiX() / 25.4, d->logicalDpiY() / 25.4);
}

QFont LabelRenderer::font(const QPainter& p, const QString& family, double points, bool bold) const {
    const QString key =
        QStringLiteral("%1|%2|%3|%4").arg(family).arg(points).arg(bold).arg(p.device()->logicalDpiY());
    if (auto it = m_fonts.constFind(key); it != m_fonts.constEnd()) return *it;
    QFont f(family.isEmpty() ? QStringLiteral("Arial") : family);
    // Qt turns points into device pixels with the device's resolution; the
    // painter already measures in millimetres, so ask for the size in mm.
    f.setPointSizeF(std::max(points, 0.1) * kMmPerPoint * 72.0 / p.device()->logicalDpiY());
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    m_fonts.insert(key, f);
    return f;
}

const Barcode::Pattern& LabelRenderer::pattern(const QString& number) const {
    auto it = m_patterns.find(number);
    if (it != m_patterns.end()) return *it;
    if (m_patterns.size() >= kPatternCacheLimit) m_patterns.clear();
    return *m_patterns.insert(number, Barcode::encode(m_job.barcodeType, number));
}

const QImage& LabelRenderer::picture(const QByteArray& bytes) const {
    // Rows share the bytes of one file read, so the data pointer identifies the picture.
    auto it = m_pictures.find(bytes.constData());
    if (it != m_pictures.end()) return *it;
    return *m_pictures.insert(bytes.constData(), QImage::fromData(bytes));
}

QRectF LabelRenderer::rotateInto(QPainter& p, const QRectF& box) const {
    switch (m_job.geometry.direction) {
    case 90: // reads bottom to top
        p.translate(box.left(), box.bottom());
        p.rotate(-90);
        return QRectF(0, 0, box.height(), box.width());
    case 270: // reads top to bottom
        p.translate(box.right(), box.top());
        p.rotate(90);
        return QRectF(0, 0, box.height(), box.width());
    default:
        p.translate(box.topLeft());
        return QRectF(0, 0, box.width(), box.height());
    }
}

QImage LabelRenderer::pageImage(int page, double dpi) const {
    const QSizeF mm = m_job.geometry.paper;
    const double dpmm = dpi / 25.4;
    QImage img(std::max(1, int(std::lround(mm.width() * dpmm))),
               std::max(1, int(std::lround(mm.height() * dpmm))), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(std::lround(dpmm * 1000)));
    img.setDotsPerMeterY(int(std::lround(dpmm * 1000)));
    img.fill(Qt::white);
    QPainter p(&img);
    scaleToMillimetres(p);
    paintPage(p, page, dpmm);
    return img;
}

void LabelRenderer::paintPage(QPainter& p, int page, double dotsPerMm) const {
    const LabelGeometry& g = m_job.geometry;
    const int per = g.labelsPerPage();
    const size_t first = size_t(page) * size_t(per);
    for (size_t i = first; i < m_job.rows.size() && i < first + size_t(per); ++i) {
        p.save();
        p.translate(g.labelOrigin(int(i - first)));
        paintLabel(p, m_job.rows[i], dotsPerMm);
        p.restore();
    }
}

void LabelRenderer::paintLabel(QPainter& p, const LabelRow& row, double dotsPerMm) const {
    const LabelGeometry& g = m_job.geometry;
    // Pictures first, so texts and bars stay readable over them.
    if (m_job.showLogo && !row.LOGO.isEmpty() && !g.logo.isEmpty()) p.drawImage(g.logo, picture(row.LOGO));
    if (m_job.showDomesticLogo && !row.YULogo.isEmpty() && !g.domesticLogo.isEmpty())
        p.drawImage(g.domesticLogo, picture(row.YULogo));
    paintBarcode(p, row.NM, dotsPerMm);
    const QString* texts[4] = {&row.TN, &row.TN2, &row.TN3, &row.TN4};
    for (size_t i = 0; i < 4; ++i)
        if (g.descriptions[i].shown) paintText(p, g.descriptions[i], *texts[i]);
    if (g.extra.shown) paintExtraText(p);
}

void LabelRenderer::paintBarcode(QPainter& p, const QString& number, double dotsPerMm) const {
    const LabelGeometry::BarcodeBox& b = m_job.geometry.barcode;
    if (b.rect.width() <= 0 || b.rect.height() <= 0) return;
    p.save();
    QRectF area = rotateInto(p, b.rect);
    const Barcode::Pattern& pat = pattern(number);
    if (!pat.ok()) {
        // Never a wrong symbol: a visible mark and the reason.
        p.setPen(QPen(Qt::red, 0.3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(area.adjusted(0.15, 0.15, -0.15, -0.15));
        p.drawLine(area.topLeft(), area.bottomRight());
        p.drawLine(area.bottomLeft(), area.topRight());
        p.setFont(font(p, QStringLiteral("Arial"), 6, true));
        p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("BARKOD HATASI\n%1").arg(number));
        p.restore();
        return;
    }
    double module = b.narrowBar > 0 ? b.narrowBar : 0.254;
    if (dotsPerMm > 0) {
        // Whole dots per module, and bars starting on a dot, so every bar of a width is as wide as the
        // others.
        module = std::max(1.0, std::round(module * dotsPerMm)) / dotsPerMm;
        const QTransform t = p.deviceTransform();
        const QPointF d = t.map(QPointF(0, 0));
        const QPointF snapped(std::round(d.x()), std::round(d.y()));
        const QPointF shift = t.inverted().map(snapped);
        p.translate(shift);
        area.translate(-shift);
    }
    const double textHeight = b.humanReadable ? 8 * kMmPerPoint * 1.15 : 0;
    const double barHeight = std::max(0.0, area.height() - textHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(b.color);
    p.setRenderHint(QPainter::Antialiasing, false);
    // One call for all bars: a PDF then gets one graphics state, not one per bar.
    QVarLengthArray<QRectF, 128> rects;
    // Bars are left-aligned and cut at the box.
    for (const Barcode::Bar& bar : pat.bars) {
        const QRectF r =
            QRectF(bar.x * module, bar.top * barHeight, bar.width * module, bar.height * barHeight) & area;
        if (!r.isEmpty()) rects.append(r);
    }
    p.drawRects(rects.constData(), int(rects.size()));
    if (b.humanReadable) {
        p.setPen(b.color);
        p.setFont(font(p, QStringLiteral("Courier New"), 8));
        const double symbolWidth = pat.widthModules * module;
        const QRectF under = QRectF(0, barHeight, std::max(symbolWidth, 1.0), textHeight);
        // Centred under the bars, cut at the box (drawText clips to its rectangle).
        if (under.width() <= area.width())
            p.drawText(under, Qt::AlignHCenter | Qt::AlignTop, pat.text);
        else {
            p.setClipRect(area, Qt::IntersectClip);
            p.drawText(under, Qt::AlignHCenter | Qt::AlignTop, pat.text);
        }
    }
    p.restore();
}

void LabelRenderer::paintText(QPainter& p, const LabelGeometry::TextBox& box, const QString& text) const {
    if (box.fontPoints <= 0 || box.rect.width() <= 0 || box.rect.height() <= 0 || text.isEmpty()) return;
    p.save();
    const QRectF area = rotateInto(p, box.rect); // drawText clips to it
    QFont f = font(p, QStringLiteral("Arial"), box.fontPoints);
    f.setStrikeOut(box.strikeOut);
    p.setFont(f);
    p.setPen(box.color);
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    p.drawText(area, Qt::AlignLeft | Qt::AlignTop | (box.wordWrap ? Qt::TextWordWrap : 0), shown);
    p.restore();
}

void LabelRenderer::paintExtraText(QPainter& p) const {
    const LabelGeometry::ExtraText& e = m_job.geometry.extra;
    if (e.fontPoints <= 0 || e.text.isEmpty()) return;
    p.save();
    p.setFont(font(p, e.family, e.fontPoints, e.bold));
    p.setPen(Qt::black);
    QString shown = e.text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const int align = e.align == LabelGeometry::Align::Right    ? Qt::AlignRight
                      : e.align == LabelGeometry::Align::Center ? Qt::AlignHCenter
                                                                : Qt::AlignLeft;
    QRectF box = e.rect;
    if (e.autoSize) {
        // The box takes the size of its text.
        const QRectF need =
            p.fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), align | Qt::AlignTop, shown);
        box.setSize(need.size());
    }
    if (box.width() > 0 && box.height() > 0) {
        const QRectF area = rotateInto(p, box);
        p.drawText(area, align | Qt::AlignTop | Qt::TextWordWrap, shown);
    }
    p.restore();
}

void writePdf(const LabelRenderer& renderer, const QString& path) {
    const QSizeF paper = renderer.job().geometry.paper;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("\r\nPDF dosyası yazılamadı: %1\r\n%2").arg(path, file.errorString()));
    {
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("Velkora Etiket Basımı"));
        pdf.setResolution(1200);
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setPageSize(QPageSize(paper.isValid() && !paper.isEmpty() ? paper : QSizeF(210, 297),
                                  QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        QPainter p(&pdf);
        if (!p.isActive()) throw AppError(QStringLiteral("\r\nPDF dosyası yazılamadı: %1").arg(path));
        LabelRenderer::scaleToMillimetres(p);
        for (int page = 0; page < renderer.pageCount(); ++page) {
            if (page > 0) pdf.newPage();
            renderer.paintPage(p, page);
        }
    }
    if (!file.commit())
        throw AppError(QStringLiteral("\r\nPDF dosyası yazılamadı: %1\r\n%2").arg(path, file.errorString()));
}
