#pragma once

#include "SettingsWidgets.h"
#include "layout/LayoutSettings.h"
#include "records/PostRules.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <array>

class NumberEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The " Ayarlar " page of the main window. Its controls hold the layout
// settings; every change is written to one LayoutSettings object at once, so
// an edited, unsaved value takes effect at the next print or post.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    const LayoutSettings& settings() const { return m_settings; }
    // Puts the settings into the controls (a layout file load).
    void setSettings(const LayoutSettings& s);
    PostRuleSettings postRuleSettings() const;
    // Shows the orientation and traversal pictures that match the page.
    void refreshPictures();
    // True the first time a print run brings up this quiet-zone note: a shop
    // that prints what fits is told once, not at every print.
    bool quietZoneNoteIsNew(const QString& note);

    QComboBox* rapor_turu;
    QCheckBox* c_auto_file;
    NumberEdit *MarginTopx, *MarginBottomx, *MarginLeftx, *MarginRightx;
    RadioGroup* orientationx;
    RadioGroup* rColumnTraversal;
    QLabel *imgDikey, *imgYatay, *imgYukaridanAsagiya, *imgSoldanSaga;
    QCheckBox* PrintHumanReadablex;
    QCheckBox* chkototar;
    QCheckBox* chkototar2;
    QComboBox* dt_format;
    QCheckBox* chkYerliAktif;
    QCheckBox* ek_goster;
    QSpinBox* veriSatirX;
    QCheckBox* chkHucreSecimli;
    QCheckBox* chkdno;

    QTabWidget* PageControl2;
    NumberEdit *etiket_yukseklik, *ColumnWidthx, *RzSpinEdit3, *RzSpinEdit4, *RzSpinEdit1, *RzSpinEdit2;
    QComboBox* ComboBox1;
    QComboBox* pgtp;
    ColorBox* ColorBox1;
    ColorBox* ColorBox2;
    QComboBox* nesne_yonu;
    // Under the barcode fields while the space around the symbol is
    // narrower than the chosen barcode type's quiet zone.
    QLabel* lblSessizBolge;
    struct DescriptionControls {
        QCheckBox* show;
        NumberEdit *fontSize, *top, *left, *height, *width;
    };
    std::array<DescriptionControls, 4> tn;
    QCheckBox* tn3_uczl;

    QPlainTextEdit* ek_metin;
    NumberEdit *ek_sol, *ek_ust, *ek_yukseklik, *ek_genislik, *ek_yazi_boyut;
    QComboBox* ek_hiza;
    QComboBox* ek_yazi_tip;
    QCheckBox* ek_yazi_bold;

    QLineEdit* logo_bmp;
    QLineEdit* ym_logo_bmp;
    NumberEdit *logo_left, *logo_top, *logo_h, *logo_w;
    NumberEdit *ym_logo_left, *ym_logo_top, *ym_logo_h, *ym_logo_w;
    QPushButton* SpeedButton1;
    QPushButton* SpeedButton2;

    QPushButton* RzBitBtn17;
    QPushButton* RzBitBtn3;
    QPushButton* RzBitBtn12;
    QPushButton* RzBitBtn18;
    QPushButton* btnSqlAyarlari;
    QPushButton* btnAyarlarNasil;

Q_SIGNALS:
    // "Veri Giriş Satırı" changed.
    void rowLinesChanged(int lines);
    // The grid's cell-selection option is to be applied (box clicked, load).
    void cellSelectionApplied(bool cellSelection);

private:
    QWidget* buildObjectPage();
    QWidget* buildExtraTextPage();
    QWidget* buildLogoPage();
    LayoutSettings collect() const;
    void controlsChanged();
    void watch(QObject* control);
    void refreshQuietZoneHint();

protected:
    void showEvent(QShowEvent* e) override;

private:
    LayoutSettings m_settings;
    bool m_filling = false;
    // The barcode type is chosen on the main window's top bar, not here.
    QPointer<QComboBox> m_barcodeType;
    QSet<QString> m_quietZoneNotes;
};
