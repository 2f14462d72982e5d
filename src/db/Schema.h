#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

namespace tavo {

enum class Engine { Sqlite, Postgres };

enum class ColumnType { Integer, Real, Text };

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
};

// The fifteen tables of the database, columns in their stored order.
const std::vector<TableDef>& schemaTables();
QStringList schemaTableNames();

Engine engineOf(const QSqlDatabase& db);

// CREATE TABLE and CREATE INDEX statements for one engine.
QStringList schemaStatements(Engine engine);
// The same for one table.
QStringList tableStatements(const TableDef& table, Engine engine);

// Creates every table and index in one transaction. Throws DbError.
void createSchema(const QSqlDatabase& db);

// The schema tables that the connection's database lacks (case-insensitive).
QStringList missingTables(const QSqlDatabase& db);

} // namespace tavo
