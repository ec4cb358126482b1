#include "ExcelImport.h"

#include "Workbook.h"
#include "common/AppError.h"
#include "common/TextRules.h"
#include "records/RecordTable.h"

namespace ExcelImport {

namespace {
constexpr int kNamedCells = 10;
constexpr int kProgressSteps = 1000;
} // namespace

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
    if (progress) progress(0, kProgressSteps);
    table.appendRun([&](RecordTable&) {
        const Workbook::Range range = book->readRows(
            7,
            [&](const Workbook::Row& row) {
                const QVector<Workbook::Cell>& cells = row.cells;
                for (int c = 0; c < cells.size(); ++c) {
                    if (!cells[c].unsure) continue;
                    if (result.unsureCount++ < kNamedCells)
                        result.unsureCells << Workbook::cellName(row.sheetRow, row.firstColumn + c);
                }
                auto text = [&](int column) {
                    return TextRules::trimControl(Workbook::cellText(cells[column]));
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
                return true;
            },
            [&](double done) {
                if (progress) progress(int(done * kProgressSteps), kProgressSteps);
            });
        result.rows = range.rowCount();
    });
    if (progress) progress(result.rows, result.rows);
    return result;
}

QString endMessage(const Result& r) {
    QString text = QStringLiteral("İŞLEM TAMAMLANDI.");
    if (r.unsureCount > 0) {
        QString names = r.unsureCells.join(QStringLiteral(", "));
        if (r.unsureCount > r.unsureCells.size())
            names += QStringLiteral(" … (toplam %1 hücre)").arg(r.unsureCount);
        text +=
            QStringLiteral("\r\n\r\nDikkat: şu formül hücrelerinin sonucu dosyada kayıtlı değil; bu hücreler "
                           "dosyadaki hâliyle (boş ya da 0) alındı: %1\r\nDoğru değerler için dosyayı "
                           "Excel'de açıp kaydedin, sonra yeniden alın.")
                .arg(names);
    }
    return text;
}

} // namespace ExcelImport
