#include "db/Transaction.h"

#include "db/DbError.h"

#include <QSet>
#include <QSqlError>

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

} // namespace

Transaction::Transaction(const QSqlDatabase& db) : m_db(db)
{
    if (running().contains(m_db.connectionName()))
        throw DbError(u"a transaction is already running on this connection"_s);
    if (!m_db.transaction())
        throw DbError(m_db.lastError());
    running().insert(m_db.connectionName());
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open) {
        m_db.rollback();
        running().remove(m_db.connectionName());
    }
}

void Transaction::commit()
{
    if (!m_db.commit()) {
        const QSqlError error = m_db.lastError();
        m_db.rollback();
        m_open = false;
        running().remove(m_db.connectionName());
        throw DbError(error);
    }
    m_open = false;
    running().remove(m_db.connectionName());
}

} // namespace tavo
