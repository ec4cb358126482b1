#pragma once

#include <QString>
#include <optional>

// Numbers copied from another program, read from the clipboard text.
namespace ClipboardRead {

constexpr int kNumberLength = 15;

// The clipboard text as the program reads it: through a plain text buffer
// (line breaks of any kind, line and paragraph separators become one line
// break, no-break spaces blanks), trimmed.
QString bufferText(const QString& clipboard);

// The length of the text as a Windows text box counts it: every line break
// (CR LF, LF or CR) is two characters, CR and LF.
qsizetype windowsLength(const QString& text);

// "As it is": the trimmed text must be exactly 15 characters long, counted as
// windowsLength() does; its first line is the number.
std::optional<QString> asIs(const QString& trimmedBuffer);

// "Parsed": line 1 "label: description", line 2 "label: number - DNO..."
// (the two characters before "DNO" are a separator).
struct Parsed {
    QString number;
    QString description;
    QString reference; // from "DNO" to the end of line 2
};
// Nothing when there are fewer than two lines or no number.
std::optional<Parsed> parse(const QString& trimmedBuffer, bool dnoToDn);

} // namespace ClipboardRead
