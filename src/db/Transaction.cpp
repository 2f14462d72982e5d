#include "db/Transaction.h"

#include "db/DbError.h"
#include "db/ServerWait.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <mutex>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Connections with a running transaction. PostgreSQL only warns about a second
// BEGIN, so nesting is refused here for every engine alike. Long work runs on
// connections of its own on other threads, hence the lock.
class RunningConnections
{
public:
    bool contains(const QString& name) const
    {
        std::lock_guard guard(m_mutex);
        return m_names.contains(name);
    }
    void insert(const QString& name)
    {
        std::lock_guard guard(m_mutex);
        m_names.insert(name);
    }
    void remove(const QString& name)
    {
        std::lock_guard guard(m_mutex);
        m_names.remove(name);
    }

private:
    mutable std::mutex m_mutex;
    QSet<QString> m_names;
};

RunningConnections& running()
{
    static RunningConnections names;
    return names;
}

bool isSqlite(const QSqlDatabase& db)
{
    return db.driver() && db.driver()->dbmsType() == QSqlDriver::SQLite;
}

// A connection that broke (or was cut) has nothing left to roll back: the
// server drops the transaction with it.
void rollBack(QSqlDatabase db)
{
    if (db.isOpen())
        db.rollback();
}

// Held until commit or rollback; lock_timeout of the connection bounds the
// wait. The statement is passed in so that a caller can roll back before it
// is freed: PostgreSQL refuses to free it inside a failed transaction.
void takeAdvisoryLock(QSqlQuery& query, const WriteLock& lock, bool shared = false)
{
    if (!lock.advisory())
        return;
    const ServerWait wait(query.driver());
    if (!query.prepare(shared ? u"SELECT pg_advisory_xact_lock_shared(?, ?)"_s
                              : u"SELECT pg_advisory_xact_lock(?, ?)"_s))
        throw wait.failure(query.lastError());
    query.addBindValue(lock.space());
    query.addBindValue(lock.key());
    if (!query.exec())
        throw wait.failure(query.lastError());
}

} // namespace

Transaction::Transaction(const QSqlDatabase& db, const WriteLock& lock) : m_db(db)
{
    if (running().contains(m_db.connectionName()))
        throw DbError(u"a transaction is already running on this connection"_s);
    begin(lock);
    running().insert(m_db.connectionName());
    m_open = true;
}

void Transaction::begin(const WriteLock& lock)
{
    if (isSqlite(m_db)) {
        // A deferred transaction takes the write lock at its first write and,
        // when another writer got there first, fails at once instead of
        // waiting; taking it at the start waits for the busy timeout.
        QSqlQuery query(m_db);
        if (!query.exec(u"BEGIN IMMEDIATE"_s))
            throw DbError(query.lastError());
        return;
    }
    {
        const ServerWait wait(m_db.driver());
        if (!m_db.transaction())
            throw wait.failure(m_db.lastError());
    }
    QSqlQuery query(m_db);
    try {
        // The first statements of the transaction: the data set's lock, shared
        // unless this writer replaces it all, then the writer's own.
        takeAdvisoryLock(query, WriteLock::wholeDataSet(), !lock.wholeData());
        if (!lock.wholeData())
            takeAdvisoryLock(query, lock);
    } catch (const DbError&) {
        rollBack(m_db);
        throw;
    }
}

void Transaction::lock(const QSqlDatabase& db, const WriteLock& lock)
{
    if (isSqlite(db) || !running().contains(db.connectionName()))
        return;
    QSqlQuery query(db);
    try {
        takeAdvisoryLock(query, lock);
    } catch (const DbError&) {
        // The caller's Transaction rolls back; end the failed transaction
        // now, so that the statement can be freed.
        rollBack(db);
        throw;
    }
}

Transaction::~Transaction()
{
    if (m_open) {
        rollBack(m_db);
        finish();
    }
}

void Transaction::finish()
{
    m_open = false;
    running().remove(m_db.connectionName());
}

void Transaction::commit()
{
    QSqlError error;
    const ServerWait wait(m_db.driver());
    if (isSqlite(m_db)) {
        // Run here rather than through the driver, which drops SQLite's code:
        // a reader still holding the file makes COMMIT wait for the busy
        // timeout and then fail busy, which is another user's lock.
        QSqlQuery query(m_db);
        if (!query.exec(u"COMMIT"_s))
            error = query.lastError();
    } else if (!m_db.commit()) {
        error = m_db.lastError();
    }
    if (error.isValid()) {
        const DbError failure = wait.failure(error);
        rollBack(m_db);
        finish();
        throw failure;
    }
    finish();
}

} // namespace tavo
