#pragma once

#include "import/Workbook.h"

#include <optional>

namespace Workbook {

// An Excel 97–2003 workbook (.xls) through FreeXL, which takes the sheet into
// memory when it opens the file (at most 65,536 rows).
class XlsReader final : public Reader {
public:
    // Throws AppError for a damaged or password-protected file.
    explicit XlsReader(const QString& path);
    ~XlsReader() override;
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    int sheetCount() const override { return m_sheetCount; }
    Range usedRange() override;
    void readRows(int columns,
                  const std::function<bool(int index, const QVector<Cell>& cells)>& row) override;

private:
    Cell cellAt(unsigned row, unsigned column) const; // 0-based

    QString m_path;
    const void* m_handle = nullptr;
    int m_sheetCount = 0;
    unsigned m_rows = 0, m_columns = 0; // of the first sheet
    std::optional<Range> m_range;
};

} // namespace Workbook
