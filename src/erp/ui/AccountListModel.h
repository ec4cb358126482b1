#pragma once

#include "erp/AddressLabels.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

// Accounts (or orders) with their copies; only the copies are edited.
class AccountListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    AccountListModel(bool orders, QObject* parent);

    void setRows(std::vector<AccountRow> rows);
    std::vector<AccountRow>& rows() { return m_rows; }
    int copiesColumn() const { return m_orders ? 5 : 2; }
    void changeCopies(int row, int delta);
    void refreshAll();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    bool m_orders;
    std::vector<AccountRow> m_rows;
};

// The search: rows whose title or code holds the text, case and Turkish
// letters aside.
class AccountFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setSearch(const QString& text);

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

private:
    QString m_folded;
};
