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

struct Sequential {
    qint64 start = 0, end = 0;
    QString description; // "Toplu Tanım"
    QString picture = QStringLiteral("0000");
    bool usePicture = false;
    bool descriptionIsNumber = false;

    bool rangeValid() const { return start < end; }
    QString text(qint64 n) const;
};
// Appends one record (NM, TN) per number of the range; the last one stays current.
void run(RecordTable& table, const Sequential& s, const Progress& progress = {});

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
