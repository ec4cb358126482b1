#pragma once

#include <QString>
#include <functional>

class QFileDevice;

// Text files of barcode numbers, one a line, read piece by piece: a file of
// any size costs the same memory.
namespace TextFile {

enum class Encoding { Windows1254, Utf8, Utf8Bom, Utf16Le, Utf16Be };

// Lines are cut at this many characters: more than any record field holds.
constexpr qsizetype kKeepChars = 4096;

// Reads the whole file once without keeping it and decides how to read it: a
// byte-order mark says UTF-8 or UTF-16; without one, bytes that are valid
// UTF-8 with at least one multi-byte sequence are UTF-8, anything else is
// Windows-1254. Refuses, naming the file and line, a file that is no text:
// invalid UTF-8 after a UTF-8 mark, a dangling odd byte in UTF-16, a NUL
// character. `breathe` is called after every piece read, so the window can
// repaint. Throws AppError (kind Input).
Encoding scan(const QString& path, const std::function<void()>& breathe = {});

// Calls `line` for each line in file order, decoded as `encoding`: CR LF, LF
// or CR end a line and a final line break adds no line; lines are taken as
// they are (not trimmed, empty ones included). The checks of scan() hold
// again, for a file that changed since. Throws AppError (kind Input).
void forEachLine(const QString& path, Encoding encoding, const std::function<void(const QString&)>& line);

// Why a file operation failed, in Turkish: the system's own texts are not
// shown. `systemError` is errno (GetLastError on Windows) taken right after
// the failed call.
QString failureReason(const QString& path, const QFileDevice& file, int systemError);

// errno, or GetLastError on Windows.
int lastSystemError();

} // namespace TextFile
