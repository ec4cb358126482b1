#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class RecordTable;
#include <utility>
#include <vector>

// The input files other programs leave beside the executable.
namespace BatchFiles {

// Text lines as they are: byte-order marks honoured, Windows-1254 otherwise,
// a final line break adds no line. Throws AppError when the file cannot be read.
QStringList readTextLines(const QString& path);
// The whole text, decoded the same way.
QString readText(const QString& path);

// TStokEx.txt: 84-byte records (length, 22 bytes number, length, 60 bytes
// description); bytes after the last whole record are ignored, a length
// larger than its field takes the whole field. Throws AppError.
struct StockEx {
    QString number;
    QString description;
};
std::vector<StockEx> readStockEx(const QString& path);

// Appends one record per line of the text (lines as readTextLines gives
// them) with the line as its barcode number, in one quiet batch, without
// holding all lines at once; `breathe` is called now and then so the window
// can repaint. Returns the number of records added.
int appendNumbers(RecordTable& table, const QString& text, const std::function<void()>& breathe = {});

} // namespace BatchFiles
