#pragma once

#include "LayoutSettings.h"

#include <QString>

// Layout files in the program folder and the "genel" keys that go with them.
class LayoutFileStore {
public:
    explicit LayoutFileStore(QString programDir);

    // The file of that name in the program folder.
    QString path(const QString& name) const;
    bool exists(const QString& name) const;
    // The main settings file may not be chosen as a layout file by name.
    static bool isMainSettingsFile(const QString& anyPath);

    // Missing file: every setting takes its missing-key default.
    LayoutSettings load(const QString& name, const LayoutSettings& keep) const;
    // Writes the 66 keys into section AYARLAR (keeping the rest of the file)
    // and c_auto_file, rapor_turu into "genel".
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
