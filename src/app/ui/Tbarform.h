#pragma once

#include "common/GeneralSettings.h"
#include "common/IniFile.h"
#include "common/ui/ModalForm.h"
#include "common/ui/UiContext.h"
#include "common/ui/Workspace.h"
#include "printing/PrintJob.h"
#include "records/DataFolder.h"
#include "records/RecordTable.h"

#include <QMainWindow>
#include <QSet>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolButton;
class ImportCommands;
class RecordGrid;
class SettingsPage;
class Tinput_form;
class Tgrup_islemleri;
class Tfind_rec;
class Tnumfrom;
class Tvanto_bar;
class Tbar_yazdir1;
class Tyazici_sec;
class Tean_x_numarator;
class Teta_sql1;
class Tfiyat_sec;
class Teta_sql_cari_sec;
class Tsql_ayarlari;
class Teta_sql_siparis_sec;
class Tetabar2stokAl;

// The dialogs the main window opens; created once at start, after it.
struct Forms {
    Tinput_form* input_form = nullptr;
    Tgrup_islemleri* grup_islemleri = nullptr;
    Tfind_rec* find_rec = nullptr;
    Tnumfrom* numfrom = nullptr;
    Tvanto_bar* vanto_bar = nullptr;
    Tbar_yazdir1* bar_yazdir1 = nullptr;
    Tyazici_sec* yazici_sec = nullptr;
    Tean_x_numarator* ean_x_numarator = nullptr;
    Teta_sql1* eta_sql1 = nullptr;
    Tfiyat_sec* fiyat_sec = nullptr;
    Teta_sql_cari_sec* eta_sql_cari_sec = nullptr;
    Tsql_ayarlari* sql_ayarlari = nullptr;
    Teta_sql_siparis_sec* eta_sql_siparis_sec = nullptr;
    Tetabar2stokAl* etabar2stokAl = nullptr;
};

// The main window: the record page, the settings page, the print buttons and
// the status bar. It owns the record table of the current data file and is
// the workspace of the feature windows.
class Tbarform : public QMainWindow, public Workspace {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Velkora Etiket Basımı  v5.2";
    static constexpr const char* kMakerUrl = "https://www.telmoran.com.tr";
    static constexpr const char* kHelpVideoUrl = "https://www.telmoran.com.tr/velkora/ayarlar-nasil-yapilir";

    Tbarform(UiContext& ctx, QStringList arguments, QWidget* parent = nullptr);
    ~Tbarform() override;

    void setForms(const Forms& forms) { m_forms = forms; }
    const Forms& forms() const { return m_forms; }

    // The start-up steps; run once when the window is first shown.
    void FormShow();
    // Closing: remembers the barcode type.
    void FormClose();

    // The workspace.
    RecordTable& TTAB() override { return m_table; }
    const LayoutSettings& layoutSettings() const override;
    const GeneralSettings& generalSettings() const override { return m_genel; }
    bool printRecords(int mode) override { return mKaytlarnizle1Click(mode); }
    bool commitTyping() override;
    QProgressBar& progressBar() override { return *pb1; }
    void setRecordsShown(bool shown) override;
    Messages& messages() override { return m_ctx.messages; }
    QWidget* dialogParent() override { return this; }

    RecordGrid* grid() const { return wwDBGrid1; }
    SettingsPage* settingsPage() const { return m_settings; }
    QString panelText(int panel) const;
    IniFile settingsFile() const;

    // Record page commands.
    void YeniClick();
    void KaydetClick();
    void IptalClick();
    void IlkClick();
    void SonClick();
    void Sil1Click();
    void TumunuSil1Click();
    void KayitBulClick();
    void YeniGrupClick();
    void GrupAcClick();
    void GrupSilClick();
    // "Numara Üret" and "EAN8 Numara Üret".
    void Numararet1Click();
    void EAN8Numararet1Click();

    // Layout files: load the active one, save, save as, load another, cancel changes.
    void loadLayoutFile();
    void RzBitBtn17Click();
    void RzBitBtn3Click();
    void RzBitBtn12Click();
    void RzBitBtn18Click();

    // The print run of the six print buttons (their tag is the mode). Output
    // goes to `output` when given (a PDF, a printer without dialog), else to
    // the preview or the print dialog. True when labels were produced (false
    // also when the user cancelled the print dialog).
    bool mKaytlarnizle1Click(int tag, class ReportOutput* output = nullptr, bool* cancelled = nullptr);
    ReportSetup rapor;  // sheet report
    ReportSetup rapor2; // barcode-printer report

    // Switches the current data file; the file must be in the data folder.
    void openDataFile(const QString& fileName);

    QString pbdzn;
    QString DATADIR;
    QString OPENFILEX;
    QString yapilandirma_fl;

    QComboBox* typex;
    QProgressBar* pb1;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QStatusBar* lblfile;
    QMenu* ppVeriAl;
    QMenu* mnnumarator;
    QMenu* ppSil;
    QAction* ExceldenVeriAl1;
    QAction* extdenVeriAl1;
    QAction* ETASQLdenVeriAl1;
    QAction* ETASQLBarkoddanStokAl1;
    QAction* ETASQLCARdenVeriAl1;
    QAction* ETAWebsisSiparitenVeriAl1;
    ImportCommands* imports = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTopStrip(QWidget* strip);
    QWidget* buildRecordPage();
    void updateCountPanel();
    void setPanel(int panel, const QString& text);
    void afterRecordCommand();
    bool refuseUnpostedChanges();
    bool chooseGroup(QString* name);
    void openModal(QDialog* dialog);
    void handleKey(int key);
    void handleKeyUnguarded(int key);

    UiContext& m_ctx;
    QStringList m_arguments;
    Forms m_forms;
    RecordTable m_table;
    GeneralSettings m_genel;
    bool m_started = false;
    RecordGrid* wwDBGrid1 = nullptr;
    SettingsPage* m_settings = nullptr;
    QLabel* m_panels[3] = {};
    QString m_panelTexts[3];
    QSet<QObject*> m_dragAreas;
};
