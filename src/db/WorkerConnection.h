#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tavo {

// A connection of its own to the database another connection is open on, for
// long work on a thread other than the window's: a connection is used only on
// the thread that opened it. Create, use and destroy it on that thread.
class WorkerConnection
{
public:
    explicit WorkerConnection(const QSqlDatabase& shared);
    ~WorkerConnection();
    WorkerConnection(const WorkerConnection&) = delete;
    WorkerConnection& operator=(const WorkerConnection&) = delete;

    // Whether a second connection sees what shared sees: not for a database
    // that lives in the memory of one connection.
    static bool possible(const QSqlDatabase& shared);

    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase db() const { return m_db; }
    // The driver's words when the connection could not be opened.
    const QString& error() const { return m_error; }

private:
    QString m_name;
    QSqlDatabase m_db;
    QString m_error;
};

} // namespace tavo
