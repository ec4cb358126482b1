#pragma once

#include <QObject>

class QAction;
class QMenu;
class Tbarform;
struct UiContext;

// Records from a text file, the clipboard and Excel workbooks, appended to
// the main window's current data file.
class ImportCommands : public QObject {
    Q_OBJECT
public:
    ImportCommands(Tbarform& w, UiContext& ctx);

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
    // Empties the buffer, pastes the clipboard and trims it; false after "Hata oluştu".
    bool pasteIntoBuffer(QString* text);
    void afterClipboardRead();
    void writeGeneral(const char* key, int value);

    Tbarform& m_w;
    UiContext& m_ctx;
};
