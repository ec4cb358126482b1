#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace ProgramFolder {

QString path() {
    QString dir = qEnvironmentVariable(kOverrideVariable);
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    dir = QDir::cleanPath(QDir(dir).absolutePath());
    if (!dir.endsWith(u'/')) dir += u'/';
    return dir;
}

} // namespace ProgramFolder
