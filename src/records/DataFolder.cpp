#include "DataFolder.h"

#include "RecordTable.h"
#include "common/AppError.h"
#include "common/TextRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

DataFolder::DataFolder(const QString& programDir)
    : m_path(QDir(programDir).filePath(QStringLiteral("Veriler"))) {}

QString DataFolder::filePath(const QString& fileName) const {
    return QDir(m_path).filePath(fileName);
}

bool DataFolder::contains(const QString& fileName) const {
    if (QFileInfo::exists(filePath(fileName))) return true;
    const QStringList all = QDir(m_path).entryList(QDir::Files | QDir::Hidden | QDir::System);
    return std::any_of(all.begin(), all.end(),
                       [&](const QString& n) { return n.compare(fileName, Qt::CaseInsensitive) == 0; });
}

void DataFolder::ensureStandardFiles() const {
    if (!QDir().mkpath(m_path))
        throw AppError(
            QStringLiteral("\r\nVeri klasörü oluşturulamadı: %1").arg(QDir::toNativeSeparators(m_path)));
    RecordTable::createDataFileIfMissing(filePath(QLatin1String(kDefaultFile)));
}

QString DataFolder::dailyFileName(const QDate& day) {
    return day.toString(QStringLiteral("ddMMyy")) + QStringLiteral(".db");
}

QString DataFolder::ensureDailyFile(const QDate& day) const {
    const QString name = dailyFileName(day);
    RecordTable::createDataFileIfMissing(filePath(name));
    return name;
}

QStringList DataFolder::listDataFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files | QDir::Hidden | QDir::System,
                                  QDir::Name | QDir::IgnoreCase);
}

void DataFolder::createDataFile(const QString& fileName) const {
    RecordTable::createDataFile(filePath(fileName));
}

void DataFolder::removeDataFile(const QString& fileName) const {
    const QString full = filePath(fileName);
    QFile::setPermissions(full, QFile::permissions(full) | QFile::WriteOwner);
    QFile file(full);
    if (!file.remove() && QFileInfo::exists(full))
        throw AppError(QStringLiteral("\r\nGrup silinemedi: %1\r\n\r\n%2").arg(fileName, file.errorString()));
    // Older versions kept an index beside the table: "abc.db" -> "abcidx".
    QFile::remove(full.left(full.size() - 3) + QStringLiteral("idx"));
    for (const QString& c : RecordTable::companionFiles(full))
        QFile::remove(c);
}

namespace GroupName {

Result fromInput(const QString& typed) {
    Result r;
    r.trimmed = TextRules::trimControl(typed);
    if (r.trimmed.isEmpty()) {
        r.status = Result::Empty;
        return r;
    }
    if (r.trimmed.size() > kMaxLength) {
        r.status = Result::TooLong;
        return r;
    }
    static const QString replaced = QStringLiteral(" \"*/:<>?\\|") + QChar(0xC7) + QChar(0xD0) + QChar(0xD6) +
                                    QChar(0xDC) + QChar(0xDD) + QChar(0xE7) + QChar(0xF0) + QChar(0xF6) +
                                    QChar(0xFC) + QChar(0xFD);
    QString name = r.trimmed;
    for (QChar& c : name)
        if (replaced.contains(c)) c = u'_';
    r.fileName = name + QStringLiteral(".db");
    // Windows keeps these names for devices, whatever the extension: such a
    // file can be neither made nor opened there.
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    r.status = device.match(r.fileName.section(u'.', 0, 0)).hasMatch() ? Result::Reserved : Result::Ok;
    return r;
}

} // namespace GroupName
