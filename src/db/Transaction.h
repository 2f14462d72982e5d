#pragma once

#include <QSqlDatabase>

namespace tavo {

// What a write transaction locks before its first statement, so that a second
// writer deciding on the same data waits until the first has committed and
// then sees its rows. On SQLite every write transaction holds the file's write
// lock from its start (BEGIN IMMEDIATE), whatever the key; on PostgreSQL the
// key names a transaction-scoped advisory lock. Every PostgreSQL write
// transaction first takes the data set's lock shared, so writers run side by
// side while one that replaces the whole data set (a transfer) takes it alone.
class WriteLock
{
public:
    // The rows of every evaluation step of one facility and inspection time.
    // An inspection time belongs to one facility, so its identifier is the key.
    static WriteLock evaluation(int inspTimeId) { return {Space::Evaluation, inspTimeId}; }
    // Allocation of the next identifier of any table (largest stored value + 1).
    static WriteLock identifiers() { return {Space::Identifiers, 0}; }
    // Only the engine's own row and table locks.
    static WriteLock none() { return {Space::None, 0}; }
    // The whole data set, for a writer that replaces every table: no other
    // writer runs while it is held.
    static WriteLock wholeDataSet() { return {Space::DataSet, 0}; }

    int space() const { return int(m_space); }
    int key() const { return m_key; }
    bool advisory() const { return m_space != Space::None; }
    bool wholeData() const { return m_space == Space::DataSet; }

private:
    enum class Space { None = 0, Evaluation = 1, Identifiers = 2, DataSet = 3 };
    WriteLock(Space space, int key) : m_space(space), m_key(key) {}

    Space m_space;
    int m_key;
};

// Begins a write transaction on construction, waiting up to LockWaitSeconds
// for another writer's lock, and rolls it back on destruction unless commit()
// succeeded. A lock that stays taken ends in DbError::inUse(). Transactions are
// never nested: a second begin on the same connection fails with DbError.
class Transaction
{
public:
    static constexpr int LockWaitSeconds = 5;

    explicit Transaction(const QSqlDatabase& db, const WriteLock& lock = WriteLock::none());
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

    // Takes one more lock inside the transaction running on db, for the rest
    // of it (the next-identifier routine takes the identifier lock so). SQLite
    // already holds the file's write lock; outside a transaction there is
    // nothing to hold a lock until, so both do nothing.
    static void lock(const QSqlDatabase& db, const WriteLock& lock);

private:
    void begin(const WriteLock& lock);
    void finish();

    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace tavo
