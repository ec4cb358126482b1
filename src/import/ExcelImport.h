#pragma once

#include <QString>
#include <functional>

class RecordTable;

// Rows of the first worksheet of a workbook as label records: columns 1 to 7
// of the used range are NM, TN, TN2, TN3, TN4, ADET and MENSEI.
namespace ExcelImport {

struct Result {
    bool noSheet = false;
    int added = 0;
};

// Progress gets the row done and the row count. Throws AppError, saying how
// many records were added before the error; those stay.
Result run(const QString& path, RecordTable& table,
           const std::function<void(int done, int total)>& progress = {});

// "3" gives 3; empty text or text that is no whole number gives 1.
int quantity(const QString& trimmedText);

} // namespace ExcelImport
