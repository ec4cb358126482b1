#pragma once

#include <QByteArray>
#include <QString>

// The Turkish Windows code page (1254): label record text, ini files and the
// text files other programs hand us are all single-byte text in it.
namespace Codepage {

enum class TextEncoding { Windows1254, Utf8Bom, Utf16LeBom, Utf16BeBom };

QString decode1254(const QByteArray& bytes);
// Characters outside the code page become '?'.
QByteArray encode1254(const QString& text);

// What a single-byte text field of `width` bytes can hold of `text`:
// unmappable characters turned into '?', then cut to the width.
QString fitToField(const QString& text, int width);

// Reads text that starts with a UTF-8/UTF-16 byte-order mark in that
// encoding and anything else as Windows-1254.
QString decodeText(const QByteArray& bytes, TextEncoding* detected = nullptr);
QByteArray encodeText(const QString& text, TextEncoding encoding);

// Lines as they are: CR LF, LF or CR end a line; a final line break adds no line.
QStringList splitLines(const QString& text);

} // namespace Codepage
