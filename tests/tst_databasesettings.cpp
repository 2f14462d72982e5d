/*
 * Checks which database the main window opens at start and how the settings window tests, switches
 * and fills databases. A test writes the stored choice with store(), builds a TMainForm from
 * environment(), and drives the settings window through runSettings(). The environment's callbacks
 * answer dialogs and password questions from script, so nothing waits for a user. Results are read
 * back from the ini file, the form's shared connection, its status text and the recorded messages.
 * The stored choice has to be written before start(), and cases that need PostgreSQL are skipped
 * or left out when no server is configured.
 */
#include "app/DatabaseSettingsForm.h"
#include "app/MainForm.h"
#include "db/MdbDataModule.h"
#include "db/Schema.h"
#include "db/SqlStatement.h"
#include "support/Fixtures.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using tavo::test::ScratchDb;
using tavo::test::ScriptedMessages;

namespace {

// The role name and its password are pasted into SQL text without quoting or escaping. The name
// therefore has to stay a plain lower-case identifier, because PostgreSQL folds unquoted names
// while a login name is matched exactly, and the password must hold no single quote.
const QString passwordRole = u"tavo_pw"_s;
const QString rolePassword = u"tavo-test-pw"_s;

// Joins the rows of all schema tables in one fixed table order, so two dumps are equal only when
// every table agrees. The copy test relies on this text being comparable between SQLite and
// PostgreSQL.
QStringList dumpAll(const QSqlDatabase& db)
{
    QStringList all;
    for (const QString& table : tavo::schemaTableNames())
        all << tavo::test::dumpTable(db, table);
    return all;
}

// Builds the text the form is expected to show for a server: user kim, host db1, port 5432 and
// catalog dam give "kim@db1:5432/dam".
QString serverText(const ServerSettings& server)
{
    return u"%1@%2:%3/%4"_s.arg(server.user, server.host).arg(server.port).arg(server.catalog);
}

// Never returns null. A missing child aborts the whole run through qFatal, because QVERIFY expands
// to a plain return and can't be used in a function that returns a value.
template<typename T>
T* child(QWidget& parent, const QString& name)
{
    auto* found = parent.findChild<T*>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

// Fills the window's fields with a choice, as a user would type it.
void enter(TDatabaseSettingsForm& form, int kind, const QString& path, const ServerSettings& server)
{
    // Any kind other than 1 selects the file. The path and the server fields are filled whichever
    // is selected, which lets the copy test choose the file and still name a target server. The
    // catalog is not entered here, so a test that varies it must do so through store().
    child<QRadioButton>(form, kind == 1 ? u"rbServer"_s : u"rbFile"_s)->setChecked(true);
    child<QLineEdit>(form, u"edtFilePath"_s)->setText(path);
    child<QLineEdit>(form, u"edtHost"_s)->setText(server.host);
    child<QSpinBox>(form, u"spnPort"_s)->setValue(server.port);
    child<QLineEdit>(form, u"edtUser"_s)->setText(server.user);
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, not just every function, so each row
// starts with its own directory, ini file, SQLite file and empty password lists.
class TestDatabaseSettings : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // The scratch SQLite database, holding the one facility init() inserts. Its path is what most
    // tests store as the chosen file.
    std::unique_ptr<ScratchDb> m_file;
    // Set only while runSettings() is running. When it is empty, environment() answers a dialog
    // with Rejected, so an unexpected one can't block the run.
    std::function<int(QDialog&)> m_dialog;
    QList<bool> m_passwordQuestions; // refused flag of every password question
    QStringList m_passwords;         // the answers, in turn

    // Needs init() to have run, since m_dir is null before it.
    QString iniPath() const { return m_dir->filePath(u"TAVO.ini"_s); }

    // The stored choice: kind and file, and the test server's place.
    void store(int kind, const QString& path, const ServerSettings& server = tavo::test::testServer())
    {
        // The local QSettings writes its values out when it is destroyed at the end of this
        // function, so they are on disk before a test reads the ini file as raw bytes.
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue(u"Database/kind"_s, kind);
        // The file path and the server's place are both stored whatever the kind is, so a command
        // line option that overrides only the kind still finds the other side's settings.
        ini.setValue(u"Database/path"_s, path);
        ini.setValue(u"Server/host"_s, server.host);
        ini.setValue(u"Server/port"_s, server.port);
        ini.setValue(u"Server/user"_s, server.user);
        ini.setValue(u"Server/catalog"_s, server.catalog);
    }

    // The callbacks capture this test object, so a form built from the result must not outlive it.
    // In these tests each form is a local variable.
    MainFormEnvironment environment(const QStringList& args = {})
    {
        MainFormEnvironment env;
        const QString ini = iniPath();
        // Gives a new QSettings on the same file at each call. The path is copied into the lambda
        // because the local variable is gone by the time the form calls it.
        env.openSettings = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
        // The parser gets the program name first, as on a real command line: {"--db", path}
        // becomes {"tavo", "--db", path}.
        const QString error = env.options.parse(QStringList{u"tavo"_s} + args);
        if (!error.isEmpty())
            qFatal("bad test arguments: %s", qPrintable(error));
        env.manual.readerAvailable = [] { return false; };
        env.runDialog = [this](QDialog& dialog) { return m_dialog ? m_dialog(dialog) : int(QDialog::Rejected); };
        env.askPassword = [this](QWidget*, const ServerSettings&, bool refused) -> std::optional<QString> {
            // The question is recorded before it is answered, so a test can count questions even
            // when no answer is queued. With an empty queue the result is nullopt, which stands
            // for a user who gives no password.
            m_passwordQuestions << refused;
            if (m_passwords.isEmpty())
                return std::nullopt;
            return m_passwords.takeFirst();
        };
        return env;
    }

    // Runs the settings window from the menu; script fills and answers it.
    void runSettings(TMainForm& form, const std::function<int(TDatabaseSettingsForm&)>& script)
    {
        // Shows that the menu action really opened a dialog; without it, a script that never ran
        // would look like success.
        bool ran = false;
        // The lambda holds references to locals of this call, so it must be cleared as soon as
        // trigger() returns. This works because the dialog runs inside trigger(). A dialog of
        // another class is rejected without calling the script.
        m_dialog = [&](QDialog& dialog) {
            ran = true;
            auto* settings = qobject_cast<TDatabaseSettingsForm*>(&dialog);
            return settings ? script(*settings) : int(QDialog::Rejected);
        };
        form.findChild<QAction*>(u"actToolDbSettings"_s)->trigger();
        m_dialog = nullptr;
        // A failure here returns only from this helper. The test is marked as failed, but its
        // caller goes on to the next statement.
        QVERIFY(ran);
    }

    // Calls accept() as the OK button would. If the window refuses to close, result() keeps its
    // initial value Rejected, so the return value tells whether the choice was taken.
    static int pressOk(TDatabaseSettingsForm& dialog)
    {
        dialog.accept();
        return dialog.result();
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_file = std::make_unique<ScratchDb>(u"sqlite"_s);
        // The only facility in the file. Later checks count on exactly one row in FCLT_INFO.
        tavo::test::insertSampleFacility(m_file->db(), u"가람댐"_s);
        m_passwordQuestions.clear();
        m_passwords.clear();
    }
    void cleanup()
    {
        m_file.reset();
        m_dir.reset();
    }

    void startOpensTheChosenDatabase_data()
    {
        // In both kind columns 0 means the file and 1 the server. The first is what the ini file
        // holds, the second what start() has to open once the option is applied.
        QTest::addColumn<int>("storedKind");
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("kind");
        QTest::newRow("stored file") << 0 << QString() << 0;
        QTest::newRow("--db over a stored server") << 1 << u"--db"_s << 0;
        // The rows above need no server, so they still run where none is configured.
        if (!tavo::test::serverConfigured())
            return;
        QTest::newRow("stored server") << 1 << QString() << 1;
        QTest::newRow("--server over a stored file") << 0 << u"--server"_s << 1;
    }
    void startOpensTheChosenDatabase()
    {
        QFETCH(int, storedKind);
        QFETCH(QString, option);
        QFETCH(int, kind);
        std::unique_ptr<ScratchDb> server;
        // Lives until the end of the test, so the server has the program's tables while the form
        // is open. The file rows don't need it.
        if (kind == 1)
            server = std::make_unique<ScratchDb>(u"psql"_s);
        // With --db the stored file is one that does not exist.
        const bool fileOption = option == u"--db"_s;
        // If the program took the stored path in place of the option's, start() would fail on the
        // missing file, so this row can pass only through the option.
        store(storedKind, fileOption ? m_dir->filePath(u"missing.db"_s) : m_file->sqlitePath());
        QStringList args;
        if (fileOption)
            args << option << m_file->sqlitePath();
        else if (!option.isEmpty())
            args << option;

        // Created before the form so that a message raised during start() is recorded, and its
        // text can explain a failed start.
        ScriptedMessages messages;
        TMainForm form(environment(args));
        QVERIFY2(form.start(), qPrintable(messages.lastText()));
        QCOMPARE(form.sharedConnection().driverName(), kind == 1 ? u"QPSQL"_s : u"QSQLITE"_s);
        QCOMPARE(form.dataModule()->sharedKind(), kind);
        const QString expected = kind == 1 ? serverText(tavo::test::testServer())
                                           : QDir::toNativeSeparators(m_file->sqlitePath());
        // The accessor and the visible label are checked separately, because the text could be
        // right in one and stale in the other.
        QCOMPARE(form.databaseStatusText(), expected);
        QCOMPARE(form.statusBar()->findChild<QLabel*>(u"lblDatabase"_s)->text(), expected);
        QVERIFY(messages.shown().isEmpty());
        // A run's override is not stored.
        QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value(u"Database/kind"_s).toInt(), storedKind);
    }

    void failedServerStartNamesTheCause_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("detail"); // libpq's words, behind the details button
        const ServerSettings s = tavo::test::testServer();
        // Nothing is expected to listen on port 1, so the refusal needs no configured server and
        // this row comes before the check below.
        QTest::newRow("server unreachable")
            << u"port"_s
            << u"서버 %1:1에 연결할 수 없습니다. 서버 주소와 포트, 서버가 실행 중인지 확인하세요."_s.arg(s.host)
            << u"Connection refused"_s;
        if (!tavo::test::serverConfigured())
            return;
        // Shared start of the next two causes, such as "서버 db1:5432". The user or catalog name
        // that follows is the one the test puts into the settings.
        const QString at = u"서버 %1:%2"_s.arg(s.host).arg(s.port);
        QTest::newRow("login refused") << u"user"_s << at + u"가 로그인 no_such_login을(를) 거부했습니다. "_s
                                       << u"does not exist"_s;
        QTest::newRow("catalog missing") << u"catalog"_s
                                         << at + u"에 데이터베이스 no_such_catalog이(가) 없습니다. "_s
                                         << u"does not exist"_s;
        // An empty catalog: the two ways to fill it, not a list of tables.
        QTest::newRow("tables missing")
            << u"tables"_s
            << u"서버의 데이터베이스에 프로그램의 테이블이 없습니다.\n도구 > 데이터베이스 설정의 "
               "\"현재 데이터를 서버로 복사...\"로 지금 쓰는 데이터를 서버에 복사하거나, "
               "tavo-cli init-db --server로 빈 테이블을 만드세요."_s
            << QString();
    }
    void failedServerStartNamesTheCause()
    {
        QFETCH(QString, what);
        QFETCH(QString, cause);
        QFETCH(QString, detail);
        ServerSettings server = tavo::test::testServer();
        // Breaks exactly one field and leaves the rest valid, so the reported cause can only come
        // from that field.
        if (what == u"port"_s)
            server.port = 1;
        else if (what == u"user"_s)
            server.user = u"no_such_login"_s;
        else if (what == u"catalog"_s)
            server.catalog = u"no_such_catalog"_s;
        else
            server.catalog = u"postgres"_s; // there, but without the program's tables
        store(1, m_file->sqlitePath(), server);

        ScriptedMessages messages;
        TMainForm form(environment());
        QVERIFY(!form.start());
        // One message for one failure: the start must not report the same cause twice on its way
        // out.
        QCOMPARE(messages.shown().size(), 1);
        const QString text = messages.lastText();
        QVERIFY2(text.startsWith(u"데이터베이스에 연결할 수 없습니다.\n"_s), qPrintable(text));
        QVERIFY2(text.contains(cause), qPrintable(text));
        // Neither a table name nor the server's own severity word may reach the main text; the
        // driver's wording belongs in the detail.
        QVERIFY2(!text.contains(u"FCLT_INFO"_s) && !text.contains(u"FATAL"_s), qPrintable(text));
        QVERIFY2(messages.shown().first().detail.contains(detail), qPrintable(messages.shown().first().detail));
        // Every string contains an empty one, so this check would always fail for the row without
        // a detail. The check above passes for that row for the same reason.
        if (!detail.isEmpty())
            QVERIFY2(!text.contains(detail), qPrintable(text));
        // None of these causes is about a password, so asking for one would mislead the user.
        QVERIFY(m_passwordQuestions.isEmpty());
    }

    void settingsWindowStoresAndReconnects()
    {
        if (!tavo::test::serverConfigured())
            QSKIP("no PostgreSQL server configured");
        // Supplies the program's tables on the server and must stay alive for both switches below.
        ScratchDb server(u"psql"_s);
        store(0, m_file->sqlitePath());
        ScriptedMessages messages;
        TMainForm form(environment());
        QVERIFY(form.start());

        // Checked after the window closes, because QVERIFY and QCOMPARE can't be used inside a
        // lambda that returns int.
        QString shownPath;
        runSettings(form, [&](TDatabaseSettingsForm& dialog) {
            // It opens on the database in use.
            shownPath = child<QLineEdit>(dialog, u"edtFilePath"_s)->text();
            const tavo::DatabaseChoice shown = dialog.choice();
            // Leaving with Rejected keeps the file open, so a window that starts on the wrong kind
            // shows up as a failed driver check below.
            if (shown.kind != 0)
                return int(QDialog::Rejected);
            enter(dialog, 1, shownPath, tavo::test::testServer());
            return pressOk(dialog);
        });
        QCOMPARE(shownPath, QDir::toNativeSeparators(m_file->sqlitePath()));
        QVERIFY2(messages.shown().isEmpty(), qPrintable(messages.lastText()));
        QCOMPARE(form.sharedConnection().driverName(), u"QPSQL"_s);
        QCOMPARE(form.databaseStatusText(), serverText(tavo::test::testServer()));
        // The file's connection is gone once the server's is open.
        for (const QString& name : QSqlDatabase::connectionNames())
            QVERIFY2(!name.startsWith(u"adcnMdb"_s), qPrintable(name));
        {
            // Read through a fresh QSettings in its own block, which is closed again before the
            // second window stores its choice.
            QSettings ini(iniPath(), QSettings::IniFormat);
            QCOMPARE(ini.value(u"Database/kind"_s).toInt(), 1);
            QCOMPARE(ini.value(u"Server/port"_s).toInt(), tavo::test::testServer().port);
        }

        // And back to the file, which the next start then opens.
        runSettings(form, [&](TDatabaseSettingsForm& dialog) {
            enter(dialog, 0, m_file->sqlitePath(), tavo::test::testServer());
            return pressOk(dialog);
        });
        QCOMPARE(form.sharedConnection().driverName(), u"QSQLITE"_s);
        QCOMPARE(form.databaseStatusText(), QDir::toNativeSeparators(m_file->sqlitePath()));
        // A second form without options has only the ini file to go by, so opening the file here
        // shows that the switch back was stored and not just applied.
        TMainForm next(environment());
        QVERIFY(next.start());
        QCOMPARE(next.dataModule()->sharedKind(), 0);
    }

    void failedReconnectKeepsTheOldConnection_data()
    {
        // Both rows end in the same checks. The cause is a fragment of the message: the tail of
        // "host:1" with the refusal, or the name of the absent file.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("server unreachable") << 1 << u":1에 연결할 수 없습니다."_s;
        QTest::newRow("file missing") << 0 << u"nowhere.db"_s;
    }
    void failedReconnectKeepsTheOldConnection()
    {
        QFETCH(int, kind);
        QFETCH(QString, cause);
        store(0, m_file->sqlitePath());
        TMainForm form(environment());
        QVERIFY(form.start());
        // Compared again after the failure: the same name means the form still holds its first
        // connection and did not reopen the file under another one.
        const QString connection = form.sharedConnection().connectionName();
        const QString status = form.databaseStatusText();
        // Compares raw bytes rather than single values, so an added key or a rewritten line is
        // noticed too. An unreadable file gives an empty array.
        const QByteArray storedBefore = [&] {
            QFile f(iniPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        ScriptedMessages messages;
        bool stayedOpen = false;
        runSettings(form, [&](TDatabaseSettingsForm& dialog) {
            ServerSettings unreachable = tavo::test::testServer();
            unreachable.port = 1;
            // The path and the server are both unusable, and the kind decides which of them the
            // window tries.
            enter(dialog, kind, m_dir->filePath(u"nowhere.db"_s), unreachable);
            dialog.accept();
            // Has to be read before reject(), which sets the result to Rejected in any case. Here
            // Rejected means accept() did not close the window, so the user could correct the
            // entry.
            stayedOpen = dialog.result() == QDialog::Rejected;
            dialog.reject();
            return dialog.result();
        });
        QVERIFY(stayedOpen);
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().first().kind, tavo::MessageKind::Error);
        QVERIFY2(messages.lastText().startsWith(u"데이터베이스에 연결할 수 없습니다.\n"_s), qPrintable(messages.lastText()));
        QVERIFY2(messages.lastText().contains(cause), qPrintable(messages.lastText()));
        QCOMPARE(form.sharedConnection().connectionName(), connection);
        QVERIFY(form.sharedConnection().isOpen());
        QCOMPARE(form.databaseStatusText(), status);
        // A connection can report itself open and still be unusable, so a real query is run. It
        // has to find the one facility from init().
        QSqlQuery stillWorks(form.sharedConnection());
        QVERIFY(stillWorks.exec(u"SELECT COUNT(*) FROM FCLT_INFO"_s) && stillWorks.next());
        QCOMPARE(stillWorks.value(0).toInt(), 1);
        QFile after(iniPath());
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), storedBefore);
    }

    void connectionTestSaysWhatHappened()
    {
        store(0, m_file->sqlitePath());
        TMainForm form(environment());
        QVERIFY(form.start());
        const QString connection = form.sharedConnection().connectionName();
        ScriptedMessages messages;
        runSettings(form, [&](TDatabaseSettingsForm& dialog) {
            // The first try uses the fields as the window filled them, which is the file in use.
            // The second names a file that does not exist, so a success and a failure are recorded
            // in that order.
            dialog.testConnection();
            enter(dialog, 0, m_dir->filePath(u"nowhere.db"_s), {});
            dialog.testConnection();
            // The window is left without OK, so any change to the connection or the ini file could
            // only come from the tries themselves.
            return int(QDialog::Rejected);
        });
        QCOMPARE(messages.shown().size(), 2);
        QCOMPARE(messages.shown().at(0).kind, tavo::MessageKind::Information);
        QCOMPARE(messages.shown().at(0).text,
                 u"연결되었습니다: "_s + QDir::toNativeSeparators(m_file->sqlitePath()));
        QCOMPARE(messages.shown().at(1).kind, tavo::MessageKind::Error);
        QVERIFY(messages.shown().at(1).text.startsWith(u"데이터베이스에 연결할 수 없습니다.\n"_s));
        QCOMPARE(form.sharedConnection().connectionName(), connection);
        // Trying stores nothing.
        QCOMPARE(QSettings(iniPath(), QSettings::IniFormat).value(u"Database/path"_s).toString(),
                 m_file->sqlitePath());
    }

    void passwordIsAskedAndNeverStored()
    {
        if (!tavo::test::serverConfigured())
            QSKIP("no PostgreSQL server configured");
        // Must exist before the GRANT below, which covers only the tables present at that moment.
        ScratchDb server(u"psql"_s);
        QSqlQuery admin(server.db());
        admin.exec(u"DROP ROLE IF EXISTS %1"_s.arg(passwordRole));
        QVERIFY2(admin.exec(u"CREATE ROLE %1 LOGIN PASSWORD '%2'"_s.arg(passwordRole, rolePassword)),
                 qPrintable(admin.lastError().text()));
        // A login the program works with reads its tables (the schema version first).
        QVERIFY2(admin.exec(u"GRANT ALL ON ALL TABLES IN SCHEMA public TO %1"_s.arg(passwordRole)),
                 qPrintable(admin.lastError().text()));
        // Points libpq at a file that does not exist, so a password saved for the current user
        // can't answer in place of the question.
        qputenv("PGPASSFILE", m_dir->filePath(u"no-pgpass"_s).toLocal8Bit());
        ServerSettings login = tavo::test::testServer();
        login.user = passwordRole;
        {
            tavo::ServerFailure failure = tavo::ServerFailure::None;
            QString error;
            // The temporary QSqlDatabase dies at the end of this statement. removeDatabase() needs
            // that, since a handle still in existence would leave the connection in use.
            TMdbDataModule::openServer(login, u"probe"_s, &error, &failure).close();
            QSqlDatabase::removeDatabase(u"probe"_s);
            // A server that accepts the login without a password would never cause a question, so
            // the rest of the test would have nothing to check.
            if (failure == tavo::ServerFailure::None)
                QSKIP("the test cluster lets tavo_pw in without a password (started without its pg_hba line)");
            QCOMPARE(failure, tavo::ServerFailure::PasswordRequired);
        }
        store(1, m_file->sqlitePath(), login);
        // The first answer is refused and the second accepted, which gives two questions: one with
        // refused false, then one with refused true.
        m_passwords = {u"wrong"_s, rolePassword};
        ScriptedMessages messages;
        {
            // The form is destroyed at the end of this block, before the ini file is read, so
            // anything it writes while closing is included in the search.
            TMainForm form(environment());
            QVERIFY2(form.start(), qPrintable(messages.lastText()));
            QCOMPARE(m_passwordQuestions, (QList<bool>{false, true}));
            QCOMPARE(form.databaseStatusText(), serverText(login));
            // The window reconnects to the same login without asking again.
            runSettings(form, [&](TDatabaseSettingsForm& dialog) { return pressOk(dialog); });
            // Both queued answers are used up by now. Another question would raise the count to 3
            // and get no password, so the reconnect has to reuse the one already accepted.
            QCOMPARE(m_passwordQuestions.size(), 2);
            QCOMPARE(form.sharedConnection().userName(), passwordRole);
        }
        QFile ini(iniPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray stored = ini.readAll();
        // Finding the user name proves that the file holds the stored login, which gives the
        // missing password on the next line its meaning.
        QVERIFY(stored.contains(passwordRole.toUtf8()));
        QVERIFY(!stored.contains(rolePassword.toUtf8()));
        QVERIFY(!messages.texts().join(u'\n').contains(rolePassword));
        admin.exec(u"DROP ROLE IF EXISTS %1"_s.arg(passwordRole));
        qunsetenv("PGPASSFILE");
    }

    void copyToServerFromTheSettingsWindow()
    {
        if (!tavo::test::serverConfigured())
            QSKIP("no PostgreSQL server configured");
        ScratchDb server(u"psql"_s);
        // Two facilities here against one in the file: the question has to report 2, and the dumps
        // differ until a copy has really happened.
        tavo::test::insertSampleFacility(server.db(), u"서버댐"_s);
        tavo::test::insertSampleFacility(server.db(), u"서버댐2"_s);
        const QStringList serverBefore = dumpAll(server.db());
        store(0, m_file->sqlitePath());
        TMainForm form(environment());
        QVERIFY(form.start());

        ScriptedMessages messages;
        // Queues the reply to the confirmation question. It has to be set before the window runs,
        // because the question comes up inside copyToServer().
        messages.answer(false);
        // Starts as true so that the check below fails if the script never gets to read the
        // button.
        bool serverChosen = true;
        runSettings(form, [&](TDatabaseSettingsForm& dialog) {
            enter(dialog, 0, m_file->sqlitePath(), tavo::test::testServer());
            dialog.copyToServer(); // answered No
            serverChosen = child<QRadioButton>(dialog, u"rbServer"_s)->isChecked();
            return int(QDialog::Rejected);
        });
        QVERIFY(!serverChosen);
        QCOMPARE(messages.shown().size(), 1);
        const QString question = messages.lastText();
        // Before anything is overwritten, the user must see what would be lost, where it is, and
        // which file would replace it.
        QVERIFY2(question.contains(u"서버 %1에 있는 시설물 2개"_s.arg(serverText(tavo::test::testServer()))),
                 qPrintable(question));
        QVERIFY2(question.contains(QDir::toNativeSeparators(m_file->sqlitePath())), qPrintable(question));
        QCOMPARE(dumpAll(server.db()), serverBefore);

        // Empties the record, so the count below covers this run alone: the question and the
        // closing message make 2.
        messages.clear();
        messages.answer(true);
        runSettings(form, [&](TDatabaseSettingsForm& dialog) {
            enter(dialog, 0, m_file->sqlitePath(), tavo::test::testServer());
            dialog.copyToServer();
            serverChosen = child<QRadioButton>(dialog, u"rbServer"_s)->isChecked();
            return int(QDialog::Rejected);
        });
        QCOMPARE(messages.shown().size(), 2);
        QCOMPARE(messages.shown().last().kind, tavo::MessageKind::Information);
        QVERIFY2(messages.lastText().contains(u"테이블 %1개"_s.arg(tavo::schemaTableNames().size())),
                 qPrintable(messages.lastText()));
        // A finished copy selects the server in the window, but leaving with Rejected means the
        // selection is not applied.
        QVERIFY(serverChosen);
        // Equal dumps show a replacement and not a merge: the server's two facilities are gone and
        // the file's one is there.
        QCOMPARE(dumpAll(server.db()), dumpAll(m_file->db()));
        // The program still works on the file until the choice is confirmed.
        QCOMPARE(form.sharedConnection().driverName(), u"QSQLITE"_s);

        // A server nobody answers on: the Korean cause, the driver's words only as detail.
        messages.clear();
        ServerSettings silent = tavo::test::testServer();
        silent.port = 1;
        runSettings(form, [&](TDatabaseSettingsForm& dialog) {
            enter(dialog, 0, m_file->sqlitePath(), silent);
            dialog.copyToServer();
            return int(QDialog::Rejected);
        });
        // A single message that is already the error means no overwrite question was asked for a
        // server that can't be reached.
        QCOMPARE(messages.shown().size(), 1);
        const auto& refused = messages.shown().last();
        QVERIFY2(refused.text.startsWith(u"데이터베이스에 연결할 수 없습니다."_s), qPrintable(refused.text));
        // Checked before the next line, since an empty detail would count as contained in the
        // text.
        QVERIFY2(!refused.detail.isEmpty(), qPrintable(refused.text));
        QVERIFY2(!refused.text.contains(refused.detail), qPrintable(refused.text));
    }
};

// Supplies main() with an application object for the widgets. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestDatabaseSettings)
#include "tst_databasesettings.moc"
