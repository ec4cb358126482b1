#pragma once

#include "import/TextFile.h"

#include <QString>
#include <functional>

#include <utility>
#include <vector>

class RecordTable;

// The input files other programs leave beside the executable.
namespace BatchFiles {

// The largest TStokEx.txt read: its records are checked whole before any is
// taken. Text files are read line by line, whatever their size.
constexpr qint64 kMaxStockExBytes = qint64(64) << 20;

// Refuses, before anything is read, a file that is missing, no regular file
// (a pipe that would block the run, a device) or larger than `maxBytes`
// (none when negative). Throws AppError of kind Input.
void checkReadable(const QString& path, qint64 maxBytes = -1);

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
// Replaces every record by the TStokEx.txt records (number and description),
// in one transaction: the file holds the old records or all the new ones.
// `breathe` is called now and then. Throws AppError.
void replaceWithStockEx(RecordTable& table, const std::vector<StockEx>& records,
                        const std::function<void()>& breathe = {});

// Appends one record per line of a text file (TextFile::forEachLine) with the
// line as its barcode number, in one quiet batch; `breathe` is called now and
// then so the window can repaint. The file is checked whole first
// (TextFile::scan): one that cannot be read as text adds nothing. Returns the
// number of records added. Throws AppError.
int appendTextFile(RecordTable& table, const QString& path, const std::function<void()>& breathe = {});
// The same for a file scan() has already checked and found in `encoding`.
int appendLines(RecordTable& table, const QString& path, TextFile::Encoding encoding,
                const std::function<void()>& breathe = {});

} // namespace BatchFiles
