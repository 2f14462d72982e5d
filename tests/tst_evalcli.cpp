/*
 * Drives the batch and recalc commands through runCli and checks the exit code, the error text and
 * the rows left in the database. One database is seeded at the start, and the tests work on copies
 * of it, so a change made by one does not reach another. Results are compared as table dumps,
 * either with those of the core functions called directly or with a dump taken earlier from the
 * same file. A test that edits the file through TMdbDataModule disconnects before the next command
 * runs and connects again to read the outcome.
 */
#include "db/MdbDataModule.h"
#include "db/SqlStatement.h"
#include "evaluation/BatchCalc.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using tavo::test::runCli;

class TestEvalCli : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of the seeded database. After initTestCase it serves as a source for copies, so writing
    // to it would change the start state of later tests.
    QString m_seeded;

    // QFile::copy does not overwrite an existing file, so an earlier copy is removed first. The
    // refusal rows rely on this, because they reuse one file name.
    QString freshCopy(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        QFile::copy(m_seeded, path);
        return path;
    }

private slots:
    void initTestCase()
    {
        m_seeded = m_dir.filePath(u"seed.db"_s);
        QCOMPARE(runCli({u"init-db"_s, u"--db"_s, m_seeded}).exitCode, 0);
        const auto demo = runCli({u"demo"_s, u"--db"_s, m_seeded});
        QVERIFY2(demo.exitCode == 0, qPrintable(demo.err));
    }

    void batchGivesTheRowsOfTheButton()
    {
        // Both copies come from the same seed, so a difference between the final dumps can be put
        // down to the calculation path.
        const QString viaCli = freshCopy(u"cli.db"_s);
        const QString viaCore = freshCopy(u"core.db"_s);
        const auto result = runCli({u"batch"_s, u"--step"_s, u"2"_s, u"--facility"_s, u"0"_s,
                                    u"--insp"_s, u"0"_s, u"--db"_s, viaCli});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));

        TMdbDataModule cliDb, coreDb;
        cliDb.setDatabasePath(viaCli);
        coreDb.setDatabasePath(viaCore);
        QVERIFY(cliDb.Connect(0) && coreDb.Connect(0));
        tavo::StepStatus status = tavo::recountStepStatus(coreDb.sharedConnection(), 0, 0);
        tavo::EvalContext context{3, -1, 0, 0};
        const auto factors = tavo::loadGradeFactors(coreDb.sharedConnection(), 0);
        QCOMPARE(tavo::runBatchCalculation(coreDb.sharedConnection(), context, factors, status),
                 tavo::BatchOutcome::Done);
        const QStringList rows = tavo::test::dumpTable(cliDb.sharedConnection(), u"DAM_EVAL_DEFECT"_s);
        // Two empty dumps would compare equal, so the rows must exist before the comparison means
        // anything.
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows, tavo::test::dumpTable(coreDb.sharedConnection(), u"DAM_EVAL_DEFECT"_s));
    }

    void refusalsExitOneWithTheProgramsMessage_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // The first row uses this list twice: as the preparation that must succeed and as the
        // repeat that must be refused.
        const QStringList step2 = {u"batch"_s, u"--step"_s, u"2"_s, u"--facility"_s, u"0"_s, u"--insp"_s, u"0"_s};
        QTest::newRow("step already generated") << step2 << step2 << u"이미 일괄 계산된 단계입니다"_s;
        QTest::newRow("step 4 before step 3")
            << QStringList{} << QStringList{u"batch"_s, u"--step"_s, u"4"_s, u"--facility"_s, u"0"_s, u"--insp"_s, u"0"_s}
            << u"복합부재 상태평가가 이루어지지 않았습니다."_s;
        QTest::newRow("recalc before batch")
            << QStringList{} << QStringList{u"recalc"_s, u"--step"_s, u"2"_s, u"--facility"_s, u"0"_s, u"--node"_s, u"0"_s, u"--insp"_s, u"0"_s}
            << u"개별부재 상태평가 배치처리 이전임"_s;
        QTest::newRow("unknown inspection time")
            << QStringList{} << QStringList{u"batch"_s, u"--step"_s, u"2"_s, u"--facility"_s, u"0"_s, u"--insp"_s, u"77"_s}
            << u"등록된 점검차수가 없습니다."_s;
    }
    void refusalsExitOneWithTheProgramsMessage()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QString path = freshCopy(u"refusal.db"_s);
        // An empty list means the refused command meets the seeded state directly. The database
        // option is added here because the path is not known when the data rows are built.
        if (!before.isEmpty())
            QCOMPARE(runCli(before + QStringList{u"--db"_s, path}).exitCode, 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Read after the preparing command, so the later comparison covers the effect of the
        // refused command alone.
        const QByteArray stored = file.readAll();
        file.close();
        const auto result = runCli(args + QStringList{u"--db"_s, path});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compares the whole file byte for byte, so a write to a table other than the evaluation
        // ones would be noticed too.
        QCOMPARE(file.readAll(), stored);
    }

    void recalcRegeneratesOneMember()
    {
        const QString path = freshCopy(u"recalc.db"_s);
        QCOMPARE(runCli({u"batch"_s, u"--step"_s, u"2"_s, u"--facility"_s, u"0"_s, u"--insp"_s, u"0"_s, u"--db"_s, path}).exitCode, 0);
        TMdbDataModule module;
        module.setDatabasePath(path);
        QVERIFY(module.Connect(0));
        const QSqlDatabase db = module.sharedConnection();
        const QStringList generated = tavo::test::dumpTable(db, u"DAM_EVAL_DEFECT"_s);
        // Puts 9 in place of the generated values of member 0. The expected dump was taken just
        // before, so it still holds what recalc has to restore.
        tavo::SqlStatement(db, u"UPDATE DAM_EVAL_DEFECT SET ADJUST_CFNT = 9, EVAL_CAL_VALUE = 9 WHERE INDV_SECTION_ID = 0"_s).exec();
        module.Disconnect(0);
        const auto result = runCli({u"recalc"_s, u"--step"_s, u"2"_s, u"--facility"_s, u"0"_s, u"--node"_s, u"0"_s,
                                    u"--insp"_s, u"0"_s, u"--db"_s, path});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QVERIFY(module.Connect(0));
        QCOMPARE(tavo::test::dumpTable(module.sharedConnection(), u"DAM_EVAL_DEFECT"_s), generated);
    }

    void recalcOfStepThreeKeepsTheSavedWeights()
    {
        const QString path = freshCopy(u"recalc3.db"_s);
        for (const QString& step : {u"2"_s, u"3"_s})
            QCOMPARE(runCli({u"batch"_s, u"--step"_s, step, u"--facility"_s, u"0"_s, u"--insp"_s, u"0"_s, u"--db"_s, path}).exitCode, 0);
        TMdbDataModule module;
        module.setDatabasePath(path);
        QVERIFY(module.Connect(0));
        // Gives each member its own weight, for example 25 for ID 0 and 28 for ID 3, so a weight
        // reset to 0 stands out. The remark gives recalc something to clear.
        tavo::SqlStatement(module.sharedConnection(), u"UPDATE DAM_EVAL_INDV_SECTION SET PRIORITY = 25 + INDV_SECTION_ID, REMARK = 'x'"_s).exec();
        // Step 3 is recalculated per complex member, so the node is looked up from the lowest
        // evaluated individual member instead of being fixed.
        tavo::SqlStatement q(module.sharedConnection(), u"SELECT CMPX_SECTION_ID FROM DAM_INDV_SECTION WHERE INDV_SECTION_ID = (SELECT MIN(INDV_SECTION_ID) FROM DAM_EVAL_INDV_SECTION)"_s);
        q.exec();
        QVERIFY(q.next());
        const QString complexMember = QString::number(q.intValue(u"CMPX_SECTION_ID"_s));
        const QStringList before = tavo::test::dumpTable(module.sharedConnection(), u"DAM_EVAL_INDV_SECTION"_s);
        module.Disconnect(0);

        const auto result = runCli({u"recalc"_s, u"--step"_s, u"3"_s, u"--facility"_s, u"0"_s, u"--node"_s, complexMember,
                                    u"--insp"_s, u"0"_s, u"--db"_s, path});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QVERIFY(module.Connect(0));
        const QStringList after = tavo::test::dumpTable(module.sharedConnection(), u"DAM_EVAL_INDV_SECTION"_s);
        QCOMPARE(after.size(), before.size());
        // W carried over through the loaded records; the remark cleared.
        for (const QString& line : after)
            QVERIFY2(!line.contains(u"PRIORITY=0|"_s), qPrintable(line));
        // The earlier dump holds the remark 'x'. Had recalc left the table untouched, the dumps
        // would be equal and the checks above would still pass.
        QVERIFY(after != before);
    }
};

// Runs on QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestEvalCli)
#include "tst_evalcli.moc"
