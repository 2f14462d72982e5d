// Commands stopped where it hurts most: killed at a chosen point of their work
// (TAVO_TEST_HOLD stops them there), or left waiting for a server that no
// longer answers. Nothing half-made may stay behind.

#include "db/MdbDataModule.h"
#include "db/SqlStatement.h"
#include "reference/DemoDam.h"
#include "support/Fixtures.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

using namespace Qt::StringLiterals;
using tavo::test::ScratchDb;

namespace {

// tavo-cli started with a hold point; readable until it stops there.
class HeldRun
{
public:
    HeldRun(const QStringList& args, const QString& point, const QStringList& environment = {})
        : m_point(point.section(u':', 0, 0).toUtf8())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"TAVO_TEST_HOLD"_s, point);
        for (const QString& entry : environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        m_process.setProcessEnvironment(env);
        m_process.start(QString::fromUtf8(TAVO_CLI_PATH), args);
    }
    ~HeldRun()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // The id of the process that stopped at the point; 0 when none did.
    qint64 waitForHold()
    {
        const QByteArray mark = "hold " + m_point + ' ';
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            m_err += m_process.readAllStandardError();
            const qsizetype at = m_err.indexOf(mark);
            if (at >= 0 && m_err.indexOf('\n', at) > at)
                return m_err.mid(at + mark.size(), m_err.indexOf('\n', at) - at - mark.size()).toLongLong();
            if (m_process.state() == QProcess::NotRunning)
                break;
            m_process.waitForReadyRead(100);
        }
        qWarning("no hold at %s: %s", m_point.constData(), m_err.constData());
        return 0;
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    std::pair<int, QString> finish(int timeoutMs)
    {
        if (!m_process.waitForFinished(timeoutMs))
            return {-1, u"still running"_s};
        m_err += m_process.readAllStandardError();
        return {m_process.exitCode(), QString::fromUtf8(m_err)};
    }

private:
    QByteArray m_point;
    QProcess m_process;
    QByteArray m_err;
};

// Whether the process has ended (a zombie waiting to be reaped counts).
bool processGone(qint64 pid, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QFile status(u"/proc/%1/status"_s.arg(pid));
        if (!status.open(QIODevice::ReadOnly) || status.readAll().contains("State:\tZ"))
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

int facilities(const QSqlDatabase& db)
{
    return tavo::test::rowCount(db, u"FCLT_INFO"_s);
}

} // namespace

class TestInterruptions : public QObject
{
    Q_OBJECT

private slots:
    // A command killed at a point in the middle of its work leaves no file
    // of its target's name, and its next run clears what the killed one left
    // and succeeds.
    void killedCommandsLeaveNothingHalf_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("point");
        QTest::newRow("init-db, schema built") << u"init-db"_s << u"database-file-built"_s;
        QTest::newRow("transfer to a new file, rows copied") << u"transfer"_s << u"transfer-copied"_s;
        QTest::newRow("report, page drawn") << u"report"_s << u"file-written"_s;
    }
    void killedCommandsLeaveNothingHalf()
    {
        QFETCH(QString, command);
        QFETCH(QString, point);
        ScratchDb source(u"sqlite"_s);
        const tavo::test::SampleFacility sample = tavo::test::insertSampleFacility(source.db());
        QTemporaryDir out;
        const QString target = out.filePath(command == u"report"_s ? u"table.pdf"_s : u"TAVODB.db"_s);
        QStringList args{command};
        if (command == u"init-db"_s)
            args << u"--db"_s << target;
        else if (command == u"transfer"_s)
            args << u"--from-db"_s << source.sqlitePath() << u"--to-db"_s << target;
        else
            args << u"--facility"_s << QString::number(sample.facilityId) << u"--insp"_s
                 << QString::number(sample.inspectionTimes.at(0)) << u"--level"_s << u"3"_s << u"--node"_s
                 << QString::number(sample.individualMembers.at(0)) << u"--out"_s << target << u"--db"_s
                 << source.sqlitePath();
        {
            HeldRun run(args, point);
            const qint64 held = run.waitForHold();
            QVERIFY(held > 0);
            run.kill();
            // The print helper, which held, dies with tavo-cli.
            QVERIFY2(processGone(held, 5000), "the process that held outlived tavo-cli");
        }
        QVERIFY(!QFileInfo::exists(target));
        if (command == u"report"_s) {
            QCOMPARE(filesIn(out.path()), QStringList());
            return;
        }
        // What the killed run left: its partial file (and its journal).
        const QStringList left = filesIn(out.path());
        QVERIFY(!left.isEmpty());
        for (const QString& name : left)
            QVERIFY2(name.startsWith(u"TAVODB.db.new-"_s), qPrintable(name));
        const auto again = tavo::test::runCli(args);
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QCOMPARE(filesIn(out.path()), QStringList{u"TAVODB.db"_s});
    }

    // demo is one transaction: killed after the registration, it leaves no
    // dam without its inspection times and defects.
    void killedDemoLeavesNoDam_data() { tavo::test::addEngineData(); }
    void killedDemoLeavesNoDam()
    {
        QFETCH(QString, engine);
        ScratchDb scratch(engine);
        QTemporaryDir config;
        QStringList args{u"demo"_s};
        QStringList environment;
        if (engine == u"psql"_s) {
            environment << tavo::test::serverConfigEnvironment(config.path());
            args << u"--server"_s;
        } else {
            args << u"--db"_s << scratch.sqlitePath();
        }
        {
            HeldRun run(args, u"demo-registered"_s, environment);
            QVERIFY(run.waitForHold() > 0);
            run.kill();
        }
        // The server notices the lost client at once; the file's journal is
        // rolled back by its next reader.
        QTRY_COMPARE_WITH_TIMEOUT(facilities(scratch.db()), 0, 10000);
        QCOMPARE(tavo::test::rowCount(scratch.db(), u"DAM_INDV_SECTION"_s), 0);
    }

    // A server that stops answering in the middle of a command (its process
    // stopped): the command ends after the statement time-out with the
    // Korean message, exit 2, and nothing is stored.
    void frozenServerEndsTheCommand()
    {
#ifndef Q_OS_UNIX
        QSKIP("needs POSIX signals");
#else
        if (!tavo::test::serverConfigured())
            QSKIP("no test server (TAVO_TEST_PG_PORT)");
        ScratchDb scratch(u"psql"_s);
        QTemporaryDir config;
        const QString environment = tavo::test::serverConfigEnvironment(config.path());
        {
            QSettings ini(config.filePath(u"BRANEK/TAVO.ini"_s), QSettings::IniFormat);
            ini.setValue(u"Server/statementTimeout"_s, 1);
        }
        HeldRun run({u"demo"_s, u"--server"_s}, u"demo-registered:1000"_s, {environment});
        QVERIFY(run.waitForHold() > 0);
        // The command's server process: the other session in its transaction.
        QSqlQuery find(scratch.db());
        QVERIFY(find.exec(u"SELECT pid FROM pg_stat_activity WHERE datname = current_database() "
                          "AND pid <> pg_backend_pid() AND state LIKE 'idle in transaction%'"_s));
        QVERIFY(find.next());
        const pid_t backend = pid_t(find.value(0).toLongLong());
        if (::kill(backend, SIGSTOP) != 0)
            QSKIP(qPrintable(u"cannot stop the server's process %1 as this user (%2)"_s.arg(backend).arg(errno)));
        QElapsedTimer timer;
        timer.start();
        const auto [code, err] = run.finish(60000);
        const qint64 waited = timer.elapsed();
        ::kill(backend, SIGCONT);
        QCOMPARE(code, 2);
        QVERIFY2(err.contains(u"서버가 1초 안에 응답하지 않아 작업을 멈췄습니다."_s), qPrintable(err));
        QVERIFY2(waited < 30000, qPrintable(QString::number(waited)));
        QTRY_COMPARE_WITH_TIMEOUT(facilities(scratch.db()), 0, 10000);
#endif
    }
};

QTEST_GUILESS_MAIN(TestInterruptions)
#include "tst_interruptions.moc"
