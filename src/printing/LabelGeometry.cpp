#include "LabelGeometry.h"

#include "Barcode.h"
#include "common/TextRules.h"

#include <QLocale>

#include <cmath>

namespace {
double whole(double v) {
    return TextRules::roundHalfEven(v);
}
} // namespace

QSizeF LabelGeometry::namedPaper(const QString& name) {
    if (name == QLatin1String("A4")) return {210, 297};
    // "W x H" in inches.
    const QStringList parts = name.split(QStringLiteral(" x "));
    if (parts.size() != 2) return {};
    bool okW = false, okH = false;
    const double w = parts[0].toDouble(&okW), h = parts[1].toDouble(&okH);
    if (!okW || !okH) return {};
    return {w * 25.4, h * 25.4};
}

LabelGeometry LabelGeometry::compute(const LayoutSettings& s) {
    LabelGeometry g;
    const int type = s.reportType;
    if (type >= 0 && type <= 6) {
        g.report = Report::Sheet;
        g.columns = type + 1;
    } else if (type >= 8 && type <= 11) {
        g.report = Report::Roll;
        g.columns = type - 7;
    } else {
        return g;
    }
    const bool sheet = g.report == Report::Sheet;
    g.marginBottom = s.marginBottom;
    g.marginLeft = s.marginLeft;
    g.marginRight = s.marginRight;
    g.marginTop = s.marginTop;

    // Paper: the label height, the roll's width; a named paper is the printer's.
    QSizeF paper(sheet ? 210.0 : s.labelWidth * g.columns, s.labelHeight);
    const QStringList names = LayoutSettings::paperNames();
    g.paperName = s.paper >= 0 && s.paper < names.size() ? names[s.paper] : QString();
    const QSizeF named = namedPaper(g.paperName);
    if (named.isValid()) paper = named;
    g.landscape = s.orientation == 1;
    // Landscape turns the page.
    g.paper = g.landscape ? paper.transposed() : paper;
    g.acrossFirst = s.columnTraversal != 0;
    g.direction = s.rotation == 1 ? 90 : s.rotation == 2 ? 270 : 0;
    g.columnWidth = s.labelWidth - 2;
    g.bandHeight = s.labelHeight - 1;
    g.label = QSizeF(s.labelWidth, s.labelHeight);

    g.barcode.rect =
        QRectF(s.barcodeLeft, s.barcodeTop, sheet ? s.barcodeWidth - 0.5 : s.barcodeWidth, s.barcodeHeight);
    g.barcode.narrowBar = s.narrowBarWidth();
    g.barcode.humanReadable = s.humanReadable;
    g.barcode.color = sheet ? s.barColor : QColor(Qt::black);

    for (size_t i = 0; i < 4; ++i) {
        const auto& d = s.descriptions[i];
        TextBox& t = g.descriptions[i];
        t.rect = QRectF(d.left, d.top, d.width, d.height);
        t.shown = d.show;
        t.fontPoints = int(whole(d.fontSize));
        t.color = sheet ? s.textColor : QColor(Qt::black);
        t.strikeOut = !sheet && i == 2 && s.line3StruckThrough;
        t.wordWrap = !sheet;
    }

    g.extra.shown = s.extraShown;
    g.extra.autoSize = !(s.extraWidth != 0 && s.extraHeight != 0);
    g.extra.text = s.extraText;
    g.extra.fontPoints = int(whole(s.extraFontSize));
    g.extra.family = s.extraFontName;
    g.extra.bold = s.extraBold;
    g.extra.align = s.extraAlignment == 1 ? Align::Right : s.extraAlignment == 2 ? Align::Center : Align::Left;
    g.extra.rect = QRectF(whole(s.extraLeft), whole(s.extraTop), whole(s.extraWidth), whole(s.extraHeight));

    g.logo = QRectF(s.logoLeft, s.logoTop, s.logoWidth, s.logoHeight);
    g.domesticLogo = QRectF(s.domesticLogoLeft, s.domesticLogoTop, s.domesticLogoWidth, s.domesticLogoHeight);
    return g;
}

int LabelGeometry::rowsPerPage() const {
    const double printable = paper.height() - marginTop - marginBottom;
    if (bandHeight <= 0) return 1;
    return std::max(1, int(std::floor(printable / bandHeight + 1e-9)));
}

QPointF LabelGeometry::labelOrigin(int indexOnPage) const {
    const int cols = std::max(columns, 1);
    const int rows = rowsPerPage();
    const int col = acrossFirst ? indexOnPage % cols : indexOnPage / rows;
    const int row = acrossFirst ? indexOnPage / cols : indexOnPage % rows;
    const double printableWidth = paper.width() - marginLeft - marginRight;
    return {marginLeft + col * printableWidth / cols, marginTop + row * std::max(bandHeight, 0.0)};
}

double LabelGeometry::module(double dotsPerMm) const {
    const double m = barcode.narrowBar > 0 ? barcode.narrowBar : 0.254;
    if (dotsPerMm <= 0) return m;
    // Every bar of a width gets as many dots as the others: scanners need that.
    return std::max(1.0, std::round(m * dotsPerMm)) / dotsPerMm;
}

double LabelGeometry::barcodeLength() const {
    return direction == 0 ? barcode.rect.width() : barcode.rect.height();
}

namespace {
// Two decimals, rounded towards the side that keeps the comparison true: a
// gap shown as 2,79 is never enough for a need shown as 2,79.
QString mm(double v, bool up = false) {
    const double hundredths = up ? std::ceil(v * 100 - 1e-6) : std::floor(v * 100 + 1e-6);
    return QLocale().toString(hundredths / 100, 'f', 2);
}
} // namespace

QString LabelGeometry::symbolTooWide(double modules, double dotsPerMm) const {
    const double room = barcodeLength();
    if (room <= 0 || barcode.rect.width() <= 0 || barcode.rect.height() <= 0) return {};
    const double width = modules * module(dotsPerMm);
    if (width <= room + 1e-6) return {};
    return QStringLiteral("barkod kutuya sığmıyor (%1 mm, kutu %2 mm)").arg(mm(width, true), mm(room));
}

std::pair<double, double> LabelGeometry::gapsAround(double modules) const {
    const double w = modules * module();
    const QRectF& r = barcode.rect;
    switch (direction) {
    case 90: // bottom to top
        return {label.height() - r.bottom(), r.bottom() - w};
    case 270: // top to bottom
        return {r.top(), label.height() - r.top() - w};
    default:
        return {r.left(), label.width() - r.left() - w};
    }
}

QStringList LabelGeometry::quietZoneShortfalls(int type, double modules) const {
    if (barcode.rect.width() <= 0 || barcode.rect.height() <= 0) return {};
    const Barcode::QuietZone q = Barcode::quietZone(type);
    const auto [before, after] = gapsAround(modules);
    const char* const sides[3][2] = {
        {"solundaki", "sağındaki"}, {"altındaki", "üstündeki"}, {"üstündeki", "altındaki"}};
    const int d = direction == 90 ? 1 : direction == 270 ? 2 : 0;
    QStringList out;
    auto check = [&](double gap, double need, const char* side) {
        const double needMm = q.inMm ? need : need * module();
        if (gap + 1e-6 >= needMm) return;
        QString line = QStringLiteral("Barkodun %1 boşluk %2 mm; %3 için en az %4 mm")
                           .arg(QString::fromUtf8(side), mm(std::max(gap, 0.0)), Barcode::shortName(type),
                                mm(needMm, true));
        if (!q.inMm) line += QStringLiteral(" (%1 modül)").arg(need);
        out << line + QStringLiteral(" gerekir.");
    };
    check(before, q.before, sides[d][0]);
    if (modules > 0) check(after, q.after, sides[d][1]);
    return out;
}
