#include "Teta_sql_cari_sec.h"

#include "AccountListModel.h"
#include "common/GeneralSettings.h"
#include "common/AppError.h"
#include "common/Codepage.h"
#include "common/IniFile.h"
#include "common/Messages.h"
#include "common/ui/Workspace.h"
#include "records/RecordTable.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QVBoxLayout>

namespace {
const QString kGenel = QString::fromLatin1(GeneralSettings::kSection);
}

Teta_sql_cari_sec::Teta_sql_cari_sec(UiContext& ctx, Workspace& workspace, ErpPasswords& passwords,
                                     QWidget* parent, bool orders)
    : ErpWindow(ctx, workspace, passwords, parent) {
    setObjectName(QStringLiteral("eta_sql_cari_sec"));
    setWindowTitle(QStringLiteral("ETA SQL CARİ SEÇ"));
    resize(orders ? 1000 : 760, 520);
    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->installEventFilter(this);
    Button6 = button(QStringLiteral("+"), "Button6");
    Button1 = button(QStringLiteral("-"), "Button1");
    Button2 = button(QStringLiteral("++"), "Button2");
    Button3 = button(QStringLiteral("--"), "Button3");
    Button4 = button(QStringLiteral("Etiket Hazırla"), "Button4");
    QFont bold = Button4->font();
    bold.setBold(true);
    Button4->setFont(bold);
    drpTanim1 = new QComboBox(this);
    drpTanim1->setObjectName(QStringLiteral("drpTanim1"));
    drpTanim1->addItems({QStringLiteral("ADRES-ITEMNO-1 KULLAN"), QStringLiteral("ADRES-ITEMNO-2 KULLAN"),
                         QStringLiteral("ADRES-ITEMNO-3 KULLAN")});
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItem(QStringLiteral("%CARUNVAN"));
    chknn = new QComboBox(this);
    chknn->setObjectName(QStringLiteral("chknn"));
    chknn->addItems({QString(), QStringLiteral("(N/N) Ekle"), QStringLiteral("KOLİ ADEDİ (N/N) Ekle")});
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setMaximumHeight(90);

    paramx = new QMenu(this);
    paramx->setObjectName(QStringLiteral("paramx"));
    for (const QString& p : AddressLabels::templatePlaceholders()) {
        QAction* a = paramx->addAction(p);
        a->setVisible(p != QLatin1String("%SIRANO"));
        connect(a, &QAction::triggered, this, [this, p] {
            Memo1->moveCursor(QTextCursor::End);
            Memo1->insertPlainText(u' ' + p);
        });
    }
    paramx->addSeparator();
    connect(paramx->addAction(QStringLiteral("KAYDET")), &QAction::triggered, this,
            [this] { runGuarded(m_ctx.messages, [this] { saveTemplate(); }); });
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { paramx->popup(Memo1->mapToGlobal(at)); });

    m_model = new AccountListModel(orders, this);
    m_filter = new AccountFilter(this);
    m_filter->setSourceModel(m_model);
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setModel(m_filter);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(int(grid->fontMetrics().lineSpacing() * 1.35) + 4);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->setColumnWidth(0, 140);
    grid->setColumnWidth(1, 380);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Cari Bul"), this));
    top->addWidget(Edit1, 1);
    for (QPushButton* b : {Button6, Button1, Button2, Button3}) {
        b->setFixedWidth(34);
        top->addWidget(b);
    }
    top->addWidget(Button4);
    auto* options = new QHBoxLayout;
    options->addWidget(drpTanim1);
    options->addWidget(new QLabel(QStringLiteral("TANIM1 :"), this));
    options->addWidget(ComboBox1);
    options->addWidget(chknn);
    options->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(options);
    layout->addWidget(new QLabel(QStringLiteral("TANIM2"), this));
    layout->addWidget(Memo1);
    layout->addWidget(grid, 1);

    // Enter belongs to the search and scan boxes, not to a button of the window.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    connect(Edit1, &QLineEdit::textChanged, m_filter, &AccountFilter::setSearch);
    connect(Button6, &QPushButton::clicked, this, &Teta_sql_cari_sec::plus);
    connect(Button1, &QPushButton::clicked, this, &Teta_sql_cari_sec::minus);
    connect(Button2, &QPushButton::clicked, this, &Teta_sql_cari_sec::plusAll);
    connect(Button3, &QPushButton::clicked, this, &Teta_sql_cari_sec::minusFromHere);
    connect(Button4, &QPushButton::clicked, this,
            [this] { runGuarded(m_ctx.messages, [this] { Button4Click(); }); });
}

QString Teta_sql_cari_sec::templatePath() const {
    return m_ctx.programDir + QStringLiteral("cari_etiket.txt");
}

void Teta_sql_cari_sec::formShow() {
    m_connection.close();
    m_model->setRows({});
    Edit1->clear();
    QFile file(templatePath());
    if (file.open(QIODevice::ReadOnly))
        Memo1->setPlainText(Codepage::splitLines(Codepage::decodeText(file.readAll())).join(u'\n'));
    const IniFile ini(settingsPath());
    const int address = ini.readInteger(kGenel, QStringLiteral("adres_item"), 0);
    drpTanim1->setCurrentIndex(address >= 0 && address < 3 ? address : -1);
    const int numbering = ini.readInteger(kGenel, QStringLiteral("chknn"), 0);
    chknn->setCurrentIndex(numbering >= 0 && numbering < 3 ? numbering : -1);
    Memo1->setReadOnly(ini.readBool(kGenel, QStringLiteral("cs_tanim2_readonly"), false));
    readSettings(ini);
    runGuarded(m_ctx.messages, [this] {
        connectErp();
        Edit1->setFocus();
        loadList();
    });
}

void Teta_sql_cari_sec::formClose(int result) {
    runGuarded(m_ctx.messages, [this] {
        IniFile(settingsPath())
            .writeValues(kGenel, {{QStringLiteral("adres_item"), QString::number(drpTanim1->currentIndex())},
                                  {QStringLiteral("chknn"), QString::number(chknn->currentIndex())}});
    });
    ErpWindow::formClose(result);
}

void Teta_sql_cari_sec::loadList() {
    m_model->setRows(AddressLabels::loadAccounts(m_connection));
    if (m_filter->rowCount() > 0) grid->setCurrentIndex(m_filter->index(0, 0));
}

int Teta_sql_cari_sec::currentSourceRow() const {
    const QModelIndex i = grid->currentIndex();
    return i.isValid() ? m_filter->mapToSource(i).row()
                       : (m_filter->rowCount() > 0 ? m_filter->mapToSource(m_filter->index(0, 0)).row() : -1);
}

void Teta_sql_cari_sec::plus() {
    m_model->changeCopies(currentSourceRow(), +1);
}
void Teta_sql_cari_sec::minus() {
    m_model->changeCopies(currentSourceRow(), -1);
}

void Teta_sql_cari_sec::plusAll() {
    if (m_filter->rowCount() == 0) return;
    for (int r = 0; r < m_filter->rowCount(); ++r)
        m_model->changeCopies(m_filter->mapToSource(m_filter->index(r, 0)).row(), +1);
    grid->setCurrentIndex(m_filter->index(0, 0));
}

void Teta_sql_cari_sec::minusFromHere() {
    if (m_filter->rowCount() == 0) return;
    const int from = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    for (int r = from; r < m_filter->rowCount(); ++r)
        m_model->changeCopies(m_filter->mapToSource(m_filter->index(r, 0)).row(), -1);
    grid->setCurrentIndex(m_filter->index(0, 0));
}

void Teta_sql_cari_sec::saveTemplate() {
    QString text = Memo1->toPlainText();
    text.replace(u'\n', QLatin1String("\r\n"));
    QSaveFile f(templatePath());
    if (!f.open(QIODevice::WriteOnly) || f.write(Codepage::encode1254(text)) < 0 || !f.commit())
        throw AppError(QStringLiteral("\r\nEtiket şablonu kaydedilemedi: %1\r\n%2")
                           .arg(templatePath(), f.errorString()));
}

void Teta_sql_cari_sec::Button4Click() {
    saveTemplate();
    Edit1->clear(); // rows hidden by a search take part too
    QString templ = Memo1->toPlainText();
    templ.replace(u'\n', QLatin1String("\r\n"));
    const int item = drpTanim1->currentIndex() + 1;
    const int numbering = chknn->currentIndex();
    RecordTable& t = m_workspace.TTAB();
    // Every address is fetched before anything is added: a query that fails
    // leaves the data file as it was.
    const std::vector<std::optional<AddressLabels::Address>> addresses =
        AddressLabels::findAddresses(m_connection, AddressLabels::labelledAccounts(m_model->rows()), item);
    AddressLabels::appendLabels(t, m_model->rows(), addresses, templ, numbering);
    t.first();
    accept();
}

bool Teta_sql_cari_sec::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Edit1->clear();
        return true;
    }
    return ErpWindow::eventFilter(watched, event);
}
