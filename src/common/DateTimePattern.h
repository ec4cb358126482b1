#pragma once

#include <QDateTime>
#include <QString>

// Date-time pictures as operators type them: dd mm yyyy yy hh nn ss zzz, with
// "mm" read as minutes when the letter token before it was the hour, and ':'
// the time separator. Every other character is copied.
namespace DateTimePattern {

QString format(const QString& pattern, const QDateTime& when);

} // namespace DateTimePattern
