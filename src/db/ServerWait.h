#pragma once

#include <QSqlError>
#include <QString>
#include <functional>

class QSqlDriver;

namespace tavo {

class DbError;

// How long one statement may keep a server connection waiting comes from the
// settings ([Server] statementTimeout, seconds; ServerSettings). The server
// cancels a statement that runs longer; a server that does not answer at all
// (stopped, or its machine gone) is cut off by the program a little later.
struct ServerTimeouts
{
    // Beyond the server's own limit before the program cuts the connection.
    static constexpr int GraceSeconds = 5;
};

// Guards one call that waits for a server connection (a statement, a commit).
// While it lives, a watcher cuts the connection once the connection's limit
// (set by TMdbDataModule::openServer) has passed, so that the call returns
// with an error instead of waiting without end. Does nothing for SQLite.
class ServerWait
{
public:
    explicit ServerWait(const QSqlDriver* driver);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

    // The error of the guarded call as the program reports it: a statement
    // stopped by either limit or a connection that broke is said in Korean
    // (and reported to the connection-lost handler); anything else as the
    // driver gave it.
    DbError failure(const QSqlError& error) const;

    // The limit of the connection the driver serves, in seconds; 0 for none.
    static void setLimit(const QSqlDriver* driver, int statementSeconds);
    static int limit(const QSqlDriver* driver);

private:
    const QSqlDriver* m_driver = nullptr;
    mutable quint64 m_ticket = 0;
    int m_seconds = 0;
};

// Whether a statement's error says the server connection is gone (or was cut).
bool isConnectionLost(const QSqlError& error);

// Called (on the thread of the failed call) when a server connection is found
// lost, with the Korean text said; the program's window installs one to offer
// reconnecting. Returns the previous handler.
using ConnectionLostHandler = std::function<void(const QString& text)>;
ConnectionLostHandler setConnectionLostHandler(ConnectionLostHandler handler);

} // namespace tavo
