// Platform file: processes and sockets on each operating system.

#include "common/ProcessPlatform.h"

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/prctl.h>
#endif
#if defined(Q_OS_UNIX)
#include <cerrno>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <winsock2.h>
#include <windows.h>
#endif

namespace tavo::platform {

bool processRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
#if defined(Q_OS_UNIX)
    // Signal 0 only checks; EPERM means it runs under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#elif defined(Q_OS_WIN)
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    return true; // unknown: treat as running, so nothing of it is removed
#endif
}

void endWithParent(qint64 parent)
{
#if defined(Q_OS_LINUX)
    // The kernel kills this process when the thread that started it ends;
    // a parent that ended before this call is seen by the check after it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (parent > 0 && qint64(::getppid()) != parent)
        ::_exit(1);
#else
    Q_UNUSED(parent);
#endif
}

void cutSocket(qintptr socket)
{
#if defined(Q_OS_UNIX)
    ::shutdown(int(socket), SHUT_RDWR);
#elif defined(Q_OS_WIN)
    ::shutdown(SOCKET(socket), SD_BOTH);
#else
    Q_UNUSED(socket);
#endif
}

} // namespace tavo::platform
