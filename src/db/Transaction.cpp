#include "db/Transaction.h"

#include "db/DbError.h"

#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Connections with a running transaction. PostgreSQL only warns about a second
// BEGIN, so nesting is refused here for every engine alike.
QSet<QString>& running()
{
    static QSet<QString> names;
    return names;
}

bool isSqlite(const QSqlDatabase& db)
{
    return db.driver() && db.driver()->dbmsType() == QSqlDriver::SQLite;
}

// Held until commit or rollback; lock_timeout of the connection bounds the
// wait. The statement is passed in so that a caller can roll back before it
// is freed: PostgreSQL refuses to free it inside a failed transaction.
void takeAdvisoryLock(QSqlQuery& query, const WriteLock& lock)
{
    if (!lock.advisory())
        return;
    if (!query.prepare(u"SELECT pg_advisory_xact_lock(?, ?)"_s))
        throw DbError(query.lastError());
    query.addBindValue(lock.space());
    query.addBindValue(lock.key());
    if (!query.exec())
        throw DbError(query.lastError());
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
    if (!m_db.transaction())
        throw DbError(m_db.lastError());
    QSqlQuery query(m_db);
    try {
        takeAdvisoryLock(query, lock); // the first statement of the transaction
    } catch (const DbError&) {
        m_db.rollback();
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
        QSqlDatabase(db).rollback();
        throw;
    }
}

Transaction::~Transaction()
{
    if (m_open) {
        m_db.rollback();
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
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        m_db.rollback();
        finish();
        throw DbError(error);
    }
    finish();
}

} // namespace tavo
