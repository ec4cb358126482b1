#include "RecordTableModel.h"

#include "common/Messages.h"
#include "common/TextRules.h"

#include <array>

namespace {
struct Column {
    const char* title;
    int widthChars;
};
constexpr std::array<Column, kFieldCount> kColumns = {{{"Barkod Numarası", 25},
                                                       {"Tanım 1", 35},
                                                       {"Tanım 2", 35},
                                                       {"Tanım 3", 35},
                                                       {"Tanım 4", 35},
                                                       {"Adet", 6},
                                                       {"Menşei", 10}}};
} // namespace

RecordTableModel::RecordTableModel(RecordTable& table, Messages& messages, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_messages(messages) {
    // The row count is the one the views were told about, so that a quiet
    // batch adding records does not surprise them before its reset.
    m_rows = table.rowCount();
    connect(&table, &RecordTable::aboutToReset, this, [this] { beginResetModel(); });
    connect(&table, &RecordTable::resetDone, this, [this] {
        m_rows = m_table.rowCount();
        endResetModel();
    });
    connect(&table, &RecordTable::rowsAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&table, &RecordTable::rowsInserted, this, [this] {
        m_rows = m_table.rowCount();
        endInsertRows();
    });
    connect(&table, &RecordTable::rowsAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(&table, &RecordTable::rowsRemoved, this, [this] {
        m_rows = m_table.rowCount();
        endRemoveRows();
    });
    connect(&table, &RecordTable::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount()) Q_EMIT dataChanged(index(row, 0), index(row, kFieldCount - 1));
    });
    // The row indicator follows the current record and its state.
    auto mark = [this] {
        const int old = m_markedRow;
        m_markedRow = m_table.currentRow();
        const int n = rowCount();
        if (old >= 0 && old < n) Q_EMIT headerDataChanged(Qt::Vertical, old, old);
        if (m_markedRow >= 0 && m_markedRow < n)
            Q_EMIT headerDataChanged(Qt::Vertical, m_markedRow, m_markedRow);
    };
    connect(&table, &RecordTable::currentChanged, this, mark);
    connect(&table, &RecordTable::stateChanged, this, mark);
}

QString RecordTableModel::columnTitle(int column) {
    return QString::fromUtf8(kColumns.at(size_t(column)).title);
}
int RecordTableModel::columnWidthChars(int column) {
    return kColumns.at(size_t(column)).widthChars;
}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}
int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kFieldCount;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    try {
        return m_table.rowAt(index.row()).display(static_cast<Field>(index.column()));
    } catch (const std::exception&) {
        return {}; // a read error shows as an empty cell; the next command reports it
    }
}

bool RecordTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    m_refused = false;
    const Field f = static_cast<Field>(index.column());
    const QString text = value.toString();
    const LabelRecord before = m_table.rowAt(index.row());
    if (before.display(f) == text) return false; // nothing typed: keeps an untouched new row untouched
    if (f == Field::ADET && !TextRules::trimControl(text).isEmpty() && !TextRules::parseDecimal(text)) {
        m_refused = true;
        m_messages.error(QStringLiteral("'%1' geçerli bir sayı değil.").arg(text));
        return false;
    }
    m_refused = !runGuarded(m_messages, [&] {
        m_table.moveTo(index.row());
        m_table.setField(f, text);
    });
    return !m_refused;
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < kFieldCount ? columnTitle(section) : QVariant();
    if (section != m_table.currentRow()) return QString();
    switch (m_table.state()) {
    case RecordTable::State::Insert:
        return QStringLiteral("*");
    case RecordTable::State::Edit:
        return QStringLiteral("I");
    default:
        return QStringLiteral("▶");
    }
}
