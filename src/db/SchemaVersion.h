#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace tavo {

// The table that holds the schema version of a database: one row, one
// integer. A database without it is version 1, the original tables.
QString schemaVersionTableName();
// Every table of the newest schema: the data tables and the version table.
QStringList allSchemaTableNames();

// The version this program writes: that of its last migration.
int currentSchemaVersion();

// The version of the connection's database. Throws DbError.
int schemaVersion(const QSqlDatabase& db);

// Runs, inside the transaction running on db, every migration after version
// from, in order, and records the newest version. Throws DbError.
void migrateSchema(const QSqlDatabase& db, int from);

// Makes the version table hold exactly version, creating it when absent.
// Runs inside the caller's transaction. Throws DbError.
void writeSchemaVersion(const QSqlDatabase& db, int version);

// A database made by a newer program, which this one must not touch.
class SchemaTooNew : public std::runtime_error
{
public:
    explicit SchemaTooNew(int found);
    const QString& text() const { return m_text; }
    int found() const { return m_found; }

private:
    QString m_text;
    int m_found;
};

// Where an upgrade of the database file path keeps its copy of version.
QString schemaBackupPath(const QString& path, int version);

struct SchemaUpgrade
{
    int from = 0;
    int to = 0;
    QString backup; // the copy of the file as it was; empty for a server
};

// Brings an older database to the newest schema in one write transaction
// holding the whole data set. A file database (filePath not empty) is first
// copied whole to schemaBackupPath(filePath, old version); a server has no
// file to copy. Returns nothing when the database is already current. A newer
// database throws SchemaTooNew before anything is written; any other failure
// throws DbError and leaves the database as it was.
std::optional<SchemaUpgrade> upgradeSchema(const QSqlDatabase& db, const QString& filePath);

// The notice given once a database has been upgraded.
QString schemaUpgradeText(const SchemaUpgrade& upgrade);

} // namespace tavo
