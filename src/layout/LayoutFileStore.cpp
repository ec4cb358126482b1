#include "LayoutFileStore.h"

#include "common/GeneralSettings.h"
#include "common/AppError.h"
#include "common/IniFile.h"

#include <QFileInfo>

LayoutFileStore::LayoutFileStore(QString programDir) : m_dir(std::move(programDir)) {}

QString LayoutFileStore::path(const QString& name) const {
    return m_dir + name;
}

bool LayoutFileStore::isPlainName(const QString& name) {
    // Both separators count on every system: the name may come from a Windows machine.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':');
}

bool LayoutFileStore::exists(const QString& name) const {
    return isPlainName(name) && QFileInfo(path(name)).isFile();
}

QString LayoutFileStore::activeName(const QString& remembered) const {
    return exists(remembered) ? remembered : QString::fromLatin1(GeneralSettings::kSettingsFile);
}

bool LayoutFileStore::isMainSettingsFile(const QString& anyPath) {
    return QFileInfo(anyPath).fileName().toLower() == QLatin1String(GeneralSettings::kSettingsFile);
}

LayoutSettings LayoutFileStore::load(const QString& name, const LayoutSettings& keep) const {
    // A name that leaves the program folder reads as a missing file.
    return LayoutFile::load(IniFile(isPlainName(name) ? path(name) : QString()), keep);
}

void LayoutFileStore::save(const QString& name, const LayoutSettings& s) const {
    if (!isPlainName(name))
        throw AppError(QStringLiteral("\r\nAyar dosyası program klasöründe değil: %1\r\n\r\n*** Kayıt "
                                      "yapılmadı.")
                           .arg(name));
    IniFile(path(name)).writeValues(QString::fromLatin1(LayoutFile::kSection), LayoutFile::saveValues(s));
    writeGeneral(s);
}

void LayoutFileStore::saveAs(const QString& fullPath, const LayoutSettings& s) const {
    IniFile(fullPath).replaceWithSection(QString::fromLatin1(LayoutFile::kSection),
                                         LayoutFile::saveAsValues(s));
}

void LayoutFileStore::makeDefault(const QString& name, const LayoutSettings& s) const {
    writeGeneral(s);
    rememberActive(name);
}

void LayoutFileStore::rememberActive(const QString& name) const {
    IniFile(GeneralSettings::filePath(m_dir))
        .writeString(QString::fromLatin1(GeneralSettings::kSection), QStringLiteral("aktif_dosya"), name);
}

void LayoutFileStore::writeGeneral(const LayoutSettings& s) const {
    IniFile(GeneralSettings::filePath(m_dir))
        .writeValues(
            QString::fromLatin1(GeneralSettings::kSection),
            {{QStringLiteral("c_auto_file"), s.dailyDataFile ? QStringLiteral("1") : QStringLiteral("0")},
             {QStringLiteral("rapor_turu"), QString::number(s.reportType)}});
}
