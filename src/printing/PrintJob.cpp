#include "PrintJob.h"

#include "Barcode.h"

int PrintJob::pageCount() const {
    const int per = geometry.labelsPerPage();
    return rows.empty() ? 0 : int((rows.size() + size_t(per) - 1) / size_t(per));
}

QStringList PrintJob::barcodeFailures(int limit) const {
    QStringList out;
    const QString* previous = nullptr;
    for (const LabelRow& row : rows) {
        if (previous && *previous == row.NM) continue; // repeated labels of one record
        previous = &row.NM;
        const Barcode::Pattern p = Barcode::encode(barcodeType, row.NM);
        if (!p.ok()) {
            out << QStringLiteral("%1: %2").arg(row.NM, p.error);
            if (out.size() >= limit) break;
        }
    }
    return out;
}
