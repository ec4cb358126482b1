#pragma once

// What both workbook readers share: number formats, the shared-string table,
// progress, and turning a sheet's cells into the rows of its used range.
#include "import/Workbook.h"

#include <QByteArray>
#include <QList>
#include <vector>

namespace Workbook::detail {

// Excel's limit on the text of a cell; longer texts are cut to it.
constexpr qsizetype kMaxCellText = 32767;

// How a cell style shows a number.
enum class Shown : char { AsNumber, AsDate, AsTime };
Shown builtinFormat(int id);
// A format code shows a date when it has a day, month or year part.
Shown customFormat(const QString& code);
// A number as its style shows it; `date1904` for workbooks counting from 1904.
Cell numberCell(double value, Shown shown, bool date1904);

// The workbook's shared strings, held as UTF-8 in one block. A workbook whose
// strings would take more than the limit is refused.
class StringTable {
public:
    static constexpr qint64 kLimit = 64 << 20;

    explicit StringTable(const QString& path) : m_path(path) {}
    void append(const char* utf8, qsizetype size);
    void append(const QString& text);
    qsizetype size() const { return m_ends.size(); }
    QString at(qsizetype i) const;
    bool isEmptyAt(qsizetype i) const { return begin(i) == m_ends[i]; }

private:
    quint32 begin(qsizetype i) const { return i == 0 ? 0 : m_ends[i - 1]; }

    QString m_path;
    QByteArray m_text;
    QList<quint32> m_ends;
};

// Turns a count of work done into the share reported, in small steps.
class Meter {
public:
    explicit Meter(const Progress& progress) : m_progress(progress) {}
    void addWork(qint64 units) { m_total += units; }
    void advance(qint64 units);

private:
    const Progress& m_progress;
    qint64 m_total = 0, m_done = 0;
    double m_shown = -1;
};

// The used range as cells arrive.
struct RangeTracker {
    Range range;
    void add(int row, int column);
};

// Hands out the rows of a used range whose first row and column are known,
// given the range's cells in sheet order (rows never go back), blank rows
// included.
class RowEmitter {
public:
    RowEmitter(int columns, int firstRow, int firstColumn, const RowSink& sink);
    // False once the sink stopped.
    bool add(int row, int column, const Cell& cell);
    void finish(int lastRow);
    bool stopped() const { return m_stopped; }

private:
    void handOut(int last);

    int m_first, m_firstRow;
    const RowSink& m_sink;
    QVector<Cell> m_cells, m_blank;
    int m_pending = 0; // the sheet row now in m_cells, 0 for none
    int m_done;        // the last sheet row handed out
    bool m_stopped = false;
};

// Turns cells in sheet order into rows in one reading. The range's first
// column is known for sure only once a cell of column A turned up, or at the
// end; until then cells that may belong to the rows are held back, up to a
// limit. Past it the sheet has to be read once more (readAgain()).
class RowAssembler {
public:
    static constexpr qint64 kBufferLimit = 32 << 20;

    RowAssembler(int columns, const RowSink& sink, qint64 bufferLimit = kBufferLimit);
    ~RowAssembler();
    // A used cell; rows never go back. False once the sink stopped.
    bool add(int row, int column, Cell&& cell);
    // After the last cell. False when the rows are still to be handed out by
    // a second reading through readAgain().
    bool finish();
    const Range& range() const { return m_range.range; }
    // The second reading: every cell again, then finish().
    RowEmitter& readAgain();

private:
    struct Held {
        int row, column;
        Cell cell;
    };
    void release(int firstColumn);

    int m_columns;
    const RowSink& m_sink;
    qint64 m_limit, m_held = 0;
    RangeTracker m_range;
    std::vector<Held> m_buffer;
    bool m_overflowed = false;
    std::unique_ptr<RowEmitter> m_emitter;
};

} // namespace Workbook::detail
