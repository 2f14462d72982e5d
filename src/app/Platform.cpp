#include "app/Platform.h"

#include <QFileInfo>
#include <QProcess>
#include <QString>

using namespace Qt::StringLiterals;

namespace tavo::platform {

// ---- Platform-specific code ------------------------------------------------

bool pdfReaderInstalled()
{
#if defined(Q_OS_WIN)
    // The reader the program was installed with sits at a fixed place.
    return QFileInfo::exists(u"c:\\Program Files\\Adobe\\Reader 8.0\\Reader\\AcroRd32.exe"_s);
#elif defined(Q_OS_MACOS)
    // Preview is always there.
    return true;
#else
    // Free desktops name their default application through xdg-mime; no answer
    // (or no xdg-mime at all) means nothing would open the file.
    QProcess query;
    query.start(u"xdg-mime"_s, {u"query"_s, u"default"_s, u"application/pdf"_s});
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    return !query.readAllStandardOutput().trimmed().isEmpty();
#endif
}

} // namespace tavo::platform
