#include "WorkbookCells.h"

#include "WorkbookFailure.h"

#include <cmath>

namespace Workbook::detail {

Shown builtinFormat(int id) {
    if ((id >= 14 && id <= 17) || id == 22) return Shown::AsDate;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return Shown::AsTime;
    return Shown::AsNumber;
}

// Quoted text, escaped characters, [colour]/[$-locale] brackets and AM/PM are
// no parts; an "m" next to hours or seconds is minutes.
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

namespace {
constexpr double kHalfMillisecond = 0.5 / 86400000.0;
}

Cell numberCell(double value, Shown shown, bool date1904) {
    Cell cell;
    cell.type = Cell::Type::Number;
    cell.number = value;
    if (shown == Shown::AsTime && value >= 0) {
        // The time of day.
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
        if (date1904) {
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

// --- StringTable ---------------------------------------------------------------------

void StringTable::append(const char* utf8, qsizetype size) {
    const qint64 after = qint64(m_text.size()) + size + 4 * (qint64(m_ends.size()) + 1);
    if (after > kLimit) Failure::raise(m_path, Failure::tooMuchText(int(kLimit >> 20)));
    // Grown by a quarter at a time: a doubled block could overshoot the limit twofold.
    if (m_text.capacity() < m_text.size() + size)
        m_text.reserve(
            std::min<qint64>(kLimit, std::max<qint64>(m_text.size() + size, m_text.size() * 5 / 4 + 4096)));
    m_text.append(utf8, size);
    m_ends.append(quint32(m_text.size()));
}

void StringTable::append(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    append(utf8.constData(), utf8.size());
}

QString StringTable::at(qsizetype i) const {
    const quint32 b = begin(i);
    return QString::fromUtf8(m_text.constData() + b, m_ends[i] - b);
}

// --- Meter -----------------------------------------------------------------------------

void Meter::advance(qint64 units) {
    m_done += units;
    if (!m_progress || m_total <= 0) return;
    const double share = std::min(1.0, double(m_done) / double(m_total));
    if (share >= m_shown + 0.002 || (share == 1.0 && m_shown < 1.0)) {
        m_shown = share;
        m_progress(share);
    }
}

// --- Rows ------------------------------------------------------------------------------

void RangeTracker::add(int row, int column) {
    if (range.isEmpty()) {
        range = {row, row, column, column};
        return;
    }
    range.firstRow = std::min(range.firstRow, row);
    range.lastRow = std::max(range.lastRow, row);
    range.firstColumn = std::min(range.firstColumn, column);
    range.lastColumn = std::max(range.lastColumn, column);
}

RowEmitter::RowEmitter(int columns, int firstRow, int firstColumn, const RowSink& sink)
    : m_first(firstColumn), m_firstRow(firstRow), m_sink(sink), m_cells(std::max(columns, 0)),
      m_blank(std::max(columns, 0)), m_done(firstRow - 1) {}

void RowEmitter::handOut(int last) {
    while (!m_stopped && m_done < last) {
        ++m_done;
        const Row row{m_done - m_firstRow + 1, m_done, m_first, m_done == m_pending ? m_cells : m_blank};
        m_stopped = !m_sink(row);
    }
    if (m_pending && m_done >= m_pending) {
        m_cells = m_blank;
        m_pending = 0;
    }
}

bool RowEmitter::add(int row, int column, const Cell& cell) {
    if (m_stopped) return false;
    if (row != m_pending) {
        if (m_pending) handOut(m_pending);
        handOut(row - 1);
        if (m_stopped) return false;
        m_pending = row;
    }
    const int at = column - m_first;
    if (at >= 0 && at < m_cells.size()) m_cells[at] = cell;
    return true;
}

void RowEmitter::finish(int lastRow) {
    if (m_pending) handOut(m_pending);
    handOut(lastRow);
}

RowAssembler::RowAssembler(int columns, const RowSink& sink, qint64 bufferLimit)
    : m_columns(std::max(columns, 0)), m_sink(sink), m_limit(bufferLimit) {}

RowAssembler::~RowAssembler() = default;

void RowAssembler::release(int firstColumn) {
    const Range& r = m_range.range;
    m_emitter = std::make_unique<RowEmitter>(m_columns, r.firstRow, firstColumn, m_sink);
    for (const Held& h : m_buffer)
        if (!m_emitter->add(h.row, h.column, h.cell)) break;
    std::vector<Held>().swap(m_buffer);
    m_held = 0;
}

bool RowAssembler::add(int row, int column, Cell&& cell) {
    m_range.add(row, column);
    if (m_emitter) return m_emitter->add(row, column, cell);
    if (m_overflowed) return true;
    // Cells right of the window that starts at the leftmost column so far can
    // never be among the row's cells.
    if (column < m_range.range.firstColumn + m_columns) {
        m_held += qint64(sizeof(Held)) + 2 * cell.text.size() + 32;
        m_buffer.push_back({row, column, std::move(cell)});
    }
    if (m_range.range.firstColumn == 1) {
        release(1);
        return !m_emitter->stopped();
    }
    if (m_held > m_limit) {
        m_overflowed = true;
        std::vector<Held>().swap(m_buffer);
        m_held = 0;
    }
    return true;
}

bool RowAssembler::finish() {
    if (m_overflowed) return false;
    if (!m_emitter) release(m_range.range.firstColumn);
    if (!m_range.range.isEmpty()) m_emitter->finish(m_range.range.lastRow);
    return true;
}

RowEmitter& RowAssembler::readAgain() {
    const Range& r = m_range.range;
    m_emitter = std::make_unique<RowEmitter>(m_columns, r.firstRow, r.firstColumn, m_sink);
    m_overflowed = false;
    return *m_emitter;
}

} // namespace Workbook::detail
