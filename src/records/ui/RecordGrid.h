#pragma once

#include <QTableView>

class Messages;
class RecordTable;
class RecordTableModel;

// The record grid: the current data file, one row per label record, edited in
// place. Row moves post the record left (an untouched new row is dropped).
class RecordGrid : public QTableView {
    Q_OBJECT
public:
    RecordGrid(RecordTable& table, Messages& messages, QWidget* parent = nullptr);

    RecordTableModel* recordModel() const { return m_model; }
    // Row height in text lines ("Veri Giriş Satırı").
    void setRowLines(int lines);
    int rowLines() const { return m_rowLines; }
    // Cell selection ("Hücre Seçimli"): the editor opens only when the user
    // starts typing; otherwise it is always open in the current cell.
    void setCellSelection(bool on);
    bool cellSelection() const { return m_cellSelection; }
    // Focus the grid with the first column selected on the current record.
    void focusFirstColumn();
    // Hands the text of the open cell editor to the record, as leaving the
    // cell would. False when it was refused; the editor then stays open.
    bool commitEditor();
    // Closes the open cell editor without keeping its text.
    void discardEditor();

Q_SIGNALS:
    // Ctrl+Delete in the grid: the owner asks and deletes.
    void deleteRequested();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void scheduleSync();
    void syncFromTable(int row);
    void focusChanged(QWidget* old, QWidget* now);

    RecordTable& m_table;
    Messages& m_messages;
    RecordTableModel* m_model;
    int m_rowLines = 1;
    bool m_cellSelection = false;
    bool m_syncing = false;
    bool m_syncScheduled = false;
};
