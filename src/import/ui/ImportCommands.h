#pragma once

#include "common/ui/UiContext.h"

#include <QObject>

class QAction;
class QMenu;
class QWidget;
class Workspace;

// Records from a text file, the clipboard and Excel workbooks, appended to
// the workspace's current data file.
class ImportCommands : public QObject {
    Q_OBJECT
public:
    // `parent` owns the clipboard menu.
    ImportCommands(Workspace& w, UiContext& ctx, QWidget* parent);

    // The clipboard menu and its two groups of options.
    QMenu* ppweb;
    QAction* BellektenVeriOku1;
    QAction* BellektenVeriOku21;
    QAction* webprn1;
    QAction* webprw1;
    QAction* webnnx;
    QAction* webform1;
    QAction* siradaki1;

    // Checks the items that match the "genel" values read at start.
    void applyGeneral(int webyazdir, int webformChoice);

    void extdenVeriAl1Click();      // text file
    void BellektenVeriOku1Click();  // clipboard as it is (F7)
    void BellektenVeriOku21Click(); // clipboard parsed (F8)
    void ExceldenVeriAl1Click();    // Excel workbook

private:
    // The clipboard's text as read through the buffer; false after "Hata oluştu".
    bool pasteIntoBuffer(QString* text);
    void afterClipboardRead();
    void writeGeneral(const char* key, int value);

    Workspace& m_w;
    UiContext& m_ctx;
};
