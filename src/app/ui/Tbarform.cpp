#include "Tbarform.h"

#include "common/DisplayText.h"
#include "common/Messages.h"
#include "common/ui/FileChooser.h"
#include "import/ui/ImportCommands.h"
#include "layout/LayoutFileStore.h"
#include "layout/ui/SettingsPage.h"
#include "printing/Barcode.h"
#include "printing/PrintRun.h"
#include "printing/ui/ReportOutput.h"
#include "records/PostRules.h"
#include "records/ui/RecordGrid.h"
#include "records/ui/Tfind_rec.h"
#include "records/ui/Tgrup_islemleri.h"
#include "records/ui/Tinput_form.h"

#include "docmodule/ui/Tvanto_bar.h"
#include "erp/ui/Teta_sql1.h"
#include "erp/ui/Teta_sql_cari_sec.h"
#include "erp/ui/Teta_sql_siparis_sec.h"
#include "erp/ui/Tetabar2stokAl.h"
#include "erp/ui/Tsql_ayarlari.h"
#include "numbering/ui/Tean_x_numarator.h"
#include "numbering/ui/SequentialRun.h"
#include "numbering/ui/Tnumfrom.h"
#include <QScopeGuard>
#include <limits>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace {

template <class W> W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

// Menu buttons open their menu just below the button's lower left corner.
void attachMenu(QPushButton* button, QMenu* menu) {
    QObject::connect(button, &QPushButton::clicked, menu,
                     [button, menu] { menu->popup(button->mapToGlobal(QPoint(0, button->height()))); });
}

} // namespace

Tbarform::Tbarform(UiContext& ctx, QStringList arguments, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_arguments(std::move(arguments)) {
    setObjectName(QStringLiteral("barform"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    setFont(font);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(5, 5, 5, 0);
    layout->setSpacing(4);

    auto* strip = named(new QWidget(central), QStringLiteral("pnlTop"));
    strip->setFixedHeight(41);
    buildTopStrip(strip);
    layout->addWidget(strip);

    PageControl1 = named(new QTabWidget(central), QStringLiteral("PageControl1"));
    QFont tabFont = font;
    tabFont.setBold(true);
    PageControl1->tabBar()->setFont(tabFont);
    PageControl1->setStyleSheet(QStringLiteral("QTabBar::tab { height: 28px; padding: 0 12px; }"));
    TabSheet1 = buildRecordPage();
    PageControl1->addTab(TabSheet1, QStringLiteral("Kayıt İşlemleri"));
    m_settings = new SettingsPage(PageControl1);
    PageControl1->addTab(m_settings, QStringLiteral(" Ayarlar "));
    layout->addWidget(PageControl1, 1);

    setCentralWidget(central);

    lblfile = named(new QStatusBar(this), QStringLiteral("lblfile"));
    lblfile->setSizeGripEnabled(false);
    const int widths[3] = {200, 300, 200};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = named(new QLabel(lblfile), QStringLiteral("lblfile_panel%1").arg(i));
        m_panels[i]->setFixedWidth(widths[i]);
        lblfile->addWidget(m_panels[i]);
    }
    setStatusBar(lblfile);

    imports = new ImportCommands(*this, m_ctx, this);
    connect(extdenVeriAl1, &QAction::triggered, this,
            [this] { runGuarded(m_ctx.messages, [this] { imports->extdenVeriAl1Click(); }); });
    connect(ExceldenVeriAl1, &QAction::triggered, this,
            [this] { runGuarded(m_ctx.messages, [this] { imports->ExceldenVeriAl1Click(); }); });
    // The clipboard menu lives on the record page's "Bellek" button and in the grid's context menu.
    attachMenu(findChild<QPushButton*>(QStringLiteral("btnBellek")), imports->ppweb);
    wwDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(wwDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { imports->ppweb->popup(wwDBGrid1->viewport()->mapToGlobal(at)); });

    // The grid follows its two settings at once.
    connect(m_settings, &SettingsPage::rowLinesChanged, wwDBGrid1, &RecordGrid::setRowLines);
    connect(m_settings, &SettingsPage::cellSelectionApplied, wwDBGrid1, &RecordGrid::setCellSelection);
    auto layoutCommand = [this](void (Tbarform::*command)()) {
        return [this, command] { runGuarded(m_ctx.messages, [&] { (this->*command)(); }); };
    };
    connect(m_settings->RzBitBtn17, &QPushButton::clicked, this, layoutCommand(&Tbarform::RzBitBtn17Click));
    connect(m_settings->RzBitBtn3, &QPushButton::clicked, this, layoutCommand(&Tbarform::RzBitBtn3Click));
    connect(m_settings->RzBitBtn12, &QPushButton::clicked, this, layoutCommand(&Tbarform::RzBitBtn12Click));
    connect(m_settings->RzBitBtn18, &QPushButton::clicked, this, layoutCommand(&Tbarform::RzBitBtn18Click));
    connect(m_settings->btnSqlAyarlari, &QPushButton::clicked, this,
            [this] { openModal(m_forms.sql_ayarlari); });
    connect(m_settings->btnAyarlarNasil, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHelpVideoUrl))); });

    // Every post, whoever makes it, applies the post rules with the settings of this moment.
    m_table.addBeforePostHook([this](LabelRecord& r) {
        PostRules::apply(r, m_settings->postRuleSettings(), QDateTime::currentDateTime());
    });
    connect(&m_table, &RecordTable::afterOpen, this, &Tbarform::updateCountPanel);
    connect(&m_table, &RecordTable::afterPost, this, &Tbarform::updateCountPanel);
    connect(&m_table, &RecordTable::afterDelete, this, &Tbarform::updateCountPanel);

    // A batch run started by another program may rewrite the data file while the
    // window is open: the grid follows it whenever no record is being edited.
    auto* watch = new QTimer(this);
    watch->setInterval(1000);
    connect(watch, &QTimer::timeout, this, [this, watch] {
        if (!m_table.isOpen() || m_table.isRestructuring() || QApplication::activeModalWidget()) return;
        // A file that cannot be read again is reported once, not every second:
        // watching resumes when a data file is opened.
        if (!runGuarded(m_ctx.messages, [this] { m_table.reloadIfChangedOutside(); })) watch->stop();
    });
    connect(&m_table, &RecordTable::afterOpen, watch, [watch] {
        if (!watch->isActive()) watch->start();
    });
    watch->start();

    // Key preview: F3, F5, F7, F8 are seen before the focused control.
    qApp->installEventFilter(this);
    // Dragging the window by its background.
    for (QWidget* w : {central, strip, TabSheet1, static_cast<QWidget*>(m_settings)})
        m_dragAreas.insert(w);
    for (QLabel* l : findChildren<QLabel*>())
        m_dragAreas.insert(l);
    for (QGroupBox* g : findChildren<QGroupBox*>())
        m_dragAreas.insert(g);

    setWindowTitle(QString());
    resize(947 + 10, 551 + 10);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

Tbarform::~Tbarform() {
    qApp->removeEventFilter(this);
    delete wwDBGrid1; // it looks at the record table, which goes before the child widgets
}

void Tbarform::buildTopStrip(QWidget* strip) {
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    struct Btn {
        const char* name;
        const char* text;
        bool caption;
        int tag;
        QStyle::StandardPixmap icon;
    };
    const Btn buttons[] = {
        {"mKaytlarnizle1", "Tümünü Önizle", true, 1, QStyle::SP_FileDialogContentsView},
        {"mKaytlarYazdr1", "Tümünü Yazdır", true, 2, QStyle::SP_DialogSaveButton},
        {"AktifKaydnizle1", "Aktif Kaydı Önizle", true, 3, QStyle::SP_FileDialogContentsView},
        {"AktifKaydYazdr1", "Aktif Kaydı Yazdır", true, 4, QStyle::SP_DialogSaveButton},
        {"AktifKayttanSonrasnnizle1", "Aktif Kayıttan Sonrasını Önizle", false, 5,
         QStyle::SP_MediaSeekForward},
        {"AktifKayttanSonrasnYazdr1", "Aktif Kayıttan Sonrasını Yazdır", false, 6,
         QStyle::SP_MediaSkipForward},
    };
    for (const Btn& b : buttons) {
        auto* tb = named(new QToolButton(strip), QString::fromLatin1(b.name));
        tb->setIcon(style()->standardIcon(b.icon));
        tb->setProperty("tag", b.tag);
        if (b.caption) {
            tb->setText(QString::fromUtf8(b.text));
            tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        } else {
            tb->setToolTip(QString::fromUtf8(b.text));
            tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        tb->setAutoRaise(true);
        tb->setMinimumHeight(34);
        const int tag = b.tag;
        connect(tb, &QToolButton::clicked, this, [this, tag] { mKaytlarnizle1Click(tag); });
        row->addWidget(tb);
    }
    row->addSpacing(8);
    row->addWidget(
        named(new QLabel(QStringLiteral("Barkod Türü :"), strip), QStringLiteral("lblBarkodTuru")));
    typex = named(new DropDownList(strip), QStringLiteral("typex"));
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setPointSize(8);
    typex->setFont(fixed);
    typex->addItems(Barcode::typeNames());
    typex->setMaxVisibleItems(9);
    // The strip has room for the longest type: the closed box shows each whole,
    // and narrows to the type's name and digits only while the progress bar
    // needs the room.
    typex->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    typex->setMinimumContentsLength(16);
    typex->setCurrentIndex(0);
    row->addWidget(typex);
    pb1 = named(new QProgressBar(strip), QStringLiteral("pb1"));
    pb1->setFixedSize(166, 16);
    pb1->setVisible(false);
    row->addWidget(pb1);
    row->addStretch();
}

QWidget* Tbarform::buildRecordPage() {
    auto* page = named(new QWidget, QStringLiteral("TabSheet1"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    wwDBGrid1 = new RecordGrid(m_table, m_ctx.messages, page);
    layout->addWidget(wwDBGrid1, 1);
    connect(wwDBGrid1, &RecordGrid::deleteRequested, this,
            [this] { runGuarded(m_ctx.messages, [this] { Sil1Click(); }); });

    auto* panel = named(new QWidget(page), QStringLiteral("pnlKayit"));
    panel->setFixedHeight(81);
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(4, 4, 4, 4);
    pl->addWidget(
        named(new QLabel(QStringLiteral("Bilgi: Tanım alanları için çıktıda yeni satır başlangıcı için +++ "
                                        "(3 artı) giriniz."),
                         panel),
              QStringLiteral("lblBilgi")));
    auto* buttons = new QHBoxLayout;
    pl->addLayout(buttons);
    auto button = [&](const char* name, const QString& text) {
        auto* b = named(new QPushButton(text, panel), QString::fromLatin1(name));
        b->setFocusPolicy(Qt::TabFocus);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 16);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setStyleSheet(QStringLiteral("padding: 3px 6px;"));
        buttons->addWidget(b);
        return b;
    };
    auto guarded = [this](void (Tbarform::*command)()) {
        return [this, command] { runGuarded(m_ctx.messages, [&] { (this->*command)(); }); };
    };
    connect(button("btnYeni", QStringLiteral("Y&eni")), &QPushButton::clicked, this,
            guarded(&Tbarform::YeniClick));
    connect(button("btnKaydet", QStringLiteral("K&aydet")), &QPushButton::clicked, this,
            guarded(&Tbarform::KaydetClick));
    QPushButton* sil = button("btnSil", QStringLiteral("Sil"));
    ppSil = named(new QMenu(this), QStringLiteral("ppSil"));
    connect(named(ppSil->addAction(QStringLiteral("Sil")), QStringLiteral("Sil1")), &QAction::triggered, this,
            guarded(&Tbarform::Sil1Click));
    connect(named(ppSil->addAction(QStringLiteral("Tümünü Sil")), QStringLiteral("TumunuSil1")),
            &QAction::triggered, this, guarded(&Tbarform::TumunuSil1Click));
    attachMenu(sil, ppSil);
    connect(button("btnIptal", QStringLiteral("İptal")), &QPushButton::clicked, this,
            guarded(&Tbarform::IptalClick));
    QPushButton* find = button("btnKayitBul", QStringLiteral("Kayıt &Bul"));
    find->setToolTip(QStringLiteral("Kayıt Bul : F3"));
    connect(find, &QPushButton::clicked, this, guarded(&Tbarform::KayitBulClick));
    QPushButton* first = button("btnIlk", QString());
    first->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    connect(first, &QPushButton::clicked, this, guarded(&Tbarform::IlkClick));
    QPushButton* last = button("btnSon", QString());
    last->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    connect(last, &QPushButton::clicked, this, guarded(&Tbarform::SonClick));

    QPushButton* veriAl = button("btnVeriAl", QStringLiteral("Veri Al"));
    ppVeriAl = named(new QMenu(this), QStringLiteral("ppVeriAl"));
    ExceldenVeriAl1 =
        named(ppVeriAl->addAction(QStringLiteral("Excel'den Veri Al")), QStringLiteral("ExceldenVeriAl1"));
    extdenVeriAl1 =
        named(ppVeriAl->addAction(QStringLiteral("Text'den Veri Al")), QStringLiteral("extdenVeriAl1"));
    ppVeriAl->addSeparator();
    ETASQLdenVeriAl1 = named(ppVeriAl->addAction(QStringLiteral("ETA SQL STOK dan Veri Al")),
                             QStringLiteral("ETASQLdenVeriAl1"));
    ETASQLBarkoddanStokAl1 = named(ppVeriAl->addAction(QStringLiteral("ETA SQL Barkod'dan Stok Al")),
                                   QStringLiteral("ETASQLBarkoddanStokAl1"));
    // The shortcut is shown only: F3 and F5 are handled by the window's own key handling.
    ETASQLCARdenVeriAl1 = named(ppVeriAl->addAction(QStringLiteral("ETA SQL CARİ den Veri Al\tF3")),
                                QStringLiteral("ETASQLCARdenVeriAl1"));
    ppVeriAl->addSeparator();
    ETAWebsisSiparitenVeriAl1 =
        named(ppVeriAl->addAction(QStringLiteral("ETA Websis Sipariş den Veri Al\tF5")),
              QStringLiteral("ETAWebsisSiparitenVeriAl1"));
    connect(ETASQLdenVeriAl1, &QAction::triggered, this, [this] { openModal(m_forms.eta_sql1); });
    connect(ETASQLBarkoddanStokAl1, &QAction::triggered, this, [this] { openModal(m_forms.etabar2stokAl); });
    connect(ETASQLCARdenVeriAl1, &QAction::triggered, this, [this] { openModal(m_forms.eta_sql_cari_sec); });
    connect(ETAWebsisSiparitenVeriAl1, &QAction::triggered, this,
            [this] { openModal(m_forms.eta_sql_siparis_sec); });
    attachMenu(veriAl, ppVeriAl);

    button("btnBellek", QStringLiteral("Bellek"))
        ->setToolTip(QStringLiteral("Bellekten Veri Oku (F7, F8) ve sonrası"));
    QPushButton* numarator = button("RzBitBtn20", QStringLiteral("&Numaratör"));
    mnnumarator = named(new QMenu(this), QStringLiteral("mnnumarator"));
    connect(named(mnnumarator->addAction(QStringLiteral("Numara Üret")), QStringLiteral("Numararet1")),
            &QAction::triggered, this, guarded(&Tbarform::Numararet1Click));
    connect(
        named(mnnumarator->addAction(QStringLiteral("EAN8 Numara Üret")), QStringLiteral("EAN8Numararet1")),
        &QAction::triggered, this, guarded(&Tbarform::EAN8Numararet1Click));
    mnnumarator->addSeparator();
    connect(named(mnnumarator->addAction(QStringLiteral("Belge Barkod Modülü")),
                  QStringLiteral("BelgeBarkodModulu1")),
            &QAction::triggered, this, [this] { openModal(m_forms.vanto_bar); });
    attachMenu(numarator, mnnumarator);

    connect(button("btnYeniGrup", QStringLiteral("Yeni Grup")), &QPushButton::clicked, this,
            guarded(&Tbarform::YeniGrupClick));
    connect(button("btnGrupAc", QStringLiteral("Grup Aç")), &QPushButton::clicked, this,
            guarded(&Tbarform::GrupAcClick));
    connect(button("btnGrupSil", QStringLiteral("Grup Sil")), &QPushButton::clicked, this,
            guarded(&Tbarform::GrupSilClick));
    connect(button("btnTelmoran", QStringLiteral("TELMORAN")), &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(QString::fromLatin1(kMakerUrl))); });
    buttons->addStretch();
    layout->addWidget(panel);
    return page;
}

// --- start-up and closing --------------------------------------------------

void Tbarform::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (!m_started) FormShow();
}

void Tbarform::FormShow() {
    if (m_started) return;
    m_started = true;
    runGuarded(m_ctx.messages, [this] {
        pbdzn = m_ctx.programDir;
        PageControl1->setCurrentIndex(0);

        m_genel = GeneralSettings::read(settingsFile());
        typex->setCurrentIndex(m_genel.typex >= 0 && m_genel.typex < typex->count() ? m_genel.typex : -1);
        yapilandirma_fl = m_genel.aktif_dosya;
        ETASQLCARdenVeriAl1->setVisible(m_genel.CariVeriAl);
        ETAWebsisSiparitenVeriAl1->setVisible(m_genel.SiparisVeriAl);
        imports->applyGeneral(m_genel.webyazdir, m_genel.webform1);
        const int report = m_genel.rapor_turu;
        m_settings->rapor_turu->setCurrentIndex(
            report >= 0 && report < m_settings->rapor_turu->count() ? report : -1);
        m_settings->c_auto_file->setChecked(m_genel.c_auto_file);

        yapilandirma_fl = LayoutFileStore(pbdzn).activeName(yapilandirma_fl);

        const DataFolder folder(pbdzn);
        DATADIR = folder.path();
        folder.ensureStandardFiles();

        if (LayoutFileStore(pbdzn).exists(yapilandirma_fl)) loadLayoutFile();

        const QString current = m_settings->c_auto_file->isChecked()
                                    ? folder.ensureDailyFile(QDate::currentDate())
                                    : QString::fromLatin1(DataFolder::kDefaultFile);
        openDataFile(current);

        // Report templates are named when present; only the sheet report's is required to print.
        rapor2.paperBin = QStringLiteral("Sürekli Rulo");
        rapor.paperBin = QStringLiteral("Default");
        if (QFileInfo::exists(pbdzn + QStringLiteral("rapx.rtm")))
            rapor.templatePath = pbdzn + QStringLiteral("rapx.rtm");
        if (QFileInfo::exists(pbdzn + QStringLiteral("rap2.rtm")))
            rapor2.templatePath = pbdzn + QStringLiteral("rap2.rtm");
        setWindowTitle(QString::fromUtf8(kCaption));
    });
}

void Tbarform::closeEvent(QCloseEvent* e) {
    // A quantity typed wrong keeps the window open with its editor, rather than losing the record.
    if (!commitTyping()) {
        e->ignore();
        return;
    }
    FormClose();
    QMainWindow::closeEvent(e);
}

void Tbarform::FormClose() {
    // A record typed but not yet saved is kept rather than lost with the window.
    runGuarded(m_ctx.messages, [this] {
        if (m_table.isOpen()) m_table.checkBrowseMode();
    });
    runGuarded(m_ctx.messages, [this] {
        settingsFile().writeInteger(QString::fromLatin1(GeneralSettings::kSection), QStringLiteral("typex"),
                                    typex->currentIndex());
    });
}

IniFile Tbarform::settingsFile() const {
    return IniFile(GeneralSettings::filePath(m_ctx.programDir));
}

// --- layout files -----------------------------------------------------------

namespace {
FileDialogSpec layoutDialog(const char* name, const QString& title, const QString& folder) {
    return {QString::fromLatin1(name), title, folder, QStringLiteral("Yapılandırma Dosyaları (*.ini)"),
            QStringLiteral("ini")};
}
const QString kGecersizDosya = QStringLiteral("\r\nGeçersiz dosya !");
} // namespace

void Tbarform::loadLayoutFile() {
    setPanel(1, QStringLiteral("Ayar Dosyası: ") + yapilandirma_fl);
    const LayoutSettings s = LayoutFileStore(pbdzn).load(yapilandirma_fl, m_settings->settings());
    m_settings->setSettings(s);
    wwDBGrid1->setCellSelection(m_settings->settings().gridCellSelection);
}

void Tbarform::RzBitBtn17Click() {
    const LayoutSettings& s = m_settings->settings();
    if (s.barcodeWidth > s.labelWidth)
        m_ctx.messages.show(
            Messages::Kind::Information, QStringLiteral("Dikkat"),
            QStringLiteral("\r\nBarkod genişliği, Etiken genişliğinden büyük.\r\n* Kayıt işlemine "
                           "devam edilecek."),
            Messages::Ok, Messages::Ok);
    LayoutFileStore(pbdzn).save(yapilandirma_fl, s);
}

void Tbarform::RzBitBtn3Click() {
    const QString file =
        m_ctx.files.saveFile(this, layoutDialog("ayar_kaydet", QStringLiteral("Farklı Kaydet"), pbdzn));
    if (file.isEmpty()) return;
    if (LayoutFileStore::isMainSettingsFile(file)) {
        m_ctx.messages.show(Messages::Kind::Warning, QStringLiteral("Dikkat"), kGecersizDosya, Messages::Ok,
                            Messages::Ok);
        return;
    }
    const LayoutFileStore store(pbdzn);
    store.saveAs(file, m_settings->settings());
    if (m_ctx.messages.show(
            Messages::Kind::Confirmation, QStringLiteral("Ayarlar"),
            QStringLiteral("\r\nAyar dosyanız kayıt edildi.\r\n\r\nBu dosyayı varsayılan yapmak "
                           "istermisiniz?"),
            Messages::Yes | Messages::No, Messages::Yes) == Messages::Yes) {
        yapilandirma_fl = QFileInfo(file).fileName();
        store.makeDefault(yapilandirma_fl, m_settings->settings());
        setPanel(1, QStringLiteral("Ayar Dosyası: ") + yapilandirma_fl);
    }
    m_ctx.messages.information(QStringLiteral("\r\nKayıt yapıldı."));
}

void Tbarform::RzBitBtn12Click() {
    const QString file =
        m_ctx.files.openFile(this, layoutDialog("ayar_ac", QStringLiteral("Ayar Yükle"), pbdzn));
    if (file.isEmpty()) return;
    if (LayoutFileStore::isMainSettingsFile(file)) {
        m_ctx.messages.show(Messages::Kind::Warning, QStringLiteral("Dikkat"), kGecersizDosya, Messages::Ok,
                            Messages::Ok);
        return;
    }
    // Layout files are always read from the program folder, whatever folder was browsed.
    yapilandirma_fl = QFileInfo(file).fileName();
    loadLayoutFile();
    LayoutFileStore(pbdzn).rememberActive(yapilandirma_fl);
}

void Tbarform::RzBitBtn18Click() {
    if (LayoutFileStore(pbdzn).exists(yapilandirma_fl)) loadLayoutFile();
}

// --- printing ---------------------------------------------------------------

bool Tbarform::mKaytlarnizle1Click(int tag, ReportOutput* output, bool* cancelled) {
    bool produced = false;
    if (!commitTyping()) return false;
    runGuarded(m_ctx.messages, [&] {
        const PrintRun::Context context{
            m_table, m_settings->settings(), typex->currentIndex(), pbdzn, m_ctx.messages, [this] {
                if (PageControl1->currentIndex() == 0) wwDBGrid1->setFocus();
            }};
        std::optional<PrintJob> job = PrintRun::prepare(context, tag);
        if (!job) return;
        const QString quietZone = PrintRun::quietZoneNote(*job);
        const bool sheet = job->geometry.report == LabelGeometry::Report::Sheet;
        const LabelRenderer labels(std::move(*job));
        ReportSetup& setup = sheet ? rapor : rapor2;
        ReportOutput& out = output ? *output : m_ctx.output;
        if (PrintRun::toScreen(tag)) {
            out.preview(this, labels, setup);
            produced = true;
        } else {
            produced = out.print(this, labels, setup);
            if (cancelled) *cancelled = !produced;
        }
        m_table.first();
        // Listed after the output: whether a symbol fits its box depends on
        // the device's dots.
        const QStringList failures = labels.barcodeFailures();
        if (!failures.isEmpty())
            m_ctx.messages.warning(
                QStringLiteral("\r\nAşağıdaki barkod numaraları seçili barkod türüyle basılamadı; "
                               "etiketlerinde \"BARKOD HATASI\" yazar:\r\n\r\n") +
                failures.join(QStringLiteral("\r\n")));
        // Labels that print all the same are no failure: a note, said once.
        if (produced && !quietZone.isEmpty() && m_settings->quietZoneNoteIsNew(quietZone))
            m_ctx.messages.show(Messages::Kind::Information, QStringLiteral("Dikkat"), quietZone,
                                Messages::Ok, Messages::Ok);
    });
    return produced;
}

// --- numerators ------------------------------------------------------------

void Tbarform::Numararet1Click() {
    SequentialRun::run(*this, m_ctx, *m_forms.numfrom);
}

void Tbarform::EAN8Numararet1Click() {
    if (!commitTyping()) return;
    Tean_x_numarator* f = m_forms.ean_x_numarator;
    if (m_ctx.modal.run(*f) != QDialog::Accepted) return;
    const Numerators::Ean values = f->values();
    if (values.overflows()) {
        m_ctx.messages.warning(
            QStringLiteral("Değer taşması. Sonuç değer \"9 999 999\" değerini geçemez ! (EAN 8 Şartı)"));
        return;
    }
    // A joined body longer than seven digits would be no EAN-8: refuse the whole run.
    if (const auto tooLong = values.firstTooLong()) {
        m_ctx.messages.warning(
            QStringLiteral("\r\nSabit başlangıçlı numara 7 haneyi geçiyor: %1 sayısından itibaren "
                           "(%2) EAN 8 numarası üretilemez.\r\n\r\nİşlem yapılmadı.")
                .arg(*tooLong)
                .arg(values.body(*tooLong)));
        return;
    }
    Numerators::run(m_table, values, [](qint64) { QCoreApplication::processEvents(); });
}

// --- status bar -------------------------------------------------------------

QString Tbarform::panelText(int panel) const {
    return m_panelTexts[panel];
}

void Tbarform::setPanel(int panel, const QString& text) {
    m_panelTexts[panel] = text;
    QLabel* label = m_panels[panel];
    // A long name is cut with "…" and shown whole when the mouse rests on it.
    const int room = label->maximumWidth() - 2 * (label->frameWidth() + label->margin()) - 4;
    const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, room);
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
}

void Tbarform::updateCountPanel() {
    setPanel(2, QStringLiteral("Kayıt Sayısı : ") + QString::number(m_table.recordCount()));
}

void Tbarform::openDataFile(const QString& fileName) {
    // An edit confirmed but not saved goes into the file it was made in.
    if (m_table.isOpen()) m_table.checkBrowseMode();
    m_table.open(QDir(DATADIR).filePath(fileName));
    OPENFILEX = fileName;
    setPanel(0, QStringLiteral("Veri Dosyası : ") + OPENFILEX);
}

// --- record commands --------------------------------------------------------

bool Tbarform::commitTyping() {
    return !wwDBGrid1 || wwDBGrid1->commitEditor();
}

const LayoutSettings& Tbarform::layoutSettings() const {
    return m_settings->settings();
}

void Tbarform::setRecordsShown(bool shown) {
    wwDBGrid1->setVisible(shown);
}

void Tbarform::afterRecordCommand() {
    wwDBGrid1->focusFirstColumn();
}

void Tbarform::YeniClick() {
    if (!commitTyping()) return;
    m_table.append();
    afterRecordCommand();
}

void Tbarform::KaydetClick() {
    if (!commitTyping()) return;
    m_table.edit();
    m_table.post();
    afterRecordCommand();
}

void Tbarform::IptalClick() {
    wwDBGrid1->discardEditor();
    m_table.cancel();
    afterRecordCommand();
}

void Tbarform::IlkClick() {
    if (!commitTyping()) return;
    m_table.first();
    afterRecordCommand();
}

void Tbarform::SonClick() {
    if (!commitTyping()) return;
    m_table.last();
    afterRecordCommand();
}

bool Tbarform::refuseUnpostedChanges() {
    if (m_table.state() != RecordTable::State::Insert && m_table.state() != RecordTable::State::Edit)
        return false;
    m_ctx.messages.warning(
        QStringLiteral("\r\nAktif kayıtta değişiklik yapılmış.\r\n\r\nDeğişikliği iptal edin veya "
                       "kaydedin.\r\n\r\n*** İşlem gerçekleştirilmedi."));
    return true;
}

void Tbarform::Sil1Click() {
    if (!commitTyping()) return;
    if (refuseUnpostedChanges() || m_table.recordCount() == 0) return;
    if (!m_ctx.messages.askYesNo(Messages::Kind::Confirmation,
                                 QStringLiteral("\r\nAktif satır silinecek.\r\n\r\nDevam edilsin mi?")))
        return;
    m_table.remove();
    afterRecordCommand();
}

void Tbarform::TumunuSil1Click() {
    if (!commitTyping()) return;
    if (refuseUnpostedChanges() || m_table.recordCount() == 0) return;
    if (!m_ctx.messages.askYesNo(Messages::Kind::Confirmation,
                                 QStringLiteral("\r\nTüm satırlar silinecek.\r\n\r\nDevam edilsin mi?")))
        return;
    m_table.removeAll();
    afterRecordCommand();
}

void Tbarform::KayitBulClick() {
    if (!commitTyping()) return;
    wwDBGrid1->setFocus();
    Tfind_rec* f = m_forms.find_rec;
    if (m_ctx.modal.run(*f) != QDialog::Accepted) return;
    const int row = m_table.findFirst(f->searchByNumber() ? Field::NM : Field::TN, f->ex->text());
    if (row >= 0) m_table.moveTo(row);
}

// --- groups -----------------------------------------------------------------

void Tbarform::YeniGrupClick() {
    if (!commitTyping()) return;
    Tinput_form* f = m_forms.input_form;
    const QString info =
        QStringLiteral("Oluşturulacak grup adını giriniz. Grup adı 30 karakteri\rgeçmemelidir. Sadece "
                       "harf ve sayı içermelidir.\r\r\nÖrnek : CDGrubu");
    f->setWindowTitle(QStringLiteral("Yeni Grup Oluştur"));
    f->lbl_info->setText(toDisplayLineBreaks(info));
    f->lbl_info->setProperty("rawText", info);
    f->txt_msg->clear();
    m_ctx.modal.run(*f);
    if (!f->DURUM) return;

    const GroupName::Result name = GroupName::fromInput(f->txt_msg->text());
    f->txt_msg->setText(name.trimmed);
    if (name.status == GroupName::Result::Reserved) {
        m_ctx.messages.error(QStringLiteral("\r\n\"%1\" grup adı olarak kullanılamaz: Windows bu adı aygıtlar "
                                            "için ayırmıştır.\r\n\r\nİşlem gerçekleştirilemedi.")
                                 .arg(name.trimmed));
        return;
    }
    if (name.status != GroupName::Result::Ok) return;

    const DataFolder folder(pbdzn);
    if (folder.contains(name.fileName)) {
        m_ctx.messages.error(
            QStringLiteral("\r\nGirdiğiniz grup tanımlı.\r\n\r\nİşlem gerçekleştirilemedi."));
        return;
    }
    folder.createDataFile(name.fileName);
    if (m_ctx.messages.show(
            Messages::Kind::Information, Messages::defaultCaption(Messages::Kind::Information),
            QStringLiteral("\r\nİşlem başarıyla tamamlandı.\r\n\r\nOluşturulan gruba geçmek istermisiniz."),
            Messages::Yes | Messages::No, Messages::Yes) == Messages::Yes)
        openDataFile(name.fileName);
}

bool Tbarform::chooseGroup(QString* name) {
    Tgrup_islemleri* g = m_forms.grup_islemleri;
    g->setFolder(DATADIR);
    g->refresh();
    if (g->fileCount() < 2) {
        m_ctx.messages.warning(QStringLiteral("\r\nTanımlı grup yok."));
        return false;
    }
    if (m_ctx.modal.run(*g) != QDialog::Accepted) return false;
    *name = g->selectedName();
    return !name->isEmpty();
}

void Tbarform::GrupAcClick() {
    if (!commitTyping()) return;
    QString name;
    if (!chooseGroup(&name)) return;
    if (!QFileInfo::exists(QDir(DATADIR).filePath(name))) {
        m_ctx.messages.error(QStringLiteral("\r\nDosya bulunamadı."));
        return;
    }
    openDataFile(name);
}

void Tbarform::GrupSilClick() {
    QString name;
    if (!chooseGroup(&name)) return;
    if (!QFileInfo::exists(QDir(DATADIR).filePath(name))) {
        m_ctx.messages.error(QStringLiteral("\r\nDosya bulunamadı."));
        return;
    }
    if (name.compare(QLatin1String(DataFolder::kDefaultFile), Qt::CaseInsensitive) == 0) {
        m_ctx.messages.error(QStringLiteral("\r\nSeçmiş olduğunuz dosya SİLİNEMEZ. ŞUAN AKTİF."));
        return;
    }
    if (name.compare(OPENFILEX, Qt::CaseInsensitive) == 0) {
        m_ctx.messages.error(QStringLiteral(
            "\r\nSeçmiş olduğunuz Grup Dosyası Şuan Aktif.\r\n\r\nişlem gerçekleştirilemedi."));
        return;
    }
    if (!m_ctx.messages.askYesNo(Messages::Kind::Warning, QStringLiteral("\r\nişleme devam edilsin mi?")))
        return;
    DataFolder(pbdzn).removeDataFile(name);
    m_ctx.messages.information(QStringLiteral("\r\nİşlem başarıyla tamamlandı."));
}

// --- windows and keys ---------------------------------------------------------

void Tbarform::openModal(QDialog* dialog) {
    if (dialog && commitTyping()) m_ctx.modal.run(*dialog);
}

void Tbarform::handleKey(int key) {
    runGuarded(m_ctx.messages, [&] { handleKeyUnguarded(key); });
}

void Tbarform::handleKeyUnguarded(int key) {
    switch (key) {
    case Qt::Key_F3:
        if (ETASQLCARdenVeriAl1->isVisible()) openModal(m_forms.eta_sql_cari_sec);
        break;
    case Qt::Key_F5:
        if (ETAWebsisSiparitenVeriAl1->isVisible()) openModal(m_forms.eta_sql_siparis_sec);
        break;
    case Qt::Key_F7:
        imports->BellektenVeriOku1Click();
        break;
    case Qt::Key_F8:
        imports->BellektenVeriOku21Click();
        break;
    default:
        break;
    }
}

bool Tbarform::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Once per key press: the copy that reaches the focused widget of this window. The
        // command runs once the press is delivered: a window it opens would otherwise end
        // with the press still travelling up to this window, which would run it again.
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this &&
            (w == QApplication::focusWidget() || (!QApplication::focusWidget() && w == this))) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_F3 || key == Qt::Key_F5 || key == Qt::Key_F7 || key == Qt::Key_F8)
                QMetaObject::invokeMethod(this, [this, key] { handleKey(key); }, Qt::QueuedConnection);
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && m_dragAreas.contains(watched)) {
        auto* me = static_cast<QMouseEvent*>(event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (me->button() == Qt::LeftButton && w && w->window() == this && windowHandle()) {
            windowHandle()->startSystemMove();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
