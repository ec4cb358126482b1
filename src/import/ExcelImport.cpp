#include "ExcelImport.h"

#include "Workbook.h"
#include "common/AppError.h"
#include "common/TextRules.h"
#include "records/RecordTable.h"

#include <limits>

namespace ExcelImport {

int quantity(const QString& t) {
    if (t.isEmpty()) return 1;
    qsizetype i = 0;
    if (t[0] == u'+' || t[0] == u'-') ++i;
    if (i == t.size()) return 1;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9') return 1;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? v : 1;
}

Result run(const QString& path, RecordTable& table, const std::function<void(int, int)>& progress) {
    Result result;
    const std::unique_ptr<Workbook::Reader> book = Workbook::open(path);
    if (book->sheetCount() <= 0) {
        result.noSheet = true;
        return result;
    }
    const Workbook::Range range = book->usedRange();
    const int total = range.rowCount();
    if (progress) progress(0, total);
    table.appendRun([&](RecordTable&) {
        book->readRows(7, [&](int index, const QVector<Workbook::Cell>& cells) {
            auto text = [&](int column) {
                return TextRules::trimControl(Workbook::cellText(cells.value(column)));
            };
            if (!text(0).isEmpty()) {
                table.append();
                for (int c = 0; c < 5; ++c)
                    table.setField(static_cast<Field>(c), text(c));
                table.setAdet(quantity(text(5)));
                table.setField(Field::MENSEI, text(6));
                table.post();
                ++result.added;
            }
            if (progress && ((index & 255) == 0 || index == total)) progress(index, total);
            return true;
        });
    });
    return result;
}

} // namespace ExcelImport
