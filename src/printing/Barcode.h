#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The nine barcode types of the "Barkod Türü" list, their content rules and
// their encoding into bars through zint.
namespace Barcode {

constexpr int kTypeCount = 9;
enum Type { Code128 = 0, Code39, Ean13, Ean8, Int2of5, Msi, Postnet, UpcA, UpcE };

// The item texts of the list, exactly as shown.
QStringList typeNames();

// Digits 0-9 only, and at least one.
bool digitsValid(const QString& text);
// The content check of sheet layouts; types 0 and 1 accept anything.
bool contentValid(int type, const QString& number);
// The error box text of a failed content check.
QString contentErrorText(int type);

// One bar in module units across and as a fraction of the bar height down.
struct Bar {
    double x, width;    // modules
    double top, height; // 0..1 of the bar area
};

// An encoded symbol. `error` is set when the number cannot be encoded; no bars then.
struct Pattern {
    QString error;
    std::vector<Bar> bars;
    double widthModules = 0;
    QString text; // human-readable text under the bars
    bool ok() const { return error.isEmpty(); }
};

// Encodes the number as it is, without an added check digit, with wide
// elements three times the narrow ones. A number the symbology would have to
// alter (lower case in Code 39, a short number zint pads with zeros) is
// refused; only a number one digit short gets its check digit.
Pattern encode(int type, const QString& number);

// The blank space a scanner needs before and after the symbol.
struct QuietZone {
    double before = 0, after = 0; // in modules, or in mm when `inMm`
    bool inMm = false;
};
QuietZone quietZone(int type);
// The width of every symbol of the type, in modules; 0 when it depends on the number.
double fixedWidthModules(int type);
// A short name of the symbology for messages ("EAN-13").
QString shortName(int type);

} // namespace Barcode
