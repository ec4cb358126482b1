#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include <utility>
#include <vector>

class RecordTable;

// The input files other programs leave beside the executable.
namespace BatchFiles {

// The largest input file read: the records made of it must fit in memory.
constexpr qint64 kMaxFileBytes = qint64(64) << 20;

// Refuses, before anything is read, a file that is no regular file (a pipe
// that would block the run, a device) or is larger than kMaxFileBytes.
// Throws AppError of kind Input.
void checkReadable(const QString& path);

// Text lines as they are: byte-order marks honoured, Windows-1254 otherwise,
// a final line break adds no line. Throws AppError (kind Input) when the file
// cannot be read.
QStringList readTextLines(const QString& path);
// The whole text, decoded the same way.
QString readText(const QString& path);

// TStokEx.txt: 84-byte records (length, 22 bytes number, length, 60 bytes
// description); bytes after the last whole record are ignored. A file that
// is not one - a length larger than its field, a non-empty file shorter than
// one record - is refused whole, naming the record and byte offset of the
// first fault. Throws AppError (kind Input).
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
