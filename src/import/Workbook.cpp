#include "Workbook.h"

#include "WorkbookFailure.h"
#include "XlsReader.h"
#include "XlsxReader.h"
#include "common/TextRules.h"

#include <QFile>

namespace Workbook {

QString cellText(const Cell& cell) {
    switch (cell.type) {
    case Cell::Type::Text:
    case Cell::Type::Error:
        return cell.text;
    case Cell::Type::Number:
        return TextRules::shortestDecimal(cell.number);
    case Cell::Type::Date:
        return cell.date.toString(QStringLiteral("dd.MM.yyyy"));
    case Cell::Type::Boolean:
        return cell.number != 0 ? QStringLiteral("DOĞRU") : QStringLiteral("YANLIŞ");
    case Cell::Type::Empty:
        break;
    }
    return {};
}

QString cellName(int row, int column) {
    QString letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.prepend(QChar(u'A' + (column - 1) % 26));
    return letters + QString::number(row);
}

std::unique_ptr<Reader> open(const QString& path) {
    QFile file(path);
    if (!file.exists()) Failure::raise(path, QStringLiteral("Dosya bulunamadı."));
    if (!file.open(QIODevice::ReadOnly))
        Failure::raise(
            path, QStringLiteral("Dosya açılamadı; başka bir program kullanıyor ya da erişim izni yok."));
    const QByteArray head = file.read(8);
    file.close();
    if (head.isEmpty()) Failure::raise(path, QStringLiteral("Dosya boş."));
    if (head.startsWith("PK\x03\x04")) return std::make_unique<XlsxReader>(path);
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1")) return std::make_unique<XlsReader>(path);
    Failure::raise(path, Failure::notWorkbook());
}

} // namespace Workbook
