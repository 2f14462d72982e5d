// Renders the program's icon into an icon theme folder:
// programicon THEME_FOLDER SIZE... writes THEME_FOLDER/SIZExSIZE/apps/tavo.png.
#include "app/Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    // Runs during the build, where there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: programicon THEME_FOLDER SIZE...\n");
        return 2;
    }
    for (const QString& sizeText : args.mid(2)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size < 1) {
            std::fprintf(stderr, "not a size: %s\n", qPrintable(sizeText));
            return 2;
        }
        const QString folder = u"%1/%2x%2/apps"_s.arg(args.at(1), QString::number(size));
        const QString file = folder + u"/tavo.png"_s;
        if (!QDir().mkpath(folder) || !tavo::programIconImage(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
