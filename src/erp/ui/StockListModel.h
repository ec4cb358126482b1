#pragma once

#include "erp/StockList.h"

#include <QAbstractTableModel>

// The stock list as the grid shows it; the "EKLE" column is a tick box.
class StockListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { STKKOD, STKCINSI, STKBARKOD, FIYAT, BIRIMI, BIRIMI2, MENSEI, SECILDI, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<StockRow> rows);
    std::vector<StockRow>& rows() { return m_rows; }
    // After the rows were changed in place (ticks, prices).
    void refreshAll();
    void toggle(int row);
    static int widthChars(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<StockRow> m_rows;
};
