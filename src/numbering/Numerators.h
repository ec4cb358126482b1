#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class RecordTable;

// The two generators of label records.
namespace Numerators {

// Called now and then during a run with the number of records done.
using Progress = std::function<void(qint64 done)>;
// Asked now and then during a run: true stops it, keeping what it appended.
using StopRequested = std::function<bool()>;

struct Sequential {
    qint64 start = 0, end = 0;
    QString description; // "Toplu Tanım"
    QString picture = QStringLiteral("0000");
    bool usePicture = false;
    bool descriptionIsNumber = false;

    // Runs longer than this ask first.
    static constexpr qint64 kConfirmAbove = 1000000;

    bool rangeValid() const { return start < end; }
    qint64 count() const { return end - start + 1; }
    // The number's text: the picture when "Format Kullan" is ticked (an empty
    // picture gives plain numbers), otherwise the plain number.
    QString text(qint64 n) const;
};
// Appends one record (NM, TN) per number of the range, in order; the last one
// stays current. Returns the number of records appended, fewer than the range
// when `stop` asked to end early.
qint64 run(RecordTable& table, const Sequential& s, const Progress& progress = {},
           const StopRequested& stop = {});

struct Ean {
    qint64 start = 1, count = 1;
    bool fixedPrefix = false;

    // start + count beyond the seven-digit range.
    bool overflows() const { return start + count > 9999999; }
    // In fixed-prefix mode, the first count whose joined body has more than seven digits.
    std::optional<qint64> firstTooLong() const;
    QString body(qint64 i) const;
};
// Appends one record (NM, TN, TN2) per code and moves to the first record.
void run(RecordTable& table, const Ean& e, const Progress& progress = {});

} // namespace Numerators
