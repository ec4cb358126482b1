#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The data folder "Veriler" in the program folder and the data files
// ("groups") in it.
class DataFolder {
public:
    static constexpr const char* kDefaultFile = "Default.db";

    explicit DataFolder(const QString& programDir);

    QString path() const { return m_path; }
    QString filePath(const QString& fileName) const;
    // Whether a file of that name exists, ignoring letter case as Windows does.
    bool contains(const QString& fileName) const;

    // Creates the folder and "Default.db" when missing. Throws AppError.
    void ensureStandardFiles() const;
    // The file of the day, "ddmmyy.db".
    static QString dailyFileName(const QDate& day);
    // Creates the daily file when missing and returns its name.
    QString ensureDailyFile(const QDate& day) const;

    // Every "*.db" file, hidden and read-only ones included, sorted by name.
    QStringList dataFiles() const { return listDataFiles(m_path); }
    static QStringList listDataFiles(const QString& folder);
    void createDataFile(const QString& fileName) const;
    // Removes the file and the companions the store and older versions leave.
    // Throws AppError when the file itself stays; a companion that stays is
    // harmless and ignored.
    void removeDataFile(const QString& fileName) const;

private:
    QString m_path;
};

// Turns what the user typed in "Yeni Grup" into a data file name.
namespace GroupName {

struct Result {
    enum Status { Ok, Empty, TooLong, Reserved } status = Empty;
    QString trimmed;  // the text put back into the input box
    QString fileName; // with ".db" appended
};

constexpr int kMaxLength = 30;
Result fromInput(const QString& typed);

} // namespace GroupName
