/*
 * Limits how long a call to a PostgreSQL server may block, and turns the resulting errors into
 * texts for the user. A ServerWait lives around one call: its constructor registers the
 * connection's socket and a deadline with a shared watcher thread, which cuts the socket if the
 * deadline passes first. When the call fails, failure() ends the watch and tells a cut, a
 * server-side timeout, a lost connection and an ordinary error apart. A cut or lost connection is
 * also reported to the one handler installed for the process.
 */
#include "db/ServerWait.h"

#include "common/ProcessPlatform.h"
#include "db/DbError.h"

#include <QLibrary>
#include <QSqlDriver>
#include <QVariant>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

using Clock = std::chrono::steady_clock;

const char* const limitProperty = "tavoStatementSeconds";

// The socket of a PostgreSQL connection, through libpq itself (loaded by Qt's
// driver already); -1 when it cannot be had.
qintptr serverSocket(const QSqlDriver* driver)
{
    using SocketOf = int (*)(const void*);
    // Resolved once and kept; QLibrary does not unload the library when the object goes out of
    // scope.
    static const SocketOf socketOf = [] {
        QLibrary libpq(u"pq"_s, 5);
        return reinterpret_cast<SocketOf>(libpq.resolve("PQsocket"));
    }();
    const QVariant handle = driver->handle();
    // libpq's PGconn is its struct pg_conn; Qt names the type by the latter.
    if (!socketOf || !handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return -1;
    // The variant holds the pointer itself, so constData() is the address of that pointer and is
    // dereferenced once to get the connection.
    const void* connection = *static_cast<void* const*>(handle.constData());
    return connection ? qintptr(socketOf(connection)) : -1;
}

// One thread that cuts the connections whose call ran past its deadline.
class Watcher
{
public:
    ~Watcher()
    {
        {
            // The lock must be given up before the join: run() needs the mutex to see m_stop and
            // leave its loop.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    quint64 watch(qintptr socket, Clock::time_point deadline)
    {
        std::lock_guard lock(m_mutex);
        // The thread starts with the first watch, so a program that never watches a server call
        // has none.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        // Tickets start at 1, which leaves 0 to mean "no watch" in ServerWait.
        const quint64 ticket = ++m_tickets;
        m_waits.emplace(ticket, Wait{socket, deadline});
        // Wakes the thread to work out its sleep again, as the new deadline may be earlier than
        // the one it waits for.
        m_wake.notify_all();
        return ticket;
    }

    // Ends the watch; true when the deadline had passed and the connection was cut.
    bool release(quint64 ticket)
    {
        // run() cuts sockets under this same mutex, so once release() returns, this ticket can no
        // longer cause a cut.
        std::lock_guard lock(m_mutex);
        m_waits.erase(ticket);
        return m_cut.erase(ticket) > 0;
    }

private:
    struct Wait
    {
        qintptr socket;
        Clock::time_point deadline;
    };

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            auto next = Clock::time_point::max();
            const auto now = Clock::now();
            for (auto& [ticket, wait] : m_waits) {
                // A cut wait stays in m_waits until its owner releases it; skipping it here keeps
                // its socket from being cut again on the next pass.
                if (m_cut.count(ticket))
                    continue;
                if (wait.deadline <= now) {
                    platform::cutSocket(wait.socket);
                    m_cut.insert(ticket);
                } else {
                    next = std::min(next, wait.deadline);
                }
            }
            // With no deadline pending the thread sleeps until notified. Waking without cause does
            // no harm, because each pass looks at the clock and the waits afresh.
            if (next == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<quint64, Wait> m_waits;
    std::set<quint64> m_cut;
    quint64 m_tickets = 0;
    bool m_stop = false;
    std::thread m_thread;
};

Watcher& watcher()
{
    static Watcher instance;
    return instance;
}

std::mutex& handlerMutex()
{
    static std::mutex mutex;
    return mutex;
}

ConnectionLostHandler& handler()
{
    static ConnectionLostHandler current;
    return current;
}

void tellLost(const QString& text)
{
    // The handler is copied under the lock and called without it, so it may itself call
    // setConnectionLostHandler(), which takes the same mutex.
    ConnectionLostHandler call;
    {
        std::lock_guard lock(handlerMutex());
        call = handler();
    }
    if (call)
        call(text);
}

} // namespace

void ServerWait::setLimit(const QSqlDriver* driver, int statementSeconds)
{
    // Kept as a dynamic property of the driver object, so the limit goes with the connection; a
    // driver without it reads as 0, which means no watch.
    if (driver)
        const_cast<QSqlDriver*>(driver)->setProperty(limitProperty, statementSeconds);
}

int ServerWait::limit(const QSqlDriver* driver)
{
    return driver ? driver->property(limitProperty).toInt() : 0;
}

ServerWait::ServerWait(const QSqlDriver* driver) : m_driver(driver)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return;
    m_seconds = driver->property(limitProperty).toInt();
    if (m_seconds <= 0)
        return;
    const qintptr socket = serverSocket(driver);
    if (socket < 0)
        return;
    // The grace time lets the server's own timeout answer, which failure() recognises, arrive
    // before the connection is cut.
    m_ticket = watcher().watch(
        socket, Clock::now() + std::chrono::seconds(m_seconds + ServerTimeouts::GraceSeconds));
}

ServerWait::~ServerWait()
{
    if (m_ticket)
        watcher().release(m_ticket);
}

DbError ServerWait::failure(const QSqlError& error) const
{
    // Must be asked before the test for a lost connection below, since a cut connection can look
    // just like one. Clearing the ticket keeps the destructor from releasing it again.
    const bool cut = m_ticket && watcher().release(m_ticket);
    m_ticket = 0;
    // 57014 stands for any cancelled query, so the message must also name the statement timeout.
    const bool serverLimit = error.nativeErrorCode() == u"57014"_s &&
                             error.databaseText().contains(u"statement timeout"_s);
    if (cut || serverLimit) {
        const QString text = u"서버가 %1초 안에 응답하지 않아 작업을 멈췄습니다. 저장된 것은 없습니다. "
                             "서버가 실행 중인지, 네트워크가 연결되어 있는지 확인하세요."_s.arg(m_seconds);
        // After a server-side timeout the connection still stands, so only a cut is reported as a
        // loss.
        if (cut)
            tellLost(text);
        return DbError(text);
    }
    if (m_driver && m_driver->dbmsType() == QSqlDriver::PostgreSQL && isConnectionLost(error)) {
        const QString text = u"서버와의 연결이 끊어졌습니다. 저장된 것은 없습니다. 서버가 실행 중인지 "
                             "확인하고 다시 연결하세요. (%1)"_s.arg(DbError::describe(error));
        tellLost(text);
        return DbError(text);
    }
    return DbError(error);
}

bool isConnectionLost(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    // Class 08 holds the connection exceptions, such as 08006; the 57P codes tell of a server
    // shutting down, crashed or not yet accepting connections.
    if (code.startsWith(u"08"_s) || code == u"57P01"_s || code == u"57P02"_s || code == u"57P03"_s)
        return true;
    const QString text = error.databaseText() + u' ' + error.driverText();
    // Losses that libpq notices itself carry no SQLSTATE and are known by their wording alone.
    static const QStringList signs = {u"server closed the connection"_s, u"no connection to the server"_s,
                                      u"could not receive data from server"_s,
                                      u"could not send data to server"_s, u"connection to server was lost"_s,
                                      u"terminating connection"_s};
    for (const QString& sign : signs) {
        if (text.contains(sign, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

ConnectionLostHandler setConnectionLostHandler(ConnectionLostHandler next)
{
    std::lock_guard lock(handlerMutex());
    // After the swap next holds the previous handler, which the caller can put back later.
    std::swap(handler(), next);
    return next;
}

} // namespace tavo
