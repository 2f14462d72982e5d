#pragma once

#include <QtGlobal>

// What the program needs of the operating system's processes and sockets.
// Everything platform-specific of it lives in ProcessPlatform.cpp.
namespace tavo::platform {

// Whether a process of that id runs on this machine now.
bool processRunning(qint64 pid);

// Ends this process when its parent ends. parent is the id of the process
// that started it; when that one has already gone (or another process now
// stands in its place as parent), this process ends at once. Does nothing
// where the system offers no way.
void endWithParent(qint64 parent);

// Cuts a network connection of this process both ways, so that a call
// blocked on it returns with an error.
void cutSocket(qintptr socket);

} // namespace tavo::platform
