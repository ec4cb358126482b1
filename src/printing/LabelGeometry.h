#pragma once

#include "layout/LayoutSettings.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <array>
#include <utility>

// Where everything goes, in millimetres, for one report type and the layout
// settings: the page, the columns, the label band and every component box
// (measured from the band's top-left corner). No painting here.
struct LabelGeometry {
    enum class Report { None, Sheet, Roll };
    enum class Align { Left, Right, Center };

    Report report = Report::None;
    int columns = 0;
    double marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
    QString paperName;
    QSizeF paper; // width x height as the page is used (orientation applied)
    bool landscape = false;
    bool acrossFirst = false; // traversal: left to right before the next row
    int direction = 0;        // 0, 90 or 270 degrees
    double columnWidth = 0;   // label width - 2
    double bandHeight = 0;    // label height - 1
    QSizeF label;             // the label as set, from the band's top-left corner

    struct BarcodeBox {
        QRectF rect;
        double narrowBar = 0.254;
        bool humanReadable = true;
        QColor color = Qt::black;
    } barcode;
    struct TextBox {
        QRectF rect;
        bool shown = false;
        int fontPoints = 0;
        QColor color = Qt::black;
        bool strikeOut = false;
        bool wordWrap = false;
    };
    std::array<TextBox, 4> descriptions;
    struct ExtraText {
        bool shown = false;
        bool autoSize = true;
        QString text;
        int fontPoints = 0;
        QString family;
        bool bold = false;
        Align align = Align::Left;
        QRectF rect;
    } extra;
    QRectF logo, domesticLogo;

    // Columns spread evenly over the printable width; labels go down a page
    // until the next would not fit.
    int rowsPerPage() const;
    int labelsPerPage() const { return rowsPerPage() * std::max(columns, 1); }
    // Top-left corner of the label with this index on its page.
    QPointF labelOrigin(int indexOnPage) const;

    // One module as drawn: the narrow-bar width, on raster devices (dots per
    // mm above 0) rounded to whole dots, at least one.
    double module(double dotsPerMm = 0) const;
    // The room along the bars: the box's width, or its height when turned.
    double barcodeLength() const;
    // Why a symbol this many modules wide cannot be drawn whole in the
    // barcode box at this resolution; empty when it fits (or no box is drawn).
    QString symbolTooWide(double modules, double dotsPerMm = 0) const;
    // The blank space, in mm, before and after a symbol this many modules
    // wide, along the bars, up to the edges of the label.
    std::pair<double, double> gapsAround(double modules) const;
    // One line per side where that space is narrower than the type's quiet
    // zone; the side after the symbol only when its width is known (above 0).
    QStringList quietZoneShortfalls(int type, double modules) const;

    static LabelGeometry compute(const LayoutSettings& s);
    // The size a paper name stands for (width x height), in mm; empty when unknown.
    static QSizeF namedPaper(const QString& name);
};
