#include "LabelRenderer.h"

#include "common/AppError.h"

#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>
#include <QVarLengthArray>
#include <cmath>

namespace {
constexpr double kMmPerPoint = 25.4 / 72.0;
constexpr int kPatternCacheLimit = 4096;

// Device units (dots, pixels) per unit of the painter's coordinates.
double unitsPerUnit(const QPainter& p) {
    return std::sqrt(std::abs(p.combinedTransform().determinant()));
}

bool sameScale(double a, double b) {
    return std::abs(a - b) <= 1e-9 * std::max(a, b);
}
} // namespace

// Text laid out in the units of one device at one scale: the first line's
// top at 0, each next line the font's line spacing lower. (Qt rounds a
// font's metrics to whole device pixels: at 203 dpi that would put 8-point
// lines 4 % too far apart.)
struct LabelRenderer::TextBlock {
    QTextLayout layout;
    QRectF bounds; // of the lines, in device units
    double unitsPerMm = 0;
    int dpi = 0;

    // `width` above 0: lines are aligned in it (and wrapped, with
    // Qt::TextWordWrap); otherwise in the widest line.
    TextBlock(const QString& text, const DeviceFont& font, const QPaintDevice* device, double width,
              int flags)
        : layout(lines(text), font.font, device) {
        QTextOption option;
        option.setWrapMode((flags & Qt::TextWordWrap) && width > 0 ? QTextOption::WordWrap
                                                                   : QTextOption::ManualWrap);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        double y = 0, widest = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width > 0 ? width : 1e7);
            line.setPosition(QPointF(0, y));
            y += font.lineSpacing;
            widest = std::max(widest, line.naturalTextWidth());
        }
        layout.endLayout();
        const double room = width > 0 ? width : widest;
        double left = 0, right = 0;
        for (int i = 0; i < layout.lineCount(); ++i) {
            QTextLine line = layout.lineAt(i);
            const double free = room - line.naturalTextWidth();
            const double x = flags & Qt::AlignRight ? free : flags & Qt::AlignHCenter ? free / 2 : 0;
            line.setPosition(QPointF(x, line.y()));
            left = std::min(left, x);
            right = std::max(right, x + line.naturalTextWidth());
        }
        bounds = QRectF(left, 0, right - left, y);
    }

    void draw(QPainter& p, const QRectF& rect, int flags) const {
        QPointF at = rect.topLeft();
        if (flags & Qt::AlignVCenter)
            at.ry() += (rect.height() - bounds.height()) / 2;
        else if (flags & Qt::AlignBottom)
            at.ry() += rect.height() - bounds.height();
        // Cut at the rectangle only where the text leaves it: a clip for
        // every text would swell a PDF.
        const QRectF ink = bounds.translated(at);
        const double slack = 1e-6 * std::max(rect.width(), rect.height());
        if (rect.adjusted(-slack, -slack, slack, slack).contains(ink)) {
            layout.draw(&p, at);
            return;
        }
        p.save();
        p.setClipRect(rect, Qt::IntersectClip);
        layout.draw(&p, at);
        p.restore();
    }

    static QString lines(const QString& text) {
        QString t = text;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(u'\n', QChar::LineSeparator);
        return t;
    }
};

LabelRenderer::LabelRenderer(PrintJob job) : m_job(std::move(job)) {}

void LabelRenderer::scaleToMillimetres(QPainter& p) {
    const QPaintDevice* d = p.device();
    p.scale(d->logicalDpiX() / 25.4, d->logicalDpiY() / 25.4);
}

LabelRenderer::DeviceFont LabelRenderer::font(const TextStyle& style, const QPaintDevice* device,
                                              double unitsPerMm) const {
    const int dpi = device->logicalDpiY();
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(style.family)
                            .arg(style.points)
                            .arg(style.bold)
                            .arg(style.strikeOut)
                            .arg(dpi)
                            .arg(unitsPerMm, 0, 'g', 17);
    if (auto it = m_fonts.constFind(key); it != m_fonts.constEnd()) return *it;
    QFont f(style.family.isEmpty() ? QStringLiteral("Arial") : style.family);
    f.setBold(style.bold);
    f.setStrikeOut(style.strikeOut);
    // Hinting would fit the glyphs to whole pixels, away from their size.
    f.setHintingPreference(QFont::PreferNoHinting);
    // The line spacing asked at a size where whole pixels do not matter.
    QFont big(f);
    big.setPixelSize(4096);
    const double em = style.points * kMmPerPoint * unitsPerMm;
    DeviceFont sized{f, QFontMetricsF(big).lineSpacing() / 4096 * em};
    // The device turns points into its units by its own resolution: ask for
    // the size that makes the wanted millimetres at this scale.
    sized.font.setPointSizeF(std::max(em * 72.0 / dpi, 0.01));
    m_fonts.insert(key, sized);
    return sized;
}

void LabelRenderer::drawText(QPainter& p, const QRectF& rect, int flags, const QString& text,
                             const TextStyle& style) const {
    // A font asked for in a painter that measures in millimetres comes in
    // whole millimetres: the text is set in device units instead.
    const double s = unitsPerUnit(p);
    if (!(s > 0) || text.isEmpty()) return;
    p.save();
    p.scale(1 / s, 1 / s);
    const QRectF r(rect.topLeft() * s, rect.size() * s);
    const TextBlock block(text, font(style, p.device(), s), p.device(), r.width(), flags);
    block.draw(p, r, flags);
    p.restore();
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
    // The page's rows are made now: a run never holds all its rows at once.
    const std::vector<LabelRow> rows = m_job.rows.slice(size_t(page) * size_t(per), size_t(per));
    for (size_t i = 0; i < rows.size(); ++i) {
        p.save();
        p.translate(g.labelOrigin(int(i)));
        paintLabel(p, rows[i], dotsPerMm);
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
    if (!m_resolutions.contains(dotsPerMm)) m_resolutions << dotsPerMm;
    p.save();
    QRectF area = rotateInto(p, b.rect);
    const Barcode::Pattern& pat = pattern(number);
    // Measured as drawn on this device: a cut symbol would not scan.
    if (!pat.ok() || !m_job.geometry.symbolTooWide(pat.widthModules, dotsPerMm).isEmpty()) {
        // Never a wrong symbol: a visible mark and the reason.
        p.setPen(QPen(Qt::red, 0.3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(area.adjusted(0.15, 0.15, -0.15, -0.15));
        p.drawLine(area.topLeft(), area.bottomRight());
        p.drawLine(area.bottomLeft(), area.topRight());
        drawText(p, area, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("BARKOD HATASI\n%1").arg(number),
                 {QStringLiteral("Arial"), 6, true});
        p.restore();
        return;
    }
    const double module = m_job.geometry.module(dotsPerMm);
    if (dotsPerMm > 0) {
        // Bars start on a dot, so every bar of a width is as wide as the others.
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
        const TextStyle courier{QStringLiteral("Courier New"), 8};
        const double symbolWidth = pat.widthModules * module;
        const QRectF under = QRectF(0, barHeight, std::max(symbolWidth, 1.0), textHeight);
        // Centred under the bars, cut at the box (drawText clips to its rectangle).
        if (under.width() <= area.width())
            drawText(p, under, Qt::AlignHCenter | Qt::AlignTop, pat.text, courier);
        else {
            p.setClipRect(area, Qt::IntersectClip);
            drawText(p, under, Qt::AlignHCenter | Qt::AlignTop, pat.text, courier);
        }
    }
    p.restore();
}

QStringList LabelRenderer::barcodeFailures(int limit) const {
    return m_job.barcodeFailures(limit, m_resolutions.isEmpty() ? QList<double>{0} : m_resolutions);
}

void LabelRenderer::paintText(QPainter& p, const LabelGeometry::TextBox& box, const QString& text) const {
    if (box.fontPoints <= 0 || box.rect.width() <= 0 || box.rect.height() <= 0 || text.isEmpty()) return;
    p.save();
    const QRectF area = rotateInto(p, box.rect);
    p.setPen(box.color);
    drawText(p, area, Qt::AlignLeft | Qt::AlignTop | (box.wordWrap ? Qt::TextWordWrap : 0), text,
             {QStringLiteral("Arial"), double(box.fontPoints), false, box.strikeOut});
    p.restore();
}

void LabelRenderer::paintExtraText(QPainter& p) const {
    const LabelGeometry::ExtraText& e = m_job.geometry.extra;
    if (e.fontPoints <= 0 || e.text.isEmpty()) return;
    const double s = unitsPerUnit(p);
    if (!(s > 0)) return;
    const int align = e.align == LabelGeometry::Align::Right    ? Qt::AlignRight
                      : e.align == LabelGeometry::Align::Center ? Qt::AlignHCenter
                                                                : Qt::AlignLeft;
    // The same text on every label: laid out once for the device, not per label.
    const int dpi = p.device()->logicalDpiY();
    if (!m_extraText || !sameScale(m_extraText->unitsPerMm, s) || m_extraText->dpi != dpi) {
        const TextStyle style{e.family, double(e.fontPoints), e.bold};
        // A box sized by its text breaks lines only where the text does.
        const double width = m_job.geometry.direction == 0 ? e.rect.width() : e.rect.height(); // turned
        m_extraText = std::make_shared<TextBlock>(e.text, font(style, p.device(), s), p.device(),
                                                  e.autoSize ? 0 : width * s,
                                                  align | (e.autoSize ? 0 : Qt::TextWordWrap));
        m_extraText->unitsPerMm = s;
        m_extraText->dpi = dpi;
        ++m_extraTextLayouts;
    }
    QRectF box = e.rect;
    if (e.autoSize) {
        // The box takes the size of its text, turned with it.
        const QSizeF need = m_extraText->bounds.size() / s;
        box.setSize(m_job.geometry.direction == 0 ? need : need.transposed());
    }
    if (box.width() <= 0 || box.height() <= 0) return;
    p.save();
    p.setPen(Qt::black);
    const QRectF area = rotateInto(p, box);
    p.scale(1 / s, 1 / s);
    m_extraText->draw(p, QRectF(area.topLeft() * s, area.size() * s), align | Qt::AlignTop);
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
