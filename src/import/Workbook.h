#pragma once

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

// Reads the first worksheet of an Excel workbook (.xls and .xlsx), without
// any spreadsheet program. The kind of file is found from its content, not
// from its name. Whatever the file holds, reading it takes bounded memory.
namespace Workbook {

struct Cell {
    enum class Type { Empty, Text, Number, Date, Boolean, Error };
    Type type = Type::Empty;
    QString text;      // Text; Error: the error text ("#N/A")
    double number = 0; // Number; Boolean: 1 or 0
    QDate date;        // Date (a date-time keeps its date)
    // A formula whose result the file does not really hold: none was saved,
    // or the workbook asks to be recalculated when opened and 0 or empty
    // text was saved. Such a cell counts as used even when Empty.
    bool unsure = false;
};

// The cell as text for a label record: text as it is, numbers in general
// form with up to 15 significant digits and the user's decimal separator,
// dates as dd.mm.yyyy, TRUE and FALSE as Turkish Excel shows them
// ("DOĞRU", "YANLIŞ"), an empty cell as empty text.
QString cellText(const Cell& cell);

// "B7" for row 7, column 2 (both 1-based).
QString cellName(int row, int column);

// The used range: the rectangle from the first to the last cell actually
// used (a cell holding a value, or a formula), 1-based sheet coordinates.
// Empty when the sheet holds no value.
struct Range {
    int firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;
    bool isEmpty() const { return lastRow < firstRow || lastColumn < firstColumn; }
    int rowCount() const { return isEmpty() ? 0 : lastRow - firstRow + 1; }
};

// One row of the used range: `index` counts from 1 within the range,
// `cells` start at the range's first column (missing cells are Empty).
struct Row {
    int index;
    int sheetRow;
    int firstColumn;
    const QVector<Cell>& cells;
};
using RowSink = std::function<bool(const Row& row)>; // false stops the reading
using Progress = std::function<void(double done)>;   // the share read, 0 to 1

class Reader {
public:
    virtual ~Reader() = default;
    // The number of worksheets; chart, dialog and macro sheets do not count.
    virtual int sheetCount() const = 0;
    // Reads the first worksheet from the top: calls `row` for every row of
    // its used range with `columns` cells, and `progress` now and then from
    // the start. Returns the used range. Throws AppError when the sheet turns
    // out to be damaged or too large to read.
    virtual Range readRows(int columns, const RowSink& row, const Progress& progress = {}) = 0;
};

// Opens a workbook. Throws AppError with a Turkish message for a file that is
// missing, not a workbook, damaged, truncated or encrypted.
std::unique_ptr<Reader> open(const QString& path);

} // namespace Workbook
