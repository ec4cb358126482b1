#pragma once

#include "ErpWindow.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class DescriptionTemplates;
class QTableView;
class StockListModel;
class Tfiyat_sec;

// "ETA SQL STOK VERİ ALIM FORMU": the ERP's stock cards with their barcodes,
// filtered, sorted, priced and ticked, then added as label records.
class Teta_sql1 : public ErpWindow {
public:
    Teta_sql1(UiContext& ctx, Workspace& workspace, ErpPasswords& passwords, QWidget* parent = nullptr);
    // The price choice "Fiyat Ekle" opens; it is created after this window.
    void setPriceChoice(Tfiyat_sec& prices) { m_prices = &prices; }

    void formShow() override;
    void formClose(int result) override;

    void refresh();          // list refresh
    void setFirstOfRange();  // "İlk Stok Olarak Belirle"
    void setSecondOfRange(); // "İkinci Stok Olarak Belirle"
    void tickAll(bool on);   // "Tümünü Seç" / "Seçimleri Kaldır"
    void Button1Click();     // "Fiyat Ekle"
    void Button4Click();     // "Seçimleri Ekle"
    QString currentQuery() const { return m_query; }
    StockListModel* list() const { return m_model; }

    QLineEdit* Edit1;
    QPushButton* Button5;
    QComboBox* drpBarx;
    QComboBox* drpOrderBy;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QTableView* grid;
    QMenu* popup;
    QPlainTextEdit* sqlmem;
    DescriptionTemplates* templates;
    QWidget* panel_progress;
    QProgressBar* progress;
    QString _ilk, _iki;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showProgress(int maximum);
    // Gives the columns their widths for the grid's present size.
    void fitColumns();
    int currentRow() const;

    StockListModel* m_model;
    Tfiyat_sec* m_prices = nullptr;
    QString m_query;
};
