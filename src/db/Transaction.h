#pragma once

#include <QSqlDatabase>

namespace tavo {

// Begins a transaction on construction and rolls it back on destruction unless
// commit() succeeded. Transactions are never nested: a second begin on the same
// connection fails with DbError.
class Transaction
{
public:
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace tavo
