#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class RecordTable;

// Rows of the first worksheet of a workbook as label records: columns 1 to 7
// of the used range are NM, TN, TN2, TN3, TN4, ADET and MENSEI.
namespace ExcelImport {

struct Result {
    bool noSheet = false;
    int added = 0;
    int rows = 0; // of the used range
    // Formula cells among those read whose result the file does not hold
    // (imported as the file has them, empty or 0): the first few names in
    // sheet order, and how many there are.
    QStringList unsureCells;
    int unsureCount = 0;
};

// Progress gets how far the reading is, as (done, total), from the start;
// the last call is (rows, rows). Throws AppError, saying how many records
// were added before the error; those stay.
Result run(const QString& path, RecordTable& table,
           const std::function<void(int done, int total)>& progress = {});

// What the user reads at the end: "İŞLEM TAMAMLANDI.", and the formula cells
// the file holds no result for, when there are any.
QString endMessage(const Result& result);

// "3" gives 3; empty text or text that is no whole number gives 1.
int quantity(const QString& trimmedText);

} // namespace ExcelImport
