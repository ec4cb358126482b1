#include "Teta_sql1.h"

#include "DescriptionTemplates.h"
#include "ErpWaitPanel.h"
#include "StockListModel.h"
#include "Tfiyat_sec.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/ui/Workspace.h"
#include "erp/StockList.h"
#include "records/RecordTable.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The tick column toggles once per click, on the box or anywhere else in the
// cell, and on Space. Only this delegate toggles: a click handler of the grid
// beside it would undo the box's own toggle.
class TickDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return false; // the grid makes the row current; the release toggles
        case QEvent::MouseButtonDblClick:
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        case QEvent::MouseButtonRelease: {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton || !option.rect.contains(e->position().toPoint()) ||
                !(option.state & QStyle::State_Enabled) || !(index.flags() & Qt::ItemIsUserCheckable))
                return false;
            const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        default:
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        }
    }
};
} // namespace

Teta_sql1::Teta_sql1(UiContext& ctx, Workspace& workspace, ErpPasswords& passwords, QWidget* parent)
    : ErpWindow(ctx, workspace, passwords, parent) {
    setObjectName(QStringLiteral("eta_sql1"));
    setWindowTitle(QStringLiteral("ETA SQL STOK VERİ ALIM FORMU"));
    resize(1022, 500);
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(
        QStringLiteral("Stok Kod Aralığı için ayrıştırmayı  ?  simgesi ile yapınız\nÖrnek:   0001?0010"));
    Edit1->installEventFilter(this);
    Button5 = button(QStringLiteral("Yenile"), "Button5");
    drpBarx = new QComboBox(this);
    drpBarx->setObjectName(QStringLiteral("drpBarx"));
    drpBarx->addItems({QStringLiteral("Tüm Barkodlar"), QStringLiteral("1. Barkod"),
                       QStringLiteral("2. Barkod"), QStringLiteral("3. Barkod"), QStringLiteral("4. Barkod"),
                       QStringLiteral("5. Barkod")});
    drpOrderBy = new QComboBox(this);
    drpOrderBy->setObjectName(QStringLiteral("drpOrderBy"));
    drpOrderBy->addItems(
        {QStringLiteral("Stok Kodu"), QStringLiteral("Stok Cinsi"), QStringLiteral("Menşei")});
    Button1 = button(QStringLiteral("Fiyat Ekle"), "Button1");
    Button2 = button(QStringLiteral("Tümünü Seç"), "Button2");
    Button3 = button(QStringLiteral("Seçimleri Kaldır"), "Button3");
    Button4 = button(QStringLiteral("Seçimleri Ekle"), "Button4");

    m_model = new StockListModel(this);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setModel(m_model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().lineSpacing() + 6);
    grid->setItemDelegateForColumn(StockListModel::SECILDI, new TickDelegate(grid));
    popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->addAction(QStringLiteral("STOK ARALIĞI İÇİN;"))->setEnabled(false);
    QAction* first = popup->addAction(QStringLiteral("İlk Stok Olarak Belirle"));
    first->setObjectName(QStringLiteral("lkStok1"));
    QAction* second = popup->addAction(QStringLiteral("İkinci Stok Olarak Belirle"));
    second->setObjectName(QStringLiteral("kinciStop1"));
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup->popup(grid->viewport()->mapToGlobal(at)); });

    sqlmem = new QPlainTextEdit(this);
    sqlmem->setObjectName(QStringLiteral("sqlmem"));
    sqlmem->setReadOnly(true);
    sqlmem->setGeometry(10, 10, 700, 140);
    sqlmem->hide();

    templates = new DescriptionTemplates(this);
    panel_progress = new QWidget(this);
    panel_progress->setObjectName(QStringLiteral("panel_progress"));
    auto* pl = new QVBoxLayout(panel_progress);
    pl->addWidget(new QLabel(QStringLiteral("İşlem yapılıyor, lütfen bekleyiniz..."), panel_progress));
    progress = new QProgressBar(panel_progress);
    pl->addWidget(progress);
    panel_progress->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Stok Bul"), this));
    top->addWidget(Edit1, 1);
    top->addWidget(Button5);
    top->addWidget(new QLabel(QStringLiteral("Barkod"), this));
    top->addWidget(drpBarx);
    top->addWidget(new QLabel(QStringLiteral("Sırala"), this));
    top->addWidget(drpOrderBy);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(templates, 1);
    auto* actions = new QVBoxLayout;
    for (QPushButton* b : {Button1, Button2, Button3, Button4})
        actions->addWidget(b);
    bottom->addLayout(actions);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addWidget(panel_progress);
    layout->addLayout(bottom);

    auto guarded = [this](auto f) { return [this, f] { runGuarded(m_ctx.messages, [&] { f(); }); }; };
    connect(Button5, &QPushButton::clicked, this, guarded([this] { refresh(); }));
    connect(drpBarx, &QComboBox::currentIndexChanged, this, guarded([this] {
                if (m_connection.isOpen()) refresh();
            }));
    connect(drpOrderBy, &QComboBox::currentIndexChanged, this, guarded([this] {
                if (m_connection.isOpen()) refresh();
            }));
    connect(Button1, &QPushButton::clicked, this, guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(Button3, &QPushButton::clicked, this, [this] { tickAll(false); });
    connect(Button4, &QPushButton::clicked, this, guarded([this] { Button4Click(); }));
    // Enter belongs to the search and scan boxes, not to a button of the window.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    connect(first, &QAction::triggered, this, [this] { setFirstOfRange(); });
    connect(second, &QAction::triggered, this, guarded([this] { setSecondOfRange(); }));
}

void Teta_sql1::formShow() {
    _ilk.clear();
    _iki.clear();
    panel_progress->hide();
    m_connection.close();
    m_model->setRows({});
    {
        const QSignalBlocker block(drpBarx);
        Edit1->clear();
        drpBarx->setCurrentIndex(0);
    }
    templates->read(IniFile(settingsPath()));
    runGuarded(m_ctx.messages, [this] {
        connectErp();
        refresh();
    });
    fitColumns(); // the row numbers' width follows the list
    Edit1->setFocus();
}

void Teta_sql1::fitColumns() {
    // Widths in characters as designed; where the font makes them wider than
    // the grid, the wide columns give way, so every column, "EKLE" last, is in
    // view at the window's size. None gets narrower than its title, which the
    // header draws bold while a row is selected, nor than the tick box.
    const int n = StockListModel::ColumnCount;
    const int digit = grid->fontMetrics().averageCharWidth();
    QHeaderView* header = grid->horizontalHeader();
    QStyleOptionViewItem box;
    box.initFrom(grid->viewport());
    box.rect = QRect(0, 0, 100, 100);
    box.features = QStyleOptionViewItem::HasCheckIndicator;
    const int boxWidth =
        grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, grid).width() +
        2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 4;
    std::array<int, StockListModel::ColumnCount> width{}, least{};
    int total = 0, spare = 0;
    for (int c = 0; c < n; ++c) {
        least[size_t(c)] = header->sectionSizeHint(c);
        if (c == StockListModel::SECILDI) least[size_t(c)] = qMax(least[size_t(c)], boxWidth);
        width[size_t(c)] = qMax(StockListModel::widthChars(c) * digit + 8, least[size_t(c)]);
        total += width[size_t(c)];
        spare += width[size_t(c)] - least[size_t(c)];
    }
    // The room beside the row numbers, with the vertical scroll bar that a long list shows.
    const int room = grid->width() - 2 * grid->frameWidth() - grid->verticalHeader()->sizeHint().width() -
                     grid->verticalScrollBar()->sizeHint().width();
    const int cut = qBound(0, total - room, spare);
    int given = 0, spareSoFar = 0;
    for (int c = 0; c < n; ++c) {
        spareSoFar += width[size_t(c)] - least[size_t(c)];
        const int upTo = spare > 0 ? int(qint64(cut) * spareSoFar / spare) : 0;
        grid->setColumnWidth(c, width[size_t(c)] - (upTo - given));
        given = upTo;
    }
}

void Teta_sql1::formClose(int result) {
    runGuarded(m_ctx.messages,
               [this] { IniFile(settingsPath()).writeValues(DescriptionTemplates::kSection, templates->values()); });
    ErpWindow::formClose(result);
}

void Teta_sql1::refresh() {
    m_model->setRows({});
    m_query = StockList::queryText(Edit1->text(), drpBarx->currentIndex(), drpOrderBy->currentIndex());
    sqlmem->setPlainText(m_query);
    m_model->setRows(StockList::load(m_connection, m_query));
    if (m_model->rowCount() > 0) grid->setCurrentIndex(m_model->index(0, 0));
}

int Teta_sql1::currentRow() const {
    return grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
}

void Teta_sql1::setFirstOfRange() {
    if (m_model->rowCount() > 0) _ilk = m_model->rows()[size_t(currentRow())].STKKOD;
}

void Teta_sql1::setSecondOfRange() {
    if (m_model->rowCount() == 0) return;
    _iki = m_model->rows()[size_t(currentRow())].STKKOD;
    Edit1->setText(_ilk + u'?' + _iki);
    refresh();
}

void Teta_sql1::tickAll(bool on) {
    if (m_model->rowCount() == 0) return;
    for (StockRow& r : m_model->rows())
        r.SECILDI = on;
    m_model->refreshAll();
    grid->setCurrentIndex(m_model->index(0, 0));
}

void Teta_sql1::showProgress(int maximum) {
    progress->setRange(0, maximum);
    progress->setValue(0);
    panel_progress->show();
    panel_progress->repaint();
}

void Teta_sql1::Button1Click() {
    Tfiyat_sec& prices = *m_prices;
    m_ctx.modal.run(prices);
    const auto restore = qScopeGuard([this] {
        m_model->refreshAll();
        panel_progress->hide();
    });
    if (!prices.drm) return;
    const int type = prices.drpSTKFIYNO->currentIndex();
    const int number = prices.drpSTKFIYITEMNO->value();
    std::vector<StockRow>& rows = m_model->rows();
    showProgress(int(rows.size()));
    // A card listed once per barcode has one price: ask the server once.
    QStringList codes;
    QHash<QString, qsizetype> index;
    for (const StockRow& r : rows)
        if (!index.contains(r.STKKOD)) {
            index.insert(r.STKKOD, codes.size());
            codes << r.STKKOD;
        }
    waitPanel()->onProgress = [this, &codes, &rows](int done, int) {
        progress->setValue(codes.isEmpty() ? 0 : int(qint64(done) * qint64(rows.size()) / codes.size()));
    };
    const auto noProgress = qScopeGuard([this] { waitPanel()->onProgress = nullptr; });
    // Prices are set only once all have come: a fill cut short changes nothing.
    const std::vector<std::optional<double>> found = PriceLookup::findAll(m_connection, codes, type, number);
    for (StockRow& r : rows)
        // A card without that price keeps what an earlier fill gave it.
        if (const std::optional<double>& p = found[size_t(index.value(r.STKKOD))]) r.FIYAT = *p;
    progress->setValue(int(rows.size()));
    if (!rows.empty()) grid->setCurrentIndex(m_model->index(0, 0));
}

void Teta_sql1::Button4Click() {
    std::vector<StockRow>& rows = m_model->rows();
    if (rows.empty()) return;
    showProgress(int(rows.size()));
    const auto hide = qScopeGuard([this] { panel_progress->hide(); });
    StockList::appendTicked(m_workspace.TTAB(), rows, templates->texts(), [this](int n) { progress->setValue(n); });
    grid->setCurrentIndex(m_model->index(0, 0));
    accept();
}

void Teta_sql1::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        sqlmem->setVisible(!sqlmem->isVisible());
        sqlmem->raise();
        return;
    }
    ErpWindow::keyPressEvent(e);
}

bool Teta_sql1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            runGuarded(m_ctx.messages, [this] { refresh(); });
            return true;
        }
        if (key == Qt::Key_Escape) {
            Edit1->clear();
            runGuarded(m_ctx.messages, [this] { refresh(); });
            return true;
        }
        if (key == Qt::Key_F1) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return ErpWindow::eventFilter(watched, event);
}
