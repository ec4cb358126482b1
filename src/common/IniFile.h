#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// An initialisation file with the semantics of the Windows profile functions:
// sections and keys match without regard to case, a value is the text after
// the first '=' with blanks around removed, and a write replaces the key's
// line in place or appends it to its section, keeping every other line.
// Nothing holds the file open. Reads share one parse per file for the whole
// process, taken again when the file changes on disk (size or time), so a
// start costs one read however many keys it asks for; writes go to the file
// at once.
class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }
    bool exists() const;

    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;
    // Either "," or "." is the decimal separator, whatever the locale.
    double readFloat(const QString& section, const QString& key, double def) const;
    bool hasKey(const QString& section, const QString& key) const;
    QStringList sections() const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    // In the user's number format (QLocale()).
    void writeFloat(const QString& section, const QString& key, double value);
    // Several keys of one section in one file access, in the given order.
    void writeValues(const QString& section, const QList<QPair<QString, QString>>& values);

    // Removes a key's line; nothing happens when it is not there.
    void removeKey(const QString& section, const QString& key);

    // Replaces the whole file with one section holding the given values.
    void replaceWithSection(const QString& section, const QList<QPair<QString, QString>>& values);

    // A stored decimal number: blanks around, an optional sign, digits with
    // "," or "." as separator (not both, no thousands separator), an optional
    // exponent. Files travel between machines, and a run started by a
    // scheduler has no LANG, so the locale does not decide.
    static std::optional<double> parseFloat(const QString& text);

    // How often this process has read an ini file from disk, and parsed one,
    // for tests and benchmarks.
    static int fileReads();
    static int parses();

private:
    struct Content;
    Content load() const;
    void save(const Content& c) const;

    QString m_path;
};
