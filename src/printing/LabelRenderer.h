#pragma once

#include "Barcode.h"
#include "PrintJob.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <memory>

// Paints label pages on any painter: preview, printer, PDF and PNG all use
// it, so a page looks the same everywhere. The painter must measure in
// millimetres (see scaleToMillimetres). On raster devices pass the device's
// dots per millimetre so that every bar is a whole number of dots. Text is
// set in the device's own units, so a size in points is exact everywhere.
// The rows of a page are made when the page is painted.
class LabelRenderer {
public:
    explicit LabelRenderer(PrintJob job);

    int pageCount() const { return m_job.pageCount(); }
    const PrintJob& job() const { return m_job; }
    void paintPage(QPainter& p, int page, double dotsPerMm = 0) const;
    void paintLabel(QPainter& p, const LabelRow& row, double dotsPerMm = 0) const;

    // Makes the painter measure in millimetres on its device.
    static void scaleToMillimetres(QPainter& p);
    // A page as an image at the given resolution, white background.
    QImage pageImage(int page, double dpi) const;
    // How often the extra text has been laid out: once per device and scale,
    // however many labels carry it.
    int extraTextLayouts() const { return m_extraTextLayouts; }
    // The job's barcode failures at every resolution painted so far (at the
    // nominal bar width before any painting): what carries the error mark.
    QStringList barcodeFailures(int limit = 10) const;

private:
    void paintBarcode(QPainter& p, const QString& number, double dotsPerMm) const;
    void paintText(QPainter& p, const LabelGeometry::TextBox& box, const QString& text) const;
    void paintExtraText(QPainter& p) const;
    const Barcode::Pattern& pattern(const QString& number) const;
    const QImage& picture(const QByteArray& bytes) const;
    // Turns the painter so that content drawn into the returned rectangle
    // lands rotated inside `box`.
    QRectF rotateInto(QPainter& p, const QRectF& box) const;
    struct TextStyle {
        QString family;
        double points = 0;
        bool bold = false;
        bool strikeOut = false;
    };
    struct TextBlock;
    // As QPainter::drawText(rect, flags, text): the lines from the top (or
    // centred, or at the bottom), one per line break, wrapped with
    // Qt::TextWordWrap, cut at the rectangle. Unlike it, the type is exactly
    // as big as asked on every device and the lines are the font's own line
    // spacing apart.
    void drawText(QPainter& p, const QRectF& rect, int flags, const QString& text,
                  const TextStyle& style) const;
    struct DeviceFont {
        QFont font;
        double lineSpacing = 0; // device units, unrounded
    };
    // The font for a painter that measures in device units.
    DeviceFont font(const TextStyle& style, const QPaintDevice* device, double unitsPerMm) const;

    PrintJob m_job;
    mutable QHash<QString, Barcode::Pattern> m_patterns;
    mutable QHash<const char*, QImage> m_pictures;
    mutable QHash<QString, DeviceFont> m_fonts;
    // The extra text is the same on every label: laid out once per device.
    mutable std::shared_ptr<TextBlock> m_extraText;
    mutable int m_extraTextLayouts = 0;
    mutable QList<double> m_resolutions; // dots per mm painted at, 0 for vector devices
};

// Writes every page of the job to a PDF file. Throws AppError.
void writePdf(const LabelRenderer& renderer, const QString& path);
