#pragma once

#include "RecordTable.h"

#include <QAbstractTableModel>

class Messages;

// The grid's view of the record table: one row per stored record (plus the
// appended row while inserting), fetched lazily so huge files open at once.
// Editing a cell moves the table to that row and sets the field through the
// record operations, so the post rules apply as everywhere.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    RecordTableModel(RecordTable& table, Messages& messages, QObject* parent = nullptr);

    static QString columnTitle(int column);
    static int columnWidthChars(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // True when the last edit was refused (a quantity that is no number).
    bool lastEditRefused() const { return m_refused; }

private:
    RecordTable& m_table;
    Messages& m_messages;
    int m_markedRow = -1;
    int m_rows = 0;
    bool m_refused = false;
};
