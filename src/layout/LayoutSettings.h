#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>

class IniFile;

// Every setting of the label layout, in millimetres and points. The settings
// page writes it on every change; the print run and the post rules read it.
// The member values are the initial values of a start without layout file.
struct LayoutSettings {
    // Kept in "genel" of barkod_ayarlar.ini, not in the layout file.
    int rapor_turu = 0;
    bool c_auto_file = false;

    // Page.
    int MarginTopx = 0, MarginBottomx = 0, MarginLeftx = 0, MarginRightx = 0;
    int orientationx = 0;     // 0 portrait, 1 landscape
    int rColumnTraversal = 0; // 0 down each column first, 1 across the row first
    bool PrintHumanReadablex = true;
    bool chkototar = false;
    bool chkototar2 = false;
    QString dt_format;
    bool chkYerliAktif = false;
    bool ek_goster = false;
    int veriSatirX = 1;
    bool chkHucreSecimli = false;
    bool chkdno = false;

    // Label, barcode and page type.
    double etiket_yukseklik = 0;  // label height
    double ColumnWidthx = 0;      // label width
    double RzSpinEdit3 = 0;       // barcode top
    double RzSpinEdit4 = 0;       // barcode left
    double RzSpinEdit1 = 0;       // barcode height
    double RzSpinEdit2 = 0;       // barcode width
    int ComboBox1 = 0;            // narrow-bar width choice
    int pgtp = -1;                // paper name choice; -1 none
    QColor ColorBox1 = Qt::black; // bar colour (sheets), not stored
    QColor ColorBox2 = Qt::black; // description colour (sheets), not stored
    int nesne_yonu = 0;           // 0, 90 or 270 degrees

    // Description boxes, one per line TN..TN4.
    struct Description {
        bool show = false;
        double fontSize = 0, top = 4, left = 4, height = 4, width = 4;
        bool operator==(const Description&) const = default;
    };
    std::array<Description, 4> tn;
    bool tn3_uczl = false; // line 3 struck through

    // Extra text: line breaks as CR LF.
    QString ek_metin = QStringLiteral("ek_metin");
    double ek_sol = 0, ek_ust = 0, ek_yukseklik = 0, ek_genislik = 0, ek_yazi_boyut = 0;
    int ek_hiza = 0; // 0 left, 1 right, 2 centre
    QString ek_yazi_tip;
    bool ek_yazi_bold = false;

    // Logos, whole millimetres.
    int logo_left = 0, logo_top = 0, logo_h = 0, logo_w = 0;
    int ym_logo_left = 0, ym_logo_top = 0, ym_logo_h = 0, ym_logo_w = 0;

    bool operator==(const LayoutSettings&) const = default;

    static QStringList reportTypeNames();
    static QStringList paperNames();
    static QStringList barWidthNames();
    // Narrow-bar width in mm of the ComboBox1 choice; 0.254 when it does not parse.
    double narrowBarWidth() const;
};

// The layout file: section AYARLAR of an initialisation file.
namespace LayoutFile {

constexpr const char* kSection = "AYARLAR";

// Reads every key; a missing key or a value that does not parse gives the
// key's missing-key default. Other sections are not read.
LayoutSettings load(const IniFile& ini, const LayoutSettings& keep = LayoutSettings());
// The 66 keys of a save, in their order, as written.
QList<QPair<QString, QString>> saveValues(const LayoutSettings& s);
// The 64 keys of a save as, in its own order.
QList<QPair<QString, QString>> saveAsValues(const LayoutSettings& s);

QString escapeText(const QString& text);
QString unescapeText(const QString& value);

} // namespace LayoutFile
