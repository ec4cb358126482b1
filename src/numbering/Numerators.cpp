#include "Numerators.h"

#include "Ean8.h"
#include "common/NumericPicture.h"
#include "records/RecordTable.h"

namespace Numerators {

namespace {
constexpr qint64 kProgressEvery = 1000;
}

QString Sequential::text(qint64 n) const {
    return usePicture ? NumericPicture::format(double(n), picture) : QString::number(n);
}

qint64 run(RecordTable& table, const Sequential& s, const Progress& progress, const StopRequested& stop) {
    return table.appendRun([&](RecordTable& r) {
        qint64 done = 0;
        for (qint64 n = s.start; n <= s.end; ++n) {
            const QString t = s.text(n);
            r.appendWithValues({t, s.descriptionIsNumber ? t : s.description});
            if (++done % kProgressEvery == 0) {
                if (progress) progress(done);
                if (stop && stop()) break;
            }
        }
        if (progress) progress(done);
    });
}

std::optional<qint64> Ean::firstTooLong() const {
    if (!fixedPrefix) return std::nullopt;
    const qint64 room = 7 - QString::number(start).size(); // digits left for the counter
    if (room <= 0) return count >= 1 ? std::optional<qint64>(1) : std::nullopt;
    qint64 limit = 1;
    for (qint64 i = 0; i < room; ++i)
        limit *= 10; // the first counter with room + 1 digits
    return limit <= count ? std::optional<qint64>(limit) : std::nullopt;
}

QString Ean::body(qint64 i) const {
    return fixedPrefix ? QString::number(start) + QString::number(i) : QString::number(start + i);
}

void run(RecordTable& table, const Ean& e, const Progress& progress) {
    table.appendRun([&](RecordTable& r) {
        for (qint64 i = 1; i <= e.count; ++i) {
            r.appendWithValues({Ean8::code(e.body(i)), QString(), QString()});
            if (i % kProgressEvery == 0 && progress) progress(i);
        }
    });
    table.first();
}

} // namespace Numerators
