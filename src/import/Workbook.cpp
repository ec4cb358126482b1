#include "Workbook.h"

#include "WorkbookFailure.h"
#include "XlsReader.h"
#include "XlsxReader.h"
#include "common/TextRules.h"

#include <QFile>
#include <QtEndian>

namespace Workbook {

namespace {

// Just enough of an OLE compound file to tell what it holds: its directory
// and the first bytes of a stream. Anything it cannot follow counts as absent;
// FreeXL then has its say on the file.
class CompoundFile {
public:
    struct Entry {
        QString name;
        char type = 0; // 2: a stream
        quint32 start = 0;
        quint64 size = 0;
    };

    explicit CompoundFile(QFile& file) : m_file(file) {
        if (!file.seek(0)) return;
        const QByteArray header = file.read(512);
        if (header.size() < 512) return;
        const int shift = qFromLittleEndian<quint16>(header.constData() + 0x1E);
        if (shift != 9 && shift != 12) return;
        m_sectorSize = qint64(1) << shift;
        m_sectors = (file.size() - 512) / m_sectorSize + 1;
        m_miniCutoff = u32(header, 0x38);

        // The allocation table's sectors: 109 listed in the header, the rest in a chain.
        QList<quint32> fatSectors;
        for (int i = 0; i < 109; ++i)
            fatSectors << u32(header, 0x4C + 4 * i);
        quint32 next = u32(header, 0x44);
        for (qint64 hops = 0; next < kLastSector && hops < m_sectors; ++hops) {
            const QByteArray s = sector(next);
            if (s.isEmpty()) return;
            for (qint64 at = 0; at + 4 < m_sectorSize; at += 4)
                fatSectors << u32(s, at);
            next = u32(s, m_sectorSize - 4);
        }
        for (quint32 id : fatSectors) {
            if (id >= kLastSector) continue;
            const QByteArray s = sector(id);
            if (s.isEmpty()) return;
            m_fat += s;
            if (m_fat.size() / 4 >= m_sectors) break;
        }

        // The directory: 128-byte entries, each a UTF-16 name and its length in bytes first.
        next = u32(header, 0x30);
        for (qint64 hops = 0; next < kLastSector && hops < m_sectors; ++hops) {
            const QByteArray s = sector(next);
            if (s.isEmpty()) return;
            for (qint64 at = 0; at + 128 <= m_sectorSize; at += 128) {
                Entry e;
                const int bytes = qFromLittleEndian<quint16>(s.constData() + at + 64);
                if (bytes >= 2 && bytes <= 64)
                    e.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(s.constData() + at),
                                                bytes / 2 - 1);
                e.type = s[at + 66];
                e.start = u32(s, at + 116);
                e.size = qFromLittleEndian<quint64>(s.constData() + at + 120);
                m_entries << e;
            }
            next = following(next);
        }
    }

    const Entry* stream(const QString& name) const {
        for (const Entry& e : m_entries)
            if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
        return nullptr;
    }

    // The first 64 bytes of a stream; small streams live in the root entry's mini stream.
    QByteArray streamStart(const Entry& e) const {
        if (e.size >= m_miniCutoff) return sector(e.start).left(64);
        if (m_entries.isEmpty()) return {};
        const qint64 offset = qint64(e.start) * 64;
        quint32 id = m_entries.first().start;
        for (qint64 hop = 0; hop < offset / m_sectorSize && id < kLastSector; ++hop)
            id = following(id);
        return sector(id).mid(offset % m_sectorSize, 64);
    }

private:
    static constexpr quint32 kLastSector = 0xFFFFFFFA; // and above: end of chain, free, table sectors
    static quint32 u32(const QByteArray& b, qint64 at) {
        return qFromLittleEndian<quint32>(b.constData() + at);
    }

    QByteArray sector(quint32 id) const {
        if (qint64(id) >= m_sectors || !m_file.seek(512 + qint64(id) * m_sectorSize)) return {};
        const QByteArray s = m_file.read(m_sectorSize);
        return s.size() == m_sectorSize ? s : QByteArray();
    }
    quint32 following(quint32 id) const {
        return qint64(id) * 4 + 4 <= m_fat.size() ? u32(m_fat, qint64(id) * 4) : kLastSector;
    }

    QFile& m_file;
    qint64 m_sectorSize = 512, m_sectors = 0;
    quint32 m_miniCutoff = 4096;
    QByteArray m_fat;
    QList<Entry> m_entries;
};

// A password-protected .xlsx is a compound file holding the encrypted package.
// A password-protected .xls has a FILEPASS record right after the workbook's
// BOF; the records after it are encrypted, which FreeXL may take for damage.
bool isEncrypted(QFile& file) {
    const CompoundFile cf(file);
    if (cf.stream(QStringLiteral("EncryptedPackage"))) return true;
    const CompoundFile::Entry* book = cf.stream(QStringLiteral("Workbook"));
    if (!book) book = cf.stream(QStringLiteral("Book"));
    if (!book) return false;
    const QByteArray start = cf.streamStart(*book);
    if (start.size() < 8 || start[0] != 0x09) return false; // BOF of any BIFF version
    const qint64 next = 4 + qFromLittleEndian<quint16>(start.constData() + 2);
    return next + 2 <= start.size() && qFromLittleEndian<quint16>(start.constData() + next) == 0x002F;
}

} // namespace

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

std::unique_ptr<Reader> open(const QString& path) {
    QFile file(path);
    if (!file.exists()) Failure::raise(path, QStringLiteral("Dosya bulunamadı."));
    if (!file.open(QIODevice::ReadOnly))
        Failure::raise(
            path, QStringLiteral("Dosya açılamadı; başka bir program kullanıyor ya da erişim izni yok."));
    const QByteArray head = file.read(8);
    if (head.isEmpty()) Failure::raise(path, QStringLiteral("Dosya boş."));
    if (head.startsWith("PK\x03\x04")) {
        file.close();
        return std::make_unique<XlsxReader>(path);
    }
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1")) {
        if (isEncrypted(file)) Failure::raise(path, Failure::encrypted());
        file.close();
        return std::make_unique<XlsReader>(path);
    }
    Failure::raise(path, Failure::notWorkbook());
}

} // namespace Workbook
