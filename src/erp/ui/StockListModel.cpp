#include "StockListModel.h"

#include "common/TextRules.h"

#include <QColor>

namespace {
const char* const kTitles[] = {"STOK KODU", "STOK CİNSİ", "BARKOD NO", "FİYAT",
                               "BİRİMİ-1",  "BİRİMİ-2",   "MENŞEİ",    "EKLE"};
const int kWidths[] = {27, 55, 18, 15, 15, 15, 8, 5};
} // namespace

void StockListModel::setRows(std::vector<StockRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void StockListModel::refreshAll() {
    if (!m_rows.empty()) Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

void StockListModel::toggle(int row) {
    if (row < 0 || row >= int(m_rows.size())) return;
    m_rows[size_t(row)].SECILDI = !m_rows[size_t(row)].SECILDI;
    Q_EMIT dataChanged(index(row, SECILDI), index(row, SECILDI));
}

int StockListModel::widthChars(int column) {
    return kWidths[column];
}

int StockListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}
int StockListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StockListModel::data(const QModelIndex& i, int role) const {
    if (!i.isValid()) return {};
    const StockRow& r = m_rows[size_t(i.row())];
    if (role == Qt::BackgroundRole && i.row() % 2 == 1) return QColor(238, 238, 238);
    if (i.column() == SECILDI) {
        if (role == Qt::CheckStateRole) return r.SECILDI ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::TextAlignmentRole && i.column() == FIYAT) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (i.column()) {
    case STKKOD:
        return r.STKKOD;
    case STKCINSI:
        return r.STKCINSI;
    case STKBARKOD:
        return r.STKBARKOD;
    case FIYAT:
        return role == Qt::EditRole ? QVariant(r.FIYAT) : QVariant(DescriptionTemplate::price(r.FIYAT));
    case BIRIMI:
        return r.BIRIMI;
    case BIRIMI2:
        return r.BIRIMI2;
    case MENSEI:
        return r.MENSEI;
    default:
        return {};
    }
}

bool StockListModel::setData(const QModelIndex& i, const QVariant& value, int role) {
    if (!i.isValid()) return false;
    StockRow& r = m_rows[size_t(i.row())];
    if (i.column() == SECILDI && role == Qt::CheckStateRole) {
        r.SECILDI = value.toInt() == Qt::Checked;
    } else if (role == Qt::EditRole) {
        // The list is the user's to correct before adding: what it holds is what the records get.
        const QString t = value.toString();
        switch (i.column()) {
        case STKKOD:
            r.STKKOD = t;
            break;
        case STKCINSI:
            r.STKCINSI = t;
            break;
        case STKBARKOD:
            r.STKBARKOD = t;
            break;
        case FIYAT:
            r.FIYAT = TextRules::parseDecimal(t).value_or(r.FIYAT);
            break;
        case BIRIMI:
            r.BIRIMI = t;
            break;
        case BIRIMI2:
            r.BIRIMI2 = t;
            break;
        case MENSEI:
            r.MENSEI = t;
            break;
        default:
            return false;
        }
    } else {
        return false;
    }
    Q_EMIT dataChanged(i, i);
    return true;
}

Qt::ItemFlags StockListModel::flags(const QModelIndex& i) const {
    if (!i.isValid()) return Qt::NoItemFlags;
    if (i.column() == SECILDI) return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant StockListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || o != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    return QString::fromUtf8(kTitles[section]);
}
