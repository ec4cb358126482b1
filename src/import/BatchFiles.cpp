#include "BatchFiles.h"

#include "common/AppError.h"
#include "common/Codepage.h"

#include <QFile>
#include <QFileInfo>

namespace BatchFiles {

namespace {
QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("\r\nDosya okunamadı: %1\r\n%2").arg(QFileInfo(path).fileName(), f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("\r\nDosya okunamadı: %1\r\n%2").arg(QFileInfo(path).fileName(), f.errorString()));
    return bytes;
}
} // namespace

QStringList readTextLines(const QString& path) { return Codepage::splitLines(Codepage::decodeText(readAll(path))); }

std::vector<StockEx> readStockEx(const QString& path) {
    constexpr int kRecord = 84, kNumber = 22, kDescription = 60;
    const QByteArray bytes = readAll(path);
    std::vector<StockEx> out;
    out.reserve(size_t(bytes.size() / kRecord));
    for (qsizetype at = 0; at + kRecord <= bytes.size(); at += kRecord) {
        const char* r = bytes.constData() + at;
        const int n = std::min<int>(static_cast<unsigned char>(r[0]), kNumber);
        const int m = std::min<int>(static_cast<unsigned char>(r[23]), kDescription);
        out.push_back({Codepage::decode1254(QByteArray(r + 1, n)), Codepage::decode1254(QByteArray(r + 24, m))});
    }
    return out;
}

} // namespace BatchFiles
