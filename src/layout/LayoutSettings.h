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
    int reportType = 0;          // rapor_turu
    bool dailyDataFile = false;  // c_auto_file: a data file of the day at start

    // Page. The comments name each setting's key in the layout file.
    int marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0; // MarginTopx ...
    int orientation = 0;            // orientationx: 0 portrait, 1 landscape
    int columnTraversal = 0;        // rColumnTraversal: 0 down each column first, 1 across the row first
    bool humanReadable = true;      // PrintHumanReadablex: the number under the bars
    bool stampTN = false;           // chkototar: description 1 gets the date and time at post
    bool stampTN2 = false;          // chkototar2: description 2 likewise
    QString dateTimePattern;        // dt_format
    bool domesticByOrigin = false;  // chkYerliAktif: the domestic logo by the record's origin
    bool extraShown = false;        // ek_goster
    int gridRowLines = 1;           // veriSatirX: grid row height in text lines
    bool gridCellSelection = false; // chkHucreSecimli
    bool dnoToDn = false;           // chkdno: the clipboard reference's "DNO" read as "DN"

    // Label, barcode and page type.
    double labelHeight = 0;         // bilgilerxxx
    double labelWidth = 0;          // ColumnWidthx
    double barcodeTop = 0;          // RzSpinEdit3
    double barcodeLeft = 0;         // RzSpinEdit4
    double barcodeHeight = 0;       // RzSpinEdit1
    double barcodeWidth = 0;        // RzSpinEdit2
    int barWidthChoice = 0;         // ComboBox1: narrow-bar width choice
    int paper = -1;                 // pgtp: paper name choice; -1 none
    QColor barColor = Qt::black;    // ColorBox1: bar colour (sheets), not stored
    QColor textColor = Qt::black;   // ColorBox2: description colour (sheets), not stored
    int rotation = 0;               // nesne_yonu: 0, 90 or 270 degrees

    // Description boxes, one per line TN..TN4.
    struct Description {
        bool show = false;
        double fontSize = 0, top = 4, left = 4, height = 4, width = 4;
        bool operator==(const Description&) const = default;
    };
    std::array<Description, 4> descriptions;
    bool line3StruckThrough = false; // tn3_uczl

    // Extra text (ek_...): line breaks as CR LF.
    QString extraText = QStringLiteral("ek_metin");
    double extraLeft = 0, extraTop = 0, extraHeight = 0, extraWidth = 0, extraFontSize = 0;
    int extraAlignment = 0; // 0 left, 1 right, 2 centre
    QString extraFontName;
    bool extraBold = false;

    // Logos (logo_..., ym_logo_...), whole millimetres.
    int logoLeft = 0, logoTop = 0, logoHeight = 0, logoWidth = 0;
    int domesticLogoLeft = 0, domesticLogoTop = 0, domesticLogoHeight = 0, domesticLogoWidth = 0;

    bool operator==(const LayoutSettings&) const = default;

    static QStringList reportTypeNames();
    static QStringList paperNames();
    static QStringList barWidthNames();
    // Narrow-bar width in mm of the barWidthChoice; 0.254 when it does not parse.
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
