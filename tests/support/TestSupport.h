#pragma once

#include "common/Messages.h"
#include "erp/ErpPasswords.h"
#include "records/DataFolder.h"
#include "records/RecordTable.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <deque>
#include <functional>

// Records every message and answers questions from a queue (Yes when empty).
class ScriptedMessages : public Messages {
public:
    struct Shown {
        Kind kind;
        QString caption;
        QString text;
        int buttons;
    };
    Button show(Kind kind, const QString& caption, const QString& text, int buttons, Button def) override {
        shown.append({kind, caption, text, buttons});
        Q_UNUSED(def);
        if (!answers.empty()) {
            const Button b = answers.front();
            answers.pop_front();
            return b;
        }
        return (buttons & Yes) ? Yes : Ok;
    }
    QStringList texts() const {
        QStringList t;
        for (const auto& s : shown)
            t << s.text;
        return t;
    }
    QList<Shown> shown;
    std::deque<Button> answers;
};

// A credential store in memory; `reachable` false acts as a machine without one.
class MemoryCredentials : public CredentialStore {
public:
    std::optional<QString> read(const QString& key) override {
        if (!reachable || !secrets.contains(key)) return std::nullopt;
        return secrets.value(key);
    }
    bool write(const QString& key, const QString& secret) override {
        if (!reachable) return false;
        secrets.insert(key, secret);
        return true;
    }
    void remove(const QString& key) override { secrets.remove(key); }
    bool reachable = true;
    QHash<QString, QString> secrets;
};

// A fresh program folder for one test, named by VELKORA_PROGRAM_DIR.
class TempProgramFolder {
public:
    TempProgramFolder() { qputenv("VELKORA_PROGRAM_DIR", m_dir.path().toUtf8()); }
    QString path() const { return m_dir.path() + u'/'; }
    QString file(const QString& name) const { return path() + name; }

private:
    QTemporaryDir m_dir;
};

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One field of every stored record, as the grid shows it.
inline QStringList column(RecordTable& t, Field f) {
    QStringList out;
    for (int r = 0; r < t.recordCount(); ++r)
        out << t.rowAt(r).display(f);
    return out;
}

// Opens the default data file of the program folder, made when missing.
inline void openDefaultFile(RecordTable& t, const TempProgramFolder& dir) {
    const DataFolder folder(dir.path());
    folder.ensureStandardFiles();
    t.open(folder.filePath(QLatin1String(DataFolder::kDefaultFile)));
}
