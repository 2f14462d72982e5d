#pragma once

#include <QString>

namespace tavo {

// The program's version, as the build names it (the project's version).
QString programVersion();

// The identifier of the program's desktop entry and AppStream metadata, which
// the windows carry so that the desktop finds the entry they belong to.
QString applicationId();

} // namespace tavo
