#include "LayoutSettings.h"

#include "common/IniFile.h"
#include "common/TextRules.h"

#include <QRegularExpression>
#include <functional>
#include <map>

namespace {

using S = LayoutSettings;

// How one key is written and read.
struct Binding {
    std::function<QString(const S&)> write;
    std::function<void(S&, const IniFile&, const QString& key)> read;
};

const QString kSec = QString::fromLatin1(LayoutFile::kSection);

template <class Get> Binding integer(Get get, int missing) {
    return {[get](const S& s) { return QString::number(get(const_cast<S&>(s))); },
            [get, missing](S& s, const IniFile& ini, const QString& key) {
                get(s) = ini.readInteger(kSec, key, missing);
            }};
}
template <class Get> Binding boolean(Get get, bool missing) {
    return {[get](const S& s) { return get(const_cast<S&>(s)) ? QStringLiteral("1") : QStringLiteral("0"); },
            [get, missing](S& s, const IniFile& ini, const QString& key) {
                get(s) = ini.readBool(kSec, key, missing);
            }};
}
template <class Get> Binding decimal(Get get, double missing) {
    return {[get](const S& s) { return TextRules::shortestDecimal(get(const_cast<S&>(s))); },
            [get, missing](S& s, const IniFile& ini, const QString& key) {
                get(s) = ini.readFloat(kSec, key, missing);
            }};
}
template <class Get> Binding text(Get get, const QString& missing) {
    return {[get](const S& s) { return get(const_cast<S&>(s)); },
            [get, missing](S& s, const IniFile& ini, const QString& key) {
                get(s) = ini.readString(kSec, key, missing);
            }};
}

#define F(member)                                                                                            \
    [](S & s) -> auto& {                                                                                     \
        return s.member;                                                                                     \
    }

const std::map<QString, Binding>& bindings() {
    static const std::map<QString, Binding> b = [] {
        std::map<QString, Binding> m;
        m["chkYerliAktif"] = boolean(F(domesticByOrigin), true);
        m["ym_logo_left"] = integer(F(domesticLogoLeft), 0);
        m["ym_logo_top"] = integer(F(domesticLogoTop), 0);
        m["ym_logo_h"] = integer(F(domesticLogoHeight), 0);
        m["ym_logo_w"] = integer(F(domesticLogoWidth), 0);
        m["logo_left"] = integer(F(logoLeft), 0);
        m["logo_top"] = integer(F(logoTop), 0);
        m["logo_h"] = integer(F(logoHeight), 0);
        m["logo_w"] = integer(F(logoWidth), 0);
        m["nesne_yonu"] = integer(F(rotation), 0);
        m["rColumnTraversal"] = integer(F(columnTraversal), 0);
        m["MarginTopx"] = integer(F(marginTop), 6);
        m["MarginBottomx"] = integer(F(marginBottom), 6);
        m["MarginLeftx"] = integer(F(marginLeft), 6);
        m["MarginRightx"] = integer(F(marginRight), 6);
        m["orientationx"] = integer(F(orientation), 0);
        m["pgtp"] = integer(F(paper), 9);
        m["bilgilerxxx"] = decimal(F(labelHeight), 26);
        m["RzSpinEdit3"] = decimal(F(barcodeTop), 1);
        m["RzSpinEdit4"] = decimal(F(barcodeLeft), 1);
        m["ColumnWidthx"] = decimal(F(labelWidth), 99);
        m["RzSpinEdit1"] = decimal(F(barcodeHeight), 17);
        m["RzSpinEdit2"] = decimal(F(barcodeWidth), 95);
        // Description lines: control names per line, missing-key defaults differ for lines 1-2 and 3-4.
        const char* const font[4] = {"RzSpinEdit5", "RzSpinEdit5_2", "tn3_RzSpinEdit5", "tn4_RzSpinEdit5_2"};
        const char* const top[4] = {"SpinEdit1", "SpinEdit1_2", "tn3_SpinEdit1", "tn4_SpinEdit1_2"};
        const char* const left[4] = {"SpinEdit1q", "SpinEdit1q_2", "tn3_SpinEdit1q", "tn4_SpinEdit1q_2"};
        const char* const height[4] = {"SpinEdit1x", "SpinEdit1x_2", "tn3_SpinEdit1x", "tn4_SpinEdit1x_2"};
        const char* const width[4] = {"SpinEdit1y", "SpinEdit1y_2", "tn3_SpinEdit1y", "tn4_SpinEdit1y_2"};
        const char* const show[4] = {"aciklamax", "aciklamax2", "aciklamax3", "aciklamax4"};
        for (int i = 0; i < 4; ++i) {
            const bool upper = i < 2;
            m[font[i]] = decimal([i](S& s) -> double& { return s.descriptions[i].fontSize; }, upper ? 8 : 0);
            m[top[i]] = decimal([i](S& s) -> double& { return s.descriptions[i].top; }, upper ? 4 : 0);
            m[left[i]] = decimal([i](S& s) -> double& { return s.descriptions[i].left; }, 0);
            m[height[i]] = decimal([i](S& s) -> double& { return s.descriptions[i].height; }, upper ? 2.879 : 0);
            m[width[i]] = decimal([i](S& s) -> double& { return s.descriptions[i].width; }, upper ? 34.713 : 0);
            m[show[i]] = boolean([i](S& s) -> bool& { return s.descriptions[i].show; }, false);
        }
        m["tn3_uczl"] = boolean(F(line3StruckThrough), false);
        m["dt_format"] = text(F(dateTimePattern), QStringLiteral("dd.mm.yyyy hh:mm"));
        m["chkototar2"] = boolean(F(stampTN2), false);
        m["chkototar"] = boolean(F(stampTN), false);
        m["PrintHumanReadablex"] = boolean(F(humanReadable), true);
        m["veriSatirX"] = integer(F(gridRowLines), 2);
        m["ComboBox1"] = integer(F(barWidthChoice), 0);
        m["chkdno"] = boolean(F(dnoToDn), false);
        m["chkHucreSecimli"] = boolean(F(gridCellSelection), true);
        m["ek_goster"] = boolean(F(extraShown), false);
        m["ek_metin"] = {[](const S& s) { return LayoutFile::escapeText(s.extraText); },
                         [](S& s, const IniFile& ini, const QString& key) {
                             s.extraText = LayoutFile::unescapeText(ini.readString(kSec, key));
                         }};
        m["ek_sol"] = decimal(F(extraLeft), 0);
        m["ek_ust"] = decimal(F(extraTop), 0);
        m["ek_yukseklik"] = decimal(F(extraHeight), 0);
        m["ek_genislik"] = decimal(F(extraWidth), 0);
        m["ek_yazi_boyut"] = decimal(F(extraFontSize), 0);
        m["ek_hiza"] = integer(F(extraAlignment), 0);
        m["ek_yazi_tip"] = text(F(extraFontName), QStringLiteral("Arial"));
        m["ek_yazi_bold"] = boolean(F(extraBold), false);
        return m;
    }();
    return b;
}
#undef F

const QStringList kSaveOrder = {"chkYerliAktif",
                                "ym_logo_left",
                                "ym_logo_top",
                                "ym_logo_h",
                                "ym_logo_w",
                                "logo_left",
                                "logo_top",
                                "logo_h",
                                "logo_w",
                                "nesne_yonu",
                                "rColumnTraversal",
                                "MarginTopx",
                                "MarginBottomx",
                                "MarginLeftx",
                                "MarginRightx",
                                "orientationx",
                                "pgtp",
                                "bilgilerxxx",
                                "RzSpinEdit3",
                                "RzSpinEdit4",
                                "ColumnWidthx",
                                "RzSpinEdit1",
                                "RzSpinEdit2",
                                "RzSpinEdit5",
                                "SpinEdit1",
                                "SpinEdit1q",
                                "SpinEdit1x",
                                "SpinEdit1y",
                                "RzSpinEdit5_2",
                                "SpinEdit1_2",
                                "SpinEdit1q_2",
                                "SpinEdit1x_2",
                                "SpinEdit1y_2",
                                "tn3_uczl",
                                "tn3_RzSpinEdit5",
                                "tn3_SpinEdit1",
                                "tn3_SpinEdit1q",
                                "tn3_SpinEdit1x",
                                "tn3_SpinEdit1y",
                                "tn4_RzSpinEdit5_2",
                                "tn4_SpinEdit1_2",
                                "tn4_SpinEdit1q_2",
                                "tn4_SpinEdit1x_2",
                                "tn4_SpinEdit1y_2",
                                "dt_format",
                                "chkototar2",
                                "chkototar",
                                "PrintHumanReadablex",
                                "aciklamax",
                                "aciklamax2",
                                "aciklamax3",
                                "aciklamax4",
                                "veriSatirX",
                                "ComboBox1",
                                "chkdno",
                                "chkHucreSecimli",
                                "ek_goster",
                                "ek_metin",
                                "ek_sol",
                                "ek_ust",
                                "ek_yukseklik",
                                "ek_genislik",
                                "ek_yazi_boyut",
                                "ek_hiza",
                                "ek_yazi_tip",
                                "ek_yazi_bold"};

const QStringList kSaveAsOrder = {"chkYerliAktif",
                                  "ym_logo_left",
                                  "ym_logo_top",
                                  "ym_logo_h",
                                  "ym_logo_w",
                                  "logo_left",
                                  "logo_top",
                                  "logo_h",
                                  "logo_w",
                                  "nesne_yonu",
                                  "rColumnTraversal",
                                  "MarginTopx",
                                  "MarginBottomx",
                                  "MarginLeftx",
                                  "MarginRightx",
                                  "orientationx",
                                  "pgtp",
                                  "bilgilerxxx",
                                  "RzSpinEdit3",
                                  "RzSpinEdit4",
                                  "ColumnWidthx",
                                  "RzSpinEdit1",
                                  "RzSpinEdit2",
                                  "RzSpinEdit5",
                                  "SpinEdit1",
                                  "SpinEdit1x",
                                  "SpinEdit1y",
                                  "SpinEdit1q",
                                  "RzSpinEdit5_2",
                                  "SpinEdit1_2",
                                  "SpinEdit1x_2",
                                  "SpinEdit1y_2",
                                  "SpinEdit1q_2",
                                  "tn3_uczl",
                                  "tn3_RzSpinEdit5",
                                  "tn3_SpinEdit1",
                                  "tn3_SpinEdit1q",
                                  "tn3_SpinEdit1x",
                                  "tn3_SpinEdit1y",
                                  "tn4_RzSpinEdit5_2",
                                  "tn4_SpinEdit1_2",
                                  "tn4_SpinEdit1q_2",
                                  "tn4_SpinEdit1x_2",
                                  "tn4_SpinEdit1y_2",
                                  "dt_format",
                                  "chkototar",
                                  "chkototar2",
                                  "PrintHumanReadablex",
                                  "aciklamax",
                                  "aciklamax2",
                                  "aciklamax3",
                                  "aciklamax4",
                                  "ComboBox1",
                                  "chkdno",
                                  "ek_goster",
                                  "ek_metin",
                                  "ek_sol",
                                  "ek_ust",
                                  "ek_yukseklik",
                                  "ek_genislik",
                                  "ek_yazi_boyut",
                                  "ek_hiza",
                                  "ek_yazi_tip",
                                  "ek_yazi_bold"};

QList<QPair<QString, QString>> valuesInOrder(const S& s, const QStringList& order) {
    QList<QPair<QString, QString>> out;
    for (const QString& key : order)
        out.append({key, bindings().at(key).write(s)});
    return out;
}

} // namespace

QStringList LayoutSettings::reportTypeNames() {
    return {QStringLiteral("Tek Sütun"),
            QStringLiteral("2 Sütunlu"),
            QStringLiteral("3 Sütunlu"),
            QStringLiteral("4 Sütunlu"),
            QStringLiteral("5 Sütunlu"),
            QStringLiteral("6 Sütunlu"),
            QStringLiteral("7 Sütunlu"),
            QStringLiteral("---"),
            QStringLiteral("* Tek Sütun (Barkod Yazıcılar İçin)"),
            QStringLiteral("* 2 Sütun (Barkod Yazıcılar İçin)"),
            QStringLiteral("* 3 Sütun (Barkod Yazıcılar İçin)"),
            QStringLiteral("* 4 Sütun (Barkod Yazıcılar İçin)")};
}

QStringList LayoutSettings::paperNames() {
    return {"2 x 1", "2 x 4", "2.25 x 1.25", "2.50 x 0.50", "4 x 1", "4 x 3",
            "4 x 4", "4 x 5", "4 x 6",       "A4",          "Custom"};
}

QStringList LayoutSettings::barWidthNames() {
    return {"0,254", "0,354", "0,454", "0,554", "0,654", "0,754"};
}

double LayoutSettings::narrowBarWidth() const {
    const QStringList names = barWidthNames();
    if (barWidthChoice < 0 || barWidthChoice >= names.size()) return 0.254;
    // The choices are written with a comma whatever the user's locale.
    return IniFile::parseFloat(names[barWidthChoice]).value_or(0.254);
}

namespace LayoutFile {

LayoutSettings load(const IniFile& ini, const LayoutSettings& keep) {
    LayoutSettings s = keep;
    for (const auto& [key, binding] : bindings())
        binding.read(s, ini, key);
    s.gridRowLines = std::clamp(s.gridRowLines, 1, 7);
    return s;
}

QList<QPair<QString, QString>> saveValues(const LayoutSettings& s) {
    return valuesInOrder(s, kSaveOrder);
}
QList<QPair<QString, QString>> saveAsValues(const LayoutSettings& s) {
    return valuesInOrder(s, kSaveAsOrder);
}

QString escapeText(const QString& text) {
    QString v = text;
    v.replace(QLatin1String("\r\n"), QLatin1String("\\r"));
    // A bare CR or LF would split the ini line: it is a line break too.
    v.replace(u'\n', QLatin1String("\\r"));
    v.replace(u'\r', QLatin1String("\\r"));
    v.replace(u' ', QLatin1String("\\s"));
    return v;
}

QString unescapeText(const QString& value) {
    static const QRegularExpression cr(QStringLiteral("\\\\r"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blank(QStringLiteral("\\\\s"), QRegularExpression::CaseInsensitiveOption);
    QString v = value;
    v.replace(cr, QStringLiteral("\r\n"));
    v.replace(blank, QStringLiteral(" "));
    return v;
}

} // namespace LayoutFile
