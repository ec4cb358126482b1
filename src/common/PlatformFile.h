#pragma once

#include <QString>

// File operations the platforms offer differently.
namespace PlatformFile {

// Renames `from` to `to` only when no file of that name exists, in one step
// (another process can never see both or lose its file). False when `to`
// exists or the rename fails; `from` is left as it was then.
bool renameNoReplace(const QString& from, const QString& to);

} // namespace PlatformFile
