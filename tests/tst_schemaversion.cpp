#include "db/MdbDataModule.h"
#include "db/Schema.h"
#include "db/SchemaVersion.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "support/Fixtures.h"
#include "support/TestDb.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using tavo::test::ScratchDb;

namespace {

// Every table the database has of the given ones, dumped.
QStringList dumpTables(const QSqlDatabase& db, const QStringList& tables)
{
    QStringList all;
    for (const QString& table : tables) {
        for (const QString& row : tavo::test::dumpTable(db, table))
            all << table + u": "_s + row;
    }
    return all;
}

// The columns of every table of the newest schema with their types as the
// driver reports them, and the version: what a new and an upgraded database
// must agree on.
// The fields of a table; PostgreSQL folds the unquoted names it was given to
// lower case.
QSqlRecord recordOf(const QSqlDatabase& db, const QString& table)
{
    return db.driverName() == u"QPSQL"_s ? db.record(table.toLower()) : db.record(table);
}

QStringList shape(const QSqlDatabase& db)
{
    QStringList lines{u"version %1"_s.arg(tavo::schemaVersion(db))};
    for (const QString& table : tavo::allSchemaTableNames()) {
        const QSqlRecord record = recordOf(db, table);
        for (int i = 0; i < record.count(); ++i)
            lines << u"%1.%2 %3"_s.arg(table, record.fieldName(i).toUpper(), QString::fromLatin1(record.field(i).metaType().name()));
    }
    return lines;
}

// A database as the first version of the program left it: the original
// tables only, with a facility in them.
void makeVersion1(const QSqlDatabase& db)
{
    tavo::SqlStatement(db, u"DROP TABLE DEFECT_PHOTO"_s).exec();
    tavo::SqlStatement(db, u"DROP TABLE SCHEMA_VERSION"_s).exec();
    tavo::test::insertSampleFacility(db);
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Opens the scratch database through the program's own connection.
bool openThrough(TMdbDataModule& module, const ScratchDb& scratch)
{
    if (scratch.engine() == u"psql"_s) {
        module.setServerSettings(tavo::test::testServer());
        return module.Connect(1);
    }
    module.setDatabasePath(scratch.sqlitePath());
    return module.Connect(0);
}

} // namespace

class TestSchemaVersion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { tavo::test::addEngineData(); }

    void newDatabaseIsTheNewestVersion()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        QVERIFY(tavo::currentSchemaVersion() >= 2);
        QCOMPARE(tavo::schemaVersion(scratch.db()), tavo::currentSchemaVersion());
        QCOMPARE(tavo::test::rowCount(scratch.db(), tavo::schemaVersionTableName()), 1);
        QVERIFY(tavo::missingTables(scratch.db()).isEmpty());
    }

    // Opening a version-1 database brings it to the newest schema: the rows
    // it held are untouched, the new tables are there exactly as a new
    // database has them, and a file was first copied whole beside itself.
    void olderDatabaseIsUpgradedOnOpening()
    {
        QFETCH_GLOBAL(QString, engine);
        QStringList newest;
        {
            ScratchDb fresh(engine);
            newest = shape(fresh.db());
        }
        ScratchDb scratch(engine);
        makeVersion1(scratch.db());
        QCOMPARE(tavo::schemaVersion(scratch.db()), 1);
        const QStringList before = dumpTables(scratch.db(), tavo::originalTableNames());
        QVERIFY(before.size() > 20);
        const QString sqlitePath = scratch.sqlitePath();
        const QByteArray fileBefore = sqlitePath.isEmpty() ? QByteArray() : fileHash(sqlitePath);

        TMdbDataModule module;
        QVERIFY2(openThrough(module, scratch), qPrintable(module.lastError() + u'\n' + module.lastErrorDetail()));
        const QSqlDatabase db = module.sharedConnection();
        QCOMPARE(tavo::schemaVersion(db), tavo::currentSchemaVersion());
        QCOMPARE(tavo::missingTables(db), QStringList());
        QCOMPARE(dumpTables(db, tavo::originalTableNames()), before);
        QCOMPARE(tavo::test::rowCount(db, u"DEFECT_PHOTO"_s), 0);
        QVERIFY2(module.lastUpgradeNotice().contains(u"버전 1에서 버전 %1"_s.arg(tavo::currentSchemaVersion())),
                 qPrintable(module.lastUpgradeNotice()));

        QCOMPARE(shape(db), newest);

        if (engine == u"sqlite"_s) {
            const QString backup = sqlitePath + u".bak-v1"_s;
            QVERIFY2(module.lastUpgradeNotice().contains(backup), qPrintable(module.lastUpgradeNotice()));
            QCOMPARE(fileHash(backup), fileBefore);
        } else {
            QVERIFY(!module.lastUpgradeNotice().contains(u".bak-v"_s));
        }

        // Opened again, it is current and nothing more happens.
        TMdbDataModule again;
        QVERIFY(openThrough(again, scratch));
        QCOMPARE(again.lastUpgradeNotice(), QString());
    }

    // A database of a later version is refused with both versions named,
    // and not one byte of it changes.
    void newerDatabaseIsRefusedUntouched()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        tavo::test::insertSampleFacility(scratch.db());
        const int newer = tavo::currentSchemaVersion() + 1;
        {
            tavo::Transaction transaction(scratch.db());
            tavo::writeSchemaVersion(scratch.db(), newer);
            transaction.commit();
        }
        const QStringList all = tavo::allSchemaTableNames();
        const QStringList before = dumpTables(scratch.db(), all);
        const QByteArray fileBefore = scratch.sqlitePath().isEmpty() ? QByteArray() : fileHash(scratch.sqlitePath());

        for (const bool upgrade : {true, false}) {
            TMdbDataModule module;
            module.setUpgradeSchema(upgrade);
            QVERIFY(!openThrough(module, scratch));
            QVERIFY2(module.lastError().contains(QString::number(newer)) &&
                         module.lastError().contains(u"버전 %1"_s.arg(tavo::currentSchemaVersion())),
                     qPrintable(module.lastError()));
            QVERIFY(!module.sharedConnection().isValid());
        }
        QCOMPARE(dumpTables(scratch.db(), all), before);
        if (!scratch.sqlitePath().isEmpty()) {
            QCOMPARE(fileHash(scratch.sqlitePath()), fileBefore);
            QVERIFY(!QFileInfo::exists(scratch.sqlitePath() + u".bak-v%1"_s.arg(newer)));
        }
    }

    // A reader that must not write (the source of a transfer) opens an older
    // database as it is.
    void upgradeCanBeDeclined()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        makeVersion1(scratch.db());
        TMdbDataModule module;
        module.setUpgradeSchema(false);
        QVERIFY2(openThrough(module, scratch), qPrintable(module.lastError()));
        QCOMPARE(tavo::schemaVersion(module.sharedConnection()), 1);
        QCOMPARE(tavo::missingTables(module.sharedConnection()), QStringList{u"DEFECT_PHOTO"_s});
        if (!scratch.sqlitePath().isEmpty())
            QVERIFY(!QFileInfo::exists(scratch.sqlitePath() + u".bak-v1"_s));
    }

    // A file written by the program's first version, its tables as they were
    // then (a frozen copy, not today's definitions): it opens, is upgraded to
    // the newest schema with the shape of a new database, and keeps its rows.
    void firstVersionFileOpens()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("a file of the first version is an SQLite file; the server's upgrade is tested above");
        QStringList newest;
        {
            ScratchDb fresh(engine);
            newest = shape(fresh.db());
        }
        QFile frozen(QStringLiteral(TAVO_SOURCE_DIR "/tests/data/schema-v1-sqlite.sql"));
        QVERIFY(frozen.open(QIODevice::ReadOnly));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"TAVODB.db"_s);
        {
            QString error;
            QSqlDatabase db = TMdbDataModule::openSqlite(path, u"first-version"_s, true, &error);
            QVERIFY2(db.isOpen(), qPrintable(error));
            QSqlQuery q(db);
            for (const QString& statement : QString::fromUtf8(frozen.readAll()).split(u';')) {
                QString sql;
                for (const QString& line : statement.split(u'\n')) {
                    if (!line.startsWith(u"--"_s))
                        sql += line + u'\n';
                }
                if (!sql.trimmed().isEmpty())
                    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
            }
            QVERIFY(q.exec(u"INSERT INTO FCLT_INFO (FCLT_ID, FCLT_NAME, REG_DATE) "
                           "VALUES (3, '옛댐', '20070315143000')"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"first-version"_s);

        TMdbDataModule module;
        module.setDatabasePath(path);
        QVERIFY2(module.Connect(0), qPrintable(module.lastError() + u'\n' + module.lastErrorDetail()));
        const QSqlDatabase db = module.sharedConnection();
        QCOMPARE(shape(db), newest);
        tavo::SqlStatement read(db, u"SELECT FCLT_NAME FROM FCLT_INFO WHERE FCLT_ID = 3"_s);
        read.exec();
        QVERIFY(read.next());
        QCOMPARE(read.textValue(u"FCLT_NAME"_s), u"옛댐"_s);
        QVERIFY(QFileInfo::exists(path + u".bak-v1"_s));
    }

    // What the schema lists of every table (transfer copies by it) is what a
    // new database holds, column for column.
    void listedColumnsAreTheDatabases()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        for (const tavo::TableDef& table : tavo::schemaTables()) {
            QStringList listed;
            for (const tavo::ColumnDef& column : table.columns)
                listed << column.name;
            QStringList stored;
            const QSqlRecord record = recordOf(scratch.db(), table.name);
            for (int i = 0; i < record.count(); ++i)
                stored << record.fieldName(i).toUpper();
            QCOMPARE(stored, listed);
        }
    }
};

QTEST_GUILESS_MAIN(TestSchemaVersion)
#include "tst_schemaversion.moc"
