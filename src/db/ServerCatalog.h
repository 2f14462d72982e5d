#pragma once

#include "db/MdbDataModule.h"

#include <QString>

namespace tavo {

// A name as a PostgreSQL identifier in double quotes, any character kept as
// it is (embedded double quotes doubled), so that it can never end the name.
QString quotedIdentifier(const QString& name);

// Creates the server's catalog server.catalog (UTF-8), connecting to the
// server's maintenance database "postgres" with the same login. True when it
// was made or another session made it meanwhile; false with the user's text
// in error (no right to create databases, a name the server cannot hold, ...).
bool createServerCatalog(const ServerSettings& server, QString& error);

} // namespace tavo
