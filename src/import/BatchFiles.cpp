#include "BatchFiles.h"

#include "common/AppError.h"
#include "common/Codepage.h"
#include "records/RecordTable.h"

#include <QFile>
#include <QFileInfo>

namespace BatchFiles {

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(
            QStringLiteral("\r\nDosya okunamadı: %1\r\n%2").arg(QFileInfo(path).fileName(), f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw AppError(
            QStringLiteral("\r\nDosya okunamadı: %1\r\n%2").arg(QFileInfo(path).fileName(), f.errorString()));
    return bytes;
}
} // namespace

QString readText(const QString& path) {
    return Codepage::decodeText(readAll(path));
}

QStringList readTextLines(const QString& path) {
    return Codepage::splitLines(readText(path));
}

std::vector<StockEx> readStockEx(const QString& path) {
    constexpr int kRecord = 84, kNumber = 22, kDescription = 60;
    const QByteArray bytes = readAll(path);
    std::vector<StockEx> out;
    out.reserve(size_t(bytes.size() / kRecord));
    for (qsizetype at = 0; at + kRecord <= bytes.size(); at += kRecord) {
        const char* r = bytes.constData() + at;
        const int n = std::min<int>(static_cast<unsigned char>(r[0]), kNumber);
        const int m = std::min<int>(static_cast<unsigned char>(r[23]), kDescription);
        out.push_back(
            {Codepage::decode1254(QByteArray(r + 1, n)), Codepage::decode1254(QByteArray(r + 24, m))});
    }
    return out;
}

int appendNumbers(RecordTable& table, const QString& text, const std::function<void()>& breathe) {
    RecordTable::Batch batch(table, true);
    int added = 0;
    qsizetype start = 0;
    const qsizetype n = text.size();
    auto add = [&](qsizetype end) {
        table.appendWithValues({text.mid(start, end - start)});
        if ((++added & 1023) == 0 && breathe) breathe();
    };
    // The same line rule as splitLines: CR LF, LF or CR; a final break adds no line.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        add(i);
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) add(n);
    return added;
}

} // namespace BatchFiles
