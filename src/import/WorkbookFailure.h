#pragma once

#include "common/AppError.h"

#include <QFileInfo>
#include <QString>

// What the user reads when a workbook cannot be read: always the file's name,
// then why. Shared by open() and both readers.
namespace Workbook::Failure {

inline QString damaged() {
    return QStringLiteral("Dosya bozuk ya da eksik.");
}
inline QString encrypted() {
    return QStringLiteral("Dosya şifreli; şifresini kaldırıp yeniden kaydedin.");
}
inline QString notWorkbook() {
    return QStringLiteral("Dosya bir Excel çalışma kitabı değil.");
}
// A zip entry that inflates far beyond what spreadsheets do (a zip bomb).
inline QString inflatesTooMuch() {
    return QStringLiteral("Dosyanın içindeki bir bölüm açıldığında olağan dışı büyüyor (sıkıştırma "
                          "bombası olabilir); güvenlik için okunmadı.");
}
inline QString tooMuchText(int megabytes) {
    return QStringLiteral("Dosyadaki metinler okunabilecek sınırı (%1 MB) aşıyor.").arg(megabytes);
}

[[noreturn]] inline void raise(const QString& path, const QString& reason) {
    throw AppError(
        QStringLiteral("\r\nExcel dosyası okunamadı: %1\r\n\r\n%2").arg(QFileInfo(path).fileName(), reason));
}

} // namespace Workbook::Failure
