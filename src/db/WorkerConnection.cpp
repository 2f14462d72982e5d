#include "db/WorkerConnection.h"

#include "db/ServerWait.h"

#include <QSqlDriver>
#include <QSqlError>
#include <atomic>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

QString nextName()
{
    static std::atomic<int> counter{0};
    return u"tavo-worker-%1"_s.arg(++counter);
}

bool isSqlite(const QSqlDatabase& db)
{
    return db.driverName() == u"QSQLITE"_s;
}

} // namespace

bool WorkerConnection::possible(const QSqlDatabase& shared)
{
    if (!shared.isOpen())
        return false;
    if (!isSqlite(shared))
        return true;
    const QString name = shared.databaseName();
    return !name.isEmpty() && name != u":memory:"_s && !name.contains(u"mode=memory"_s);
}

WorkerConnection::WorkerConnection(const QSqlDatabase& shared) : m_name(nextName())
{
    // The clone carries the file or server, the login, the password typed for
    // this run and the connect options (busy wait, lock and statement
    // time-outs, keepalives).
    m_db = QSqlDatabase::cloneDatabase(shared, m_name);
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        return;
    }
    if (shared.driver())
        ServerWait::setLimit(m_db.driver(), ServerWait::limit(shared.driver()));
}

WorkerConnection::~WorkerConnection()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

} // namespace tavo
