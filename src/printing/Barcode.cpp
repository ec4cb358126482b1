#include "Barcode.h"

#include <memory>
#include <zint.h>

namespace Barcode {

namespace {

const char* const kNames[kTypeCount] = {
    "Code128  Tüm karakterler",
    "Code39   Tüm karakterler",
    "EAN_13   0..9  Min 12 Mak 13 karakter ",
    "EAN_8    0..9  Min 7  Mak  8 karakter",
    "Int2of5  0..9  ",
    "MSI      0..9  ",
    "Postnet  0..9  ",
    "UPC_A    0..9  Min 11 Mak 12 karakter",
    "UPC_E    0..9  Min 6  Mak 7  karakter",
};

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

bool moduleSet(const zint_symbol* s, int row, int col) {
    return (s->encoded_data[row][col >> 3] >> (col & 7)) & 1;
}

// Which zint symbology draws a number of this type, or 0 when none can.
int symbologyFor(int type, const QString& n) {
    switch (type) {
    case Code128:
        return BARCODE_CODE128;
    case Code39:
        return BARCODE_CODE39;
    case Ean13:
        return n.size() == 13 ? BARCODE_EANX_CHK : BARCODE_EANX;
    case Ean8:
        return n.size() == 8 ? BARCODE_EANX_CHK : BARCODE_EANX; // plain EANX makes 8 digits an EAN-13
    case Int2of5:
        return BARCODE_C25INTER;
    case Msi:
        return BARCODE_MSI_PLESSEY;
    case Postnet:
        return BARCODE_POSTNET;
    case UpcA:
        return n.size() == 12 ? BARCODE_UPCA_CHK : BARCODE_UPCA;
    case UpcE:
        return n.size() == 8 ? BARCODE_UPCE_CHK : BARCODE_UPCE;
    default:
        return 0;
    }
}

// Types whose bars and spaces come in two widths: zint draws some of them
// 2:1, the labels use 3:1.
bool twoWidths(int type) {
    return type == Code39 || type == Int2of5 || type == Msi;
}

bool inCode39(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || QStringView(u" -.$/+%").contains(c);
}

QString lengthError(const QString& lengths) {
    return QStringLiteral("numara %1 haneli olmalı").arg(lengths);
}

// Why zint would have to change the number to draw it: it upper-cases Code
// 39, pads short EAN/UPC numbers and odd Interleaved 2 of 5 with zeros, and
// reads a few EAN digits as an add-on. Empty when the number goes as it is.
QString refusal(int type, const QString& n) {
    if (type == Code39) {
        for (QChar c : n)
            if (!inCode39(c)) return QStringLiteral("bu barkod türünde kullanılamayan karakter: %1").arg(c);
        return {};
    }
    if (type == Code128) return {}; // zint refuses what it cannot hold
    for (QChar c : n)
        if (c < u'0' || c > u'9')
            return QStringLiteral("bu barkod türünde kullanılamayan karakter: %1").arg(c);
    const qsizetype len = n.size();
    switch (type) {
    case Ean13:
        return len == 12 || len == 13 ? QString() : lengthError(QStringLiteral("12 ya da 13"));
    case Ean8:
        return len == 7 || len == 8 ? QString() : lengthError(QStringLiteral("7 ya da 8"));
    case UpcA:
        return len == 11 || len == 12 ? QString() : lengthError(QStringLiteral("11 ya da 12"));
    case UpcE:
        if (len < 6 || len > 8) return lengthError(QStringLiteral("6, 7 ya da 8"));
        // zint would quietly change a number system other than 0 or 1.
        if (len >= 7 && n[0] != u'0' && n[0] != u'1')
            return QStringLiteral("UPC-E sayı sistemi 0 veya 1 olmalı");
        return {};
    case Int2of5:
        return len % 2 == 0 ? QString() : QStringLiteral("Interleaved 2 of 5 çift sayıda hane ister");
    default:
        return {};
    }
}

} // namespace

QStringList typeNames() {
    QStringList out;
    for (const char* n : kNames)
        out << QString::fromUtf8(n);
    return out;
}

bool digitsValid(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

bool contentValid(int type, const QString& n) {
    switch (type) {
    case Ean13:
        return (n.size() == 12 || n.size() == 13) && digitsValid(n);
    case Ean8:
        return (n.size() == 7 || n.size() == 8) && digitsValid(n);
    case UpcA:
        return (n.size() == 11 || n.size() == 12) && digitsValid(n);
    case UpcE:
        return (n.size() == 6 || n.size() == 7) && digitsValid(n);
    case Int2of5:
    case Msi:
    case Postnet:
        return digitsValid(n);
    default:
        return true;
    }
}

QString contentErrorText(int type) {
    return QStringLiteral(
               "Aktif satırdaki Barkod Numarası Seçmiş olduğunuz baskı türüne uygun değil.\r\nGerekli "
               "değişiklikleri yapınız.\r\r") +
           (type >= 0 && type < kTypeCount ? QString::fromUtf8(kNames[type]) : QString());
}

Pattern encode(int type, const QString& number) {
    Pattern p;
    const int symbology = symbologyFor(type, number);
    if (!symbology) {
        p.error = QStringLiteral("geçersiz barkod türü");
        return p;
    }
    if (number.isEmpty()) return p; // an empty number prints no barcode; that is no error
    p.error = refusal(type, number);
    if (!p.error.isEmpty()) return p;
    Symbol s(ZBarcode_Create());
    if (!s) {
        p.error = QStringLiteral("bellek yetersiz");
        return p;
    }
    s->symbology = symbology;
    s->input_mode = UNICODE_MODE;
    s->option_2 = 0; // no check digit of our own
    const QByteArray data = number.toUtf8();
    const int rc =
        ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    if (rc >= ZINT_ERROR || s->rows <= 0 || s->width <= 0) {
        switch (rc) {
        case ZINT_ERROR_INVALID_CHECK:
            p.error = QStringLiteral("kontrol hanesi hatalı");
            break;
        case ZINT_ERROR_INVALID_DATA:
            p.error = QStringLiteral("bu barkod türünde kullanılamayan karakter");
            break;
        case ZINT_ERROR_TOO_LONG:
            p.error = QStringLiteral("numara bu barkod türü için çok uzun");
            break;
        default:
            p.error = QStringLiteral("barkod oluşturulamadı");
            break;
        }
        p.error += QStringLiteral(" (%1)").arg(QString::fromUtf8(s->errtxt));
        return p;
    }
    p.text = QString::fromUtf8(reinterpret_cast<const char*>(s->text));
    if (p.text.isEmpty() && type == Postnet) p.text = number;
    // Under the bars stands what a scanner returns: Code 39's start and stop
    // asterisks are no part of the number.
    if (type == Code39 && p.text.size() >= 2 && p.text.startsWith(u'*') && p.text.endsWith(u'*'))
        p.text = p.text.mid(1, p.text.size() - 2);

    // Row heights: linear symbols have one row filling the height; POSTNET's
    // two rows give tall and short bars.
    double total = 0;
    for (int r = 0; r < s->rows; ++r)
        total += s->row_height[r] > 0 ? s->row_height[r] : 1;
    double top = 0;
    const bool expand = twoWidths(type);
    for (int r = 0; r < s->rows; ++r) {
        const double h = (s->row_height[r] > 0 ? s->row_height[r] : 1) / total;
        double x = 0;
        int col = 0;
        while (col < s->width) {
            const bool dark = moduleSet(s.get(), r, col);
            int run = 1;
            while (col + run < s->width && moduleSet(s.get(), r, col + run) == dark)
                ++run;
            const double w = expand ? (run > 1 ? 3 : 1) : run;
            if (dark) p.bars.push_back({x, w, top, h});
            x += w;
            col += run;
        }
        p.widthModules = std::max(p.widthModules, x);
        top += h;
    }
    return p;
}

QuietZone quietZone(int type) {
    // ISO/IEC 15417 (Code 128), 16388 (Code 39), 16390 (Interleaved 2 of 5),
    // 15420 (EAN/UPC); MSI has no standard, 12 modules is the usual figure;
    // POSTNET asks for 1/8 inch whatever the bar width.
    switch (type) {
    case Ean13:
        return {11, 7};
    case Ean8:
        return {7, 7};
    case UpcA:
        return {9, 9};
    case UpcE:
        return {9, 7};
    case Msi:
        return {12, 12};
    case Postnet:
        return {3.175, 3.175, true};
    default:
        return {10, 10};
    }
}

double fixedWidthModules(int type) {
    switch (type) {
    case Ean13:
    case UpcA:
        return 95;
    case Ean8:
        return 67;
    case UpcE:
        return 51;
    default:
        return 0;
    }
}

QString shortName(int type) {
    static const char* const names[kTypeCount] = {
        "Code 128", "Code 39", "EAN-13", "EAN-8", "Interleaved 2 of 5", "MSI", "POSTNET", "UPC-A", "UPC-E"};
    return type >= 0 && type < kTypeCount ? QString::fromLatin1(names[type]) : QString();
}

} // namespace Barcode
