#pragma once

#include "import/Workbook.h"

#include <QStringList>
#include <QVector>
#include <memory>
#include <optional>

class QuaZip;

namespace Workbook {

// An Office Open XML workbook (.xlsx, .xlsm). Only the shared strings and the
// number format of each cell style stay in memory; the sheet itself is
// streamed on every pass, so a million rows cost no more memory than ten.
class XlsxReader final : public Reader {
public:
    // Throws AppError when the package holds no readable workbook.
    explicit XlsxReader(const QString& path);
    ~XlsxReader() override;

    int sheetCount() const override { return m_sheetCount; }
    Range usedRange() override;
    void readRows(int columns,
                  const std::function<bool(int index, const QVector<Cell>& cells)>& row) override;

    // How a cell style shows a number.
    enum class Shown : char { AsNumber, AsDate, AsTime };

private:
    // Calls `cell` for every cell holding a value, in sheet order, with its
    // 1-based row and column; returning false stops.
    void streamSheet(const std::function<bool(int row, int column, const Cell& cell)>& cell);
    void readWorkbook(const QString& part, QString* firstSheetId);
    void readSharedStrings(const QString& part);
    void readStyles(const QString& part);
    Cell numberCell(double value, int style) const;

    QString m_path;
    std::unique_ptr<QuaZip> m_zip;
    QString m_sheetPart;
    int m_sheetCount = 0;
    bool m_date1904 = false;
    QStringList m_strings;
    QVector<Shown> m_styles; // by cell style index
    std::optional<Range> m_range;
};

} // namespace Workbook
