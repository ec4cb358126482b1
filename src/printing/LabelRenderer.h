#pragma once

#include "Barcode.h"
#include "PrintJob.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

// Paints label pages on any painter: preview, printer, PDF and PNG all use
// it, so a page looks the same everywhere. The painter must measure in
// millimetres (see scaleToMillimetres). On raster devices pass the device's
// dots per millimetre so that every bar is a whole number of dots.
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

private:
    void paintBarcode(QPainter& p, const QString& number, double dotsPerMm) const;
    void paintText(QPainter& p, const LabelGeometry::TextBox& box, const QString& text) const;
    void paintExtraText(QPainter& p) const;
    const Barcode::Pattern& pattern(const QString& number) const;
    const QImage& picture(const QByteArray& bytes) const;
    // Turns the painter so that content drawn into the returned rectangle
    // lands rotated inside `box`.
    QRectF rotateInto(QPainter& p, const QRectF& box) const;
    QFont font(const QPainter& p, const QString& family, double points, bool bold = false) const;

    PrintJob m_job;
    mutable QHash<QString, Barcode::Pattern> m_patterns;
    mutable QHash<const char*, QImage> m_pictures;
    mutable QHash<QString, QFont> m_fonts;
};

// Writes every page of the job to a PDF file. Throws AppError.
void writePdf(const LabelRenderer& renderer, const QString& path);
