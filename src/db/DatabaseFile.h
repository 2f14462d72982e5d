#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace tavo {

// Creates the SQLite database file path, with its folder when missing, holding
// every table of the program; fill, when given, then adds rows (it may throw
// DbError). The file is made under a name of its own beside path and takes
// path's name only when complete, so a failed creation leaves nothing behind
// and no other process ever opens a half-made database. An existing file at
// path is never replaced. Returns false with the reason in error.
bool createDatabaseFile(const QString& path, QString& error,
                        const std::function<void(const QSqlDatabase&)>& fill = {});

// The name under which this process builds the database file path: beside
// it, with this process's id, so that it takes path's name by a rename.
QString partialDatabasePath(const QString& path);

// Removes the partial files of path (and their journals) that processes no
// longer running left behind when they were killed.
void removeStalePartialFiles(const QString& path);

} // namespace tavo
