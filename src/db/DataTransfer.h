#pragma once

#include "db/MdbDataModule.h"
#include "db/Schema.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace tavo {

// What a database holds, for refusing or confirming a transfer into it.
struct DatabaseContents
{
    qint64 facilities = 0;
    qint64 rows = 0; // of every table together
    bool isEmpty() const { return rows == 0; }
};
// Tables the database lacks count as empty. Throws DbError.
DatabaseContents databaseContents(const QSqlDatabase& db);

// The rows of one table in a form that is the same on every engine: a
// canonical text of each value (integers in decimal, reals in their shortest
// exact form, texts as they are, nulls apart), hashed per row; the row hashes
// sorted and hashed again, so the order the engine returns rows in does not
// matter. Throws DbError, also for a value that its column's type cannot hold.
struct TableDigest
{
    qint64 rows = 0;
    QByteArray hash;
    bool operator==(const TableDigest&) const = default;
};
TableDigest tableDigest(const QSqlDatabase& db, const TableDef& table);

// The target already holds data and no replacing was asked for.
class TransferRefused : public std::runtime_error
{
public:
    explicit TransferRefused(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

struct TableCount
{
    QString table;
    qint64 rows = 0;
};

// Called after each chunk of rows: the table being copied, the rows copied so
// far and the rows to copy in all. Returning false stops the transfer.
using TransferProgress = std::function<bool(const QString& table, qint64 done, qint64 total)>;

// Copies every table of the schema from source to target in one transaction
// of the target, creating the tables the target lacks. A target that holds
// any row is refused (TransferRefused) unless replace is given, which empties
// its tables first in the same transaction. Before committing, each table's
// row count and digest on the target are compared with the source's. Any
// failure throws DbError and leaves the target as it was. The source is read
// in one consistent snapshot and never written.
std::vector<TableCount> transferData(const QSqlDatabase& source, const QSqlDatabase& target,
                                     bool replace, const TransferProgress& progress = {});

// The connection a transfer writes to, of its own and closed when it goes. A
// file it had to create is removed again unless keep() was called.
class TransferTarget
{
public:
    TransferTarget();
    ~TransferTarget();
    TransferTarget(const TransferTarget&) = delete;
    TransferTarget& operator=(const TransferTarget&) = delete;

    // Opens the file, creating it (and its folder) when it does not exist.
    bool openFile(const QString& path, QString& error);
    // Opens the server catalog, asking for a password as the program's own
    // connection does; server then holds the password that worked.
    bool openServer(ServerSettings& server, const PasswordPrompt& ask, QString& error);

    QSqlDatabase db() const;
    void keep() { m_keep = true; }

private:
    QString m_name;
    QString m_created;
    bool m_keep = false;
};

} // namespace tavo
