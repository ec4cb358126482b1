#pragma once

#include "LayoutSettings.h"

#include <QString>

// Layout files in the program folder and the "genel" keys that go with them.
class LayoutFileStore {
public:
    explicit LayoutFileStore(QString programDir);

    // The file of that name in the program folder.
    QString path(const QString& name) const;
    // A name that stays in the program folder: no folder part, no drive, not "." or "..".
    static bool isPlainName(const QString& name);
    // A plain name whose file is in the program folder.
    bool exists(const QString& name) const;
    // The layout file a start uses for the remembered name: that file when it
    // is in the program folder, else barkod_ayarlar.ini.
    QString activeName(const QString& remembered) const;
    // The main settings file may not be chosen as a layout file by name.
    static bool isMainSettingsFile(const QString& anyPath);

    // Missing file, or a name that leaves the program folder: every setting
    // takes its missing-key default.
    LayoutSettings load(const QString& name, const LayoutSettings& keep) const;
    // Writes the 66 keys into section AYARLAR (keeping the rest of the file)
    // and c_auto_file, rapor_turu into "genel". A name that is not plain is
    // refused (AppError): this save never writes outside the program folder.
    void save(const QString& name, const LayoutSettings& s) const;
    // Replaces the file at fullPath with AYARLAR and the 64 save-as keys.
    void saveAs(const QString& fullPath, const LayoutSettings& s) const;
    // Makes `name` the layout file loaded at start.
    void makeDefault(const QString& name, const LayoutSettings& s) const;
    void rememberActive(const QString& name) const;

private:
    void writeGeneral(const LayoutSettings& s) const;
    QString m_dir;
};
