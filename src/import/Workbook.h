#pragma once

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

// Reads the first worksheet of an Excel workbook (.xls through FreeXL, .xlsx
// through QuaZip and QXmlStreamReader), without any spreadsheet program.
// The kind of file is found from its content, not from its name.
namespace Workbook {

struct Cell {
    enum class Type { Empty, Text, Number, Date, Boolean, Error };
    Type type = Type::Empty;
    QString text;      // Text; Error: the error text ("#N/A")
    double number = 0; // Number; Boolean: 1 or 0
    QDate date;        // Date (a date-time keeps its date)
};

// The cell as text for a label record: text as it is, numbers in general
// form with up to 15 significant digits and the user's decimal separator,
// dates as dd.mm.yyyy, an empty cell as empty text.
QString cellText(const Cell& cell);

// The used range: the rectangle from the first to the last cell actually
// present (a cell holding a value), 1-based sheet coordinates. Empty when the
// sheet holds no value.
struct Range {
    int firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;
    bool isEmpty() const { return lastRow < firstRow || lastColumn < firstColumn; }
    int rowCount() const { return isEmpty() ? 0 : lastRow - firstRow + 1; }
};

class Reader {
public:
    virtual ~Reader() = default;
    virtual int sheetCount() const = 0;
    // The first worksheet's used range.
    virtual Range usedRange() = 0;
    // Calls `row` once for every row of the used range, top to bottom, with
    // `columns` cells starting at the range's first column (missing cells are
    // Empty). `index` counts from 1 within the range. Returning false stops.
    // Throws AppError when the sheet turns out to be damaged.
    virtual void readRows(int columns,
                          const std::function<bool(int index, const QVector<Cell>& cells)>& row) = 0;
};

// Opens a workbook. Throws AppError with a Turkish message for a file that is
// missing, not a workbook, damaged, truncated or encrypted.
std::unique_ptr<Reader> open(const QString& path);

} // namespace Workbook
