#pragma once

#include "import/Workbook.h"
#include "import/WorkbookCells.h"

#include <QVector>
#include <memory>

namespace Workbook {

class CompoundStream;
struct BiffRecord;

// An Excel 5 to 2003 workbook (.xls): the BIFF records of the compound file's
// workbook stream, read from the file as they are needed. Memory follows the
// cells actually present, never the sheet size a DIMENSION record claims.
// Formula cells give the result Excel saved with them.
class XlsReader final : public Reader {
public:
    // Throws AppError for a damaged or password-protected file.
    explicit XlsReader(const QString& path);
    ~XlsReader() override;
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    int sheetCount() const override { return m_sheetCount; }
    Range readRows(int columns, const RowSink& row, const Progress& progress) override;

private:
    // A used cell of the first worksheet, its record and, in a MULRK, which
    // of the record's cells. Returning false stops.
    using CellSink = std::function<bool(int row, int column, qint64 offset, int part, Cell&& cell)>;
    void scanSheet(bool decode, const CellSink& sink, detail::Meter& meter);
    // False past the end of the stream.
    bool readRecord(qint64 offset, BiffRecord& record) const;
    void readGlobals();
    void readStrings(detail::Meter& meter);
    bool isDialogSheet(qint64 offset) const;
    QString byteString(const char* bytes, qsizetype size) const;
    Cell numberCell(double value, int xf) const;
    // Decodes the cell of `record` (part `part` of a MULRK); sets `used`
    // to whether it holds a value.
    Cell decodeCell(const BiffRecord& record, int part, bool decode, bool& used) const;

    QString m_path;
    std::unique_ptr<CompoundStream> m_stream;
    bool m_biff8 = true;
    bool m_date1904 = false;
    int m_codepage = 1252;
    int m_sheetCount = 0;
    qint64 m_sheetStart = -1, m_sheetEnd = 0; // the first worksheet's records
    qint64 m_stringsAt = -1;                  // the SST record
    QVector<detail::Shown> m_xfShown;         // how each XF shows a number
    std::unique_ptr<detail::StringTable> m_strings;
};

} // namespace Workbook
