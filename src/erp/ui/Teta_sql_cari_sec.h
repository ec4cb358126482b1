#pragma once

#include "ErpWindow.h"

class AccountFilter;
class IniFile;
class AccountListModel;
class QComboBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;

// "ETA SQL CARİ SEÇ": address labels for the ERP's customer accounts, each
// with a number of copies, description line 2 filled from the label template
// (cari_etiket.txt) and the account's address.
class Teta_sql_cari_sec : public ErpWindow {
public:
    Teta_sql_cari_sec(UiContext& ctx, Workspace& workspace, ErpPasswords& passwords, QWidget* parent = nullptr,
                      bool orders = false);

    void formShow() override;
    void formClose(int result) override;

    void plus();          // "+"
    void minus();         // "-"
    void plusAll();       // "++"
    void minusFromHere(); // "--"
    void saveTemplate();  // "KAYDET"
    void Button4Click();  // "Etiket Hazırla"

    AccountListModel* list() const { return m_model; }
    AccountFilter* filter() const { return m_filter; }
    QString templatePath() const;

    QLineEdit* Edit1;
    QPushButton *Button6, *Button1, *Button2, *Button3, *Button4;
    QComboBox* drpTanim1;
    QComboBox* ComboBox1;
    QComboBox* chknn;
    QPlainTextEdit* Memo1;
    QMenu* paramx;
    QTableView* grid;

protected:
    // Loads the list from the database (orders in the twin window).
    virtual void loadList();
    // Settings of its own a subclass reads on show, after the shared ones.
    virtual void readSettings(const IniFile&) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

    AccountListModel* m_model;
    AccountFilter* m_filter;

private:
    int currentSourceRow() const;
};
