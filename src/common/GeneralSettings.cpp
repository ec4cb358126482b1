#include "GeneralSettings.h"

#include "common/IniFile.h"

QString GeneralSettings::filePath(const QString& programDir) {
    return programDir + QString::fromLatin1(kSettingsFile);
}

GeneralSettings GeneralSettings::read(const IniFile& ini) {
    const GeneralSettings d;
    const QString s = QString::fromLatin1(kSection);
    GeneralSettings g;
    g.typex = ini.readInteger(s, QStringLiteral("typex"), d.typex);
    g.aktif_dosya = ini.readString(s, QStringLiteral("aktif_dosya"), d.aktif_dosya);
    g.rapor_turu = ini.readInteger(s, QStringLiteral("rapor_turu"), d.rapor_turu);
    g.c_auto_file = ini.readBool(s, QStringLiteral("c_auto_file"), d.c_auto_file);
    g.webyazdir = ini.readInteger(s, QStringLiteral("webyazdir"), d.webyazdir);
    g.webform1 = ini.readInteger(s, QStringLiteral("webform1"), d.webform1);
    g.CariVeriAl = ini.readBool(s, QStringLiteral("CariVeriAl"), d.CariVeriAl);
    g.SiparisVeriAl = ini.readBool(s, QStringLiteral("SiparisVeriAl"), d.SiparisVeriAl);
    g._httpx = ini.readString(s, QStringLiteral("_httpx"), d._httpx);
    return g;
}
