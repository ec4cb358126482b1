#include "XlsReader.h"

#include "WorkbookFailure.h"
#include "common/Codepage.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <map>

namespace Workbook {

namespace {

using Failure::raise;

quint16 u16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

// BIFF record ids.
enum : quint16 {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kWsBool = 0x0081,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kDimension = 0x0200,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kArray = 0x0221,
    kTable = 0x0236,
    kRk = 0x027E,
    kShrFmla = 0x04BC,
    kFormat = 0x041E,
    kBof = 0x0809,
};

} // namespace

// --- The compound file ------------------------------------------------------------------

// One stream of a compound file, read from the file through its chain of
// sectors as it is needed, a window at a time.
class CompoundStream {
public:
    CompoundStream(std::unique_ptr<QFile> file, std::vector<qint64> segments, qint64 segmentSize, qint64 size)
        : m_file(std::move(file)), m_segments(std::move(segments)), m_segmentSize(segmentSize), m_size(size) {
    }

    qint64 size() const { return m_size; }

    // False past the end of the stream or when the file cannot be read.
    bool read(qint64 offset, char* out, qint64 n) const {
        if (offset < 0 || n < 0 || offset + n > m_size) return false;
        while (n > 0) {
            if (offset < m_windowStart || offset >= m_windowStart + m_window.size())
                if (!load(offset)) return false;
            const qint64 take = std::min<qint64>(n, m_windowStart + m_window.size() - offset);
            std::memcpy(out, m_window.constData() + (offset - m_windowStart), take);
            out += take;
            offset += take;
            n -= take;
        }
        return true;
    }

private:
    static constexpr qint64 kWindow = 1 << 16;

    bool load(qint64 offset) const {
        qint64 start = offset - offset % m_segmentSize;
        const qint64 end = std::min(m_size, start + kWindow);
        m_window.resize(end - start);
        m_windowStart = -1;
        for (qint64 at = start; at < end;) {
            // Sectors that follow each other in the file are read at once.
            qsizetype first = at / m_segmentSize, last = first;
            while ((last + 1) * m_segmentSize < end &&
                   m_segments[last + 1] == m_segments[last] + m_segmentSize)
                ++last;
            const qint64 bytes = std::min(end, (last + 1) * m_segmentSize) - at;
            if (!m_file->seek(m_segments[first]) ||
                m_file->read(m_window.data() + (at - start), bytes) != bytes)
                return false;
            at += bytes;
        }
        m_windowStart = start;
        return true;
    }

    std::unique_ptr<QFile> m_file;
    std::vector<qint64> m_segments; // file offset of each sector of the stream
    qint64 m_segmentSize, m_size;
    mutable QByteArray m_window;
    mutable qint64 m_windowStart = -1;
};

namespace {

// The directory and allocation tables of a compound file. Anything it cannot
// follow leaves it invalid.
class CompoundFile {
public:
    struct Entry {
        QString name;
        char type = 0; // 2: a stream, 5: the root
        quint32 start = 0;
        quint64 size = 0;
    };

    explicit CompoundFile(QFile& file) : m_file(file) { m_valid = parse(); }
    bool valid() const { return m_valid; }

    const Entry* stream(const QString& name) const {
        for (const Entry& e : m_entries)
            if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
        return nullptr;
    }

    // The stream as file offsets of its sectors; null when its chain is broken.
    std::unique_ptr<CompoundStream> open(const Entry& e, const QString& path) const {
        std::vector<qint64> segments;
        qint64 segmentSize = m_sectorSize;
        const qint64 size =
            qint64(m_sectorSize == 512 ? e.size & 0xFFFFFFFFu : std::min<quint64>(e.size, 1ull << 40));
        const qint64 count = (size + 63) / 64;
        if (e.size < m_miniCutoff) {
            // Small streams live in the root's mini stream, in 64-byte sectors.
            segmentSize = 64;
            std::vector<quint32> rootSectors, mini;
            if (!chain(m_fat, m_entries.first().start, rootSectors) ||
                !chain(m_miniFat, e.start, mini, count))
                return nullptr;
            for (quint32 id : mini) {
                const qint64 at = qint64(id) * 64;
                if (at / m_sectorSize >= qint64(rootSectors.size())) return nullptr;
                segments.push_back(512 + qint64(rootSectors[at / m_sectorSize]) * m_sectorSize +
                                   at % m_sectorSize);
            }
        } else {
            std::vector<quint32> ids;
            if (!chain(m_fat, e.start, ids, (size + m_sectorSize - 1) / m_sectorSize)) return nullptr;
            for (quint32 id : ids)
                segments.push_back(512 + qint64(id) * m_sectorSize);
        }
        if (qint64(segments.size()) * segmentSize < size) return nullptr;
        auto file = std::make_unique<QFile>(path);
        if (!file->open(QIODevice::ReadOnly)) return nullptr;
        return std::make_unique<CompoundStream>(std::move(file), std::move(segments), segmentSize, size);
    }

private:
    static constexpr quint32 kLastSector = 0xFFFFFFFA; // and above: end of chain, free, table sectors
    static quint32 at32(const QByteArray& b, qint64 at) { return u32(b.constData() + at); }

    QByteArray sector(quint32 id) const {
        if (qint64(id) >= m_sectors || !m_file.seek(512 + qint64(id) * m_sectorSize)) return {};
        const QByteArray s = m_file.read(m_sectorSize);
        return s.size() == m_sectorSize ? s : QByteArray();
    }

    // The sectors of a chain, at most `most` of them; false for a loop or a
    // sector outside the table.
    bool chain(const QByteArray& table, quint32 start, std::vector<quint32>& out, qint64 most = -1) const {
        const qint64 entries = table.size() / 4;
        for (quint32 id = start; id < kLastSector && (most < 0 || qint64(out.size()) < most);
             id = at32(table, qint64(id) * 4)) {
            if (qint64(id) >= entries || qint64(out.size()) > entries) return false;
            out.push_back(id);
        }
        return true;
    }

    bool parse() {
        if (!m_file.seek(0)) return false;
        const QByteArray header = m_file.read(512);
        if (header.size() < 512) return false;
        const int shift = u16(header.constData() + 0x1E);
        if (shift != 9 && shift != 12) return false;
        m_sectorSize = qint64(1) << shift;
        m_sectors = (m_file.size() - 512 + m_sectorSize - 1) / m_sectorSize;
        m_miniCutoff = at32(header, 0x38);

        // The allocation table's sectors: 109 listed in the header, the rest in a chain.
        QList<quint32> fatSectors;
        for (int i = 0; i < 109; ++i)
            fatSectors << at32(header, 0x4C + 4 * i);
        quint32 next = at32(header, 0x44);
        for (qint64 hops = 0; next < kLastSector; ++hops) {
            const QByteArray s = sector(next);
            if (s.isEmpty() || hops > m_sectors) return false;
            for (qint64 at = 0; at + 4 < m_sectorSize; at += 4)
                fatSectors << at32(s, at);
            next = at32(s, m_sectorSize - 4);
        }
        for (quint32 id : fatSectors) {
            if (id >= kLastSector) continue;
            const QByteArray s = sector(id);
            if (s.isEmpty()) return false;
            m_fat += s;
            if (m_fat.size() / 4 >= m_sectors) break;
        }

        // The directory: 128-byte entries, each a UTF-16 name and its length in bytes first.
        std::vector<quint32> directory;
        if (!chain(m_fat, at32(header, 0x30), directory)) return false;
        for (quint32 id : directory) {
            const QByteArray s = sector(id);
            if (s.isEmpty()) return false;
            for (qint64 at = 0; at + 128 <= m_sectorSize; at += 128) {
                Entry e;
                const int bytes = u16(s.constData() + at + 64);
                if (bytes >= 2 && bytes <= 64) {
                    char16_t name[32];
                    qFromLittleEndian<quint16>(s.constData() + at, bytes / 2 - 1, name);
                    e.name = QString::fromUtf16(name, bytes / 2 - 1);
                }
                e.type = s[at + 66];
                e.start = at32(s, at + 116);
                e.size = qFromLittleEndian<quint64>(s.constData() + at + 120);
                m_entries << e;
            }
        }
        if (m_entries.isEmpty() || m_entries.first().type != 5) return false;

        // The table of the mini stream's sectors.
        std::vector<quint32> miniFat;
        if (!chain(m_fat, at32(header, 0x3C), miniFat)) return false;
        for (quint32 id : miniFat) {
            const QByteArray s = sector(id);
            if (s.isEmpty()) return false;
            m_miniFat += s;
        }
        return true;
    }

    QFile& m_file;
    bool m_valid = false;
    qint64 m_sectorSize = 512, m_sectors = 0;
    quint32 m_miniCutoff = 4096;
    QByteArray m_fat, m_miniFat;
    QList<Entry> m_entries;
};

} // namespace

// --- BIFF records -----------------------------------------------------------------------

struct BiffRecord {
    quint16 id = 0;
    qint64 offset = 0, next = 0;
    QByteArray body;
};

namespace {

bool readRecordAt(const CompoundStream& stream, qint64 offset, BiffRecord& r) {
    char head[4];
    if (!stream.read(offset, head, 4)) return false;
    r.id = u16(head);
    const quint16 size = u16(head + 2);
    r.body.resize(size);
    if (!stream.read(offset + 4, r.body.data(), size)) return false;
    r.offset = offset;
    r.next = offset + 4 + size;
    return true;
}

// A record's body and the bodies of the CONTINUE records after it, read as
// one run of bytes. Character data split by a CONTINUE starts again with a
// byte that says whether the characters are one or two bytes wide.
class Continued {
public:
    Continued(const CompoundStream& stream, const QString& path, const BiffRecord& first, qsizetype at,
              detail::Meter* meter = nullptr)
        : m_stream(stream), m_path(path), m_record(first), m_at(at), m_meter(meter) {}

    // No byte left in the record and its CONTINUE records.
    bool atEnd() { return !available(); }

    void get(char* out, qsizetype n) {
        while (n > 0) {
            if (!available()) damaged();
            const qsizetype take = std::min(n, m_record.body.size() - m_at);
            std::memcpy(out, m_record.body.constData() + m_at, take);
            out += take;
            m_at += take;
            n -= take;
        }
    }
    void skip(qint64 n) {
        while (n > 0) {
            if (!available()) damaged();
            const qint64 take = std::min<qint64>(n, m_record.body.size() - m_at);
            m_at += take;
            n -= take;
        }
    }
    quint8 u8() {
        char b;
        get(&b, 1);
        return quint8(b);
    }
    quint16 u16() {
        char b[2];
        get(b, 2);
        return Workbook::u16(b);
    }
    quint32 u32() {
        char b[4];
        get(b, 4);
        return Workbook::u32(b);
    }

    // `count` characters, one byte wide (Latin-1) or two (UTF-16); at most
    // Excel's cell limit of them is kept.
    QString chars(int count, bool wide) {
        QString s;
        while (count > 0) {
            if (m_at == m_record.body.size()) {
                if (!next()) damaged();
                wide = u8() & 1;
            }
            const qsizetype unit = wide ? 2 : 1;
            const qsizetype take = std::min<qsizetype>(count, (m_record.body.size() - m_at) / unit);
            if (take == 0) damaged(); // half a character
            const char* p = m_record.body.constData() + m_at;
            const qsizetype keep = std::min<qsizetype>(take, detail::kMaxCellText - s.size());
            if (keep > 0) {
                if (wide) {
                    const qsizetype had = s.size();
                    s.resize(had + keep);
                    qFromLittleEndian<quint16>(p, keep, s.data() + had);
                } else {
                    s += QLatin1String(p, keep);
                }
            }
            m_at += take * unit;
            count -= int(take);
        }
        return s;
    }

    // Where the next record after this run starts.
    qint64 end() const { return m_record.next; }

private:
    bool available() { return m_at < m_record.body.size() || next(); }
    bool next() {
        BiffRecord r;
        if (!readRecordAt(m_stream, m_record.next, r) || r.id != kContinue) return false;
        if (m_meter) m_meter->advance(r.next - r.offset);
        m_record = std::move(r);
        m_at = 0;
        return true;
    }
    [[noreturn]] void damaged() const { raise(m_path, Failure::damaged()); }

    const CompoundStream& m_stream;
    const QString& m_path;
    BiffRecord m_record;
    qsizetype m_at;
    detail::Meter* m_meter;
};

double rkValue(quint32 rk) {
    double v;
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return rk & 1 ? v / 100 : v;
}

QString errorText(quint8 code) {
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    default:
        return QStringLiteral("#N/A");
    }
}

} // namespace

// --- The reader -------------------------------------------------------------------------

XlsReader::XlsReader(const QString& path) : m_path(path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raise(path, QStringLiteral("Dosya açılamadı; başka bir program kullanıyor ya da erişim izni yok."));
    const CompoundFile cf(file);
    if (!cf.valid()) raise(path, Failure::damaged());
    // A password-protected .xlsx is a compound file holding the encrypted package.
    if (cf.stream(QStringLiteral("EncryptedPackage"))) raise(path, Failure::encrypted());
    const CompoundFile::Entry* book = cf.stream(QStringLiteral("Workbook"));
    if (!book) book = cf.stream(QStringLiteral("Book"));
    if (!book) raise(path, Failure::notWorkbook()); // some other compound file (.doc, .msg)
    m_stream = cf.open(*book, path);
    if (!m_stream) raise(path, Failure::damaged());
    readGlobals();
}

XlsReader::~XlsReader() = default;

bool XlsReader::readRecord(qint64 offset, BiffRecord& record) const {
    return readRecordAt(*m_stream, offset, record);
}

QString XlsReader::byteString(const char* bytes, qsizetype size) const {
    size = std::min(size, detail::kMaxCellText);
    if (m_codepage == 1254) return Codepage::decode1254(QByteArray(bytes, size));
    if (m_codepage == 1200) return QString::fromLatin1(bytes, size);
    QStringDecoder decoder(QStringLiteral("windows-%1").arg(m_codepage).toLatin1().constData());
    if (!decoder.isValid()) return QString::fromLatin1(bytes, size);
    return decoder.decode(QByteArrayView(bytes, size));
}

void XlsReader::readGlobals() {
    auto damaged = [&] { raise(m_path, Failure::damaged()); };
    BiffRecord r;
    if (!readRecord(0, r) || r.id != kBof || r.body.size() < 4 || u16(r.body.constData() + 2) != 0x0005)
        damaged();
    m_biff8 = u16(r.body.constData()) != 0x0500;

    struct Sheet {
        qint64 at;
        quint8 type;
    };
    std::vector<Sheet> sheets;
    QHash<int, detail::Shown> formats;
    QVector<quint16> xfFormats;
    for (qint64 at = r.next;; at = r.next) {
        if (!readRecord(at, r)) damaged(); // no end of the globals
        const char* b = r.body.constData();
        const qsizetype n = r.body.size();
        if (r.id == kEof) break;
        switch (r.id) {
        case kFilePass:
            raise(m_path, Failure::encrypted());
        case kCodePage:
            if (n >= 2) m_codepage = u16(b);
            break;
        case kDateMode:
            if (n >= 2) m_date1904 = u16(b) != 0;
            break;
        case kFormat:
            if (n >= 3 && formats.size() < 65536) {
                QString code;
                if (m_biff8) {
                    Continued c(*m_stream, m_path, r, 2);
                    const quint16 cch = c.u16();
                    code = c.chars(cch, c.u8() & 1);
                } else {
                    code = byteString(b + 3, std::min<qsizetype>(quint8(b[2]), n - 3));
                }
                formats.insert(u16(b), detail::customFormat(code.left(255)));
            }
            break;
        case kXf:
            if (n >= 4 && xfFormats.size() < 65536) xfFormats.append(u16(b + 2));
            break;
        case kBoundSheet:
            if (n >= 6 && sheets.size() < 65536) sheets.push_back({qint64(u32(b)), quint8(b[5])});
            break;
        case kSst:
            m_stringsAt = r.offset;
            break;
        default:
            break;
        }
    }
    m_xfShown.reserve(xfFormats.size());
    for (quint16 id : xfFormats)
        m_xfShown.append(formats.value(id, detail::builtinFormat(id)));

    // Worksheets only: chart sheets, macro sheets, modules and dialog sheets
    // (type 0 with the dialog flag in their WSBOOL) do not count.
    for (const Sheet& s : sheets) {
        if (s.type != 0) continue;
        BiffRecord bof;
        if (!readRecord(s.at, bof) || bof.id != kBof || bof.body.size() < 4) damaged();
        if (u16(bof.body.constData() + 2) != 0x0010 || isDialogSheet(bof.next)) continue;
        if (m_sheetCount++ == 0) m_sheetStart = s.at;
    }
    m_sheetEnd = m_stream->size();
    for (const Sheet& s : sheets)
        if (s.at > m_sheetStart && s.at < m_sheetEnd) m_sheetEnd = s.at;
}

bool XlsReader::isDialogSheet(qint64 offset) const {
    BiffRecord r;
    for (int i = 0; i < 256 && readRecord(offset, r); ++i, offset = r.next) {
        if (r.id == kWsBool) return !r.body.isEmpty() && (r.body[0] & 0x10);
        if (r.id == kEof || r.id == kDimension) break;
    }
    return false;
}

void XlsReader::readStrings(detail::Meter& meter) {
    m_strings = std::make_unique<detail::StringTable>(m_path);
    BiffRecord r;
    if (m_stringsAt < 0) return;
    if (!readRecord(m_stringsAt, r)) raise(m_path, Failure::damaged());
    meter.advance(r.next - r.offset);
    Continued c(*m_stream, m_path, r, 0, &meter);
    c.skip(4);
    const quint32 unique = c.u32();
    for (quint32 i = 0; i < unique && !c.atEnd(); ++i) {
        const quint16 cch = c.u16();
        const quint8 flags = c.u8();
        const quint16 runs = flags & 0x08 ? c.u16() : 0;
        const quint32 phonetic = flags & 0x04 ? c.u32() : 0;
        m_strings->append(c.chars(cch, flags & 0x01));
        c.skip(4 * qint64(runs) + phonetic);
    }
}

Cell XlsReader::numberCell(double value, int xf) const {
    if (!std::isfinite(value)) {
        Cell cell;
        cell.type = Cell::Type::Error;
        cell.text = QStringLiteral("#NUM!");
        return cell;
    }
    return detail::numberCell(value, xf < m_xfShown.size() ? m_xfShown[xf] : detail::Shown::AsNumber,
                              m_date1904);
}

Cell XlsReader::decodeCell(const BiffRecord& r, int part, bool decode, bool& used) const {
    auto damaged = [&] { raise(m_path, Failure::damaged()); };
    const char* b = r.body.constData();
    const qsizetype n = r.body.size();
    const int xf = n >= 6 ? u16(b + 4) : 0;
    Cell cell;
    used = true;
    // A text of the record at `at`, as BIFF8 or BIFF5 writes it.
    auto text = [&](const BiffRecord& record, qsizetype at) -> QString {
        if (m_biff8) {
            Continued c(*m_stream, m_path, record, at);
            const quint16 cch = c.u16();
            const quint8 flags = c.u8();
            used = cch > 0;
            return decode && used ? c.chars(cch, flags & 1) : QString();
        }
        if (record.body.size() < at + 2) damaged();
        const qsizetype cch =
            std::min<qsizetype>(u16(record.body.constData() + at), record.body.size() - at - 2);
        used = cch > 0;
        return decode && used ? byteString(record.body.constData() + at + 2, cch) : QString();
    };
    switch (r.id) {
    case kNumber: {
        if (n < 14) damaged();
        double v;
        std::memcpy(&v, b + 6, 8);
        return numberCell(qFromLittleEndian<double>(&v), xf);
    }
    case kRk:
        if (n < 10) damaged();
        return numberCell(rkValue(u32(b + 6)), xf);
    case kMulRk:
        if (n < 6 + 6 * (part + 1)) damaged();
        return numberCell(rkValue(u32(b + 6 + 6 * part)), u16(b + 4 + 6 * part));
    case kLabelSst: {
        if (n < 10) damaged();
        const quint32 index = u32(b + 6);
        if (index >= quint32(m_strings->size())) damaged();
        used = !m_strings->isEmptyAt(index);
        cell.type = Cell::Type::Text;
        if (decode) cell.text = m_strings->at(index);
        return cell;
    }
    case kLabel:
    case kRString:
        cell.type = Cell::Type::Text;
        cell.text = text(r, 6);
        return cell;
    case kBoolErr:
        if (n < 8) damaged();
        if (b[7]) {
            cell.type = Cell::Type::Error;
            cell.text = errorText(quint8(b[6]));
        } else {
            cell.type = Cell::Type::Boolean;
            cell.number = b[6] ? 1 : 0;
        }
        return cell;
    case kFormula:
        break;
    default:
        used = false;
        return cell;
    }

    // A formula: the result Excel saved with it. Bit 1 of its flags asks
    // for it to be calculated when the file is opened.
    if (n < 16) damaged();
    const bool calculateOnOpen = u16(b + 14) & 0x0002;
    if (u16(b + 12) != 0xFFFF) {
        double v;
        std::memcpy(&v, b + 6, 8);
        cell = numberCell(qFromLittleEndian<double>(&v), xf);
        cell.unsure = calculateOnOpen && cell.type == Cell::Type::Number && cell.number == 0;
        return cell;
    }
    switch (quint8(b[6])) {
    case 1:
        cell.type = Cell::Type::Boolean;
        cell.number = b[8] ? 1 : 0;
        return cell;
    case 2:
        cell.type = Cell::Type::Error;
        cell.text = errorText(quint8(b[8]));
        return cell;
    case 0: {
        // The text comes in the STRING record after the formula (and after the
        // records of a shared or array formula); without it there is none.
        BiffRecord s;
        for (qint64 at = r.next; readRecord(at, s); at = s.next) {
            if (s.id == kShrFmla || s.id == kArray || s.id == kTable) continue;
            if (s.id != kString) break;
            cell.type = Cell::Type::Text;
            cell.text = text(s, 0);
            if (!used) break; // empty text
            cell.unsure = false;
            return cell;
        }
        break;
    }
    default: // 3: empty text
        break;
    }
    // Empty text: a result like any other, unless the file asks for a new
    // calculation, or the text the result needs is missing.
    const bool missing = quint8(b[6]) == 0 && cell.type != Cell::Type::Text;
    cell = Cell();
    cell.unsure = calculateOnOpen || missing;
    used = cell.unsure;
    return cell;
}

void XlsReader::scanSheet(bool decode, const CellSink& sink, detail::Meter& meter) {
    BiffRecord r;
    if (!readRecord(m_sheetStart, r) || r.id != kBof) raise(m_path, Failure::damaged());
    meter.advance(r.next - r.offset);
    int nested = 0; // embedded charts keep their records between a BOF and an EOF of their own
    for (qint64 at = r.next;; at = r.next) {
        if (!readRecord(at, r)) raise(m_path, Failure::damaged()); // cut short
        meter.advance(r.next - r.offset);
        if (r.id == kBof) {
            ++nested;
            continue;
        }
        if (r.id == kEof) {
            if (nested-- == 0) return;
            continue;
        }
        if (nested || r.body.size() < 6) continue;
        const int row = u16(r.body.constData()) + 1, column = u16(r.body.constData() + 2) + 1;
        const int parts = r.id == kMulRk ? int(r.body.size() - 6) / 6 : 1;
        for (int part = 0; part < parts; ++part) {
            bool used = false;
            Cell cell = decodeCell(r, part, decode, used);
            if (used && !sink(row, column + part, r.offset, part, std::move(cell))) return;
        }
    }
}

Range XlsReader::readRows(int columns, const RowSink& row, const Progress& progress) {
    detail::Meter meter(progress);
    const qint64 sheetBytes = m_sheetEnd - m_sheetStart;
    if (!m_strings && m_stringsAt >= 0)
        meter.addWork(m_sheetStart > m_stringsAt ? m_sheetStart - m_stringsAt : 0);
    meter.addWork(2 * sheetBytes);
    if (!m_strings) readStrings(meter);
    if (m_sheetStart < 0) return {};

    // First the used range, and whether the rows come in order; nothing is kept.
    detail::RangeTracker range;
    bool ordered = true;
    int last = 0;
    scanSheet(
        false,
        [&](int r, int c, qint64, int, Cell&&) {
            range.add(r, c);
            ordered = ordered && r >= last;
            last = r;
            return true;
        },
        meter);
    const Range& used = range.range;
    if (used.isEmpty()) return used;
    columns = std::max(columns, 0);
    detail::RowEmitter rows(columns, used.firstRow, used.firstColumn, row);
    if (ordered) {
        scanSheet(
            true, [&](int r, int c, qint64, int, Cell&& cell) { return rows.add(r, c, cell); }, meter);
    } else {
        // Some writers put cells down in the order they were written: where
        // each cell of the rows' columns is, sorted, then read from there.
        meter.addWork(sheetBytes);
        std::map<quint64, std::pair<qint64, int>> where;
        scanSheet(
            false,
            [&](int r, int c, qint64 offset, int part, Cell&&) {
                if (c >= used.firstColumn && c < used.firstColumn + columns)
                    where[quint64(r) << 32 | quint32(c)] = {offset, part};
                return true;
            },
            meter);
        BiffRecord record;
        for (const auto& [key, at] : where) {
            bool present = false;
            if (!readRecord(at.first, record)) raise(m_path, Failure::damaged());
            const Cell cell = decodeCell(record, at.second, true, present);
            if (!rows.add(int(key >> 32), int(key & 0xFFFFFFFF), cell)) break;
        }
    }
    rows.finish(used.lastRow);
    return used;
}

} // namespace Workbook
