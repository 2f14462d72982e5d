#pragma once

#include <QString>
#include <QStringList>

namespace tavo {

// Why a path cannot take a file the program writes (a workbook, a PDF).
enum class OutputRefusal
{
    None,
    Directory,      // a folder
    NotRegularFile, // a pipe, a device, a socket: writing would replace it with a file
    OpenDatabase,   // a database file this process has open, or its journal
    Template,       // the workbook the output is made from
};

struct OutputCheck
{
    OutputRefusal refusal = OutputRefusal::None;
    QString message; // for the user, in Korean, naming the path
    bool ok() const { return refusal == OutputRefusal::None; }
};

// Whether path may be replaced by an output of the program. A symbolic link
// counts as what it finally points to, and the same file is recognised
// through any link (symbolic or hard), so a link to a regular file is
// written through while a link to the database or a device is refused.
// templatePath, when given, is the file the output is made from.
OutputCheck checkOutputPath(const QString& path, const QString& templatePath = {});

// The files of the SQLite databases open in this process: each database file
// with the journal files SQLite keeps beside it, as absolute paths.
QStringList openDatabaseFiles();

} // namespace tavo
