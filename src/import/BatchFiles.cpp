#include "BatchFiles.h"

#include "common/AppError.h"
#include "common/Codepage.h"
#include "records/RecordTable.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace BatchFiles {

namespace {

AppError unreadable(const QString& path, const QString& reason) {
    return AppError(QStringLiteral("\r\nDosya okunamadı: %1\r\n%2").arg(QFileInfo(path).fileName(), reason),
                    AppError::Kind::Input);
}

AppError tooLarge(const QString& path, qint64 maxBytes) {
    return unreadable(path, QStringLiteral("Dosya çok büyük: en çok %1 MB okunur.").arg(maxBytes >> 20));
}

QByteArray readAll(const QString& path, qint64 maxBytes) {
    checkReadable(path, maxBytes);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        const int error = TextFile::lastSystemError();
        throw unreadable(path, TextFile::failureReason(path, f, error));
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(f.size(), maxBytes)));
    // The limit holds also for a file that grew after the check.
    char chunk[65536];
    for (;;) {
        const qint64 n = f.read(chunk, sizeof chunk);
        if (n < 0) {
            const int error = TextFile::lastSystemError();
            throw unreadable(path, TextFile::failureReason(path, f, error));
        }
        if (n == 0) break;
        if (bytes.size() + n > maxBytes) throw tooLarge(path, maxBytes);
        bytes.append(chunk, qsizetype(n));
    }
    return bytes;
}

AppError notStockEx(const QString& path, qsizetype record, qsizetype offset, const QString& what, int value,
                    int most) {
    return AppError(QStringLiteral("\r\n%1 geçerli bir TStokEx dosyası değil: %2. kaydın %3 %4, en çok %5 "
                                   "olabilir (dosyanın %6. baytı, 0'dan sayarak).")
                        .arg(QFileInfo(path).fileName())
                        .arg(record)
                        .arg(what)
                        .arg(value)
                        .arg(most)
                        .arg(offset),
                    AppError::Kind::Input);
}

} // namespace

void checkReadable(const QString& path, qint64 maxBytes) {
    const QFileInfo info(path);
    if (!info.exists()) throw unreadable(path, QStringLiteral("Dosya bulunamadı."));
    if (!info.isFile())
        throw unreadable(path, QStringLiteral("Düzenli bir dosya değil (klasör, boru ya da aygıt)."));
    if (maxBytes >= 0 && info.size() > maxBytes) throw tooLarge(path, maxBytes);
}

std::vector<StockEx> readStockEx(const QString& path) {
    constexpr int kRecord = 84, kNumber = 22, kDescription = 60;
    const QByteArray bytes = readAll(path, kMaxStockExBytes);
    std::vector<StockEx> out;
    if (bytes.size() > 0 && bytes.size() < kRecord)
        throw AppError(QStringLiteral("\r\n%1 geçerli bir TStokEx dosyası değil: %2 bayt, bir kayıt %3 "
                                      "bayttır.")
                           .arg(QFileInfo(path).fileName())
                           .arg(bytes.size())
                           .arg(kRecord),
                       AppError::Kind::Input);
    // Every record is checked before any is taken: a file that is not one is refused whole.
    for (qsizetype at = 0; at + kRecord <= bytes.size(); at += kRecord) {
        const auto* r = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
        const qsizetype record = at / kRecord + 1;
        if (r[0] > kNumber)
            throw notStockEx(path, record, at, QStringLiteral("barkod numarası uzunluğu"), r[0], kNumber);
        if (r[23] > kDescription)
            throw notStockEx(path, record, at + 23, QStringLiteral("açıklama uzunluğu"), r[23], kDescription);
    }
    out.reserve(size_t(bytes.size() / kRecord));
    for (qsizetype at = 0; at + kRecord <= bytes.size(); at += kRecord) {
        const char* r = bytes.constData() + at;
        out.push_back({Codepage::decode1254(QByteArray(r + 1, static_cast<unsigned char>(r[0]))),
                       Codepage::decode1254(QByteArray(r + 24, static_cast<unsigned char>(r[23])))});
    }
    return out;
}

void replaceWithStockEx(RecordTable& table, const std::vector<StockEx>& records,
                        const std::function<void()>& breathe) {
    table.replaceAll([&](RecordTable& t) {
        int i = 0;
        for (const StockEx& r : records) {
            t.append();
            t.setField(Field::NM, r.number);
            t.setField(Field::TN, r.description);
            t.post();
            if ((++i & 255) == 0 && breathe) breathe();
        }
    });
}

int appendLines(RecordTable& table, const QString& path, TextFile::Encoding encoding,
                const std::function<void()>& breathe) {
    return table.appendRun([&](RecordTable& t) {
        int added = 0;
        TextFile::forEachLine(path, encoding, [&](const QString& line) {
            t.appendWithValues({line});
            if ((++added & 1023) == 0 && breathe) breathe();
        });
    });
}

int appendTextFile(RecordTable& table, const QString& path, const std::function<void()>& breathe) {
    TextFile::Encoding encoding;
    try {
        encoding = TextFile::scan(path, breathe);
    } catch (const AppError& e) {
        throw AppError(e.message() + RecordTable::Batch::keptNote(0), e.kind());
    }
    return appendLines(table, path, encoding, breathe);
}

} // namespace BatchFiles
