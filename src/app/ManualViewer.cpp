#include "app/ManualViewer.h"

#include "app/Platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tavo {

QString defaultManualPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"Help/Manual.pdf"_s);
}

bool showManual(const ManualViewer& viewer)
{
    const QString path = viewer.path.isEmpty() ? defaultManualPath() : viewer.path;
    if (!QFileInfo(path).isFile())
        return false;
    const bool readerAvailable =
        viewer.readerAvailable ? viewer.readerAvailable() : platform::pdfReaderInstalled();
    if (!readerAvailable)
        return false;
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    return viewer.open ? viewer.open(url) : QDesktopServices::openUrl(url);
}

} // namespace tavo
