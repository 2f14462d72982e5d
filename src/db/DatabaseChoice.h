#pragma once

#include "db/MdbDataModule.h"

#include <QString>

namespace tavo {

// Which database the program opens: the file (kind 0) or the server (kind 1),
// with where each of them is.
struct DatabaseChoice
{
    int kind = 0;
    QString filePath = TMdbDataModule::defaultDatabasePath();
    ServerSettings server;
};

// The database as the status bar names it: the file's full path, or
// user@host:port/catalog for the server.
QString describeDatabase(int kind, const QString& filePath, const ServerSettings& server);

// "데이터베이스에 연결할 수 없습니다." and, on its own line, why.
QString connectionFailedText(const QString& cause);

// Whether two server settings name the same login on the same database, so
// that a password typed for one serves the other.
bool sameLogin(const ServerSettings& a, const ServerSettings& b);

} // namespace tavo
