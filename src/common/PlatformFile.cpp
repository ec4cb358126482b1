#include "PlatformFile.h"

#include <QDir>
#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace PlatformFile {

bool renameNoReplace(const QString& from, const QString& to) {
#ifdef Q_OS_WIN
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the target exists.
    return MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()), 0) != 0;
#else
    // A hard link is made only where no name exists; then the old name goes.
    // (QFile::rename falls back to copying over the target when it cannot rename.)
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) return false;
    ::unlink(QFile::encodeName(from).constData());
    return true;
#endif
}

} // namespace PlatformFile
