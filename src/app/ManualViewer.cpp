/*
 * Resolves the manual's paths, where one set in the viewer wins over the default, and hands the
 * PDF to an opener only after the file and then the reader have been found.
 */
#include "app/ManualViewer.h"

#include "app/Platform.h"
#include "common/ProgramFiles.h"

#include <QDesktopServices>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tavo {

QString defaultManualPath()
{
    return programFile(u"Help/Manual.pdf"_s, u"Manual.pdf"_s);
}

QString defaultManualMarkdownPath()
{
    return programFile(u"Help/Manual.md"_s, u"Manual.md"_s);
}

QString manualMarkdownPath(const ManualViewer& viewer)
{
    return viewer.markdownPath.isEmpty() ? defaultManualMarkdownPath() : viewer.markdownPath;
}

bool showManual(const ManualViewer& viewer)
{
    const QString path = viewer.path.isEmpty() ? defaultManualPath() : viewer.path;
    if (!QFileInfo(path).isFile())
        return false;
    // An unset std::function tests false, so the real check runs only when no replacement was
    // given.
    const bool readerAvailable =
        viewer.readerAvailable ? viewer.readerAvailable() : platform::pdfReaderInstalled();
    if (!readerAvailable)
        return false;
    // The path is made absolute so that the URL does not depend on the working directory.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    return viewer.open ? viewer.open(url) : QDesktopServices::openUrl(url);
}

} // namespace tavo
