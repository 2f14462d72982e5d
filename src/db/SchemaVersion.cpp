#include "db/SchemaVersion.h"

#include "common/TestHold.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"

#include <QFile>
#include <QSaveFile>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// One step of the schema: what it adds to a database of the version before.
// Steps only add (tables, columns with defaults, indexes), so that a reader
// of the tables an older version knew still reads them as before.
struct Migration
{
    int version;
    std::function<void(const QSqlDatabase&, Engine)> apply;
};

// Each migration holds its statements as they were written for its version:
// a later change to a table's definition in the schema needs a migration of
// its own, and never changes what an older database is upgraded with.
void run(const QSqlDatabase& db, const QStringList& statements)
{
    for (const QString& statement : statements)
        SqlStatement(db, statement).exec();
}

// Version 2: the photos of the defect rows.
void addDefectPhotos(const QSqlDatabase& db, Engine engine)
{
    const bool postgres = engine == Engine::Postgres;
    const QString blob = postgres ? u"BYTEA"_s : u"BLOB"_s;
    run(db, {u"CREATE TABLE DEFECT_PHOTO (PHOTO_ID INTEGER NOT NULL PRIMARY KEY, DEFECT_ID TEXT, "
             "PHOTO_INDEX INTEGER, CAPTION TEXT, TAKEN_DATE TEXT, IMAGE %1, THUMBNAIL %1, "
             "WIDTH INTEGER, HEIGHT INTEGER)"_s.arg(blob),
             u"CREATE INDEX IX_DEFECT_PHOTO_DEFECT_ID ON DEFECT_PHOTO (DEFECT_ID)"_s});
}

const std::vector<Migration>& migrations()
{
    static const std::vector<Migration> list{
        {2, addDefectPhotos},
    };
    return list;
}

bool copyWhole(const QString& from, const QString& to, QString& error)
{
    QFile source(from);
    QSaveFile copy(to);
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString();
        return false;
    }
    if (!copy.open(QIODevice::WriteOnly)) {
        error = copy.errorString();
        return false;
    }
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (copy.write(chunk) != chunk.size()) {
            error = copy.errorString();
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        error = source.errorString();
        return false;
    }
    if (!copy.commit()) {
        error = copy.errorString();
        return false;
    }
    return true;
}

} // namespace

QString schemaVersionTableName()
{
    return u"SCHEMA_VERSION"_s;
}

QStringList allSchemaTableNames()
{
    return schemaTableNames() << schemaVersionTableName();
}

int currentSchemaVersion()
{
    return migrations().back().version;
}

int schemaVersion(const QSqlDatabase& db)
{
    if (!hasTable(db, schemaVersionTableName()))
        return 1;
    SqlStatement read(db, u"SELECT VERSION FROM SCHEMA_VERSION"_s);
    read.exec();
    if (!read.next() || read.isNull(u"VERSION"_s))
        throw DbError(u"데이터베이스의 스키마 버전을 읽을 수 없습니다: SCHEMA_VERSION에 값이 없습니다."_s);
    const int version = read.intValue(u"VERSION"_s);
    if (read.next())
        throw DbError(u"데이터베이스의 스키마 버전을 읽을 수 없습니다: SCHEMA_VERSION에 행이 여럿입니다."_s);
    return version;
}

void writeSchemaVersion(const QSqlDatabase& db, int version)
{
    if (!hasTable(db, schemaVersionTableName()))
        SqlStatement(db, u"CREATE TABLE SCHEMA_VERSION (VERSION INTEGER NOT NULL)"_s).exec();
    SqlStatement(db, u"DELETE FROM SCHEMA_VERSION"_s).exec();
    SqlStatement(db, u"INSERT INTO SCHEMA_VERSION (VERSION) VALUES (:VERSION)"_s).bind(u":VERSION"_s, version).exec();
}

void migrateSchema(const QSqlDatabase& db, int from)
{
    const Engine engine = engineOf(db);
    for (const Migration& migration : migrations()) {
        if (migration.version > from)
            migration.apply(db, engine);
    }
    writeSchemaVersion(db, currentSchemaVersion());
}

void createSchema(const QSqlDatabase& db)
{
    // The newest schema is made as an upgrade makes it, so that a new
    // database and an upgraded one cannot differ.
    Transaction transaction(db);
    for (const QString& statement : originalStatements(engineOf(db)))
        SqlStatement(db, statement).exec();
    migrateSchema(db, 1);
    transaction.commit();
}

SchemaTooNew::SchemaTooNew(int found)
    : std::runtime_error("schema too new"),
      m_text(u"이 데이터베이스는 스키마 버전 %1로, 이 프로그램이 아는 버전 %2보다 새 프로그램이 "
             "만들었습니다.\n프로그램을 새 버전으로 바꾼 뒤 여세요. 데이터베이스는 바뀌지 않았습니다."_s
                 .arg(found)
                 .arg(currentSchemaVersion())),
      m_found(found)
{
}

QString schemaBackupPath(const QString& path, int version)
{
    return path + u".bak-v"_s + QString::number(version);
}

std::optional<SchemaUpgrade> upgradeSchema(const QSqlDatabase& db, const QString& filePath)
{
    const int current = currentSchemaVersion();
    // Read before taking any lock: a newer or current database is not written.
    if (const int found = schemaVersion(db); found > current)
        throw SchemaTooNew(found);
    else if (found == current)
        return std::nullopt;

    Transaction transaction(db, WriteLock::wholeDataSet());
    // Another program may have upgraded it while this one waited for the lock.
    const int from = schemaVersion(db);
    if (from > current)
        throw SchemaTooNew(from);
    if (from == current)
        return std::nullopt;
    SchemaUpgrade upgrade{from, current, {}};
    if (!filePath.isEmpty()) {
        // The write lock keeps every other writer out, so the file copied is
        // the database as it stands.
        upgrade.backup = schemaBackupPath(filePath, from);
        QString error;
        if (!copyWhole(filePath, upgrade.backup, error))
            throw DbError(u"데이터베이스를 올리기 전에 백업 파일을 만들지 못했습니다: %1\n%2"_s.arg(upgrade.backup, error));
    }
    holdForTest("schema-upgrade");
    migrateSchema(db, from);
    transaction.commit();
    return upgrade;
}

QString schemaUpgradeText(const SchemaUpgrade& upgrade)
{
    QString text = u"데이터베이스를 스키마 버전 %1에서 버전 %2로 올렸습니다."_s.arg(upgrade.from).arg(upgrade.to);
    if (!upgrade.backup.isEmpty())
        text += u" 올리기 전의 파일은 %1에 있습니다."_s.arg(upgrade.backup);
    return text;
}

} // namespace tavo
