#pragma once

#include "LabelGeometry.h"

#include <QByteArray>
#include <QString>
#include <vector>

// One label to print: the record's texts after the line-break rule and the
// pictures it carries (shared, not copied, between rows).
struct LabelRow {
    QString NM, TN, TN2, TN3, TN4;
    QByteArray LOGO, YULogo;
};

// What one print run hands to the output: the laid-out report and its rows.
struct PrintJob {
    LabelGeometry geometry;
    int barcodeType = 0;
    bool showLogo = false;
    bool showDomesticLogo = false;
    std::vector<LabelRow> rows;

    int pageCount() const;
    // Rows whose barcode number cannot be encoded, as "number: reason",
    // first ones first; the labels print with an error mark instead.
    QStringList barcodeFailures(int limit = 10) const;
};

// The printer setup of a report: kept between runs.
struct ReportSetup {
    QString templatePath; // named at start when the template file exists
    QString printerName;  // empty: the system default printer
    int copies = 1;
    QString paperBin;
};
