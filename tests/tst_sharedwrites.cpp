// Two clients on one data set. Each race is made certain rather than likely:
// a third connection holds the lock while both clients start, so that both
// have read the old state and wait; when it lets go they meet at the lock.

#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "evaluation/BatchCalc.h"
#include "evaluation/Step1Table.h"
#include "facility/FacilityStore.h"
#include "reference/DefectTypes.h"
#include "reference/DemoDam.h"
#include "reference/InspTimes.h"
#include "support/Fixtures.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <functional>
#include <set>

using namespace Qt::StringLiterals;
using tavo::test::ScratchDb;

namespace {

constexpr int DemoMembers = 1000;

// Records what each thread was told; the windows' message boxes are not
// shared between clients.
class ThreadMessages : public tavo::MessageSink
{
public:
    ThreadMessages() { m_previous = tavo::Messages::setSink(this); }
    ~ThreadMessages() override { tavo::Messages::setSink(m_previous); }
    void show(tavo::MessageKind, const QString&, const QString& text) override
    {
        QMutexLocker lock(&m_mutex);
        m_texts[QThread::currentThread()] << text;
    }
    bool ask(const QString&, const QString& text) override
    {
        show(tavo::MessageKind::Plain, {}, text);
        return false;
    }
    QStringList of(QThread* thread)
    {
        QMutexLocker lock(&m_mutex);
        return m_texts.value(thread);
    }

private:
    tavo::MessageSink* m_previous = nullptr;
    QMutex m_mutex;
    QHash<QThread*, QStringList> m_texts;
};

// A client: its own connection to the scratch database, in its own thread.
QSqlDatabase openClient(const ScratchDb& scratch, const QString& name)
{
    QString error;
    QSqlDatabase db = scratch.engine() == u"psql"_s
                          ? TMdbDataModule::openServer(tavo::test::testServer(), name, &error)
                          : TMdbDataModule::openSqlite(scratch.sqlitePath(), name, false, &error);
    if (!db.isOpen())
        qWarning("client connection failed: %s", qPrintable(error));
    return db;
}

class Client : public QThread
{
public:
    Client(const ScratchDb& scratch, QString name, std::function<QString(const QSqlDatabase&)> work)
        : m_scratch(scratch), m_name(std::move(name)), m_work(std::move(work))
    {
    }
    QString result; // what the work returned, or "InUse: "/"DbError: " and the error's text

protected:
    void run() override
    {
        {
            QSqlDatabase db = openClient(m_scratch, m_name);
            try {
                result = m_work(db);
            } catch (const tavo::DbError& e) {
                result = (e.inUse() ? u"InUse: "_s : u"DbError: "_s) + e.text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }

private:
    const ScratchDb& m_scratch;
    QString m_name;
    std::function<QString(const QSqlDatabase&)> m_work;
};

// Until the given number of sessions wait for an advisory lock (PostgreSQL
// shows them); SQLite shows no waiters, so the clients get a moment instead.
void waitForWaiters(const QSqlDatabase& db, int count)
{
    if (db.driverName() != u"QPSQL"_s) {
        QThread::msleep(700);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 4000) {
        QSqlQuery q(db);
        q.exec(u"SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted"_s);
        if (q.next() && q.value(0).toInt() >= count)
            return;
        QThread::msleep(20);
    }
    QFAIL("the clients never waited for the lock");
}

int scalar(const QSqlDatabase& db, const QString& sql, int facility, int insp)
{
    tavo::SqlStatement q(db, sql);
    q.bind(u":FCLT_ID"_s, facility).bind(u":INSP_TIME_ID"_s, insp).exec();
    return q.next() ? q.intValue(u"N"_s) : -1;
}

// The rows a step's generation leaves for a facility and inspection time.
int stepRows(const QSqlDatabase& db, int step, int facility, int insp)
{
    static const QString sql[] = {
        u"SELECT COUNT(*) AS N FROM DAM_EVAL_DEFECT e, DAM_INDV_SECTION s WHERE e.INDV_SECTION_ID = s.INDV_SECTION_ID AND s.FCLT_ID = :FCLT_ID AND e.INSP_TIME_ID = :INSP_TIME_ID"_s,
        u"SELECT COUNT(*) AS N FROM DAM_EVAL_INDV_SECTION e, DAM_INDV_SECTION s WHERE e.INDV_SECTION_ID = s.INDV_SECTION_ID AND s.FCLT_ID = :FCLT_ID AND e.INSP_TIME_ID = :INSP_TIME_ID"_s,
        u"SELECT COUNT(*) AS N FROM DAM_EVAL_CMPX_SECTION e, DAM_CMPX_SECTION s WHERE e.CMPX_SECTION_ID = s.CMPX_SECTION_ID AND s.FCLT_ID = :FCLT_ID AND e.INSP_TIME_ID = :INSP_TIME_ID"_s,
    };
    return scalar(db, sql[step - 2], facility, insp);
}

int firstInspection(const QSqlDatabase& db, int facility)
{
    return scalar(db, u"SELECT MIN(INSP_TIME_ID) AS N FROM INSP_TIMES WHERE FCLT_ID = :FCLT_ID AND -1 < :INSP_TIME_ID"_s,
                  facility, 0);
}

tavo::BatchOutcome batch(const QSqlDatabase& db, int step, int facility, int insp)
{
    tavo::StepStatus status = tavo::recountStepStatus(db, facility, insp);
    const tavo::EvalContext context{5 - step, -1, facility, insp};
    return tavo::runBatchCalculation(db, context, tavo::loadGradeFactors(db, facility), status);
}

// The importance of every step-3 row entered, as a user does before step 4.
void enterImportance(const QSqlDatabase& db, int insp)
{
    tavo::SqlStatement(db, u"UPDATE DAM_EVAL_INDV_SECTION SET ADJUST_CFNT = 1, PRIORITY = 1, "
                           "EVAL_CAL_VALUE = 1, EVAL_CAL_VALUE2 = EVAL_INDEX WHERE INSP_TIME_ID = :INSP_TIME_ID"_s)
        .bind(u":INSP_TIME_ID"_s, insp)
        .exec();
}

QString outcomeName(tavo::BatchOutcome outcome)
{
    switch (outcome) {
    case tavo::BatchOutcome::Done:
        return u"Done"_s;
    case tavo::BatchOutcome::Refused:
        return u"Refused"_s;
    case tavo::BatchOutcome::InUse:
        return u"InUse"_s;
    case tavo::BatchOutcome::RolledBack:
        return u"RolledBack"_s;
    default:
        return u"NoNode"_s;
    }
}

// tavo-cli started on the scratch database, the server one through a
// settings file of its own.
class CliRun
{
public:
    CliRun(const ScratchDb& scratch, const QString& configDir, QStringList args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (scratch.engine() == u"psql"_s) {
            const ServerSettings server = tavo::test::testServer();
            QSettings ini(configDir + u"/BRANEK/TAVO.ini"_s, QSettings::IniFormat);
            ini.setValue(u"Server/host"_s, server.host);
            ini.setValue(u"Server/port"_s, server.port);
            ini.setValue(u"Server/user"_s, server.user);
            ini.setValue(u"Server/catalog"_s, server.catalog);
            ini.sync();
            env.insert(u"XDG_CONFIG_HOME"_s, configDir);
            args << u"--server"_s;
        } else {
            args << u"--db"_s << scratch.sqlitePath();
        }
        m_process.setProcessEnvironment(env);
        m_process.start(QString::fromUtf8(TAVO_CLI_PATH), args);
    }
    // Exit code and stderr once it ended.
    std::pair<int, QString> finish()
    {
        if (!m_process.waitForFinished(60000))
            return {-1, u"still running"_s};
        return {m_process.exitCode(), QString::fromUtf8(m_process.readAllStandardError()).trimmed()};
    }

private:
    QProcess m_process;
};

// tavo-cli transfer from a file into the scratch database, stopped before
// its commit for holdMs (TAVO_TEST_HOLD) when holdMs > 0.
class TransferRun
{
public:
    TransferRun(const ScratchDb& target, const QString& configDir, const QString& sourceFile, int holdMs)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QStringList args{u"transfer"_s, u"--from-db"_s, sourceFile, u"--replace"_s};
        if (target.engine() == u"psql"_s) {
            env.insert(u"XDG_CONFIG_HOME"_s, configDir);
            tavo::test::serverConfigEnvironment(configDir);
            args << u"--to-server"_s;
        } else {
            args << u"--to-db"_s << target.sqlitePath();
        }
        if (holdMs > 0)
            env.insert(u"TAVO_TEST_HOLD"_s, u"transfer-copied:%1"_s.arg(holdMs));
        m_process.setProcessEnvironment(env);
        m_process.start(QString::fromUtf8(TAVO_CLI_PATH), args);
    }
    // Until the transfer holds before its commit, its locks taken.
    bool waitForHold()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 60000) {
            if (m_err.contains("hold transfer-copied"))
                return true;
            if (!m_process.waitForReadyRead(200) && m_process.state() == QProcess::NotRunning)
                break;
            m_err += m_process.readAllStandardError();
        }
        return false;
    }
    std::pair<int, QString> finish()
    {
        if (!m_process.waitForFinished(60000))
            return {-1, u"still running"_s};
        m_err += m_process.readAllStandardError();
        return {m_process.exitCode(), QString::fromUtf8(m_err).trimmed()};
    }

private:
    QProcess m_process;
    QByteArray m_err;
};

} // namespace

class TestSharedWrites : public QObject
{
    Q_OBJECT
    std::unique_ptr<ScratchDb> m_scratch;
    QSqlDatabase db() const { return m_scratch->db(); }

private slots:
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<ScratchDb>(engine);
    }
    void cleanup() { m_scratch.reset(); }

    // Two batches of one step started together, for steps 2, 3 and 4 in
    // turn: one generates, the other waits, then finds the rows and is
    // refused; the rows are those of one run, as a second dam with the same
    // data shows.
    void simultaneousBatchesGenerateOnce()
    {
        const int raced = tavo::createDemoDam(db(), {DemoMembers, 7}).facilityId;
        const int single = tavo::createDemoDam(db(), {DemoMembers, 7}).facilityId;
        const int racedInsp = firstInspection(db(), raced);
        const int singleInsp = firstInspection(db(), single);
        for (int step = 2; step <= 4; ++step) {
            if (step == 4) {
                enterImportance(db(), racedInsp);
                enterImportance(db(), singleInsp);
            }
            QCOMPARE(batch(db(), step, single, singleInsp), tavo::BatchOutcome::Done);
            const int oneRun = stepRows(db(), step, single, singleInsp);
            QVERIFY(oneRun > 20); // step 4: one row per complex member

            ThreadMessages messages;
            std::vector<std::unique_ptr<Client>> clients;
            {
                tavo::Transaction holder(db(), tavo::WriteLock::evaluation(racedInsp));
                for (int i = 0; i < 2; ++i) {
                    clients.push_back(std::make_unique<Client>(
                        *m_scratch, u"client-%1"_s.arg(i), [=](const QSqlDatabase& c) {
                            return outcomeName(batch(c, step, raced, racedInsp));
                        }));
                    clients.back()->start();
                }
                waitForWaiters(db(), 2);
                holder.commit();
            }
            // The second finds the rows, or, when the first takes longer than
            // the wait, is told that the data is in use.
            QStringList outcomes;
            for (auto& client : clients) {
                QVERIFY(client->wait(60000));
                outcomes << client->result;
                const QStringList told = messages.of(client.get());
                if (client->result == u"Refused"_s)
                    QCOMPARE(told, QStringList{tavo::alreadyBatchedMessage(step)});
                else if (client->result == u"InUse"_s)
                    QCOMPARE(told, QStringList{tavo::dataInUseMessage()});
                else
                    QCOMPARE(told, QStringList{});
            }
            QCOMPARE(outcomes.count(u"Done"_s), 1);
            QCOMPARE(outcomes.count(u"Refused"_s) + outcomes.count(u"InUse"_s), 1);
            QCOMPARE(stepRows(db(), step, raced, racedInsp), oneRun);
        }
    }

    // A client whose status is stale (read before another client's batch)
    // finds the rows inside its transaction: refused, nothing added, and its
    // flag set so that the button is no longer offered.
    void staleStatusIsDecidedUnderTheLock()
    {
        tavo::test::ScriptedMessages messages;
        const int facility = tavo::createDemoDam(db()).facilityId;
        const int insp = firstInspection(db(), facility);
        tavo::StepStatus stale = tavo::recountStepStatus(db(), facility, insp);
        QCOMPARE(batch(db(), 2, facility, insp), tavo::BatchOutcome::Done);
        const int rows = stepRows(db(), 2, facility, insp);
        messages.clear();

        const tavo::EvalContext context{3, -1, facility, insp};
        QCOMPARE(tavo::runBatchCalculation(db(), context, tavo::loadGradeFactors(db(), facility), stale),
                 tavo::BatchOutcome::Refused);
        QCOMPARE(messages.texts(), QStringList{u"이미 일괄 계산된 단계입니다: 2단계"_s});
        QVERIFY(stale.step2);
        QCOMPARE(stepRows(db(), 2, facility, insp), rows);
    }

    // A lock another client keeps past the wait: the writer is refused with
    // the "in use" message and changes nothing; a batch and a store alike.
    void lockHeldPastTheWaitRefusesTheWriter()
    {
        const int facility = tavo::createDemoDam(db()).facilityId;
        const int insp = firstInspection(db(), facility);
        const QStringList times = tavo::test::dumpTable(db(), u"INSP_TIMES"_s);

        ThreadMessages messages;
        QElapsedTimer timer;
        tavo::Transaction holder(db(), tavo::WriteLock::evaluation(insp));
        tavo::Transaction::lock(db(), tavo::WriteLock::identifiers());
        Client batchClient(*m_scratch, u"batch-client"_s, [=](const QSqlDatabase& c) {
            return outcomeName(batch(c, 2, facility, insp));
        });
        Client storeClient(*m_scratch, u"store-client"_s, [=](const QSqlDatabase& c) {
            tavo::storeNewInspectionTime(c, facility, {u"3차"_s, u"정기"_s, {}, {}});
            return u"stored"_s;
        });
        timer.start();
        batchClient.start();
        storeClient.start();
        QVERIFY(batchClient.wait(30000));
        QVERIFY(storeClient.wait(30000));
        const qint64 waited = timer.elapsed();
        holder.commit();

        QCOMPARE(batchClient.result, u"InUse"_s);
        QCOMPARE(messages.of(&batchClient), QStringList{tavo::dataInUseMessage()});
        QVERIFY2(storeClient.result.startsWith(u"InUse: "_s), qPrintable(storeClient.result));
        QVERIFY(waited >= (tavo::Transaction::LockWaitSeconds - 1) * 1000);
        QCOMPARE(stepRows(db(), 2, facility, insp), 0);
        QCOMPARE(tavo::test::dumpTable(db(), u"INSP_TIMES"_s), times);
    }

    // Two clients allocating the next identifier of the same table while a
    // third is in the middle of it: every store gets its own identifier.
    void identifiersStayUnique_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("inspection time") << u"insp"_s;
        QTest::newRow("defect type") << u"type"_s;
        QTest::newRow("facility (wizard)") << u"facility"_s;
        QTest::newRow("member (member dialog)") << u"member"_s;
        QTest::newRow("defect") << u"defect"_s;
    }
    void identifiersStayUnique()
    {
        QFETCH(QString, kind);
        const tavo::test::SampleFacility sample = tavo::test::insertSampleFacility(db());
        const int facility = sample.facilityId;
        const std::vector<DftTypeData> types = tavo::loadDefectTypes(db());
        static const QHash<QString, std::pair<QString, QString>> tables = {
            {u"insp"_s, {u"INSP_TIMES"_s, u"INSP_TIME_ID"_s}},
            {u"type"_s, {u"DEFECT_TYPE"_s, u"DEFECT_TYPE_ID"_s}},
            {u"facility"_s, {u"FCLT_INFO"_s, u"FCLT_ID"_s}},
            {u"member"_s, {u"DAM_CMPX_FCLT"_s, u"CMPX_FCLT_ID"_s}},
            {u"defect"_s, {u"DEFECT_LIST"_s, u"DEFECT_ID"_s}},
        };
        const auto [table, column] = tables.value(kind);
        const int before = tavo::test::rowCount(db(), table);

        // What each client stores; the defects of both clients carry the same
        // time stamp, as when two engineers press save in one millisecond.
        const QString sameMillisecond = u"202601011200000000"_s;
        auto store = [=](const QSqlDatabase& c, int client) {
            ElementNode node;
            node.data.name = u"새 시설 %1"_s.arg(client);
            node.data.isNew = 1;
            tavo::DefectRow defect;
            defect.number = u"1"_s;
            defect.typeName = types.front().name;
            defect.degree = u"c"_s;
            defect.defectId = sameMillisecond;
            defect.fixed = u"N"_s;
            defect.inspTimeId = sample.inspectionTimes[client];
            defect.added = true;
            defect.description = u"동시 저장"_s;
            if (kind == u"insp"_s)
                tavo::storeNewInspectionTime(c, facility, {u"%1차"_s.arg(client), u"정기"_s, {}, {}});
            else if (kind == u"type"_s)
                tavo::storeNewDefectType(c, {u"손상 %1"_s.arg(client), u"m"_s, u"국부결함"_s});
            else if (kind == u"facility"_s)
                tavo::registerFacility(c, {u"댐 %1"_s.arg(client)}, u"20260101000000"_s, {node});
            else if (kind == u"member"_s)
                tavo::storeMemberTree(c, facility, {node});
            else
                tavo::saveDefectList(c, sample.individualMembers[client], sample.inspectionTimes[client],
                                     {defect}, types);
            return u"stored"_s;
        };

        std::vector<std::unique_ptr<Client>> clients;
        {
            tavo::Transaction holder(db());
            tavo::Transaction::lock(db(), tavo::WriteLock::identifiers());
            for (int i = 0; i < 2; ++i) {
                clients.push_back(std::make_unique<Client>(
                    *m_scratch, u"client-%1"_s.arg(i), [=](const QSqlDatabase& c) { return store(c, i); }));
                clients.back()->start();
            }
            waitForWaiters(db(), 2);
            holder.commit();
        }
        for (auto& client : clients) {
            QVERIFY(client->wait(60000));
            QCOMPARE(client->result, u"stored"_s);
        }
        // A defect list replaces the member's one sample defect.
        const int added = kind == u"defect"_s ? 0 : 2;
        QCOMPARE(tavo::test::rowCount(db(), table), before + added);
        QSqlQuery ids(db());
        QVERIFY(ids.exec(u"SELECT COUNT(DISTINCT %1) FROM %2"_s.arg(column, table)));
        QVERIFY(ids.next());
        QCOMPARE(ids.value(0).toInt(), before + added);
        if (kind == u"defect"_s) {
            QVERIFY(ids.exec(u"SELECT COUNT(*) FROM DEFECT_LIST WHERE DEFECT_DESC = '동시 저장'"_s));
            QVERIFY(ids.next());
            QCOMPARE(ids.value(0).toInt(), 2);
        }
    }

    // The issue as a user meets it: tavo-cli runs started together. Two
    // batches: exit 0 and exit 1 with the refusal, the rows of one run. Two
    // demos: two whole dams. A batch behind a lock kept past the wait: exit 1,
    // "in use".
    void cliRunsStartedTogether()
    {
        QTemporaryDir config;
        const int raced = tavo::createDemoDam(db(), {300, 3}).facilityId;
        const int single = tavo::createDemoDam(db(), {300, 3}).facilityId;
        const int racedInsp = firstInspection(db(), raced);
        const int singleInsp = firstInspection(db(), single);
        QCOMPARE(batch(db(), 2, single, singleInsp), tavo::BatchOutcome::Done);
        const QStringList batchArgs = {u"batch"_s, u"--step"_s, u"2"_s, u"--facility"_s,
                                       QString::number(raced), u"--insp"_s, QString::number(racedInsp)};
        {
            std::vector<std::unique_ptr<CliRun>> runs;
            {
                tavo::Transaction holder(db(), tavo::WriteLock::evaluation(racedInsp));
                for (int i = 0; i < 2; ++i)
                    runs.push_back(std::make_unique<CliRun>(*m_scratch, config.path(), batchArgs));
                waitForWaiters(db(), 2);
                holder.commit();
            }
            QList<std::pair<int, QString>> ends = {runs[0]->finish(), runs[1]->finish()};
            std::sort(ends.begin(), ends.end());
            QCOMPARE(ends[0].first, 0);
            QCOMPARE(ends[1], std::pair(1, tavo::alreadyBatchedMessage(2)));
            QCOMPARE(stepRows(db(), 2, raced, racedInsp), stepRows(db(), 2, single, singleInsp));
        }
        {
            const int facilities = tavo::test::rowCount(db(), u"FCLT_INFO"_s);
            const int members = tavo::test::rowCount(db(), u"DAM_INDV_SECTION"_s);
            std::vector<std::unique_ptr<CliRun>> runs;
            {
                tavo::Transaction holder(db());
                tavo::Transaction::lock(db(), tavo::WriteLock::identifiers());
                for (int i = 0; i < 2; ++i)
                    runs.push_back(std::make_unique<CliRun>(*m_scratch, config.path(),
                                                            QStringList{u"demo"_s, u"--members"_s, u"300"_s, u"--seed"_s, u"3"_s}));
                waitForWaiters(db(), 2);
                holder.commit();
            }
            for (auto& run : runs)
                QCOMPARE(run->finish().first, 0);
            QCOMPARE(tavo::test::rowCount(db(), u"FCLT_INFO"_s), facilities + 2);
            QCOMPARE(tavo::test::rowCount(db(), u"DAM_INDV_SECTION"_s), members + 600);
        }
        {
            const QStringList step3 = {u"batch"_s, u"--step"_s, u"3"_s, u"--facility"_s,
                                       QString::number(raced), u"--insp"_s, QString::number(racedInsp)};
            tavo::Transaction holder(db(), tavo::WriteLock::evaluation(racedInsp));
            CliRun run(*m_scratch, config.path(), step3);
            QCOMPARE(run.finish(), std::pair(1, tavo::dataInUseMessage()));
            holder.commit();
            QCOMPARE(stepRows(db(), 3, raced, racedInsp), 0);
        }
    }

    // A batch started while a transfer replaces the data set waits for it and
    // decides on the transferred rows: the source had step 2 done already,
    // so the batch is refused and the rows are the source's, never twice.
    void batchDuringATransferSeesTheTransferredData()
    {
        QTemporaryDir config;
        ScratchDb source(u"sqlite"_s);
        const int facility = tavo::createDemoDam(source.db(), {300, 3}).facilityId;
        const int insp = firstInspection(source.db(), facility);
        QCOMPARE(batch(source.db(), 2, facility, insp), tavo::BatchOutcome::Done);
        const int transferred = stepRows(source.db(), 2, facility, insp);
        // The target holds the same dam, its step 2 not done yet.
        QCOMPARE(tavo::createDemoDam(db(), {300, 3}).facilityId, facility);

        ThreadMessages messages;
        TransferRun transfer(*m_scratch, config.path(), source.sqlitePath(), 1500);
        QVERIFY(transfer.waitForHold());
        Client batchClient(*m_scratch, u"batch-client"_s, [=](const QSqlDatabase& c) {
            return outcomeName(batch(c, 2, facility, insp));
        });
        batchClient.start();
        const auto [code, err] = transfer.finish();
        QVERIFY2(code == 0, qPrintable(err));
        QVERIFY(batchClient.wait(60000));
        QCOMPARE(batchClient.result, u"Refused"_s);
        QCOMPARE(messages.of(&batchClient), QStringList{tavo::alreadyBatchedMessage(2)});
        QCOMPARE(stepRows(db(), 2, facility, insp), transferred);
    }

    // A transfer into a data set another writer holds waits, then is refused
    // with the "in use" message and changes nothing.
    void transferBehindAWriterIsRefused()
    {
        QTemporaryDir config;
        ScratchDb source(u"sqlite"_s);
        tavo::createDemoDam(source.db());
        const int facility = tavo::createDemoDam(db()).facilityId;
        const QStringList before = tavo::test::dumpTable(db(), u"FCLT_INFO"_s);
        {
            tavo::Transaction holder(db(), tavo::WriteLock::evaluation(firstInspection(db(), facility)));
            TransferRun transfer(*m_scratch, config.path(), source.sqlitePath(), 0);
            const auto [code, err] = transfer.finish();
            QCOMPARE(code, 1);
            QVERIFY2(err.startsWith(tavo::dataInUseMessage()), qPrintable(err));
            holder.commit();
        }
        QCOMPARE(tavo::test::dumpTable(db(), u"FCLT_INFO"_s), before);
    }

    // Another program reading the file while a batch commits: the commit
    // waits for the reader as any lock, then the batch is refused with the
    // "in use" message (exit 1) and leaves nothing.
    void commitBehindAReaderIsInUse()
    {
        if (m_scratch->engine() != u"sqlite"_s)
            QSKIP("a reader holds no lock a commit waits for on the server");
        QTemporaryDir config;
        const int facility = tavo::createDemoDam(db(), {300, 3}).facilityId;
        const int insp = firstInspection(db(), facility);
        QSqlDatabase reader = openClient(*m_scratch, u"reader"_s);
        {
            QSqlQuery read(reader);
            QVERIFY(read.exec(u"BEGIN"_s));
            QVERIFY(read.exec(u"SELECT COUNT(*) FROM DEFECT_LIST"_s) && read.next());
            QElapsedTimer timer;
            timer.start();
            CliRun run(*m_scratch, config.path(),
                       {u"batch"_s, u"--step"_s, u"2"_s, u"--facility"_s, QString::number(facility),
                        u"--insp"_s, QString::number(insp)});
            QCOMPARE(run.finish(), std::pair(1, tavo::dataInUseMessage()));
            QVERIFY(timer.elapsed() >= (tavo::Transaction::LockWaitSeconds - 1) * 1000);
            QVERIFY(read.exec(u"ROLLBACK"_s));
        }
        reader.close();
        reader = {};
        QSqlDatabase::removeDatabase(u"reader"_s);
        QCOMPARE(stepRows(db(), 2, facility, insp), 0);
    }

    // A recalculation behind another user's save of the importances W: it
    // waits for the lock and carries over what that user committed.
    void recalculationCarriesWhatWasSavedMeanwhile()
    {
        const int facility = tavo::createDemoDam(db()).facilityId;
        const int insp = firstInspection(db(), facility);
        QCOMPARE(batch(db(), 2, facility, insp), tavo::BatchOutcome::Done);
        QCOMPARE(batch(db(), 3, facility, insp), tavo::BatchOutcome::Done);
        const int complexMember = scalar(
            db(), u"SELECT MIN(dis.CMPX_SECTION_ID) AS N FROM DAM_INDV_SECTION dis, DAM_EVAL_INDV_SECTION e "
                  "WHERE e.INDV_SECTION_ID = dis.INDV_SECTION_ID AND dis.FCLT_ID = :FCLT_ID AND e.INSP_TIME_ID = :INSP_TIME_ID"_s,
            facility, insp);
        const QString importances =
            u"SELECT MIN(e.PRIORITY) AS N FROM DAM_EVAL_INDV_SECTION e, DAM_INDV_SECTION dis WHERE "
            "e.INDV_SECTION_ID = dis.INDV_SECTION_ID AND dis.CMPX_SECTION_ID = %1 AND dis.FCLT_ID = :FCLT_ID "
            "AND e.INSP_TIME_ID = :INSP_TIME_ID"_s.arg(complexMember);
        QCOMPARE(scalar(db(), importances, facility, insp), 0);

        QSemaphore saved;
        Client other(*m_scratch, u"other-user"_s, [&](const QSqlDatabase& c) {
            tavo::Transaction transaction(c, tavo::WriteLock::evaluation(insp));
            tavo::SqlStatement(c, u"UPDATE DAM_EVAL_INDV_SECTION SET PRIORITY = 77 WHERE INSP_TIME_ID = :INSP_TIME_ID"_s)
                .bind(u":INSP_TIME_ID"_s, insp)
                .exec();
            saved.release();
            QThread::msleep(800);
            transaction.commit();
            return u"saved"_s;
        });
        other.start();
        QVERIFY(saved.tryAcquire(1, 30000));
        tavo::test::ScriptedMessages messages;
        const tavo::EvalContext context{2, complexMember, facility, insp};
        QCOMPARE(tavo::runRecalculation(db(), context, tavo::loadGradeFactors(db(), facility),
                                        tavo::recountStepStatus(db(), facility, insp)),
                 tavo::RecalcOutcome::Done);
        QVERIFY(other.wait(30000));
        QCOMPARE(other.result, u"saved"_s);
        QCOMPARE(scalar(db(), importances, facility, insp), 77);
    }

    // The batch's message says what happened in Korean; the database's own
    // text is its detail.
    void batchFailureNamesTheDatabaseError()
    {
        tavo::test::ScriptedMessages messages;
        const int facility = tavo::createDemoDam(db()).facilityId;
        const int insp = firstInspection(db(), facility);
        QSqlQuery q(db());
        if (m_scratch->engine() == u"psql"_s) {
            QVERIFY(q.exec(u"CREATE OR REPLACE FUNCTION refuse_rows() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'rows refused'; END $$ LANGUAGE plpgsql"_s));
            QVERIFY(q.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON DAM_EVAL_DEFECT FOR EACH ROW EXECUTE FUNCTION refuse_rows()"_s));
        } else {
            QVERIFY(q.exec(u"CREATE TRIGGER refuse BEFORE INSERT ON DAM_EVAL_DEFECT BEGIN SELECT RAISE(ABORT, 'rows refused'); END"_s));
        }
        QCOMPARE(batch(db(), 2, facility, insp), tavo::BatchOutcome::RolledBack);
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().first().kind, tavo::MessageKind::Error);
        const QString text = messages.lastText();
        QVERIFY2(text.startsWith(u"데이터베이스 오류로 일괄 계산을 취소했습니다.\r\n"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"rows refused"_s), qPrintable(text));
        QVERIFY2(messages.shown().first().detail.contains(u"rows refused"_s),
                 qPrintable(messages.shown().first().detail));
        QCOMPARE(stepRows(db(), 2, facility, insp), 0);
        if (m_scratch->engine() == u"psql"_s) {
            QVERIFY(q.exec(u"DROP TRIGGER refuse ON DAM_EVAL_DEFECT"_s));
            QVERIFY(q.exec(u"DROP FUNCTION refuse_rows()"_s));
        }
    }
};

QTEST_GUILESS_MAIN(TestSharedWrites)
#include "tst_sharedwrites.moc"
