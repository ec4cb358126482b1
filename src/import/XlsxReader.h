#pragma once

#include "import/Workbook.h"
#include "import/WorkbookCells.h"

#include <QVector>
#include <memory>

class QuaZip;

namespace Workbook {

// An Office Open XML workbook (.xlsx, .xlsm). Only the shared strings and the
// number format of each cell style stay in memory; the sheet is streamed, so
// a million rows cost no more memory than ten. Every part is inflated within
// limits of size and ratio, and parsed without ever holding a whole text run.
class XlsxReader final : public Reader {
public:
    // Throws AppError when the package holds no readable workbook.
    explicit XlsxReader(const QString& path);
    ~XlsxReader() override;

    int sheetCount() const override { return m_sheetCount; }
    Range readRows(int columns, const RowSink& row, const Progress& progress) override;

private:
    using CellSink = std::function<bool(int row, int column, Cell&& cell)>;
    // Calls `cell` for every used cell of the first worksheet, in sheet order.
    void scanSheet(const CellSink& cell, detail::Meter& meter);
    void readWorkbook(const QString& part);
    void readSharedStrings(detail::Meter& meter);
    void readStyles(const QString& part);
    qint64 partSize(const QString& part) const;

    QString m_path;
    std::unique_ptr<QuaZip> m_zip;
    QString m_sheetPart, m_stringsPart;
    int m_sheetCount = 0;
    bool m_date1904 = false;
    bool m_recalculateOnLoad = false;               // calcPr fullCalcOnLoad
    std::unique_ptr<detail::StringTable> m_strings; // read with the first rows
    QVector<detail::Shown> m_styles;                // by cell style index
};

} // namespace Workbook
