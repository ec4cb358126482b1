#pragma once

#include <QString>

namespace ProgramFolder {

constexpr const char* kOverrideVariable = "VELKORA_PROGRAM_DIR";

// The folder every file of the program is found in, ending in '/': the
// executable's folder, or VELKORA_PROGRAM_DIR when that is set (tests,
// installs whose program folder is read-only).
QString path();

} // namespace ProgramFolder
