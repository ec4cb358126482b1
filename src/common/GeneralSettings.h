#pragma once

#include <QString>

class IniFile;

// The section "genel" of barkod_ayarlar.ini: general options read at start.
struct GeneralSettings {
    static constexpr const char* kSection = "genel";
    static constexpr const char* kSettingsFile = "barkod_ayarlar.ini";
    static constexpr const char* kDefaultNumberService = "http://etiket-sunucu/vanto";

    int typex = 0;
    QString aktif_dosya = QString::fromLatin1(kSettingsFile);
    int rapor_turu = 1;
    bool c_auto_file = false;
    int webyazdir = 1;
    int webform1 = 1;
    bool CariVeriAl = true;
    bool SiparisVeriAl = true;
    QString _httpx = QString::fromLatin1(kDefaultNumberService);

    // The settings file of a program folder (`programDir` ends in '/').
    static QString filePath(const QString& programDir);
    // Missing keys and values that do not parse give the defaults above.
    static GeneralSettings read(const IniFile& ini);
};
