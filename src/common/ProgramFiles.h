#pragma once

#include <QString>

namespace tavo {

// The folder where an installed program keeps its read-only files (template,
// manual): share/tavo of the installation, found from the program's folder so
// that the installation can live under any prefix.
QString installedDataFolder(const QString& programDir);

// One of the program's own files: besideProgram below the program's folder
// when it is there (the build folder, which ./run and the tests use), else
// installedName in the installed data folder. When neither exists, the path
// beside the program, so that a message names where the file was looked for.
QString programFile(const QString& besideProgram, const QString& installedName,
                    const QString& programDir);
QString programFile(const QString& besideProgram, const QString& installedName);

// A helper program that another program of this installation runs: beside the
// program (the build folder, Windows) or else in the installation's helper
// folder (libexec/tavo). Empty when it is in neither.
QString helperProgram(const QString& name, const QString& programDir);

// A module the program loads at run time, by its file name: beside the program
// (the build folder, Windows) or else in the installation's module folder
// (lib/tavo). Empty when it is in neither.
QString programModule(const QString& fileName, const QString& programDir);

} // namespace tavo
