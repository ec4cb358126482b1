#include "XlsxReader.h"

#include "WorkbookFailure.h"

#include <QDir>
#include <QHash>
#include <QUrl>
#include <QXmlStreamReader>
#include <cmath>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace Workbook {

namespace {

using Failure::raise;

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// One part of the package, parsed while it is inflated.
class Part {
public:
    Part(QuaZip& zip, const QString& path) : m_file(&zip), m_path(path) {}

    // False when the package has no such part.
    bool open(const QString& name) {
        if (name.isEmpty() || !m_file.getZip()->setCurrentFile(name, QuaZip::csInsensitive)) return false;
        if (!m_file.open(QIODevice::ReadOnly)) raise(m_path, Failure::damaged());
        xml.setDevice(&m_file);
        return true;
    }

    // A truncated or garbled part shows up as an XML error; a part read to
    // its end also has its checksum checked.
    void finish(bool wholePart = true) {
        if (xml.hasError()) raise(m_path, Failure::damaged());
        m_file.close();
        if (wholePart && m_file.getZipError() != UNZ_OK) raise(m_path, Failure::damaged());
    }

private:
    QuaZipFile m_file;
    QString m_path;

public:
    QXmlStreamReader xml;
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

// The text of a shared string or inline string: plain <t>, or the <t> of each
// rich-text run. Phonetic readings (<rPh>) are not part of the text.
QString readRichText(QXmlStreamReader& xml) {
    QString text;
    while (xml.readNextStartElement()) {
        if (xml.name() == u"t") {
            text += xml.readElementText();
        } else if (xml.name() == u"r") {
            while (xml.readNextStartElement()) {
                if (xml.name() == u"t")
                    text += xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    return text.contains(QLatin1String("_x")) ? decodeEscapes(text) : text;
}

bool isTrue(QStringView v) {
    return v == u"1" || v == u"true";
}

// "B12" → row 12, column 2. False for anything else.
bool parseCellReference(QStringView ref, int& row, int& column) {
    qsizetype i = 0;
    int c = 0;
    for (; i < ref.size(); ++i) {
        const char16_t ch = ref[i].unicode() & ~0x20; // upper case for ASCII letters
        if (ch < u'A' || ch > u'Z') break;
        c = c * 26 + (ch - u'A' + 1);
        if (c > kMaxColumns) return false;
    }
    if (i == 0 || i == ref.size()) return false;
    int r = 0;
    for (; i < ref.size(); ++i) {
        const char16_t ch = ref[i].unicode();
        if (ch < u'0' || ch > u'9') return false;
        r = r * 10 + (ch - u'0');
        if (r > kMaxRows) return false;
    }
    if (r == 0) return false;
    row = r;
    column = c;
    return true;
}

using Shown = XlsxReader::Shown;

Shown builtinFormat(int id) {
    if ((id >= 14 && id <= 17) || id == 22) return Shown::AsDate;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return Shown::AsTime;
    return Shown::AsNumber;
}

// A format code shows a date when it has a day, month or year part. Quoted
// text, escaped characters, [colour]/[$-locale] brackets and AM/PM are no
// parts; an "m" next to hours or seconds is minutes.
Shown customFormat(const QString& code) {
    bool day = false, month = false, hour = false, second = false;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = code[i];
        if (ch == u'"') {
            i = code.indexOf(u'"', i + 1);
            if (i < 0) break;
        } else if (ch == u'\\' || ch == u'_' || ch == u'*') {
            ++i; // the next character is literal, padding or fill
        } else if (ch == u'[') {
            const qsizetype end = code.indexOf(u']', i + 1);
            if (end < 0) break;
            // [h], [mm], [ss]: elapsed time
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (!inner.isEmpty() && inner.count(inner[0]) == inner.size()) {
                if (inner[0] == u'h' || inner[0] == u'm') hour = true;
                if (inner[0] == u's') second = true;
            }
            i = end;
        } else if (code.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            hour = true;
            i += 4;
        } else if (code.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            hour = true;
            i += 2;
        } else {
            switch (ch.toLower().unicode()) {
            case u'd':
            case u'y':
                day = true;
                break;
            case u'm':
                month = true;
                break;
            case u'h':
                hour = true;
                break;
            case u's':
                second = true;
                break;
            default:
                break;
            }
        }
    }
    if (day || (month && !hour && !second)) return Shown::AsDate;
    if (hour || month || second) return Shown::AsTime;
    return Shown::AsNumber;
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
    Part part(zip, path);
    if (!part.open(relationshipsPart(sourcePart))) return out;
    QXmlStreamReader& xml = part.xml;
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            if (xml.name() == u"Relationship") {
                const QXmlStreamAttributes a = xml.attributes();
                if (a.value(QLatin1String("TargetMode")) != u"External")
                    out.insert(a.value(QLatin1String("Id")).toString(),
                               {a.value(QLatin1String("Type")).toString(),
                                resolveTarget(sourcePart, a.value(QLatin1String("Target")).toString())});
            }
            xml.skipCurrentElement();
        }
    }
    part.finish();
    return out;
}

QString targetOfType(const QHash<QString, Relationship>& rels, QLatin1String typeEnd) {
    for (const Relationship& r : rels)
        if (r.type.endsWith(typeEnd)) return r.target;
    return {};
}

constexpr double kHalfMillisecond = 0.5 / 86400000.0;

} // namespace

XlsxReader::XlsxReader(const QString& path) : m_path(path), m_zip(std::make_unique<QuaZip>(path)) {
    if (!m_zip->open(QuaZip::mdUnzip)) raise(path, Failure::damaged());

    QString workbookPart =
        targetOfType(readRelationships(*m_zip, path, QString()), QLatin1String("/officeDocument"));
    if (workbookPart.isEmpty()) workbookPart = QStringLiteral("xl/workbook.xml");
    if (workbookPart.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive))
        raise(path,
              QStringLiteral("İkili (.xlsb) çalışma kitapları okunamıyor; dosyayı .xlsx olarak kaydedin."));

    QString firstSheetId;
    readWorkbook(workbookPart, &firstSheetId);
    const QHash<QString, Relationship> rels = readRelationships(*m_zip, path, workbookPart);
    if (m_sheetCount > 0) {
        m_sheetPart = rels.value(firstSheetId).target;
        if (m_sheetPart.isEmpty()) raise(path, Failure::damaged());
    }
    readSharedStrings(targetOfType(rels, QLatin1String("/sharedStrings")));
    readStyles(targetOfType(rels, QLatin1String("/styles")));
}

XlsxReader::~XlsxReader() = default;

void XlsxReader::readWorkbook(const QString& partName, QString* firstSheetId) {
    Part part(*m_zip, m_path);
    if (!part.open(partName)) raise(m_path, Failure::notWorkbook());
    QXmlStreamReader& xml = part.xml;
    if (xml.readNextStartElement()) {
        // A Word or PowerPoint package has another root.
        if (xml.name() != u"workbook") raise(m_path, Failure::notWorkbook());
        while (xml.readNextStartElement()) {
            if (xml.name() == u"workbookPr") {
                m_date1904 = isTrue(xml.attributes().value(QLatin1String("date1904")));
                xml.skipCurrentElement();
            } else if (xml.name() == u"sheets") {
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"sheet" && m_sheetCount++ == 0) {
                        // r:id, whatever prefix the relationships namespace got
                        for (const QXmlStreamAttribute& a : xml.attributes())
                            if (a.name() == u"id" && a.namespaceUri().endsWith(u"relationships"))
                                *firstSheetId = a.value().toString();
                    }
                    xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    part.finish();
}

void XlsxReader::readSharedStrings(const QString& partName) {
    Part part(*m_zip, m_path);
    if (!part.open(partName)) return;
    QXmlStreamReader& xml = part.xml;
    if (xml.readNextStartElement()) {
        // The announced count only sizes the list, and only within reason.
        m_strings.reserve(qBound(0, xml.attributes().value(QLatin1String("uniqueCount")).toInt(), 1 << 20));
        while (xml.readNextStartElement()) {
            if (xml.name() == u"si")
                m_strings.append(readRichText(xml));
            else
                xml.skipCurrentElement();
        }
    }
    part.finish();
}

void XlsxReader::readStyles(const QString& partName) {
    Part part(*m_zip, m_path);
    if (!part.open(partName)) return;
    QXmlStreamReader& xml = part.xml;
    QHash<int, QString> customCodes;
    QVector<int> formatIds;
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            if (xml.name() == u"numFmts") {
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"numFmt") {
                        const QXmlStreamAttributes a = xml.attributes();
                        customCodes.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                           a.value(QLatin1String("formatCode")).toString());
                    }
                    xml.skipCurrentElement();
                }
            } else if (xml.name() == u"cellXfs") {
                while (xml.readNextStartElement()) {
                    if (xml.name() == u"xf")
                        formatIds.append(xml.attributes().value(QLatin1String("numFmtId")).toInt());
                    xml.skipCurrentElement();
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    part.finish();
    m_styles.reserve(formatIds.size());
    for (int id : formatIds) {
        const auto custom = customCodes.constFind(id);
        m_styles.append(custom != customCodes.cend() ? customFormat(*custom) : builtinFormat(id));
    }
}

Cell XlsxReader::numberCell(double value, int style) const {
    Cell cell;
    cell.type = Cell::Type::Number;
    cell.number = value;
    const Shown shown = style >= 0 && style < m_styles.size() ? m_styles[style] : Shown::AsNumber;
    if (shown == Shown::AsTime && value >= 0) {
        // As the .xls reader gets it: the time of day.
        const qint64 seconds = qRound64((value - std::floor(value)) * 86400.0) % 86400;
        cell = Cell();
        cell.type = Cell::Type::Text;
        cell.text = QStringLiteral("%1:%2:%3")
                        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    } else if (shown == Shown::AsDate) {
        // A serial outside the calendar stays the number it is.
        const double day = std::floor(value + kHalfMillisecond);
        QDate date;
        if (m_date1904) {
            if (day >= 0 && day <= 2957003) date = QDate(1904, 1, 1).addDays(qint64(day));
        } else if (day == 60) {
            // Excel counts a 29 February 1900 that never was; QDate has no such day.
            cell = Cell();
            cell.type = Cell::Type::Text;
            cell.text = QStringLiteral("29.02.1900");
        } else if (day >= 1 && day <= 2958465) {
            date = QDate(1899, 12, day < 60 ? 31 : 30).addDays(qint64(day));
        }
        if (date.isValid()) {
            cell = Cell();
            cell.type = Cell::Type::Date;
            cell.date = date;
        }
    }
    return cell;
}

void XlsxReader::streamSheet(const std::function<bool(int row, int column, const Cell& cell)>& sink) {
    if (m_sheetPart.isEmpty()) return;
    Part part(*m_zip, m_path);
    if (!part.open(m_sheetPart)) raise(m_path, Failure::damaged());
    QXmlStreamReader& xml = part.xml;
    auto damaged = [&] { raise(m_path, Failure::damaged()); };

    int row = 0, column = 0;
    QString value, inlineText;
    // One <c>: its position, then its value by type. False when the sink stops.
    auto readCell = [&]() -> bool {
        const QXmlStreamAttributes a = xml.attributes();
        const QStringView ref = a.value(QLatin1String("r"));
        if (ref.isEmpty()) {
            if (row == 0 || ++column > kMaxColumns) damaged();
        } else if (!parseCellReference(ref, row, column)) {
            damaged();
        }
        const QStringView type = a.value(QLatin1String("t"));
        const QStringView styleText = a.value(QLatin1String("s"));
        const int style = styleText.isEmpty() ? 0 : styleText.toInt();

        bool hasValue = false, hasInline = false;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"v") {
                value = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == u"is") {
                inlineText = readRichText(xml);
                hasInline = true;
            } else {
                xml.skipCurrentElement(); // formula, extensions
            }
        }
        if (xml.hasError()) return true; // reported when the part finishes
        if (!hasValue) value.clear();
        if (!hasInline && (!hasValue || value.isEmpty())) return true;

        Cell cell;
        if (type.isEmpty() || type == u"n") {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok || !std::isfinite(number)) damaged();
            cell = numberCell(number, style);
        } else if (type == u"s") {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= m_strings.size()) damaged();
            cell.type = Cell::Type::Text;
            cell.text = m_strings[index];
        } else if (type == u"inlineStr") {
            cell.type = Cell::Type::Text;
            cell.text = hasInline ? inlineText : value;
        } else if (type == u"str") {
            cell.type = Cell::Type::Text;
            cell.text = value.contains(QLatin1String("_x")) ? decodeEscapes(value) : value;
        } else if (type == u"b") {
            cell.type = Cell::Type::Boolean;
            cell.number = isTrue(value) ? 1 : 0;
        } else if (type == u"e") {
            cell.type = Cell::Type::Error;
            cell.text = value;
        } else if (type == u"d") {
            const QDateTime when = QDateTime::fromString(value, Qt::ISODate);
            if (when.isValid()) {
                cell.type = Cell::Type::Date;
                cell.date = when.date();
            } else {
                cell.type = Cell::Type::Text;
                cell.text = value;
            }
        } else {
            damaged();
        }
        // An empty text shows as an empty cell and does not widen the range.
        if (cell.type == Cell::Type::Text && cell.text.isEmpty()) return true;
        return sink(row, column, cell);
    };

    bool whole = true;
    if (xml.readNextStartElement()) {
        while (whole && xml.readNextStartElement()) {
            if (xml.name() != u"sheetData") {
                xml.skipCurrentElement();
                continue;
            }
            while (whole && xml.readNextStartElement()) {
                if (xml.name() != u"row") {
                    xml.skipCurrentElement();
                    continue;
                }
                const QXmlStreamAttributes rowAttributes = xml.attributes();
                const QStringView r = rowAttributes.value(QLatin1String("r"));
                if (r.isEmpty()) {
                    ++row;
                } else {
                    bool ok = false;
                    row = r.toInt(&ok);
                    if (!ok) damaged();
                }
                if (row < 1 || row > kMaxRows) damaged();
                column = 0;
                while (whole && xml.readNextStartElement()) {
                    if (xml.name() == u"c")
                        whole = readCell();
                    else
                        xml.skipCurrentElement();
                }
            }
        }
    }
    part.finish(whole);
}

Range XlsxReader::usedRange() {
    if (!m_range) {
        Range r;
        r.firstRow = r.firstColumn = kMaxRows + 1;
        r.lastRow = r.lastColumn = 0;
        streamSheet([&r](int row, int column, const Cell&) {
            r.firstRow = std::min(r.firstRow, row);
            r.lastRow = std::max(r.lastRow, row);
            r.firstColumn = std::min(r.firstColumn, column);
            r.lastColumn = std::max(r.lastColumn, column);
            return true;
        });
        m_range = r.isEmpty() ? Range() : r;
    }
    return *m_range;
}

void XlsxReader::readRows(int columns,
                          const std::function<bool(int index, const QVector<Cell>& cells)>& row) {
    const Range range = usedRange();
    if (range.isEmpty()) return;
    columns = std::max(columns, 0);
    const QVector<Cell> blank(columns);
    QVector<Cell> cells(columns);
    int pending = 0;               // the sheet row now in `cells`, 0 for none
    int done = range.firstRow - 1; // the last sheet row handed out
    bool stopped = false;

    // Hands out the rows up to `last`, blank ones included.
    auto handOut = [&](int last) {
        while (!stopped && done < last) {
            ++done;
            stopped = !row(done - range.firstRow + 1, done == pending ? cells : blank);
        }
        if (pending && done == pending) {
            cells = blank;
            pending = 0;
        }
    };

    streamSheet([&](int sheetRow, int column, const Cell& cell) {
        if (sheetRow != pending) {
            if (pending) handOut(pending);
            if (stopped) return false;
            // Streaming cannot go back: rows out of order mean a damaged sheet.
            if (sheetRow <= done) Failure::raise(m_path, Failure::damaged());
            handOut(sheetRow - 1);
            if (stopped) return false;
            pending = sheetRow;
        }
        const int at = column - range.firstColumn;
        if (at >= 0 && at < columns) cells[at] = cell;
        return true;
    });
    if (pending) handOut(pending);
    handOut(range.lastRow);
}

} // namespace Workbook
