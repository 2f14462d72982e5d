/*
 * Checks how the program decides which database to open and how it reports and retries a failed
 * server login. A choice is loaded from an ini file, may be overridden by command line options,
 * and is described in text for the user. Failure messages from libpq are sorted into ServerFailure
 * values, which select both the wording and the advice and also decide whether a password is asked
 * for. No server is contacted: messages are fixed texts, and the login loop runs against scripted
 * callbacks. The tests using the ini file share one path, which is cleared before each row.
 */
#include "app/ProgramOptions.h"
#include "common/Settings.h"
#include "db/FailureText.h"
#include "db/DatabaseChoice.h"
#include "db/ServerFailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using tavo::DbFailure;
using tavo::ServerFailure;

// QtTest data columns hold their values as QVariant, so the enums used in addColumn and QFETCH are
// declared as metatypes.
Q_DECLARE_METATYPE(ServerFailure)
Q_DECLARE_METATYPE(tavo::DbFailure)

class TestDatabaseChoice : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The same path throughout the class; the directory lives as long as the test object.
    QString file() const { return m_dir.filePath(u"tavo.ini"_s); }

    // The office server the descriptions and failure texts name.
    static ServerSettings officeServer()
    {
        // The catalog is not set here, so it keeps the default of ServerSettings, which the
        // expected texts show as TAVODAM.
        ServerSettings server;
        server.host = u"db.office"_s;
        server.port = 6543;
        server.user = u"kim"_s;
        return server;
    }

private slots:
    // Without this, a row could read settings written by the row before it. Removing a file that
    // isn't there merely returns false, which is ignored.
    void init() { QFile::remove(file()); }

    void storedChoice_data()
    {
        QTest::addColumn<QString>("ini");
        // Kind 0 opens the file and kind 1 the server.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        // An empty file must give a complete choice, so this row states the default path, host and
        // port that the other rows fall back on.
        QTest::newRow("nothing stored: the file")
            << QString() << 0 << u"Dbase/TAVODB.db"_s << u"localhost"_s << 5432;
        QTest::newRow("server")
            << u"[Database]\nkind=1\n[Server]\nhost=db.office\nport=6543\nuser=kim\n"_s << 1
            << u"Dbase/TAVODB.db"_s << u"db.office"_s << 6543;
        QTest::newRow("another file") << u"[Database]\nkind=0\npath=/data/dam.db\n"_s << 0
                                      << u"/data/dam.db"_s << u"localhost"_s << 5432;
        // A number outside the known kinds, such as 7, must fall back to 0, as must a word in the
        // next row.
        QTest::newRow("unknown kind opens the file") << u"[Database]\nkind=7\n"_s << 0
                                                     << u"Dbase/TAVODB.db"_s << u"localhost"_s << 5432;
        QTest::newRow("kind not a number") << u"[Database]\nkind=server\n"_s << 0 << u"Dbase/TAVODB.db"_s
                                           << u"localhost"_s << 5432;
    }
    void storedChoice()
    {
        QFETCH(QString, ini);
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(QString, host);
        QFETCH(int, port);
        {
            // The inner scope closes the file, which flushes the text to disk before QSettings
            // reads it.
            QFile f(file());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini.toUtf8());
        }
        QSettings store(file(), QSettings::IniFormat);
        const tavo::DatabaseChoice choice = tavo::loadDatabaseChoice(store);
        QCOMPARE(choice.kind, kind);
        QCOMPARE(choice.filePath, path);
        QCOMPARE(choice.server.host, host);
        QCOMPARE(choice.server.port, port);
        // No row stores a catalog, so this is the default each time.
        QCOMPARE(choice.server.catalog, u"TAVODAM"_s);
    }

    void savedChoiceReadsBackWithoutPassword()
    {
        tavo::DatabaseChoice choice;
        choice.kind = 1;
        choice.filePath = u"/srv/tavo/TAVODB.db"_s;
        choice.server.host = u"10.0.0.5"_s;
        choice.server.port = 15432;
        choice.server.user = u"engineer"_s;
        choice.server.password = u"s3cret-pw"_s;
        {
            // QSettings may hold changes back until it is destroyed. The scope ends its life here,
            // so the raw read below sees the file as saved.
            QSettings store(file(), QSettings::IniFormat);
            tavo::saveDatabaseChoice(store, choice);
        }
        QFile raw(file());
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // Searches the raw bytes rather than one key, so the password is found under whatever name
        // it might have been written.
        QVERIFY(!raw.readAll().contains("s3cret-pw"));

        QSettings store(file(), QSettings::IniFormat);
        const tavo::DatabaseChoice back = tavo::loadDatabaseChoice(store);
        QCOMPARE(back.kind, 1);
        QCOMPARE(back.filePath, choice.filePath);
        // The saved choice has a password and the loaded one has none, so sameLogin must hold
        // without comparing passwords.
        QVERIFY(tavo::sameLogin(back.server, choice.server));
        QVERIFY(back.server.password.isEmpty());
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        // The kind the choice has before the options are applied, as if loaded from the settings.
        QTest::addColumn<int>("storedKind");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fails");
        // This is the default path of a new DatabaseChoice, expected wherever the arguments name
        // no other file.
        const QString stored = u"Dbase/TAVODB.db"_s;
        QTest::newRow("none keeps the file") << QStringList() << 0 << 0 << stored << false;
        QTest::newRow("none keeps the server") << QStringList() << 1 << 1 << stored << false;
        QTest::newRow("--server") << QStringList{u"--server"_s} << 0 << 1 << stored << false;
        // Naming a file must also switch the kind from 1 to 0; changing the path alone would still
        // open the server.
        QTest::newRow("--db over a stored server")
            << QStringList{u"--db"_s, u"other.db"_s} << 1 << 0 << u"other.db"_s << false;
        QTest::newRow("--db=PATH") << QStringList{u"--db=x/y.db"_s} << 0 << 0 << u"x/y.db"_s << false;
        // The two options contradict each other, so parsing fails instead of letting one win. In
        // failing rows kind and path are just filler, since the test returns before comparing
        // them.
        QTest::newRow("both") << QStringList{u"--server"_s, u"--db"_s, u"a.db"_s} << 0 << 0 << stored << true;
        QTest::newRow("--db without path") << QStringList{u"--db"_s} << 0 << 0 << stored << true;
        QTest::newRow("unknown option") << QStringList{u"--sever"_s} << 0 << 0 << stored << true;
        QTest::newRow("stray argument") << QStringList{u"a.db"_s} << 0 << 0 << stored << true;
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, storedKind);
        QFETCH(int, kind);
        QFETCH(QString, path);
        QFETCH(bool, fails);
        tavo::ProgramOptions options;
        // The first argument is the program's name, as in argv, and is not parsed as an option. An
        // empty result means success.
        const QString error = options.parse(QStringList{u"tavo"_s} + args);
        QCOMPARE(!error.isEmpty(), fails);
        if (fails)
            return;
        tavo::DatabaseChoice choice;
        choice.kind = storedKind;
        // Applying changes only what the options name: with no arguments a stored kind of 1 stays
        // 1 and the path is untouched.
        options.applyTo(choice);
        QCOMPARE(choice.kind, kind);
        QCOMPARE(choice.filePath, path);
    }

    void description()
    {
        ServerSettings server = officeServer();
        QCOMPARE(tavo::describeDatabase(1, {}, server), u"kim@db.office:6543/TAVODAM"_s);
        server.user.clear();
        // Without a user the @ sign goes too.
        QCOMPARE(tavo::describeDatabase(1, {}, server), u"db.office:6543/TAVODAM"_s);
        // The folder a is never created, so the path has to be tidied as text: a/../TAVODB.db
        // becomes TAVODB.db. The server argument plays no part for kind 0.
        QCOMPARE(tavo::describeDatabase(0, m_dir.filePath(u"a/../TAVODB.db"_s), server),
                 QDir::toNativeSeparators(m_dir.filePath(u"TAVODB.db"_s)));
    }

    void serverFailures_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<ServerFailure>("failure");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<DbFailure>("advice"); // whose advice follows the cause
        // libpq's own texts, as Debian's libpq 15 gives them.
        const QString atServer = u"connection to server at \"127.0.0.1\", port 5432 failed: "_s;
        const QString unreachable = u"서버 db.office:6543에 연결할 수 없습니다."_s;
        const QString loginRefused = u"서버 db.office:6543가 로그인 kim을(를) 거부했습니다."_s;
        QTest::newRow("refused") << u"connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n"
                                    "\tIs the server running on that host and accepting TCP/IP connections?\n"_s
                                 << ServerFailure::Unreachable << unreachable << DbFailure::Unreachable;
        QTest::newRow("unknown host")
            << u"could not translate host name \"nohost.invalid\" to address: Name or service not known\n"_s
            << ServerFailure::Unreachable << unreachable << DbFailure::Unreachable;
        // This message, like some others here, lacks the usual connection prefix, so
        // classification can't depend on it.
        QTest::newRow("time-out") << u"timeout expired\n"_s << ServerFailure::Unreachable << unreachable
                                  << DbFailure::Unreachable;
        QTest::newRow("no password")
            << atServer + u"fe_sendauth: no password supplied\n"_s << ServerFailure::PasswordRequired
            << u"서버 db.office:6543가 로그인 kim의 암호를 요구합니다."_s << DbFailure::PasswordRequired;
        QTest::newRow("wrong password")
            << atServer + u"FATAL:  password authentication failed for user \"kim\"\n"_s
            << ServerFailure::PasswordRefused << u"서버 db.office:6543가 로그인 kim의 암호를 거부했습니다."_s
            << DbFailure::PasswordRefused;
        // This message and the one for a missing catalog both end in "does not exist". The words
        // before that must decide between a refused login and a missing catalog.
        QTest::newRow("no such role") << atServer + u"FATAL:  role \"kim\" does not exist\n"_s
                                      << ServerFailure::LoginRefused << loginRefused << DbFailure::LoginRefused;
        // The text names the database as well, yet the server is turning the login away, so the
        // word database alone must not lead to CatalogMissing.
        QTest::newRow("no hba entry") << u"FATAL:  no pg_hba.conf entry for host \"10.0.0.9\", user \"kim\", "
                                         "database \"TAVODAM\", no encryption\n"_s
                                      << ServerFailure::LoginRefused << loginRefused << DbFailure::LoginRefused;
        QTest::newRow("no catalog") << atServer + u"FATAL:  database \"TAVODAM\" does not exist\n"_s
                                    << ServerFailure::CatalogMissing
                                    << u"서버 db.office:6543에 데이터베이스 TAVODAM이(가) 없습니다."_s
                                    << DbFailure::CatalogMissing;
        // Text that fits no known pattern gives Other, with a general sentence instead of a guess
        // at the cause.
        QTest::newRow("anything else") << u"SSL SYSCALL error: EOF detected\n"_s << ServerFailure::Other
                                       << u"서버 db.office:6543에 연결하지 못했습니다."_s << DbFailure::Other;
    }
    void serverFailures()
    {
        QFETCH(QString, message);
        QFETCH(ServerFailure, failure);
        QFETCH(QString, cause);
        QFETCH(DbFailure, advice);
        // Classification and wording are checked apart: the text is built from the expected
        // failure, so an error in one does not hide behind the other.
        QCOMPARE(tavo::classifyServerFailure(message), failure);
        // The cause, then what to do; libpq's own words go to the details.
        QCOMPARE(tavo::serverFailureText(failure, officeServer()),
                 cause + u' ' + tavo::dbFailureAdvice(advice));
    }

    void passwordAskedOnlyWhenWanted_data()
    {
        QTest::addColumn<QList<ServerFailure>>("failures"); // of the successive attempts
        QTest::addColumn<QList<bool>>("asked");             // refused flag of each question
        QTest::addColumn<bool>("opened");
        using F = ServerFailure;
        QTest::newRow("opens at once") << QList<F>{F::None} << QList<bool>{} << true;
        // A password can't help when the server isn't reached, so the loop ends after one attempt
        // without a question.
        QTest::newRow("unreachable: nothing asked") << QList<F>{F::Unreachable} << QList<bool>{} << false;
        QTest::newRow("asked, then opens")
            << QList<F>{F::PasswordRequired, F::None} << QList<bool>{false} << true;
        QTest::newRow("wrong, asked again")
            << QList<F>{F::PasswordRequired, F::PasswordRefused, F::None} << QList<bool>{false, true} << true;
        // The first attempt is made before any question, so three answers mean four attempts. The
        // first question is not marked as a repeat; the next two are.
        QTest::newRow("three wrong answers end it")
            << QList<F>{F::PasswordRequired, F::PasswordRefused, F::PasswordRefused, F::PasswordRefused}
            << QList<bool>{false, true, true} << false;
    }
    void passwordAskedOnlyWhenWanted()
    {
        QFETCH(QList<ServerFailure>, failures);
        QFETCH(QList<bool>, asked);
        QFETCH(bool, opened);
        ServerSettings server;
        QList<bool> questions;
        qsizetype attempt = 0;
        const bool result = tavo::openWithPassword(
            server,
            [&](const ServerSettings&, bool refused) -> std::optional<QString> {
                // Each answer is numbered, pw1, pw2 and so on, which lets the final check tell
                // which one was kept.
                questions << refused;
                return u"pw%1"_s.arg(questions.size());
            },
            [&](ServerFailure& failure) {
                // One try more than scripted shows in the count compared below.
                failure = failures.value(attempt++, ServerFailure::Other);
                return failure == ServerFailure::None;
            });
        QCOMPARE(result, opened);
        QCOMPARE(questions, asked);
        // Equal counts mean the loop neither stopped early nor tried beyond the script.
        QCOMPARE(attempt, failures.size());
        // The last answer stays in the settings whether or not the login succeeded: after three
        // questions it is pw3. With no question asked the password remains empty.
        QCOMPARE(server.password, asked.isEmpty() ? QString() : u"pw%1"_s.arg(asked.size()));
    }

    void cancelledPasswordEndsTheAttempt()
    {
        ServerSettings server;
        int attempts = 0;
        // An optional without a value means the user cancelled, which differs from answering with
        // an empty password.
        const bool result = tavo::openWithPassword(
            server, [](const ServerSettings&, bool) { return std::optional<QString>(); },
            [&](ServerFailure& failure) {
                ++attempts;
                failure = ServerFailure::PasswordRequired;
                return false;
            });
        QVERIFY(!result);
        // The single attempt is the one that led to the question; after a cancel there must be no
        // other, even though the callback would go on asking for a password.
        QCOMPARE(attempts, 1);
    }
};

// The login loop takes its question as a callback, so these tests need no window and run without a
// GUI application.
QTEST_GUILESS_MAIN(TestDatabaseChoice)
#include "tst_databasechoice.moc"
