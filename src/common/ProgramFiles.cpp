/*
 * Finds the program's own files from the folder it runs in, so nothing depends on a fixed prefix.
 * The file lookups try the program's folder first and the installed folder second, so a build
 * folder wins over an installation. The TAVO_BIN_TO_ macros hold the relative steps between the
 * two.
 */
#include "common/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

// The install rules set it from the installation's folders; this is their default.
#ifndef TAVO_BIN_TO_DATA
#define TAVO_BIN_TO_DATA "../share/tavo"
#endif
#ifndef TAVO_BIN_TO_HELPERS
#define TAVO_BIN_TO_HELPERS "../libexec/tavo"
#endif
#ifndef TAVO_BIN_TO_MODULES
#define TAVO_BIN_TO_MODULES "../lib/tavo"
#endif

namespace tavo {

QString installedDataFolder(const QString& programDir)
{
    // Works on the text alone: "/opt/x/bin" with the default step gives "/opt/x/share/tavo",
    // whether or not that folder exists.
    return QDir::cleanPath(QDir(programDir).filePath(QString::fromUtf8(TAVO_BIN_TO_DATA)));
}

QString programFile(const QString& besideProgram, const QString& installedName,
                    const QString& programDir)
{
    const QString beside = QDir(programDir).filePath(besideProgram);
    // isFile() is false for a folder, so a directory of the same name does not hide the installed
    // file.
    if (QFileInfo(beside).isFile())
        return beside;
    const QString installed = QDir(installedDataFolder(programDir)).filePath(installedName);
    return QFileInfo(installed).isFile() ? installed : beside;
}

QString programFile(const QString& besideProgram, const QString& installedName)
{
    return programFile(besideProgram, installedName, QCoreApplication::applicationDirPath());
}

QString helperProgram(const QString& name, const QString& programDir)
{
    const QString installed =
        QDir::cleanPath(QDir(programDir).filePath(QString::fromUtf8(TAVO_BIN_TO_HELPERS)));
    // findExecutable adds the suffix an executable has on Windows.
    return QStandardPaths::findExecutable(name, {programDir, installed});
}

QString programModule(const QString& fileName, const QString& programDir)
{
    for (const QString& folder :
         {programDir, QDir(programDir).filePath(QString::fromUtf8(TAVO_BIN_TO_MODULES))}) {
        // cleanPath resolves the ".." of the module step, so the caller gets a plain path.
        const QString path = QDir::cleanPath(QDir(folder).filePath(fileName));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace tavo
