#include "XlsxReader.h"

#include "WorkbookFailure.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QStringDecoder>
#include <QUrl>
#include <charconv>
#include <cmath>
#include <cstring>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <string_view>

namespace Workbook {

namespace {

using detail::Shown;
using Failure::raise;

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// The UTF-8 of the longest text a cell holds; more is read past, not kept.
constexpr qsizetype kMaxTextBytes = 4 * detail::kMaxCellText;

// Spreadsheet parts inflate 5 to 20 times; deflate reaches 1000 on a run of
// one character. Small parts may inflate as they like.
constexpr quint64 kMaxRatio = 100;
constexpr quint64 kRatioFloor = 16 << 20;
constexpr quint64 kRelationshipsLimit = 4 << 20;
constexpr quint64 kSmallPartLimit = 64 << 20; // workbook, styles
constexpr quint64 kAnySize = ~quint64(0);     // sheet, shared strings: streamed, or held within a limit
constexpr int kMaxRelationships = 65536;
constexpr int kMaxStyles = 65536;

// One part of the package, inflated as it is read. A part that declares
// more than its limit or an outlandish ratio is refused before any inflating;
// the zip reader never hands out more than the declared size.
class PartStream {
public:
    PartStream(QuaZip& zip, const QString& path, detail::Meter* meter)
        : m_file(&zip), m_path(path), m_meter(meter) {}
    ~PartStream() {
        if (m_file.isOpen()) m_file.close();
    }

    // False when the package has no such part.
    bool open(const QString& name, quint64 limit) {
        if (name.isEmpty() || !m_file.getZip()->setCurrentFile(name, QuaZip::csInsensitive)) return false;
        QuaZipFileInfo64 info;
        if (!m_file.getZip()->getCurrentFileInfo(&info)) raise(m_path, Failure::damaged());
        m_declared = info.uncompressedSize;
        if (m_declared > limit || (m_declared > kRatioFloor && m_declared / kMaxRatio > info.compressedSize))
            raise(m_path, Failure::inflatesTooMuch());
        if (!m_file.open(QIODevice::ReadOnly)) raise(m_path, Failure::damaged());
        // UTF-16 parts (allowed, never written by Excel) are read as UTF-8.
        const QByteArray start = m_file.peek(4);
        if (start.startsWith("\xFF\xFE") || start.startsWith(QByteArray("<\0?\0", 4)))
            m_utf16.emplace(QStringDecoder::Utf16LE);
        else if (start.startsWith("\xFE\xFF") || start.startsWith(QByteArray("\0<\0?", 4)))
            m_utf16.emplace(QStringDecoder::Utf16BE);
        return true;
    }

    // Up to `max` bytes of UTF-8; 0 at the end.
    qsizetype read(char* out, qsizetype max) {
        if (!m_utf16) return readRaw(out, max);
        while (m_pendingAt == m_pending.size()) {
            char raw[1 << 16];
            const qsizetype n = readRaw(raw, sizeof raw);
            if (n == 0) return 0;
            m_pending = QString(m_utf16->decode(QByteArrayView(raw, n))).toUtf8();
            m_pendingAt = 0;
        }
        const qsizetype n = std::min(max, m_pending.size() - m_pendingAt);
        std::memcpy(out, m_pending.constData() + m_pendingAt, n);
        m_pendingAt += n;
        return n;
    }

    // A part read to its end also has its checksum checked.
    void finish(bool whole) {
        if (whole) {
            char rest[4096];
            while (readRaw(rest, sizeof rest) > 0) {
            }
        }
        m_file.close();
        if (whole && m_file.getZipError() != UNZ_OK) raise(m_path, Failure::damaged());
    }

private:
    qsizetype readRaw(char* out, qsizetype max) {
        const qint64 n = m_file.read(out, max);
        if (n < 0) raise(m_path, Failure::damaged());
        m_read += quint64(n);
        if (m_read > m_declared) raise(m_path, Failure::damaged());
        if (m_meter) m_meter->advance(n);
        return qsizetype(n);
    }

    QuaZipFile m_file;
    QString m_path;
    detail::Meter* m_meter;
    quint64 m_declared = 0, m_read = 0;
    std::optional<QStringDecoder> m_utf16;
    QByteArray m_pending;
    qsizetype m_pendingAt = 0;
};

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A pull parser for the parts of a package, in the manner of
// QXmlStreamReader's readNextStartElement(), that holds at most one tag and
// one cell's text however long a run of text or blanks the part has. It
// checks what makes a part damaged (tags that do not match, a part cut
// short, unknown entities) and refuses document type declarations.
class Xml {
public:
    struct Attribute {
        std::string_view name, value; // qualified name, value as written
    };

    Xml(PartStream& in, const QString& path) : m_in(in), m_path(path) {}

    // The next child of the current element (the root at first); false at
    // the current element's end.
    bool readNextStartElement() { return next(nullptr, 0) == Token::Start; }

    void skipCurrentElement() {
        for (int depth = 1; depth > 0;) {
            const Token t = next(nullptr, 0);
            if (t == Token::Eof) damaged();
            depth += t == Token::Start ? 1 : -1;
        }
    }

    // Appends the current element's text to `out`, keeping at most `limit`
    // bytes of it, and ends at the element's end.
    void readElementText(QByteArray& out, qsizetype limit) {
        for (int depth = 1; depth > 0;) {
            const Token t = next(&out, limit);
            if (t == Token::Eof) damaged();
            depth += t == Token::Start ? 1 : -1;
        }
    }

    // Of the current start tag; valid until the parser moves on.
    std::string_view name() const { return m_local; }
    const std::vector<Attribute>& attributes() const { return m_attributes; }
    std::string_view rawAttribute(std::string_view qualifiedName) const {
        for (const Attribute& a : m_attributes)
            if (a.name == qualifiedName) return a.value;
        return {};
    }
    QByteArray attribute(std::string_view qualifiedName) const {
        return decoded(rawAttribute(qualifiedName));
    }
    QString attributeText(std::string_view qualifiedName) const {
        return QString::fromUtf8(attribute(qualifiedName));
    }
    QByteArray decoded(std::string_view raw) const {
        QByteArray out;
        if (raw.find('&') == std::string_view::npos) return out.append(raw.data(), raw.size());
        const qsizetype used = decode(raw.data(), raw.size(), out, raw.size(), true);
        if (used != qsizetype(raw.size())) damaged();
        return out;
    }

    // After the root: nothing but blanks, comments and processing
    // instructions may follow.
    void readToEnd() {
        while (next(nullptr, 0) != Token::Eof) {
        }
        if (!m_rootSeen) damaged();
    }

    [[noreturn]] void damaged() const { raise(m_path, Failure::damaged()); }

private:
    enum class Token { Start, End, Eof, None };
    static constexpr qsizetype kChunk = 1 << 18;
    static constexpr qsizetype kMaxTag = 1 << 20;
    static constexpr int kMaxDepth = 256;

    // Makes `need` bytes from m_pos available; false when the part ends first.
    bool fill(qsizetype need) {
        if (m_end - m_pos >= need) return true;
        if (m_eof) return false;
        if (m_pos > 0) {
            std::memmove(m_buf.data(), m_buf.constData() + m_pos, m_end - m_pos);
            m_end -= m_pos;
            m_pos = 0;
        }
        if (need > kMaxTag) damaged(); // a tag longer than any spreadsheet writes
        if (m_buf.size() < need + kChunk) m_buf.resize(need + kChunk);
        while (m_end < need) {
            const qsizetype n = m_in.read(m_buf.data() + m_end, m_buf.size() - m_end);
            if (n == 0) {
                m_eof = true;
                return false;
            }
            m_end += n;
        }
        return true;
    }

    // Decodes entity and character references of `n` bytes into `out`, up to
    // `limit` bytes of it. Returns the bytes used: less than `n` when the
    // text ends in a reference cut off by the end of the buffer (`whole`
    // false), which the next call gets again.
    qsizetype decode(const char* p, qsizetype n, QByteArray& out, qsizetype limit, bool whole) const {
        qsizetype i = 0;
        while (i < n) {
            const char* amp = static_cast<const char*>(std::memchr(p + i, '&', n - i));
            const qsizetype plain = (amp ? amp - p : n) - i;
            if (out.size() < limit) out.append(p + i, std::min(plain, limit - out.size()));
            i += plain;
            if (!amp) break;
            const char* semi =
                static_cast<const char*>(std::memchr(amp, ';', std::min<qsizetype>(n - i, 12)));
            if (!semi) {
                if (!whole && n - i < 12) return i;
                damaged();
            }
            const std::string_view ref(amp + 1, semi - amp - 1);
            char32_t code = 0;
            if (ref == "lt")
                code = '<';
            else if (ref == "gt")
                code = '>';
            else if (ref == "amp")
                code = '&';
            else if (ref == "quot")
                code = '"';
            else if (ref == "apos")
                code = '\'';
            else if (ref.size() >= 2 && ref[0] == '#') {
                const bool hex = ref[1] == 'x';
                const std::string_view digits = ref.substr(hex ? 2 : 1);
                unsigned value = 0;
                const auto [end, ec] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
                if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) damaged();
                code = value;
                // The characters XML allows.
                if (!(code == 9 || code == 10 || code == 13 || (code >= 0x20 && code <= 0xD7FF) ||
                      (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF)))
                    damaged();
            } else {
                damaged();
            }
            if (out.size() < limit) out += QString::fromUcs4(&code, 1).toUtf8();
            i = semi - p + 1;
        }
        return n;
    }

    // Skips to just past `term`, keeping what comes before it in `text`.
    void skipPast(std::string_view term, QByteArray* text, qsizetype limit) {
        for (;;) {
            const std::string_view hay(m_buf.constData() + m_pos, m_end - m_pos);
            const size_t found = hay.find(term);
            const qsizetype take =
                found != std::string_view::npos
                    ? qsizetype(found)
                    : qsizetype(hay.size()) - std::min<qsizetype>(hay.size(), term.size() - 1);
            if (text && text->size() < limit) text->append(hay.data(), std::min(take, limit - text->size()));
            if (found != std::string_view::npos) {
                m_pos += take + term.size();
                return;
            }
            m_pos += take;
            if (!fill(m_end - m_pos + 1)) damaged();
        }
    }

    Token next(QByteArray* text, qsizetype limit) {
        if (m_closeEmpty) {
            m_closeEmpty = false;
            pop();
            return Token::End;
        }
        if (!m_started) {
            m_started = true;
            if (fill(3) && std::string_view(m_buf.constData(), 3) == "\xEF\xBB\xBF") m_pos = 3;
        }
        for (;;) {
            // Text up to the next tag.
            for (;;) {
                const char* p = m_buf.constData() + m_pos;
                const qsizetype avail = m_end - m_pos;
                const char* lt = avail ? static_cast<const char*>(std::memchr(p, '<', avail)) : nullptr;
                const qsizetype n = lt ? lt - p : avail;
                if (m_depth == 0) {
                    for (qsizetype i = 0; i < n; ++i)
                        if (!isBlank(p[i])) damaged();
                    m_pos += n;
                } else if (text) {
                    m_pos += decode(p, n, *text, limit, lt != nullptr);
                } else {
                    m_pos += n;
                }
                if (lt) break;
                if (!fill(m_end - m_pos + 1)) {
                    if (m_depth > 0 || m_pos < m_end) damaged(); // cut short
                    return Token::Eof;
                }
            }
            const Token t = readTag(text, limit);
            if (t != Token::None) return t;
        }
    }

    // At a '<'.
    Token readTag(QByteArray* text, qsizetype limit) {
        if (!fill(2)) damaged();
        const char kind = m_buf.constData()[m_pos + 1];
        if (kind == '?') {
            skipPast("?>", nullptr, 0);
            return Token::None;
        }
        if (kind == '!') {
            fill(9);
            const std::string_view head(m_buf.constData() + m_pos, std::min<qsizetype>(9, m_end - m_pos));
            if (head.substr(0, 4) == "<!--") {
                m_pos += 4;
                skipPast("-->", nullptr, 0);
            } else if (head == "<![CDATA[" && m_depth > 0) {
                m_pos += 9;
                skipPast("]]>", text, limit);
            } else {
                damaged(); // document type declarations included: no entity expansion
            }
            return Token::None;
        }
        // Find the tag's '>', which may stand inside quoted values.
        qsizetype at = m_pos + 1;
        char quote = 0;
        for (const char* d = m_buf.constData();; ++at) {
            if (at == m_end) {
                const qsizetype offset = at - m_pos;
                if (!fill(offset + 1)) damaged();
                at = m_pos + offset;
                d = m_buf.constData();
            }
            const char c = d[at];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        const char* b = m_buf.constData() + m_pos + 1;
        const char* e = m_buf.constData() + at;
        m_pos = at + 1;
        if (kind == '/') {
            std::string_view name(b + 1, e - b - 1);
            while (!name.empty() && isBlank(name.back()))
                name.remove_suffix(1);
            if (m_depth == 0 || name != top()) damaged();
            pop();
            return Token::End;
        }
        const bool empty = e > b && e[-1] == '/';
        if (empty) --e;
        parseStartTag(b, e);
        if (m_depth == 0 && m_rootSeen) damaged(); // a second root
        if (m_depth == kMaxDepth) damaged();
        m_rootSeen = true;
        push(m_qualified);
        m_closeEmpty = empty;
        return Token::Start;
    }

    void parseStartTag(const char* b, const char* e) {
        const char* s = b;
        while (s < e && !isBlank(*s))
            ++s;
        m_qualified = std::string_view(b, s - b);
        if (m_qualified.empty()) damaged();
        const size_t colon = m_qualified.rfind(':');
        m_local = colon == std::string_view::npos ? m_qualified : m_qualified.substr(colon + 1);
        m_attributes.clear();
        for (;;) {
            while (s < e && isBlank(*s))
                ++s;
            if (s == e) return;
            const char* n = s;
            while (s < e && *s != '=' && !isBlank(*s))
                ++s;
            const std::string_view name(n, s - n);
            while (s < e && isBlank(*s))
                ++s;
            if (name.empty() || s == e || *s != '=') damaged();
            ++s;
            while (s < e && isBlank(*s))
                ++s;
            if (s == e || (*s != '"' && *s != '\'')) damaged();
            const char* v = s + 1;
            const char* close = static_cast<const char*>(std::memchr(v, *s, e - v));
            if (!close) damaged();
            m_attributes.push_back({name, std::string_view(v, close - v)});
            s = close + 1;
        }
    }

    void push(std::string_view name) {
        m_stack.append(name.data(), name.size());
        m_stackEnds.push_back(m_stack.size());
        ++m_depth;
    }
    std::string_view top() const {
        const qsizetype end = m_stackEnds.back();
        const qsizetype begin = m_stackEnds.size() > 1 ? m_stackEnds[m_stackEnds.size() - 2] : 0;
        return std::string_view(m_stack.constData() + begin, end - begin);
    }
    void pop() {
        m_stackEnds.pop_back();
        m_stack.truncate(m_stackEnds.empty() ? 0 : m_stackEnds.back());
        --m_depth;
    }

    PartStream& m_in;
    QString m_path;
    QByteArray m_buf;
    qsizetype m_pos = 0, m_end = 0;
    bool m_eof = false, m_started = false, m_rootSeen = false, m_closeEmpty = false;
    int m_depth = 0;
    std::string_view m_qualified, m_local;
    std::vector<Attribute> m_attributes;
    QByteArray m_stack; // names of the open elements
    std::vector<qsizetype> m_stackEnds;
};

// Excel writes characters XML cannot carry as _xHHHH_ ("_x000D_"), and a
// literal "_x" as "_x005F_x".
QString decodeEscapes(QString s) {
    qsizetype at = s.indexOf(QLatin1String("_x"));
    while (at >= 0 && at + 7 <= s.size()) {
        bool ok = false;
        const uint code = s.mid(at + 2, 4).toUInt(&ok, 16);
        if (ok && s[at + 6] == u'_') {
            s.replace(at, 7, QChar(char16_t(code)));
            at = s.indexOf(QLatin1String("_x"), at + 1);
        } else {
            at = s.indexOf(QLatin1String("_x"), at + 2);
        }
    }
    return s;
}

// The text of a cell as written: escapes decoded, cut to what a cell holds.
QString cellString(const QByteArray& utf8) {
    QString s = QString::fromUtf8(utf8);
    if (s.contains(QLatin1String("_x"))) s = decodeEscapes(s);
    if (s.size() > detail::kMaxCellText) s.truncate(detail::kMaxCellText);
    return s;
}

// The text of a shared string or inline string: plain <t>, or the <t> of each
// rich-text run. Phonetic readings (<rPh>) are not part of the text.
void readRichText(Xml& xml, QByteArray& out) {
    while (xml.readNextStartElement()) {
        if (xml.name() == "t") {
            xml.readElementText(out, kMaxTextBytes);
        } else if (xml.name() == "r") {
            while (xml.readNextStartElement()) {
                if (xml.name() == "t")
                    xml.readElementText(out, kMaxTextBytes);
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
}

bool isTrue(std::string_view v) {
    return v == "1" || v == "true";
}

bool parseInt(std::string_view v, int& out) {
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size() && !v.empty();
}

bool parseNumber(std::string_view v, double& out) {
    while (!v.empty() && isBlank(v.front()))
        v.remove_prefix(1);
    while (!v.empty() && isBlank(v.back()))
        v.remove_suffix(1);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() && end == v.data() + v.size() && !v.empty() && std::isfinite(out);
}

// "B12" → row 12, column 2. False for anything else.
bool parseCellReference(std::string_view ref, int& row, int& column) {
    size_t i = 0;
    int c = 0;
    for (; i < ref.size(); ++i) {
        const char ch = char(ref[i] & ~0x20); // upper case for ASCII letters
        if (ch < 'A' || ch > 'Z') break;
        c = c * 26 + (ch - 'A' + 1);
        if (c > kMaxColumns) return false;
    }
    if (i == 0 || i == ref.size()) return false;
    int r = 0;
    for (; i < ref.size(); ++i) {
        const char ch = ref[i];
        if (ch < '0' || ch > '9') return false;
        r = r * 10 + (ch - '0');
        if (r > kMaxRows) return false;
    }
    if (r == 0) return false;
    row = r;
    column = c;
    return true;
}

struct Relationship {
    QString type;
    QString target; // part name inside the package
};

// A relationship target as a part name: absolute ("/xl/worksheets/sheet1.xml")
// or relative to the part that owns the relationship.
QString resolveTarget(const QString& sourcePart, const QString& target) {
    QString t = QUrl::fromPercentEncoding(target.toUtf8());
    t.replace(u'\\', u'/');
    if (t.startsWith(u'/')) return QDir::cleanPath(t).mid(1);
    return QDir::cleanPath(sourcePart.left(sourcePart.lastIndexOf(u'/') + 1) + t);
}

QString relationshipsPart(const QString& sourcePart) {
    const qsizetype slash = sourcePart.lastIndexOf(u'/');
    return sourcePart.left(slash + 1) + QLatin1String("_rels/") + sourcePart.mid(slash + 1) +
           QLatin1String(".rels");
}

// The package's relationships of one part, by id; external targets left out.
QHash<QString, Relationship> readRelationships(QuaZip& zip, const QString& path, const QString& sourcePart) {
    QHash<QString, Relationship> out;
    PartStream in(zip, path, nullptr);
    if (!in.open(relationshipsPart(sourcePart), kRelationshipsLimit)) return out;
    Xml xml(in, path);
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            if (xml.name() == "Relationship" && out.size() < kMaxRelationships &&
                xml.attribute("TargetMode") != "External")
                out.insert(xml.attributeText("Id"), {xml.attributeText("Type"),
                                                     resolveTarget(sourcePart, xml.attributeText("Target"))});
            xml.skipCurrentElement();
        }
    }
    xml.readToEnd();
    in.finish(true);
    return out;
}

QString targetOfType(const QHash<QString, Relationship>& rels, QLatin1String typeEnd) {
    for (const Relationship& r : rels)
        if (r.type.endsWith(typeEnd)) return r.target;
    return {};
}

} // namespace

XlsxReader::XlsxReader(const QString& path) : m_path(path), m_zip(std::make_unique<QuaZip>(path)) {
    if (!m_zip->open(QuaZip::mdUnzip)) raise(path, Failure::damaged());

    QString workbookPart =
        targetOfType(readRelationships(*m_zip, path, QString()), QLatin1String("/officeDocument"));
    if (workbookPart.isEmpty()) workbookPart = QStringLiteral("xl/workbook.xml");
    if (workbookPart.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive))
        raise(path,
              QStringLiteral("İkili (.xlsb) çalışma kitapları okunamıyor; dosyayı .xlsx olarak kaydedin."));
    readWorkbook(workbookPart);
}

XlsxReader::~XlsxReader() = default;

void XlsxReader::readWorkbook(const QString& partName) {
    // One part open at a time: the relationships first.
    const QHash<QString, Relationship> rels = readRelationships(*m_zip, m_path, partName);
    PartStream in(*m_zip, m_path, nullptr);
    if (!in.open(partName, kSmallPartLimit)) raise(m_path, Failure::notWorkbook());
    Xml xml(in, m_path);
    // Prefixes of namespaces by name, for the relationship id of a sheet.
    QHash<QByteArray, QByteArray> namespaces;
    auto declare = [&] {
        for (const Xml::Attribute& a : xml.attributes())
            if (a.name.substr(0, 6) == "xmlns:")
                namespaces.insert(QByteArray(a.name.data() + 6, qsizetype(a.name.size()) - 6),
                                  xml.decoded(a.value));
    };
    if (xml.readNextStartElement()) {
        // A Word or PowerPoint package has another root.
        if (xml.name() != "workbook") raise(m_path, Failure::notWorkbook());
        declare();
        while (xml.readNextStartElement()) {
            if (xml.name() == "workbookPr") {
                m_date1904 = isTrue(xml.rawAttribute("date1904"));
                xml.skipCurrentElement();
            } else if (xml.name() == "calcPr") {
                m_recalculateOnLoad = isTrue(xml.rawAttribute("fullCalcOnLoad"));
                xml.skipCurrentElement();
            } else if (xml.name() == "sheets") {
                while (xml.readNextStartElement()) {
                    if (xml.name() == "sheet") {
                        declare();
                        // r:id, whatever prefix the relationships namespace got
                        QString id;
                        for (const Xml::Attribute& a : xml.attributes()) {
                            const size_t colon = a.name.find(':');
                            if (colon != std::string_view::npos && a.name.substr(colon + 1) == "id" &&
                                namespaces.value(QByteArray(a.name.data(), qsizetype(colon)))
                                    .endsWith("relationships"))
                                id = QString::fromUtf8(xml.decoded(a.value));
                        }
                        const auto rel = rels.constFind(id);
                        // Chart, dialog and macro sheets are no worksheets.
                        if (rel != rels.cend() && rel->type.endsWith(QLatin1String("/worksheet"))) {
                            if (m_sheetCount++ == 0) m_sheetPart = rel->target;
                        } else if (rel == rels.cend() && m_sheetCount == 0) {
                            raise(m_path, Failure::damaged());
                        }
                    }
                    xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    xml.readToEnd();
    in.finish(true);
    if (m_sheetCount > 0 && m_sheetPart.isEmpty()) raise(m_path, Failure::damaged());
    m_stringsPart = targetOfType(rels, QLatin1String("/sharedStrings"));
    readStyles(targetOfType(rels, QLatin1String("/styles")));
}

void XlsxReader::readSharedStrings(detail::Meter& meter) {
    m_strings = std::make_unique<detail::StringTable>(m_path);
    PartStream in(*m_zip, m_path, &meter);
    if (!in.open(m_stringsPart, kAnySize)) return;
    Xml xml(in, m_path);
    QByteArray text;
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            if (xml.name() != "si") {
                xml.skipCurrentElement();
                continue;
            }
            text.clear();
            readRichText(xml, text);
            if (text.size() <= detail::kMaxCellText && !text.contains("_x"))
                m_strings->append(text.constData(), text.size());
            else
                m_strings->append(cellString(text));
        }
    }
    xml.readToEnd();
    in.finish(true);
}

void XlsxReader::readStyles(const QString& partName) {
    PartStream in(*m_zip, m_path, nullptr);
    if (!in.open(partName, kSmallPartLimit)) return;
    Xml xml(in, m_path);
    QHash<int, QString> customCodes;
    QVector<int> formatIds;
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            if (xml.name() == "numFmts") {
                while (xml.readNextStartElement()) {
                    int id = 0;
                    if (xml.name() == "numFmt" && customCodes.size() < kMaxStyles &&
                        parseInt(xml.rawAttribute("numFmtId"), id))
                        customCodes.insert(id, xml.attributeText("formatCode").left(255));
                    xml.skipCurrentElement();
                }
            } else if (xml.name() == "cellXfs") {
                while (xml.readNextStartElement()) {
                    if (xml.name() == "xf" && formatIds.size() < kMaxStyles) {
                        int id = 0;
                        parseInt(xml.rawAttribute("numFmtId"), id);
                        formatIds.append(id);
                    }
                    xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    xml.readToEnd();
    in.finish(true);
    m_styles.reserve(formatIds.size());
    for (int id : formatIds) {
        const auto custom = customCodes.constFind(id);
        m_styles.append(custom != customCodes.cend() ? detail::customFormat(*custom)
                                                     : detail::builtinFormat(id));
    }
}

qint64 XlsxReader::partSize(const QString& part) const {
    QuaZipFileInfo64 info;
    if (part.isEmpty() || !m_zip->setCurrentFile(part, QuaZip::csInsensitive) ||
        !m_zip->getCurrentFileInfo(&info))
        return 0;
    return qint64(std::min<quint64>(info.uncompressedSize, quint64(1) << 62));
}

void XlsxReader::scanSheet(const CellSink& sink, detail::Meter& meter) {
    if (m_sheetPart.isEmpty()) return;
    PartStream in(*m_zip, m_path, &meter);
    if (!in.open(m_sheetPart, kAnySize)) raise(m_path, Failure::damaged());
    Xml xml(in, m_path);
    auto damaged = [&] { raise(m_path, Failure::damaged()); };

    enum class Kind { Number, Shared, Inline, String, Boolean, Error, Date };
    int row = 0, column = 0, lastRow = 0;
    QByteArray value, inlineText;
    // One <c>: its position, then its value by type. False when the sink stops.
    auto readCell = [&]() -> bool {
        const std::string_view ref = xml.rawAttribute("r");
        if (ref.empty()) {
            if (row == 0 || ++column > kMaxColumns) damaged();
        } else if (!parseCellReference(ref, row, column)) {
            damaged();
        }
        // Streaming cannot go back: rows out of order mean a damaged sheet.
        if (row < lastRow) damaged();
        lastRow = row;
        const std::string_view type = xml.rawAttribute("t");
        Kind kind;
        if (type.empty() || type == "n")
            kind = Kind::Number;
        else if (type == "s")
            kind = Kind::Shared;
        else if (type == "inlineStr")
            kind = Kind::Inline;
        else if (type == "str")
            kind = Kind::String;
        else if (type == "b")
            kind = Kind::Boolean;
        else if (type == "e")
            kind = Kind::Error;
        else if (type == "d")
            kind = Kind::Date;
        else
            damaged();
        int style = 0;
        const std::string_view styleText = xml.rawAttribute("s");
        if (!styleText.empty() && !parseInt(styleText, style)) damaged();

        bool hasFormula = false, hasValue = false, hasInline = false;
        value.clear();
        inlineText.clear();
        while (xml.readNextStartElement()) {
            if (xml.name() == "v") {
                xml.readElementText(value, kMaxTextBytes);
                hasValue = true;
            } else if (xml.name() == "f") {
                hasFormula = true;
                xml.skipCurrentElement();
            } else if (xml.name() == "is") {
                readRichText(xml, inlineText);
                hasInline = true;
            } else {
                xml.skipCurrentElement(); // extensions
            }
        }

        Cell cell;
        if (!hasInline && value.isEmpty()) {
            if (!hasFormula) return true; // nothing in it
            // A formula's text may be empty; no other result can be, and a
            // workbook to be recalculated on load holds no trustworthy one.
            if (hasValue && kind == Kind::String && !m_recalculateOnLoad) return true;
            cell.unsure = true;
            return sink(row, column, std::move(cell));
        }
        switch (kind) {
        case Kind::Number: {
            double number = 0;
            if (!parseNumber(std::string_view(value.constData(), value.size()), number)) damaged();
            cell = detail::numberCell(
                number, style >= 0 && style < m_styles.size() ? m_styles[style] : Shown::AsNumber,
                m_date1904);
            // Writers that leave the calculating to Excel store 0.
            cell.unsure = hasFormula && m_recalculateOnLoad && number == 0;
            break;
        }
        case Kind::Shared: {
            int index = 0;
            if (!parseInt(std::string_view(value.constData(), value.size()), index) || index < 0 ||
                index >= m_strings->size())
                damaged();
            cell.type = Cell::Type::Text;
            cell.text = m_strings->at(index);
            break;
        }
        case Kind::Inline:
            cell.type = Cell::Type::Text;
            cell.text = cellString(hasInline ? inlineText : value);
            break;
        case Kind::String:
            cell.type = Cell::Type::Text;
            cell.text = cellString(value);
            break;
        case Kind::Boolean:
            cell.type = Cell::Type::Boolean;
            cell.number = isTrue(std::string_view(value.constData(), value.size())) ? 1 : 0;
            break;
        case Kind::Error:
            cell.type = Cell::Type::Error;
            cell.text = cellString(value);
            break;
        case Kind::Date: {
            const QString text = cellString(value);
            const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
            if (when.isValid()) {
                cell.type = Cell::Type::Date;
                cell.date = when.date();
            } else {
                cell.type = Cell::Type::Text;
                cell.text = text;
            }
            break;
        }
        }
        // An empty text shows as an empty cell and does not widen the range.
        if (cell.type == Cell::Type::Text && cell.text.isEmpty()) return true;
        return sink(row, column, std::move(cell));
    };

    bool whole = true;
    if (xml.readNextStartElement()) {
        while (whole && xml.readNextStartElement()) {
            if (xml.name() != "sheetData") {
                xml.skipCurrentElement();
                continue;
            }
            while (whole && xml.readNextStartElement()) {
                if (xml.name() != "row") {
                    xml.skipCurrentElement();
                    continue;
                }
                const std::string_view r = xml.rawAttribute("r");
                if (r.empty()) {
                    ++row;
                } else if (!parseInt(r, row)) {
                    damaged();
                }
                if (row < 1 || row > kMaxRows) damaged();
                column = 0;
                while (whole && xml.readNextStartElement()) {
                    if (xml.name() == "c")
                        whole = readCell();
                    else
                        xml.skipCurrentElement();
                }
            }
        }
    }
    if (whole) xml.readToEnd();
    in.finish(whole);
}

Range XlsxReader::readRows(int columns, const RowSink& row, const Progress& progress) {
    detail::Meter meter(progress);
    const qint64 sheetSize = partSize(m_sheetPart);
    if (!m_strings) meter.addWork(partSize(m_stringsPart));
    meter.addWork(sheetSize);
    if (!m_strings) readSharedStrings(meter);

    detail::RowAssembler rows(columns, row);
    scanSheet([&](int r, int c, Cell&& cell) { return rows.add(r, c, std::move(cell)); }, meter);
    if (!rows.finish()) {
        // Too much held back while the first column was unknown: now it is known.
        meter.addWork(sheetSize);
        detail::RowEmitter& again = rows.readAgain();
        scanSheet([&](int r, int c, Cell&& cell) { return again.add(r, c, cell); }, meter);
        again.finish(rows.range().lastRow);
    }
    return rows.range();
}

} // namespace Workbook
