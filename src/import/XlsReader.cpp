#include "XlsReader.h"

#include "WorkbookFailure.h"

#include <QFile>
#include <climits>
#include <freexl.h>

namespace Workbook {

namespace {

using Failure::raise;

QString reasonFor(int freexlError) {
    switch (freexlError) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("Dosya bulunamadı.");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return Failure::notWorkbook(); // some other compound file (.doc, .msg)
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("Dosyayı açmaya bellek yetmedi.");
    default:
        return Failure::damaged();
    }
}

bool isProtected(const void* handle) {
    unsigned info = 0;
    return freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
           info == FREEXL_BIFF_OBFUSCATED;
}

// FreeXL gives dates as "YYYY-MM-DD" and date-times as "YYYY-MM-DD hh:mm:ss".
Cell dateCell(const QString& text) {
    Cell cell;
    const QString day = text.left(10);
    cell.date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (cell.date.isValid()) {
        cell.type = Cell::Type::Date;
    } else if (day.size() == 10) {
        // Excel's 29 February 1900, which QDate does not have: shown as Excel shows it.
        cell.type = Cell::Type::Text;
        cell.text = day.mid(8, 2) + u'.' + day.mid(5, 2) + u'.' + day.left(4);
    }
    return cell;
}

} // namespace

XlsReader::XlsReader(const QString& path) : m_path(path) {
    const QByteArray name = QFile::encodeName(path);
    const int rc = freexl_open(name.constData(), &m_handle);
    // FreeXL may answer OK without a handle when the records make no sense.
    if (rc != FREEXL_OK || !m_handle) {
        freexl_close(m_handle);
        m_handle = nullptr;
        raise(path, reasonFor(rc));
    }
    auto fail = [&](const QString& reason) {
        freexl_close(m_handle);
        m_handle = nullptr;
        raise(path, reason);
    };
    if (isProtected(m_handle)) fail(Failure::encrypted());
    unsigned sheets = 0;
    if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) fail(Failure::damaged());
    m_sheetCount = int(sheets);
    if (m_sheetCount > 0) {
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(m_handle, 0) != FREEXL_OK ||
            freexl_worksheet_dimensions(m_handle, &m_rows, &columns) != FREEXL_OK)
            fail(Failure::damaged());
        m_columns = columns;
    }
}

XlsReader::~XlsReader() {
    if (m_handle) freexl_close(m_handle);
}

Cell XlsReader::cellAt(unsigned row, unsigned column) const {
    Cell cell;
    if (row >= m_rows || column >= m_columns) return cell;
    FreeXL_CellValue v;
    if (freexl_get_cell_value(m_handle, row, static_cast<unsigned short>(column), &v) != FREEXL_OK)
        raise(m_path, Failure::damaged());
    switch (v.type) {
    case FREEXL_CELL_INT:
        cell.type = Cell::Type::Number;
        cell.number = v.value.int_value;
        break;
    case FREEXL_CELL_DOUBLE:
        cell.type = Cell::Type::Number;
        cell.number = v.value.double_value;
        break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_TIME: // "hh:mm:ss"
        cell.text = QString::fromUtf8(v.value.text_value);
        // An empty text shows as an empty cell and does not widen the range.
        if (!cell.text.isEmpty()) cell.type = Cell::Type::Text;
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        cell = dateCell(QString::fromUtf8(v.value.text_value));
        break;
    default:
        break;
    }
    return cell;
}

Range XlsReader::usedRange() {
    if (!m_range) {
        Range r;
        r.firstRow = r.firstColumn = INT_MAX;
        r.lastRow = r.lastColumn = 0;
        for (unsigned row = 0; row < m_rows; ++row) {
            for (unsigned column = 0; column < m_columns; ++column) {
                if (cellAt(row, column).type == Cell::Type::Empty) continue;
                r.firstRow = std::min(r.firstRow, int(row) + 1);
                r.lastRow = int(row) + 1;
                r.firstColumn = std::min(r.firstColumn, int(column) + 1);
                r.lastColumn = std::max(r.lastColumn, int(column) + 1);
            }
        }
        m_range = r.isEmpty() ? Range() : r;
    }
    return *m_range;
}

void XlsReader::readRows(int columns, const std::function<bool(int index, const QVector<Cell>& cells)>& row) {
    const Range range = usedRange();
    if (range.isEmpty()) return;
    QVector<Cell> cells(std::max(columns, 0));
    for (int r = range.firstRow; r <= range.lastRow; ++r) {
        for (int i = 0; i < cells.size(); ++i)
            cells[i] = cellAt(unsigned(r - 1), unsigned(range.firstColumn - 1 + i));
        if (!row(r - range.firstRow + 1, cells)) return;
    }
}

} // namespace Workbook
