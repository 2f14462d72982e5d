#include "db/MdbDataModule.h"
#include "db/Schema.h"
#include "support/TestDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

void makeDatabase(const QString& path, bool withSchema)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString name = u"make-db"_s;
    {
        QString error;
        QSqlDatabase db = TMdbDataModule::openSqlite(path, name, true, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        if (withSchema)
            tavo::createSchema(db);
        else
            QSqlQuery(db).exec(u"CREATE TABLE OTHER (A INTEGER)"_s);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// What the file system holds below a folder, with the content of every file.
QStringList snapshot(const QString& dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString line = QDir(dir).relativeFilePath(path);
        QFile file(path);
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
            line += u' ' + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
        entries << line;
    }
    entries.sort();
    return entries;
}

} // namespace

class TestConnect : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dbPath() const { return m_dir->filePath(u"Dbase/TAVODB.db"_s); }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void connectFails_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("missing file") << u"missing"_s;
        QTest::newRow("folder") << u"folder"_s;
        QTest::newRow("unreadable") << u"unreadable"_s;
        QTest::newRow("not a database") << u"garbage"_s;
        QTest::newRow("lacks the tables") << u"no tables"_s;
    }
    void connectFails()
    {
        QFETCH(QString, setup);
        QDir().mkpath(m_dir->filePath(u"Dbase"_s));
        if (setup == u"folder"_s) {
            QDir().mkpath(dbPath());
        } else if (setup == u"garbage"_s) {
            QFile file(dbPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        } else if (setup == u"no tables"_s) {
            makeDatabase(dbPath(), false);
        } else if (setup == u"unreadable"_s) {
            makeDatabase(dbPath(), true);
            QFile::setPermissions(dbPath(), QFileDevice::Permissions());
            QFile probe(dbPath());
            if (probe.open(QIODevice::ReadOnly))
                QSKIP("this user reads files whatever their permissions (root)");
        }
        const QStringList before = snapshot(m_dir->path());

        TMdbDataModule module;
        module.setDatabasePath(dbPath());
        QVERIFY(!module.Connect(0));
        QVERIFY(!module.connected());
        QVERIFY(!module.sharedConnection().isValid());
        QCOMPARE(snapshot(m_dir->path()), before);
    }

    void failedConnectKeepsTheOpenConnection()
    {
        makeDatabase(dbPath(), true);
        TMdbDataModule module;
        module.setDatabasePath(dbPath());
        QVERIFY(module.Connect(0));
        QVERIFY(module.connected());
        const QString name = module.sharedConnection().connectionName();

        module.setDatabasePath(m_dir->filePath(u"elsewhere/TAVODB.db"_s));
        QVERIFY(!module.Connect(0));
        QVERIFY(module.connected());
        QCOMPARE(module.sharedConnection().connectionName(), name);
        QVERIFY(module.sharedConnection().isOpen());
        QVERIFY(!QFileInfo::exists(m_dir->filePath(u"elsewhere"_s)));
    }

    void connectUsesTheWorkingDirectory()
    {
        makeDatabase(dbPath(), true);
        const QString previous = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        TMdbDataModule module;
        const bool ok = module.Connect(0);
        QDir::setCurrent(previous);
        QVERIFY(ok);
        QVERIFY(module.connected());
        QSqlQuery q(module.sharedConnection());
        QVERIFY(q.exec(u"SELECT COUNT(*) FROM FCLT_INFO"_s));
    }

    void otherKindsDoNothing()
    {
        makeDatabase(dbPath(), true);
        TMdbDataModule module;
        module.setDatabasePath(dbPath());
        QVERIFY(module.Connect(0));
        QVERIFY(!module.Connect(2));
        QVERIFY(!module.Disconnect(2));
        QVERIFY(!module.Connect(-1));
        QVERIFY(module.Disconnect(1));
        QVERIFY(module.sharedConnection().isOpen());
        QVERIFY(module.connected());
        QVERIFY(module.Disconnect(0));
        QVERIFY(!module.sharedConnection().isOpen());
        QVERIFY(module.Disconnect(0)); // closing a closed connection succeeds
    }

    void serverConnection()
    {
        if (!tavo::test::serverConfigured())
            QSKIP("no PostgreSQL server configured");
        tavo::test::ScratchDb scratch(u"psql"_s); // the catalog with the program's tables
        TMdbDataModule module;
        module.setServerSettings(tavo::test::testServer());
        QVERIFY2(module.Connect(1), qPrintable(module.lastError()));
        QVERIFY(module.connected());
        QCOMPARE(module.sharedConnection().driverName(), u"QPSQL"_s);
        QVERIFY(module.Disconnect(1));

        ServerSettings wrong = tavo::test::testServer();
        wrong.catalog = u"no_such_catalog"_s;
        TMdbDataModule other;
        other.setServerSettings(wrong);
        QVERIFY(!other.Connect(1));
        QVERIFY(!other.connected());
    }
};

QTEST_GUILESS_MAIN(TestConnect)
#include "tst_connect.moc"
