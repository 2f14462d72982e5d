#pragma once

#include "db/DatabaseChoice.h"

#include <QString>

namespace tavo {

// Where the program keeps a user's data when the desktop's menu starts it:
// TAVO in the user's data folder ($XDG_DATA_HOME/TAVO, ~/.local/share/TAVO by
// default on Linux).
QString userDataFolder();

struct UserDataStart
{
    QString folder;
    bool createdDatabase = false; // this start made the database
    QString error;                // empty when the folder is ready to work in

    bool ok() const { return error.isEmpty(); }
};

// Makes folder ready to work in: creates it when missing and, when it lacks
// the database file (a path relative to it; empty for none), that database
// with its tables and the demonstration dam. An existing file is never touched.
UserDataStart prepareUserDataFolder(const QString& folder, const QString& database);

// The file a start in the data folder makes when it is missing: the run's
// database when that is a file named relative to the working folder (the
// default Dbase/TAVODB.db); none for the server or a file named in full.
QString databaseToPrepare(const DatabaseChoice& choice);

// What the program says after the start that made the database.
QString userDataCreatedMessage(const QString& folder, const QString& database);
// What it says when the folder cannot be made ready; the program then ends.
QString userDataFailedMessage(const UserDataStart& start);

// A start from the desktop's menu: makes userDataFolder() ready for the run's
// database and the working directory. When it cannot, says why and returns
// false (the program ends). When this start made the database, notice
// receives what to say once the main window shows.
bool enterUserDataFolder(const DatabaseChoice& choice, QString& notice);

} // namespace tavo
