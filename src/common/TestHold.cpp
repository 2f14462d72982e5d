/*
 * Pauses the process at a named point so that a test can act there.
 */
#include "common/TestHold.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

namespace tavo {

void holdForTest(const char* point)
{
    // Read once, at the first call; later changes to the environment have no effect.
    static const QString wanted = qEnvironmentVariable("TAVO_TEST_HOLD");
    if (wanted.isEmpty() || wanted.section(u':', 0, 0) != QLatin1String(point))
        return;
    bool given = false;
    const int ms = wanted.section(u':', 1).toInt(&given);
    std::fprintf(stderr, "hold %s %lld\n", point, qint64(QCoreApplication::applicationPid()));
    std::fflush(stderr);
    QThread::msleep(given ? ulong(ms) : 60000);
}

} // namespace tavo
