#include "AccountListModel.h"

#include "erp/StockList.h"

#include <QColor>
#include <QLocale>

namespace {
// Turkish capitals, with the four forms of i taken as one: a user typing
// "o'neil" means "O'NEIL" as much as "O'NEİL".
QString fold(const QString& s) {
    static const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    QString u = tr.toUpper(s);
    u.replace(QChar(0x0130), u'I');
    return u;
}
} // namespace

AccountListModel::AccountListModel(bool orders, QObject* parent)
    : QAbstractTableModel(parent), m_orders(orders) {}

void AccountListModel::setRows(std::vector<AccountRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void AccountListModel::changeCopies(int row, int delta) {
    if (row < 0 || row >= int(m_rows.size())) return;
    AccountRow& r = m_rows[size_t(row)];
    r.copies = std::max(0, r.copies + delta);
    Q_EMIT dataChanged(index(row, copiesColumn()), index(row, copiesColumn()));
}

void AccountListModel::refreshAll() {
    if (!m_rows.empty()) Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount() - 1));
}

int AccountListModel::rowCount(const QModelIndex& p) const {
    return p.isValid() ? 0 : int(m_rows.size());
}
int AccountListModel::columnCount(const QModelIndex& p) const {
    return p.isValid() ? 0 : (m_orders ? 6 : 3);
}

QVariant AccountListModel::data(const QModelIndex& i, int role) const {
    if (!i.isValid()) return {};
    const AccountRow& r = m_rows[size_t(i.row())];
    if (role == Qt::BackgroundRole) return i.row() % 2 ? QColor(235, 235, 235) : QColor(Qt::white);
    if (role == Qt::TextAlignmentRole && m_orders && i.column() == 4)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (i.column() == copiesColumn()) return r.copies;
    switch (i.column()) {
    case 0:
        return r.code;
    case 1:
        return r.title;
    case 2:
        return r.orderNo;
    case 3:
        return QLocale().toString(r.orderDate, QStringLiteral("dd.MM.yyyy HH:mm"));
    case 4:
        return DescriptionTemplate::price(r.orderTotal);
    default:
        return {};
    }
}

bool AccountListModel::setData(const QModelIndex& i, const QVariant& value, int role) {
    if (!i.isValid() || role != Qt::EditRole || i.column() != copiesColumn()) return false;
    bool ok = false;
    const int copies = value.toString().trimmed().toInt(&ok);
    if (!ok || copies < 0) return false;
    m_rows[size_t(i.row())].copies = copies;
    Q_EMIT dataChanged(i, i);
    return true;
}

Qt::ItemFlags AccountListModel::flags(const QModelIndex& i) const {
    if (!i.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return i.column() == copiesColumn() ? base | Qt::ItemIsEditable : base;
}

QVariant AccountListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal) return {};
    if (role == Qt::TextAlignmentRole && m_orders) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    static const char* const accounts[] = {"CARİ KODU", "CARİ ÜNVANI", "KOPYA"};
    static const char* const orders[] = {"CARİ KODU",      "CARİ ÜNVANI",     "Sipariş No",
                                         "Sipariş Tarihi", "Sipariş Toplamı", "KOPYA"};
    if (section < 0 || section >= columnCount()) return {};
    return QString::fromUtf8(m_orders ? orders[section] : accounts[section]);
}

void AccountFilter::setSearch(const QString& text) {
    m_folded = fold(text);
    invalidateFilter();
}

bool AccountFilter::filterAcceptsRow(int row, const QModelIndex& parent) const {
    if (m_folded.isEmpty()) return true;
    const QAbstractItemModel* m = sourceModel();
    return fold(m->index(row, 1, parent).data().toString()).contains(m_folded) ||
           fold(m->index(row, 0, parent).data().toString()).contains(m_folded);
}
