/*
 * Checks how TMdbDataModule opens, refuses, keeps and closes connections to an SQLite file or a
 * PostgreSQL server, on this thread or prepared on a worker. Each test starts with an empty
 * temporary folder, fills it through makeDatabase or by writing raw bytes, and then connects.
 * Where a failure must leave the disk alone, snapshot is compared from before and after. Qt keeps
 * its connections in one list for the whole process, so the tests remove the names they add, and
 * some check that the module does too. Tests that need a server are skipped when none is
 * configured.
 */
#include "db/DatabaseChoice.h"
#include "db/MdbDataModule.h"
#include "db/Schema.h"
#include "support/TestDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Creates a database file and closes it again, so that the caller is free to damage it, lock it or
// change its permissions. Without the schema it still gets one foreign table, which makes it a
// valid SQLite file that lacks the program's tables.
void makeDatabase(const QString& path, bool withSchema)
{
    // SQLite creates a missing file but not the folders above it.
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
    // Comes after the inner block because Qt warns about removing a connection while a
    // QSqlDatabase still refers to it. Removing the name also lets the next call use it again.
    QSqlDatabase::removeDatabase(name);
}

// What the file system holds below a folder, with the content of every file.
QStringList snapshot(const QString& dir)
{
    QStringList entries;
    // Hidden entries are included so that a file left behind under a dotted name is noticed too.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString line = QDir(dir).relativeFilePath(path);
        QFile file(path);
        // A folder, or a file that cannot be opened, is entered by its path alone, so the snapshot
        // also works for the unreadable database.
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
            line += u' ' + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
        entries << line;
    }
    // QDirIterator promises no order, and the lists are compared entry by entry.
    entries.sort();
    return entries;
}

} // namespace

class TestConnect : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // The same relative path the module falls back on when it is given none, which
    // connectUsesTheWorkingDirectory depends on.
    QString dbPath() const { return m_dir->filePath(u"Dbase/TAVODB.db"_s); }

private slots:
    // Qt Test calls init and cleanup around each data row, so the rows of one test do not see each
    // other's files.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    // Every cause is told apart by its message; none changes a file.
    void connectFails_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("detail"); // SQLite's words, kept out of the sentence
        QTest::newRow("missing file") << u"missing"_s << u"데이터베이스 파일이 없습니다: "_s << QString();
        QTest::newRow("folder") << u"folder"_s << u"데이터베이스 파일이 아닌 폴더입니다: "_s << QString();
        QTest::newRow("unreadable") << u"unreadable"_s << u"데이터베이스 파일을 읽을 수 없습니다: "_s
                                    << QString();
        QTest::newRow("read-only") << u"read-only"_s << u"데이터베이스 파일이 읽기 전용입니다: "_s
                                   << QString();
        QTest::newRow("text file") << u"text"_s << u"SQLite 데이터베이스 파일이 아닙니다: "_s
                                   << u"file is not a database"_s;
        QTest::newRow("not a database") << u"garbage"_s << u"SQLite 데이터베이스 파일이 아닙니다: "_s
                                        << u"file is not a database"_s;
        QTest::newRow("truncated") << u"truncated"_s << u"데이터베이스 파일이 손상되었습니다: "_s
                                   << u"malformed"_s;
        QTest::newRow("damaged") << u"damaged"_s << u"데이터베이스 파일이 손상되었습니다: "_s
                                 << u"malformed"_s;
        QTest::newRow("locked") << u"locked"_s << u"다른 프로그램이 데이터베이스 파일을 잠그고 있습니다: "_s
                                << u"locked"_s;
        // An empty file is one nobody filled: the message says how to fill one.
        QTest::newRow("lacks the tables")
            << u"no tables"_s << u"데이터베이스 파일에 프로그램의 테이블이 없습니다.\n"_s << QString();
    }
    // Prepares the fault, takes the snapshot, connects, releases the lock if one was taken, and
    // only then checks. The order matters because a failing QVERIFY returns at once and would
    // leave the lock holder registered for the rows that follow.
    void connectFails()
    {
        QFETCH(QString, setup);
        QFETCH(QString, cause);
        QFETCH(QString, detail);
        QDir().mkpath(m_dir->filePath(u"Dbase"_s));
        const QString lockName = u"lock-holder"_s;
        if (setup == u"folder"_s) {
            QDir().mkpath(dbPath());
        } else if (setup == u"garbage"_s || setup == u"text"_s) {
            QFile file(dbPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Neither content begins with the header of an SQLite file, and both are longer than
            // the 100 bytes which that header takes up.
            file.write(setup == u"text"_s ? QByteArray("FCLT_ID,FCLT_NAME\n0,시험댐\n").repeated(200)
                                          : QByteArray(4096, 'x'));
        } else if (setup == u"no tables"_s) {
            makeDatabase(dbPath(), false);
        } else if (setup == u"truncated"_s || setup == u"damaged"_s) {
            makeDatabase(dbPath(), true);
            QFile file(dbPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            // With pages of 4096 bytes this asks for more than eight. Half the file then still
            // holds over four pages, first one included, and the overwritten range lies well
            // inside the file.
            QVERIFY(size > 8 * 4096);
            if (setup == u"truncated"_s) {
                // The first page survives, so the file still passes for an SQLite database and has
                // to be reported as damaged, not as something else.
                QVERIFY(file.resize(size / 2));
            } else {
                // Pages past the first hold the tables; overwrite some of them.
                file.seek(3 * 4096);
                // Covers bytes 12288 to 20479, which are the fourth and fifth pages.
                file.write(QByteArray(2 * 4096, char(0x5a)));
            }
        } else if (setup == u"unreadable"_s || setup == u"read-only"_s) {
            makeDatabase(dbPath(), true);
            QFile::setPermissions(dbPath(), setup == u"read-only"_s
                                                ? QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                                : QFileDevice::Permissions());
            // Tries the very access that was just taken away; if it still works, the fault cannot
            // be produced for this user.
            QFile probe(dbPath());
            if (probe.open(setup == u"read-only"_s ? QIODevice::ReadWrite : QIODevice::ReadOnly))
                QSKIP("this user reads and writes files whatever their permissions (root)");
        } else if (setup == u"locked"_s) {
            makeDatabase(dbPath(), true);
        }
        // Taken before the lock, since the holder's open transaction may put a journal beside the
        // database. The rollback further down has to bring the folder back to this state.
        const QStringList before = snapshot(m_dir->path());
        if (setup == u"locked"_s) {
            // Another program in the middle of writing: its exclusive lock
            // keeps readers out for longer than the 5 s wait.
            QString error;
            QSqlDatabase holder = TMdbDataModule::openSqlite(dbPath(), lockName, false, &error);
            QVERIFY2(holder.isOpen(), qPrintable(error));
            QSqlQuery q(holder);
            QVERIFY(q.exec(u"BEGIN EXCLUSIVE"_s));
            QVERIFY(q.exec(u"INSERT INTO DEFECT_TYPE (DEFECT_TYPE_ID, DEFECT_TYPE_NAME) VALUES (7, 'x')"_s));
        }

        TMdbDataModule module;
        module.setDatabasePath(dbPath());
        // Only stored here and checked after the lock holder is gone.
        const bool connected = module.Connect(0);
        // True only for the locked row, as makeDatabase uses another name and removes it. The
        // inner block ends the handle before its name is removed.
        if (QSqlDatabase::contains(lockName)) {
            {
                QSqlDatabase holder = QSqlDatabase::database(lockName);
                QSqlQuery(holder).exec(u"ROLLBACK"_s);
                holder.close();
            }
            QSqlDatabase::removeDatabase(lockName);
        }
        QVERIFY(!connected);
        QVERIFY(!module.connected());
        // With no earlier connection to keep, a failed attempt leaves an invalid QSqlDatabase and
        // not a closed one.
        QVERIFY(!module.sharedConnection().isValid());
        QVERIFY2(module.lastError().startsWith(cause), qPrintable(module.lastError()));
        QVERIFY2(module.lastError().contains(QFileInfo(dbPath()).fileName()) || setup == u"no tables"_s,
                 qPrintable(module.lastError()));
        // A second line says what to do; the driver's words stay in the detail.
        QVERIFY2(module.lastError().count(u'\n') >= 1, qPrintable(module.lastError()));
        // Rows with an empty detail pass here whatever the text is, because a string contains the
        // empty string.
        QVERIFY2(module.lastErrorDetail().contains(detail, Qt::CaseInsensitive),
                 qPrintable(module.lastErrorDetail()));
        if (!module.lastErrorDetail().isEmpty())
            QVERIFY2(!module.lastError().contains(module.lastErrorDetail()), qPrintable(module.lastError()));
        // SQLite by default creates a file that is missing when it opens it, so the first row
        // would show a new entry here if the module let that happen.
        QCOMPARE(snapshot(m_dir->path()), before);
    }

    // A failed switch must not cost the user the database in use: the module keeps the old
    // connection, under the same name, when the new path leads nowhere.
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
        // The failed attempt must not create the folder either.
        QVERIFY(!QFileInfo::exists(m_dir->filePath(u"elsewhere"_s)));
    }

    // No path is set, so the module resolves its default against the current directory.
    void connectUsesTheWorkingDirectory()
    {
        makeDatabase(dbPath(), true);
        const QString previous = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        TMdbDataModule module;
        const bool ok = module.Connect(0);
        // Put back before the first check, as a failure there would return and leave the remaining
        // tests in a folder that is about to be deleted.
        QDir::setCurrent(previous);
        QVERIFY(ok);
        QVERIFY(module.connected());
        QSqlQuery q(module.sharedConnection());
        QVERIFY(q.exec(u"SELECT COUNT(*) FROM FCLT_INFO"_s));
    }

    // Kind 0 is the file and kind 1 the server. Other numbers are refused and must leave the open
    // file connection untouched.
    void otherKindsDoNothing()
    {
        makeDatabase(dbPath(), true);
        TMdbDataModule module;
        module.setDatabasePath(dbPath());
        QVERIFY(module.Connect(0));
        QVERIFY(!module.Connect(2));
        QVERIFY(!module.Disconnect(2));
        QVERIFY(!module.Connect(-1));
        // Closing the server kind succeeds although no server is connected, and does not close the
        // file.
        QVERIFY(module.Disconnect(1));
        QVERIFY(module.sharedConnection().isOpen());
        QVERIFY(module.connected());
        QVERIFY(module.Disconnect(0));
        QVERIFY(!module.sharedConnection().isOpen());
        QVERIFY(module.Disconnect(0)); // closing a closed connection succeeds
    }

    // Opened on a worker thread, the connection serves this thread as one
    // opened here does, and a failure names the same cause.
    void backgroundConnect_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("opens") << u"schema"_s;
        QTest::newRow("missing file") << u"missing"_s;
        QTest::newRow("not a database") << u"garbage"_s;
        QTest::newRow("lacks the tables") << u"no tables"_s;
        QTest::newRow("server") << u"server"_s;
        QTest::newRow("server without the catalog") << u"no catalog"_s;
    }
    // The rows carry no expected result. One module opens the choice directly and serves as the
    // reference; a second one starts in the background and then calls switchTo with the same
    // choice, and both must agree on success, message and server failure.
    void backgroundConnect()
    {
        QFETCH(QString, setup);
        tavo::DatabaseChoice choice;
        choice.filePath = dbPath();
        // Declared before the two modules, so it is destroyed after them and the server's test
        // catalog outlives their connections.
        std::unique_ptr<tavo::test::ScratchDb> server;
        if (setup.contains(u"server"_s) || setup == u"no catalog"_s) {
            if (!tavo::test::serverConfigured())
                QSKIP("no PostgreSQL server configured");
            server = std::make_unique<tavo::test::ScratchDb>(u"psql"_s);
            choice.kind = 1;
            choice.server = tavo::test::testServer();
            if (setup == u"no catalog"_s)
                choice.server.catalog = u"no_such_catalog"_s;
        } else if (setup == u"schema"_s || setup == u"no tables"_s) {
            makeDatabase(dbPath(), setup == u"schema"_s);
        } else if (setup == u"garbage"_s) {
            QDir().mkpath(m_dir->filePath(u"Dbase"_s));
            QFile file(dbPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
        }
        // Qt warns when a connection is used from a thread that does not own it; this turns such a
        // warning into a failure.
        QTest::failOnWarning(QRegularExpression(u"thread"_s));

        TMdbDataModule here;
        const bool opened = here.switchTo(choice);
        TMdbDataModule module;
        module.connectInBackground(choice);
        QCOMPARE(module.switchTo(choice), opened);
        QCOMPARE(module.lastError(), here.lastError());
        QCOMPARE(module.lastServerFailure(), here.lastServerFailure());
        QCOMPARE(module.connected(), opened);
        if (!opened)
            return;
        QCOMPARE(module.description(), here.description());
        QSqlQuery q(module.sharedConnection());
        QVERIFY2(q.exec(u"SELECT COUNT(*) FROM FCLT_INFO"_s) && q.next(), qPrintable(q.lastError().text()));
        // The write shows that the connection is not merely readable, even while the reference
        // module is still connected to the same database.
        QVERIFY(q.exec(u"INSERT INTO DEFECT_TYPE (DEFECT_TYPE_ID, DEFECT_TYPE_NAME) VALUES (7, 'x')"_s));
    }

    // A background attempt at another database than the one then connected
    // to is dropped with its connection.
    void backgroundConnectOfAnotherDatabase()
    {
        makeDatabase(dbPath(), true);
        const QString other = m_dir->filePath(u"other/TAVODB.db"_s);
        makeDatabase(other, true);
        // The baseline for the leak checks, taken once makeDatabase has removed its own
        // connection.
        const QStringList before = QSqlDatabase::connectionNames();
        {
            tavo::DatabaseChoice choice;
            choice.filePath = dbPath();
            TMdbDataModule module;
            module.connectInBackground(choice);
            choice.filePath = other;
            QVERIFY(module.switchTo(choice));
            QCOMPARE(module.description(), tavo::describeDatabase(0, other, {}));
            // One more than before: the connection to the other database. A second would be the
            // background attempt that was not used.
            QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 1);

            // Nor does a module ended before it connects leave one behind.
            TMdbDataModule unused;
            unused.connectInBackground(choice);
        }
        // Both modules ended with the block above, so their connections must be gone, including
        // the one that was started but never asked for.
        QCOMPARE(QSqlDatabase::connectionNames(), before);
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

        // Differs from the working settings in the catalog alone, so the refusal can only come
        // from that.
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
