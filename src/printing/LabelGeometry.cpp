#include "LabelGeometry.h"

#include "common/TextRules.h"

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
    const int type = s.rapor_turu;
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
    g.marginBottom = s.MarginBottomx;
    g.marginLeft = s.MarginLeftx;
    g.marginRight = s.MarginRightx;
    g.marginTop = s.MarginTopx;

    // Paper: the label height, the roll's width; a named paper is the printer's.
    QSizeF paper(sheet ? 210.0 : s.ColumnWidthx * g.columns, s.etiket_yukseklik);
    const QStringList names = LayoutSettings::paperNames();
    g.paperName = s.pgtp >= 0 && s.pgtp < names.size() ? names[s.pgtp] : QString();
    const QSizeF named = namedPaper(g.paperName);
    if (named.isValid()) paper = named;
    g.landscape = s.orientationx == 1;
    // Landscape turns the page.
    g.paper = g.landscape ? paper.transposed() : paper;
    g.acrossFirst = s.rColumnTraversal != 0;
    g.direction = s.nesne_yonu == 1 ? 90 : s.nesne_yonu == 2 ? 270 : 0;
    g.columnWidth = s.ColumnWidthx - 2;
    g.bandHeight = s.etiket_yukseklik - 1;

    g.barcode.rect =
        QRectF(s.RzSpinEdit4, s.RzSpinEdit3, sheet ? s.RzSpinEdit2 - 0.5 : s.RzSpinEdit2, s.RzSpinEdit1);
    g.barcode.narrowBar = s.narrowBarWidth();
    g.barcode.humanReadable = s.PrintHumanReadablex;
    g.barcode.color = sheet ? s.ColorBox1 : QColor(Qt::black);

    for (size_t i = 0; i < 4; ++i) {
        const auto& d = s.tn[i];
        TextBox& t = g.descriptions[i];
        t.rect = QRectF(d.left, d.top, d.width, d.height);
        t.shown = d.show;
        t.fontPoints = int(whole(d.fontSize));
        t.color = sheet ? s.ColorBox2 : QColor(Qt::black);
        t.strikeOut = !sheet && i == 2 && s.tn3_uczl;
        t.wordWrap = !sheet;
    }

    g.extra.shown = s.ek_goster;
    g.extra.autoSize = !(s.ek_genislik != 0 && s.ek_yukseklik != 0);
    g.extra.text = s.ek_metin;
    g.extra.fontPoints = int(whole(s.ek_yazi_boyut));
    g.extra.family = s.ek_yazi_tip;
    g.extra.bold = s.ek_yazi_bold;
    g.extra.align = s.ek_hiza == 1 ? Align::Right : s.ek_hiza == 2 ? Align::Center : Align::Left;
    g.extra.rect = QRectF(whole(s.ek_sol), whole(s.ek_ust), whole(s.ek_genislik), whole(s.ek_yukseklik));

    g.logo = QRectF(s.logo_left, s.logo_top, s.logo_w, s.logo_h);
    g.domesticLogo = QRectF(s.ym_logo_left, s.ym_logo_top, s.ym_logo_w, s.ym_logo_h);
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
