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

// The target is refused: it already holds data and no replacing was asked
// for (replaceable), or it is not one of the program's databases.
class TransferRefused : public std::runtime_error
{
public:
    TransferRefused(const QString& text, bool replaceable)
        : std::runtime_error(text.toStdString()), m_text(text), m_replaceable(replaceable)
    {
    }
    const QString& text() const { return m_text; }
    bool replaceable() const { return m_replaceable; }

private:
    QString m_text;
    bool m_replaceable;
};

// The tables and views of the database that are not the program's (another
// application's), as "name" or "schema.name". Throws DbError.
QStringList foreignTables(const QSqlDatabase& db);

struct TableCount
{
    QString table;
    qint64 rows = 0;
};

// Called after each chunk of rows: the table being copied, the rows copied so
// far and the rows to copy in all. Returning false stops the transfer.
using TransferProgress = std::function<bool(const QString& table, qint64 done, qint64 total)>;

// Copies every table of the schema from source to target in one transaction
// of the target, creating the tables the target lacks. The transaction holds
// the target's whole data set, so no other writer runs until it ends. A
// target that holds tables the program does not know is refused
// (TransferRefused), replace or not; one that holds any row is refused unless
// replace is given, which empties its tables first in the same transaction.
// Before committing, each table's row count and digest on the target are
// compared with the source's. Any failure throws DbError and leaves the
// target as it was. The source is read in one consistent snapshot and never
// written.
std::vector<TableCount> transferData(const QSqlDatabase& source, const QSqlDatabase& target,
                                     bool replace, const TransferProgress& progress = {});

// The connection a transfer writes to, of its own and closed when it goes. A
// file that does not exist yet is built under a name of its own beside it and
// takes its name in finish(); until then no other process sees it, and a
// failed or killed transfer leaves no file of that name (the next transfer
// removes what a killed one left).
class TransferTarget
{
public:
    TransferTarget();
    ~TransferTarget();
    TransferTarget(const TransferTarget&) = delete;
    TransferTarget& operator=(const TransferTarget&) = delete;

    // Opens the file, or starts a new one (and its folder) when it does not exist.
    bool openFile(const QString& path, QString& error);
    // Opens the server catalog, asking for a password as the program's own
    // connection does; server then holds the password that worked. error is the
    // user's sentence, detail (when given) the driver's own words.
    bool openServer(ServerSettings& server, const PasswordPrompt& ask, QString& error,
                    QString* detail = nullptr);

    QSqlDatabase db() const;
    // After a successful transfer: closes the connection and gives a new file
    // its name. False, with the reason, when that name was taken meanwhile.
    bool finish(QString& error);

private:
    void close();

    QString m_name;
    QString m_path;    // a new file's name
    QString m_partial; // where a new file is built
};

} // namespace tavo
