/*
 * Gives tests an empty database on SQLite or PostgreSQL, reads tables back as text and runs
 * programs as child processes. On SQLite each ScratchDb has its own file in a temporary folder; on
 * PostgreSQL all of them share one catalog, created at first use, whose tables are dropped and
 * built again each time. There a second ScratchDb therefore wipes the tables of one still alive.
 * Setup failures end the process through qFatal, as no test could go on without its database.
 */
#include "support/TestDb.h"

#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SchemaVersion.h"
#include "db/SqlStatement.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace Qt::StringLiterals;

namespace tavo::test {

namespace {

int g_counter = 0;

// The process id keeps test programs running side by side out of each other's catalog.
QString serverCatalog()
{
    return u"tavo_test_%1"_s.arg(QCoreApplication::applicationPid());
}

void ensureServerCatalog()
{
    static bool done = false;
    if (done)
        return;
    // A catalog cannot be dropped or created from a connection to itself, so this one goes to
    // "postgres".
    ServerSettings admin = testServer();
    admin.catalog = u"postgres"_s;
    const QString name = u"scratch-admin"_s;
    {
        // The block ends the life of db and q before removeDatabase, which needs the connection to
        // be out of use.
        QString error;
        QSqlDatabase db = TMdbDataModule::openServer(admin, name, &error);
        if (!db.isOpen())
            qFatal("cannot reach the test PostgreSQL server: %s", qPrintable(error));
        QSqlQuery q(db);
        q.exec(u"SET client_min_messages TO WARNING"_s);
        // An earlier process with the same id may have left its catalog behind.
        q.exec(u"DROP DATABASE IF EXISTS %1"_s.arg(serverCatalog()));
        if (!q.exec(u"CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0"_s.arg(serverCatalog())))
            qFatal("cannot create the test catalog: %s", qPrintable(q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    done = true;
}

} // namespace

bool serverConfigured()
{
    return !qEnvironmentVariableIsEmpty("TAVO_TEST_PG_PORT");
}

ServerSettings testServer()
{
    ServerSettings s;
    s.host = qEnvironmentVariable("TAVO_TEST_PG_HOST", u"127.0.0.1"_s);
    // The default port alone does not add the "psql" row: serverConfigured looks at whether the
    // variable itself is set.
    s.port = qEnvironmentVariable("TAVO_TEST_PG_PORT", u"5432"_s).toInt();
    s.user = qEnvironmentVariable("TAVO_TEST_PG_USER", u"postgres"_s);
    s.catalog = serverCatalog();
    return s;
}

void addEngineData()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << u"sqlite"_s;
    // With TAVO_TEST_PG_REQUIRED set, a missing server stops the run instead of quietly testing
    // SQLite alone.
    if (serverConfigured())
        QTest::newRow("psql") << u"psql"_s;
    else if (!qEnvironmentVariableIsEmpty("TAVO_TEST_PG_REQUIRED"))
        qFatal("TAVO_TEST_PG_REQUIRED is set but no server is configured");
}

// The counter gives each instance its own Qt connection name, since adding a connection under a
// name in use replaces the old one.
ScratchDb::ScratchDb(const QString& engine)
    : m_engine(engine), m_connection(u"scratch-%1"_s.arg(++g_counter))
{
    if (engine == u"psql"_s) {
        ensureServerCatalog();
        QString error;
        QSqlDatabase db = TMdbDataModule::openServer(testServer(), m_connection, &error);
        if (!db.isOpen())
            qFatal("cannot open the test catalog: %s", qPrintable(error));
        QSqlQuery q(db);
        q.exec(u"SET client_min_messages TO WARNING"_s);
        for (const QString& table : allSchemaTableNames())
            q.exec(u"DROP TABLE IF EXISTS %1"_s.arg(table));
    } else {
        m_dir = std::make_unique<QTemporaryDir>();
        QString error;
        QSqlDatabase db = TMdbDataModule::openSqlite(sqlitePath(), m_connection, true, &error);
        if (!db.isOpen())
            qFatal("cannot create a scratch database: %s", qPrintable(error));
    }
    createSchema(db());
}

// The connection is closed and removed in the body, before m_dir is destroyed and deletes the
// folder with the SQLite file.
ScratchDb::~ScratchDb()
{
    {
        QSqlDatabase database = db();
        database.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QSqlDatabase ScratchDb::db() const
{
    // With false, a closed connection is returned as it is and not opened again.
    return QSqlDatabase::database(m_connection, false);
}

QString ScratchDb::sqlitePath() const
{
    return m_dir ? m_dir->filePath(u"TAVODB.db"_s) : QString();
}

QStringList dumpTable(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    if (!q.exec(u"SELECT * FROM "_s + table))
        throw DbError(q.lastError());
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i) {
            const QVariant v = q.value(i);
            // Blobs are written as hex, so that any bytes fit in a line of text.
            const QString text = v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                     : v.toString();
            // A row reads like "ID=3|NAME=<null>": upper-case names make both engines' dumps
            // comparable, and the null mark keeps null apart from empty text.
            cells << record.fieldName(i).toUpper() + u'=' + (v.isNull() ? u"<null>"_s : text);
        }
        rows << cells.join(u'|');
    }
    // The SELECT has no ORDER BY, so sorting is what makes two dumps comparable.
    rows.sort();
    return rows;
}

int rowCount(const QSqlDatabase& db, const QString& table)
{
    SqlStatement q(db, u"SELECT COUNT(*) AS N FROM "_s + table);
    q.exec();
    q.next();
    return q.intValue(u"N"_s);
}

QString serverConfigEnvironment(const QString& configDir)
{
    const ServerSettings server = testServer();
    QSettings ini(configDir + u"/BRANEK/TAVO.ini"_s, QSettings::IniFormat);
    ini.setValue(u"Server/host"_s, server.host);
    ini.setValue(u"Server/port"_s, server.port);
    ini.setValue(u"Server/user"_s, server.user);
    ini.setValue(u"Server/catalog"_s, server.catalog);
    ini.sync();
    return u"XDG_CONFIG_HOME="_s + configDir;
}

ProcessResult runProgram(const QString& program, const QStringList& args,
                         const QString& workingDir, const QStringList& environment, int timeoutMs)
{
    QProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    if (!environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only the first "=" separates, so "A=b=c" sets A to "b=c".
        for (const QString& entry : environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        process.setProcessEnvironment(env);
    }
    process.start(program, args);
    ProcessResult result;
    // This also covers a program that could not be started; exitCode then keeps its initial -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = u"did not finish: %1 %2"_s.arg(program, args.join(u' '));
        return result;
    }
    // After a crash exitCode() means nothing, so -1 is reported, while the output is still
    // collected.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

CliResult runCli(const QStringList& args, const QString& workingDir, const QStringList& environment)
{
    return runProgram(QString::fromUtf8(TAVO_CLI_PATH), args, workingDir, environment);
}

} // namespace tavo::test
