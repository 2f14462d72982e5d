#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

namespace tavo {

enum class Engine { Sqlite, Postgres };

enum class ColumnType { Integer, Real, Text, Blob };

struct ColumnDef
{
    QString name;
    ColumnType type;
};

struct TableDef
{
    QString name;
    std::vector<ColumnDef> columns;
    QString primaryKey;                   // empty: none
    std::vector<QStringList> indexes;     // non-unique, one column list each
    int since = 1;                        // the schema version that added it
};

// The tables of the newest schema that hold the program's data, columns in
// their stored order: the fifteen original ones first, then those added
// since. SCHEMA_VERSION is not among them (see SchemaVersion.h).
const std::vector<TableDef>& schemaTables();
QStringList schemaTableNames();
// The fifteen original tables, which every version has.
std::vector<TableDef> originalTables();
QStringList originalTableNames();

Engine engineOf(const QSqlDatabase& db);

// CREATE TABLE and CREATE INDEX statements of the original tables for one engine.
QStringList originalStatements(Engine engine);
// The same for one table.
QStringList tableStatements(const TableDef& table, Engine engine);

// Creates the newest schema in one transaction: the original tables, then
// every migration in order, as an older database is upgraded. Throws DbError.
void createSchema(const QSqlDatabase& db);
// Only the original tables and indexes, as the first version made them.
void createOriginalSchema(const QSqlDatabase& db);

// The schema tables that the connection's database lacks (case-insensitive).
QStringList missingTables(const QSqlDatabase& db);
// The same among the given names.
QStringList missingTables(const QSqlDatabase& db, const QStringList& names);
bool hasTable(const QSqlDatabase& db, const QString& name);

} // namespace tavo
