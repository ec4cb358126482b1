#include "RecordGrid.h"

#include "common/Messages.h"
#include "records/RecordTable.h"
#include "records/RecordTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QToolTip>

RecordGrid::RecordGrid(RecordTable& table, Messages& messages, QWidget* parent)
    : QTableView(parent), m_table(table), m_messages(messages) {
    setObjectName(QStringLiteral("wwDBGrid1"));
    m_model = new RecordTableModel(table, messages, this);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(true);
    setTabKeyNavigation(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setAlternatingRowColors(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(234, 231, 213));
    // Keep the selection visible when the grid loses the focus.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    setShowGrid(true);

    QHeaderView* h = horizontalHeader();
    QFont bold = h->font();
    bold.setBold(true);
    h->setFont(bold);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setFixedHeight(QFontMetrics(bold).lineSpacing() * 2 + 6);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnWidth(c, RecordTableModel::columnWidthChars(c) * digit + 8);
    // Uniform rows keep a million-record file as fast as a small one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("▶")) + 12);
    setRowLines(1);
    setCellSelection(false);

    // Long runs move the record table thousands of times: the grid follows
    // once the run lets the window breathe, not at every move.
    connect(&table, &RecordTable::currentChanged, this, &RecordGrid::scheduleSync);
    connect(&table, &RecordTable::resetDone, this, &RecordGrid::scheduleSync);
    connect(qApp, &QApplication::focusChanged, this, &RecordGrid::focusChanged);
}

void RecordGrid::setRowLines(int lines) {
    m_rowLines = std::clamp(lines, 1, 7);
    verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() * m_rowLines + 6);
}

void RecordGrid::setCellSelection(bool on) {
    m_cellSelection = on;
    EditTriggers t = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                     QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked;
    if (!on) t |= QAbstractItemView::CurrentChanged;
    setEditTriggers(t);
}

void RecordGrid::focusFirstColumn() {
    setFocus();
    m_syncScheduled = false;
    const int row = m_table.currentRow();
    if (row >= 0) {
        m_syncing = true;
        setCurrentIndex(m_model->index(row, 0));
        m_syncing = false;
    }
}

bool RecordGrid::commitEditor() {
    if (state() != QAbstractItemView::EditingState) return true;
    QWidget* editor = indexWidget(currentIndex());
    if (!editor) return true;
    commitData(editor);
    if (m_model->lastEditRefused()) {
        editor->setFocus();
        return false;
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void RecordGrid::discardEditor() {
    if (state() != QAbstractItemView::EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void RecordGrid::scheduleSync() {
    if (m_syncScheduled) return;
    m_syncScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_syncScheduled = false;
            syncFromTable(m_table.currentRow());
        },
        Qt::QueuedConnection);
}

void RecordGrid::syncFromTable(int row) {
    m_syncScheduled = false;
    if (m_syncing) return;
    const QModelIndex cur = currentIndex();
    if (row < 0 || row >= m_model->rowCount()) return;
    if (cur.isValid() && cur.row() == row) return;
    m_syncing = true;
    setCurrentIndex(m_model->index(row, cur.isValid() ? cur.column() : 0));
    scrollTo(currentIndex());
    m_syncing = false;
}

void RecordGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // While rows come and go the view moves its current cell by itself; the
    // table says where the current record is once the change is done.
    if (m_syncing || m_table.isRestructuring() || !current.isValid() || current.row() == m_table.currentRow())
        return;
    m_syncing = true;
    runGuarded(m_messages, [&] { m_table.moveTo(current.row()); });
    m_syncing = false;
    // A move may have dropped an untouched new row or failed: follow the table.
    if (currentIndex().row() != m_table.currentRow()) syncFromTable(m_table.currentRow());
}

void RecordGrid::keyPressEvent(QKeyEvent* e) {
    const bool editing = state() == QAbstractItemView::EditingState;
    if (!editing && e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
        Q_EMIT deleteRequested();
        return;
    }
    if (!editing && e->key() == Qt::Key_Escape) {
        runGuarded(m_messages, [&] { m_table.cancel(); });
        return;
    }
    // Down on the last row, or Insert, opens a new row (the editor's text is kept first).
    const bool onLastRow = currentIndex().row() == m_model->rowCount() - 1 || m_model->rowCount() == 0;
    if ((e->key() == Qt::Key_Down && onLastRow && e->modifiers() == Qt::NoModifier) ||
        e->key() == Qt::Key_Insert) {
        if (editing && !commitEditor()) return;
        if (m_table.state() == RecordTable::State::Insert && !m_table.isModified()) return;
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        runGuarded(m_messages, [&] { m_table.append(); });
        setCurrentIndex(m_model->index(m_table.currentRow(), column));
        return;
    }
    QTableView::keyPressEvent(e);
}

bool RecordGrid::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        const QModelIndex idx = indexAt(he->pos());
        const QString text = idx.data().toString();
        const QRect cell = visualRect(idx).adjusted(3, 1, -3, -1);
        const QRect need =
            fontMetrics().boundingRect(cell, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
        if (idx.isValid() && !text.isEmpty() &&
            (need.width() > cell.width() || need.height() > cell.height()))
            // Record text is shown as typed: markup in it is never rendered.
            QToolTip::showText(he->globalPos(),
                               QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
                                   QStringLiteral("</p>"),
                               viewport(), visualRect(idx));
        else
            QToolTip::hideText();
        return true;
    }
    return QTableView::viewportEvent(e);
}

void RecordGrid::focusChanged(QWidget* old, QWidget* now) {
    const auto inside = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
    if (!inside(old) || inside(now) || !now) return;
    if (m_table.isOpen() && m_table.state() == RecordTable::State::Insert && !m_table.isModified())
        runGuarded(m_messages, [&] { m_table.cancel(); });
}
