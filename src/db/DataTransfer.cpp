/*
 * Copies the program's tables from one database to another inside one target transaction and
 * checks the copy by reading it back. Rows stream from a TableReader, which hashes them, to a
 * TableWriter, which inserts them in batches; the digests of source and target must agree before
 * the commit. TransferTarget supplies the target connection: open it, run transferData, then call
 * finish. A new SQLite file is built under a partial name and gets its real name only in finish,
 * so an interrupted copy never appears under the requested path.
 */
#include "db/DataTransfer.h"

#include "common/TestHold.h"
#include "db/DatabaseFile.h"
#include "db/DbError.h"
#include "db/SchemaVersion.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Drivers return whole numbers in different C++ types; accepting them all lets the same number
// give the same text on either engine.
bool isIntegral(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// The canonical text of one value of a column of the given type; empty when
// the value is not one the column's type holds (the caller names the fault).
QString canonicalText(const QVariant& value, ColumnType type)
{
    // The leading letter keeps kinds apart: NULL is "N", an empty text is "T" and the text "N" is
    // "TN". It also means that no valid value gives an empty result, which is what lets empty
    // stand for a mismatch.
    if (value.isNull())
        return u"N"_s;
    switch (type) {
    case ColumnType::Integer:
        if (isIntegral(value)) {
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok);
            // Limited to the range of int because TableWriter binds integers as int; a larger
            // number is reported here instead of being cut there.
            if (ok && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
                return u"I"_s + QString::number(n);
        }
        return {};
    case ColumnType::Real:
        // A whole number may arrive as an integer type, so 3 and 3.0 both give "R3". The shortest
        // exact form keeps different finite doubles apart, down to the last bit.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float || isIntegral(value))
            return u"R"_s + QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        return {};
    case ColumnType::Text:
        if (value.typeId() == QMetaType::QString)
            return u"T"_s + value.toString();
        return {};
    case ColumnType::Blob:
        // An image of megabytes stands for itself by its hash.
        if (value.typeId() == QMetaType::QByteArray)
            return u"B"_s + QString::fromLatin1(
                QCryptographicHash::hash(value.toByteArray(), QCryptographicHash::Sha256).toHex());
        return {};
    }
    return {};
}

bool hasBlob(const TableDef& table)
{
    return std::any_of(table.columns.begin(), table.columns.end(),
                       [](const ColumnDef& column) { return column.type == ColumnType::Blob; });
}

// The SELECT and the INSERT both take their column names from here in schema order, the order in
// which insertText lists its placeholders.
QString columnList(const TableDef& table, const QString& prefix = {})
{
    QStringList names;
    for (const ColumnDef& column : table.columns)
        names << prefix + column.name;
    return names.join(u", "_s);
}

// Reads every row of a table, in the order the engine gives them, and keeps
// the hash of each row's canonical texts.
class TableReader
{
public:
    // Runs the query at once but stands before the first row, so next() must succeed before row()
    // is used. The table is held by reference and must outlive the reader.
    TableReader(const QSqlDatabase& db, const TableDef& table)
        : m_table(table), m_query(db, u"SELECT %1 FROM %2"_s.arg(columnList(table), table.name))
    {
        m_query.exec();
    }

    bool next()
    {
        if (!m_query.next())
            return false;
        // The row is checked and hashed before the caller sees it, so a value of the wrong type
        // stops the copy before it reaches the writer.
        QByteArray row;
        for (const ColumnDef& column : m_table.columns) {
            const QString text = canonicalText(m_query.value(column.name), column.type);
            if (text.isEmpty())
                throw DbError(u"테이블 %1의 열 %2에 그 형식에 맞지 않는 값이 있습니다: %3"_s.arg(
                    m_table.name, column.name, m_query.value(column.name).toString().left(40)));
            const QByteArray bytes = text.toUtf8();
            // The byte count in front marks where each value ends: "I12" is added as "5:"-style
            // length text, here "3:I12". Without it, two texts "a" and "b" would give the same
            // bytes as one text "aTb".
            row += QByteArray::number(bytes.size()) + ':' + bytes;
        }
        m_rowHashes.push_back(QCryptographicHash::hash(row, QCryptographicHash::Sha256));
        return true;
    }

    // The current row of the running query; its values change with the following next(), so a
    // caller that keeps them must copy them.
    const SqlStatement& row() const { return m_query; }

    TableDigest digest()
    {
        // The query has no ORDER BY and engines return rows in different orders, so the hashes are
        // sorted first. Duplicate rows stay in the list and count. Call this once next() has
        // returned false, or the digest covers only the rows read so far.
        std::sort(m_rowHashes.begin(), m_rowHashes.end());
        QCryptographicHash all(QCryptographicHash::Sha256);
        for (const QByteArray& hash : m_rowHashes)
            all.addData(hash);
        return {qint64(m_rowHashes.size()), all.result()};
    }

private:
    const TableDef& m_table;
    SqlStatement m_query;
    // One 32-byte hash for each row read; the rows themselves are not kept.
    std::vector<QByteArray> m_rowHashes;
};

// Inserts the rows of one table several at a time, which saves most of the
// round trips to a server. At most 999 values go into one statement, the
// oldest limit of SQLite builds still about; rows with images go a few at a
// time, so that the rows held stay a few megabytes.
class TableWriter
{
public:
    // A table of 12 columns gets 999 / 12 = 83 rows in a statement, which is 996 values. The lower
    // bound of 1 keeps a very wide table from getting no rows at all.
    TableWriter(const QSqlDatabase& db, const TableDef& table)
        : m_db(db), m_table(table),
          m_rowsPerStatement(hasBlob(table) ? 4 : std::max<qsizetype>(1, 999 / qsizetype(table.columns.size())))
    {
    }

    void add(const SqlStatement& row)
    {
        // The values are copied out because the reader moves to another row before the batch is
        // sent.
        QVariantList values;
        values.reserve(qsizetype(m_table.columns.size()));
        for (const ColumnDef& column : m_table.columns)
            values << row.value(column.name);
        m_pending.push_back(std::move(values));
        if (qsizetype(m_pending.size()) == m_rowsPerStatement)
            flush();
    }

    // Sends what is pending, and does nothing when that is empty. add() calls it for full batches;
    // the caller must call it once more after the last row, or the remainder is lost.
    void flush()
    {
        if (m_pending.empty())
            return;
        // Prepared statements are reused by size. With 83 rows in a batch, 200 rows run m_full
        // twice and m_rest once with 34. m_rest keeps the row count of its first use, so a writer
        // may have only one short batch, the last.
        std::optional<SqlStatement>& statement =
            qsizetype(m_pending.size()) == m_rowsPerStatement ? m_full : m_rest;
        if (!statement)
            statement.emplace(m_db, insertText(qsizetype(m_pending.size())));
        for (size_t r = 0; r < m_pending.size(); ++r) {
            for (size_t c = 0; c < m_table.columns.size(); ++c)
                bindValue(*statement, m_table.columns[c], placeholder(c, r), m_pending[r][qsizetype(c)]);
        }
        statement->exec();
        m_pending.clear();
    }

private:
    // The row number makes the names unique within a statement: column X is ":X_0" in the first
    // tuple and ":X_1" in the second. Binding and insertText must both build names here.
    QString placeholder(size_t column, size_t row) const
    {
        return u":"_s + m_table.columns[column].name + u'_' + QString::number(row);
    }

    QString insertText(qsizetype rows) const
    {
        QStringList tuples;
        for (qsizetype r = 0; r < rows; ++r) {
            QStringList names;
            for (size_t c = 0; c < m_table.columns.size(); ++c)
                names << placeholder(c, size_t(r));
            tuples << u'(' + names.join(u", "_s) + u')';
        }
        return u"INSERT INTO %1 (%2) VALUES %3"_s.arg(m_table.name, columnList(m_table), tuples.join(u", "_s));
    }

    // A NULL is bound with the type of its column, since the value itself carries no dependable
    // one. The cast to int loses nothing, because canonicalText has already checked the range.
    static void bindValue(SqlStatement& insert, const ColumnDef& column, const QString& name, const QVariant& value)
    {
        switch (column.type) {
        case ColumnType::Integer:
            if (value.isNull())
                insert.bindNull(name, QMetaType::Int);
            else
                insert.bind(name, int(value.toLongLong()));
            break;
        case ColumnType::Real:
            if (value.isNull())
                insert.bindNull(name, QMetaType::Double);
            else
                insert.bind(name, value.toDouble());
            break;
        case ColumnType::Text:
            if (value.isNull())
                insert.bindNull(name, QMetaType::QString);
            else
                insert.bind(name, value.toString());
            break;
        case ColumnType::Blob:
            if (value.isNull())
                insert.bindNull(name, QMetaType::QByteArray);
            else
                insert.bind(name, value.toByteArray());
            break;
        }
    }

    QSqlDatabase m_db;
    const TableDef& m_table;
    qsizetype m_rowsPerStatement;
    std::optional<SqlStatement> m_full;
    std::optional<SqlStatement> m_rest;
    std::vector<QVariantList> m_pending;
};

// The name goes into the SQL as it stands, so pass only table names from the schema.
qint64 countRows(const QSqlDatabase& db, const QString& table)
{
    SqlStatement count(db, u"SELECT COUNT(*) AS N FROM "_s + table);
    count.exec();
    count.next();
    return count.value(u"N"_s).toLongLong();
}

// A read-only snapshot of the source for the whole transfer, so that rows
// committed by others meanwhile cannot make the copy inconsistent.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(const QSqlDatabase& db) : m_db(db)
    {
        QSqlQuery begin(m_db);
        // PostgreSQL's default level takes a new snapshot for each statement, while REPEATABLE
        // READ keeps one for the whole transaction. In SQLite a plain BEGIN takes its read view at
        // the first SELECT that follows.
        const QString text = engineOf(m_db) == Engine::Postgres
                                 ? u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s
                                 : u"BEGIN"_s;
        if (!begin.exec(text))
            throw DbError(begin.lastError());
    }
    // Nothing was written, so the rollback only ends the read. Readers on this connection should
    // be gone by then, as they are in transferData, where each lives for one pass of the loop.
    ~ReadSnapshot() { QSqlQuery(m_db).exec(u"ROLLBACK"_s); }
    // A copy would end the same transaction twice.
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    QSqlDatabase m_db;
};

// Empty for a server, an in-memory database or a failed query. The canonical path makes two routes
// to one file, such as a symbolic link, compare equal.
QString sqliteFile(const QSqlDatabase& db)
{
    QSqlQuery list(db);
    if (engineOf(db) != Engine::Sqlite || !list.exec(u"PRAGMA database_list"_s))
        return {};
    while (list.next()) {
        // Each row gives a number, a name and a file; "main" is the database the connection was
        // opened on, as opposed to attached ones.
        if (list.value(1).toString() == u"main"_s)
            return QFileInfo(list.value(2).toString()).canonicalFilePath();
    }
    return {};
}

} // namespace

QStringList foreignTables(const QSqlDatabase& db)
{
    const bool postgres = engineOf(db) == Engine::Postgres;
    // Every relation a user can have made, in every schema of the catalog.
    SqlStatement list(db, postgres ? u"SELECT n.nspname AS SCHEMA_NAME, c.relname AS TABLE_NAME "
                                      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                      "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
                                      "AND n.nspname <> 'information_schema' AND n.nspname NOT LIKE 'pg\\_%' "
                                      "ORDER BY 1, 2"_s
                                   : u"SELECT '' AS SCHEMA_NAME, name AS TABLE_NAME FROM sqlite_master "
                                      "WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                      "ORDER BY 2"_s);
    list.exec();
    const QStringList known = allSchemaTableNames();
    QStringList foreign;
    while (list.next()) {
        const QString schema = list.textValue(u"SCHEMA_NAME"_s);
        const QString table = list.textValue(u"TABLE_NAME"_s);
        // The case is ignored because PostgreSQL folds unquoted names to lower case. A table with
        // one of the program's names in a schema other than public still counts as foreign and is
        // listed with its schema in front.
        const bool ours = (schema.isEmpty() || schema == u"public"_s) &&
                          known.contains(table, Qt::CaseInsensitive);
        if (!ours)
            foreign << (schema.isEmpty() || schema == u"public"_s ? table : schema + u'.' + table);
    }
    return foreign;
}

// Tables that do not exist are skipped, so an empty or partly made database can be counted without
// an SQL error.
DatabaseContents databaseContents(const QSqlDatabase& db)
{
    const QStringList missing = missingTables(db);
    DatabaseContents contents;
    for (const TableDef& table : schemaTables()) {
        if (missing.contains(table.name))
            continue;
        const qint64 rows = countRows(db, table.name);
        contents.rows += rows;
        if (table.name == u"FCLT_INFO"_s)
            contents.facilities = rows;
    }
    return contents;
}

// The result depends on neither the engine nor the row order, so digests from SQLite and
// PostgreSQL can be compared. Throws DbError for a value that does not fit its column's type.
TableDigest tableDigest(const QSqlDatabase& db, const TableDef& table)
{
    TableReader reader(db, table);
    while (reader.next()) {
    }
    return reader.digest();
}

// Refusals and failures leave as exceptions, and until the commit at the end they roll the target
// back, created tables and deleted rows included. The source is only read. The returned counts
// follow the order of schemaTables().
std::vector<TableCount> transferData(const QSqlDatabase& source, const QSqlDatabase& target, bool replace,
                                     const TransferProgress& progress)
{
    const QString sourceFile = sqliteFile(source);
    // The test for an empty name matters: two databases without a file both give "", which must
    // not pass for the same file.
    if (!sourceFile.isEmpty() && sourceFile == sqliteFile(target))
        throw DbError(u"원본과 대상이 같은 데이터베이스 파일입니다: %1"_s.arg(sourceFile));
    const int version = currentSchemaVersion();
    if (const int found = schemaVersion(source); found != version)
        throw TransferRefused(u"원본 데이터베이스의 스키마 버전(%1)이 이 프로그램의 버전(%2)과 다릅니다. "
                              "같은 버전의 데이터베이스끼리만 복사할 수 있습니다.\n"
                              "원본을 이 프로그램으로 한 번 열면 버전 %2로 올라갑니다."_s.arg(found).arg(version),
                              false);
    const QStringList sourceMissing = missingTables(source);
    if (!sourceMissing.isEmpty())
        throw DbError(u"원본 데이터베이스에 프로그램의 테이블이 없습니다: %1"_s.arg(sourceMissing.join(u", "_s)));

    // Starts before the counting, so that the total given to progress agrees with the rows copied
    // later.
    ReadSnapshot snapshot(source);
    qint64 total = 0;
    for (const TableDef& table : schemaTables())
        total += countRows(source, table.name);

    const Engine engine = engineOf(target);
    const QStringList targetMissing = missingTables(target);
    // Declared before the transaction, so that after a failure the rollback
    // comes first: PostgreSQL cannot free a prepared statement in a failed
    // transaction.
    std::optional<TableWriter> writer;
    Transaction transaction(target, WriteLock::wholeDataSet());
    // Another application's database is not the program's to fill or empty.
    if (const QStringList foreign = foreignTables(target); !foreign.isEmpty())
        throw TransferRefused(u"대상 데이터베이스에 프로그램의 것이 아닌 테이블이 있습니다: %1\n"
                              "이 프로그램의 데이터베이스(빈 파일이나 tavo-cli init-db로 만든 것)로만 "
                              "복사할 수 있습니다."_s.arg(foreign.mid(0, 10).join(u", "_s)),
                              false);
    // A target that has the program's tables holds its own version; one
    // without any takes the newest schema.
    if (targetMissing.size() < qsizetype(schemaTables().size()) || hasTable(target, schemaVersionTableName())) {
        // Reached also when only the version table exists, so an otherwise empty target of another
        // version is refused as well.
        if (const int found = schemaVersion(target); found != version)
            throw TransferRefused(u"대상 데이터베이스의 스키마 버전(%1)이 원본의 버전(%2)과 다릅니다. "
                                  "같은 버전의 데이터베이스끼리만 복사할 수 있습니다."_s.arg(found).arg(version),
                                  false);
    }
    // Tables the target lacks are made as init-db makes them.
    for (const TableDef& table : schemaTables()) {
        if (!targetMissing.contains(table.name))
            continue;
        for (const QString& statement : tableStatements(table, engine))
            SqlStatement(target, statement).exec();
    }
    // Part of the same transaction, so the version is stored only together with the tables and
    // data it describes.
    writeSchemaVersion(target, version);
    if (engine == Engine::Postgres) {
        // Others may go on reading the old rows, but nobody writes until the
        // new data set is committed.
        SqlStatement(target, u"LOCK TABLE %1 IN EXCLUSIVE MODE"_s.arg(allSchemaTableNames().join(u", "_s))).exec();
    }

    // Counted after the lock, so on PostgreSQL no row can be added between this check and the
    // DELETE below.
    const DatabaseContents present = databaseContents(target);
    if (!present.isEmpty()) {
        // The last argument is true only in this refusal, the one that calling again with replace
        // would lift; the others pass false.
        if (!replace)
            throw TransferRefused(u"대상 데이터베이스에 이미 자료가 있습니다 (시설물 %1개, 모두 %2행)."_s
                                      .arg(present.facilities)
                                      .arg(present.rows),
                                  true);
        for (const TableDef& table : schemaTables())
            SqlStatement(target, u"DELETE FROM "_s + table.name).exec();
    }

    std::vector<TableCount> counts;
    std::vector<TableDigest> digests;
    qint64 done = 0;
    // Cancelling is an exception like any other failure, so it rolls the target back. An empty
    // progress function is skipped and can never cancel.
    const auto report = [&](const QString& table) {
        if (progress && !progress(table, done, total))
            throw DbError(u"복사를 취소했습니다."_s);
    };
    for (const TableDef& table : schemaTables()) {
        report(table.name);
        TableReader reader(source, table);
        // A new writer for each table, because its prepared statements name one table's columns;
        // emplace destroys the previous one first.
        writer.emplace(target, table);
        qint64 rows = 0;
        while (reader.next()) {
            writer->add(reader.row());
            ++rows;
            // The count runs on across tables, so reports come at 500, 1000 and so on of the whole
            // copy, besides the one at the start of each table.
            if (++done % 500 == 0)
                report(table.name);
        }
        writer->flush();
        counts.push_back({table.name, rows});
        // Taken after the loop has read the last row, so it covers the whole table.
        digests.push_back(reader.digest());
    }
    // An empty table name tells the caller that all rows are written and the check begins. This is
    // the last point at which progress can cancel.
    report(QString());

    // Read back what the target now holds, inside the same transaction.
    for (size_t i = 0; i < schemaTables().size(); ++i) {
        const TableDef& table = schemaTables()[i];
        const TableDigest copied = tableDigest(target, table);
        // The row count is compared first because it gives the clearer message; the hash then
        // finds values that changed on being stored.
        if (copied.rows != digests[i].rows)
            throw DbError(u"복사 후 검사: 테이블 %1의 행 수가 원본과 다릅니다 (원본 %2행, 대상 %3행)."_s
                              .arg(table.name)
                              .arg(digests[i].rows)
                              .arg(copied.rows));
        if (copied.hash != digests[i].hash)
            throw DbError(u"복사 후 검사: 테이블 %1의 값이 원본과 다릅니다."_s.arg(table.name));
    }
    // A process killed here has written everything but committed nothing, which lets a test see
    // that the target keeps its old contents.
    holdForTest("transfer-copied");
    transaction.commit();
    return counts;
}

// Connection names are shared by the whole process, so each object takes its own number.
TransferTarget::TransferTarget()
{
    static int instances = 0;
    m_name = u"transfer-target-%1"_s.arg(++instances);
}

TransferTarget::~TransferTarget()
{
    close();
    // The partial name is still set only when finish did not succeed, so an abandoned copy leaves
    // no file. The connection is closed first, since Windows does not delete an open file.
    if (!m_partial.isEmpty())
        QFile::remove(m_partial);
}

void TransferTarget::close()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            // The inner block ends this handle before removeDatabase, which warns about a
            // connection still in use while a copy of it exists.
            QSqlDatabase database = db();
            database.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

bool TransferTarget::openFile(const QString& path, QString& error)
{
    const QFileInfo file(path);
    // An existing file is opened in place and protected by the transaction alone; m_partial stays
    // empty, so finish and the destructor leave the file where it is.
    if (file.exists())
        return TMdbDataModule::openSqlite(path, m_name, false, &error).isOpen();
    if (!QDir().mkpath(file.absolutePath())) {
        error = u"폴더를 만들 수 없습니다: %1"_s.arg(file.absolutePath());
        return false;
    }
    removeStalePartialFiles(path);
    m_path = file.absoluteFilePath();
    m_partial = partialDatabasePath(path);
    // A leftover under this very name would bring its old contents into the new database.
    QFile::remove(m_partial);
    return TMdbDataModule::openSqlite(m_partial, m_name, true, &error).isOpen();
}

// Call it after transferData has returned. It closes the connection, so db() cannot be used
// afterwards, even when it fails.
bool TransferTarget::finish(QString& error)
{
    close();
    if (m_partial.isEmpty())
        return true;
    // QFile::rename does not overwrite: a file that has appeared at m_path meanwhile is kept, and
    // the destructor removes the partial one.
    if (!QFile::rename(m_partial, m_path)) {
        error = QFileInfo::exists(m_path) ? u"이미 있는 데이터베이스 파일입니다: %1"_s.arg(m_path)
                                          : u"파일을 만들 수 없습니다: %1"_s.arg(m_path);
        return false;
    }
    // Cleared so that the destructor has nothing to remove.
    m_partial.clear();
    return true;
}

bool TransferTarget::openServer(ServerSettings& server, const PasswordPrompt& ask, QString& error,
                                QString* detail)
{
    return openWithPassword(server, ask, [&](ServerFailure& failure) {
        // An earlier attempt may have left its connection registered under this name; it is
        // dropped so that this one starts afresh.
        if (QSqlDatabase::contains(m_name))
            QSqlDatabase::removeDatabase(m_name);
        return TMdbDataModule::openServer(server, m_name, &error, &failure, detail).isOpen();
    });
}

QSqlDatabase TransferTarget::db() const
{
    // The false stops Qt from opening a closed connection by itself. Before a successful open the
    // handle may be invalid, and callers should not keep it past close().
    return QSqlDatabase::database(m_name, false);
}

} // namespace tavo
