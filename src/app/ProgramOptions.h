#pragma once

#include "db/DatabaseChoice.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavo {

// The program's own command line, read once at start (Qt has taken its
// options by then). Each option overrides its setting for this run only.
struct ProgramOptions
{
    // --server opens the server (kind 1), --db PATH that file (kind 0).
    std::optional<int> databaseKind;
    QString databasePath;
    // --user-data: work in the user's data folder, as the desktop's menu starts it.
    bool userData = false;
    bool help = false;

    // Reads arguments (the program's name first). Returns the error to show,
    // empty when the command line is fine.
    QString parse(const QStringList& arguments);
    // What --help shows, in Korean.
    static QString helpText();
    // Whether the command line asks for the help; read before any application
    // object exists, so that --help works without a display.
    static bool asksForHelp(const QStringList& arguments);

    // True when the command line asks for --version. Read from the raw
    // arguments, before any application object, so it needs no display.
    static bool asksForVersion(int argc, char* argv[]);
    // What --version prints.
    static QString versionText();

    // The database this run opens: the stored choice with the overrides.
    void applyTo(DatabaseChoice& choice) const;
};

} // namespace tavo
