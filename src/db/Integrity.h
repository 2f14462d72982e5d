#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tavo {

// Reads every page of an SQLite database file (PRAGMA quick_check), so that
// a damaged file is found before anything is written into it or copied from
// it. Returns an empty text when the file is whole or the connection is not
// SQLite; otherwise the user's message: the file, what SQLite found, the
// newest backup beside it when there is one, and what to do. Throws DbError
// when another program keeps the file locked past the wait.
QString damageReport(const QSqlDatabase& db, const QString& path);

// The newest backup of the database file path beside it (PATH.bak...); empty
// when there is none.
QString newestBackup(const QString& path);

} // namespace tavo
