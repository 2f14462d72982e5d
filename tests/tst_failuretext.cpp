// Database failures as the user reads them: one Korean sentence that says
// what to do, the driver's own words only as the detail; and results that do
// not depend on the server's collation.

#include "db/DbError.h"
#include "db/FailureText.h"
#include "db/SqlStatement.h"
#include "evaluation/GradeRules.h"
#include "evaluation/Step2Table.h"
#include "support/Fixtures.h"
#include "support/TestDb.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using tavo::DbFailure;

// Registers DbFailure with Qt's meta-type system, so that it can be a column of a data table and
// be read back by QFETCH. The macro has to stand outside any namespace and class.
Q_DECLARE_METATYPE(tavo::DbFailure)

class TestFailureText : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    // Valid only between init() and cleanup(): outside a running test m_scratch is null and this
    // would dereference it.
    QSqlDatabase db() const { return m_scratch->db(); }

private slots:
    // Global data: each test below runs once per engine row, and driverFailures() once per engine
    // and data row, although its own checks need no database.
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        // Read here for the database and again, by the same column name, in the tests that skip or
        // prepare something for one engine.
        QFETCH_GLOBAL(QString, engine);
        // QtTest calls init() before each data row as well as each test, so changes such as the
        // altered collation or the added defects are not carried into the next run.
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
    }
    // Runs after a failed or skipped test too. Queries and statements are locals of the tests, so
    // they are gone before their connection is released here.
    void cleanup() { m_scratch.reset(); }

    // What the drivers report (SQLite's result codes, PostgreSQL's SQLSTATEs,
    // libpq's connection texts without a code) and what the user is told.
    void driverFailures_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<DbFailure>("failure");
        // Keeps the values in the order of the columns above; QtTest checks each streamed value
        // against its column's type. A {} for the code gives an empty string, the case where only
        // the text can decide.
        auto row = [](const char* name, const QString& code, const QString& text, DbFailure failure) {
            QTest::newRow(name) << code << text << failure;
        };
        row("sqlite busy", u"5"_s, u"database is locked"_s, DbFailure::InUse);
        // SQLite's extended codes keep the primary code in the low byte: 517 = 2 * 256 + 5, so it
        // has to be classed like 5. In the same way 1032 = 4 * 256 + 8 is read-only.
        row("sqlite busy, extended", u"517"_s, u"database is locked"_s, DbFailure::InUse);
        row("sqlite file is not a database", u"26"_s, u"file is not a database"_s, DbFailure::NotADatabase);
        row("sqlite corrupt", u"11"_s, u"database disk image is malformed"_s, DbFailure::Damaged);
        row("sqlite read-only", u"8"_s, u"attempt to write a readonly database"_s, DbFailure::ReadOnly);
        row("sqlite read-only, extended", u"1032"_s, u"attempt to write a readonly database"_s,
            DbFailure::ReadOnly);
        row("sqlite disk full", u"13"_s, u"database or disk is full"_s, DbFailure::DiskFull);
        row("sqlite i/o error", u"10"_s, u"disk I/O error"_s, DbFailure::IoError);
        row("sqlite cannot open", u"14"_s, u"unable to open database file"_s, DbFailure::CannotOpen);
        // 2067 = 8 * 256 + 19, an extended form of SQLite's constraint code 19, which has no row
        // of its own here.
        row("sqlite unique key", u"2067"_s, u"UNIQUE constraint failed: FCLT_INFO.FCLT_ID"_s,
            DbFailure::Constraint);
        row("sqlite no such table", u"1"_s, u"no such table: FCLT_INFO"_s, DbFailure::Other);
        // Without a code the known phrase has to be found inside a longer text: here Qt's words
        // follow it, in the next row Korean ones.
        row("text only: locked", {}, u"database is locked Unable to fetch row"_s, DbFailure::InUse);
        row("text only: not a database", {}, u"file is not a database 구문을 실행할 수 없음"_s,
            DbFailure::NotADatabase);
        row("pg lock timeout", u"55P03"_s, u"canceling statement due to lock timeout"_s, DbFailure::InUse);
        row("pg deadlock", u"40P01"_s, u"deadlock detected"_s, DbFailure::InUse);
        row("pg connection failure", u"08006"_s, u"server closed the connection unexpectedly"_s,
            DbFailure::ConnectionLost);
        row("pg server shut down", u"57P01"_s, u"terminating connection due to administrator command"_s,
            DbFailure::ConnectionLost);
        row("pg no such database", u"3D000"_s, u"FATAL:  database \"NOPE\" does not exist"_s,
            DbFailure::CatalogMissing);
        // A server speaking Korean is still understood by its code.
        row("pg no such database, Korean server", u"3D000"_s, u"치명적오류:  \"NOPE\" 데이터베이스 없음"_s,
            DbFailure::CatalogMissing);
        // This row and the next share SQLSTATE class 28 but expect different failures, so the
        // first two characters of a code are not enough to decide.
        row("pg wrong password", u"28P01"_s, u"password authentication failed for user \"kim\""_s,
            DbFailure::PasswordRefused);
        row("pg login refused", u"28000"_s, u"no pg_hba.conf entry for host"_s, DbFailure::LoginRefused);
        row("pg unique key", u"23505"_s, u"duplicate key value violates unique constraint"_s,
            DbFailure::Constraint);
        row("pg disk full", u"53100"_s, u"could not extend file: No space left on device"_s,
            DbFailure::DiskFull);
        row("pg read-only transaction", u"25006"_s, u"cannot execute UPDATE in a read-only transaction"_s,
            DbFailure::ReadOnly);
        // A missing privilege counts as read-only, while 42P01 below, of the same class 42, is
        // Other, as SQLite's missing table is.
        row("pg no privilege", u"42501"_s, u"permission denied for table fclt_info"_s, DbFailure::ReadOnly);
        row("pg no such table", u"42P01"_s, u"relation \"fclt_info\" does not exist"_s, DbFailure::Other);
        row("libpq connection refused", {},
            u"connection to server at \"127.0.0.1\", port 25999 failed: Connection refused\n"
            "\tIs the server running on that host and accepting TCP/IP connections?"_s,
            DbFailure::Unreachable);
        // The same words as in the row with 3D000, now without the code: both ways have to end in
        // the same failure.
        row("libpq no such database", {}, u"FATAL:  database \"NOPE\" does not exist"_s,
            DbFailure::CatalogMissing);
        row("libpq no password", {}, u"fe_sendauth: no password supplied"_s, DbFailure::PasswordRequired);
        // The line break and tab inside this text must survive into the detail, since only its
        // ends are trimmed in the comparison below.
        row("libpq server gone", {}, u"server closed the connection unexpectedly\n"
                                     "\tThis probably means the server terminated abnormally"_s,
            DbFailure::ConnectionLost);
        row("libpq no connection", {}, u"no connection to the server"_s, DbFailure::ConnectionLost);
    }
    void driverFailures()
    {
        QFETCH(QString, code);
        QFETCH(QString, driverText);
        QFETCH(DbFailure, failure);
        QCOMPARE(tavo::classifyDbFailure(code, driverText), failure);

        // The flag is true only for lock rows that carry a code. For "text only: locked" it is
        // false and the code empty, so the sentence can come from nothing but the text.
        const tavo::DbError error(driverText, failure == DbFailure::InUse && !code.isEmpty(), code);
        const tavo::FailureText shown = tavo::describeDbFailure(error);
        QCOMPARE(shown.text, tavo::dbFailureSentence(failure));
        QCOMPARE(shown.detail, driverText.trimmed());
        // section(0, 1) takes the first two blank-separated fields, "database is" from "database
        // is locked". Looking for this beginning also catches a sentence that quotes the driver
        // only in part.
        QVERIFY2(!shown.text.contains(driverText.section(u' ', 0, 1)), qPrintable(shown.text));
    }

    // Each failure has its own sentence, and all but the lock say what to do.
    void sentencesAreDistinct()
    {
        QSet<QString> seen;
        // Relies on the enumerators running from 0 without gaps and on Other being the last; one
        // added after Other would not be checked.
        for (int i = 0; i <= int(DbFailure::Other); ++i) {
            const auto failure = DbFailure(i);
            const QString sentence = tavo::dbFailureSentence(failure);
            QVERIFY2(!seen.contains(sentence), qPrintable(sentence));
            seen.insert(sentence);
            // The lock has to use the shared message word for word. For the others the advice must
            // also be non-empty, because endsWith() is true for an empty string and would hide a
            // missing advice.
            if (failure == DbFailure::InUse)
                QCOMPARE(sentence, tavo::dataInUseMessage());
            else
                QVERIFY2(sentence.endsWith(tavo::dbFailureAdvice(failure)) &&
                             !tavo::dbFailureAdvice(failure).isEmpty(),
                         qPrintable(sentence));
        }
    }

    // Failures the engines really raise reach the user as their sentence.
    void realFailures()
    {
        // The INSERT ... SELECT below copies existing rows with their own keys. On an empty table
        // it would insert nothing, raise nothing and end in QFAIL.
        tavo::test::insertSampleFacility(db());
        try {
            tavo::SqlStatement(db(), u"INSERT INTO FCLT_INFO (FCLT_ID, FCLT_NAME) "
                                     "SELECT FCLT_ID, FCLT_NAME FROM FCLT_INFO"_s)
                .exec();
            QFAIL("a second row with the same key was stored");
        } catch (const tavo::DbError& e) {
            // Goes through the error the engine itself raised, so code and text are the driver's
            // real ones and not those typed into the table above.
            const tavo::FailureText shown = tavo::describeDbFailure(e);
            QCOMPARE(shown.text, tavo::dbFailureSentence(DbFailure::Constraint));
            QCOMPARE(shown.detail, e.text().trimmed());
        }
    }

    // tavo-cli: the Korean sentences first, SQLite's words on the last line.
    void cliPrintsTheSentenceThenTheDriverText()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("a file database only");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"TAVODB.db"_s);
        QFile garbage(path);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        // The file must not be empty, since SQLite takes an empty file for a new database. These
        // bytes lack the header that a database file begins with.
        garbage.write(QByteArray(4096, 'x'));
        // Closing writes out the buffered bytes before the command line opens the file.
        garbage.close();
        // Facility and inspection 0 need not exist: the run is expected to stop at opening the
        // file.
        const auto result = tavo::test::runCli(
            {u"batch"_s, u"--db"_s, path, u"--facility"_s, u"0"_s, u"--insp"_s, u"0"_s, u"--step"_s, u"2"_s});
        QCOMPARE(result.exitCode, 2);
        const QStringList lines = result.err.trimmed().split(u'\n');
        // Guards at(1) below and makes sure that the first line, the sentence and the driver's
        // line are three different lines.
        QVERIFY2(lines.size() >= 3, qPrintable(result.err));
        QCOMPARE(lines.first(), u"데이터베이스에 연결할 수 없습니다."_s);
        QVERIFY2(lines.at(1).startsWith(u"SQLite 데이터베이스 파일이 아닙니다: "_s), qPrintable(result.err));
        QVERIFY2(lines.last().contains(u"file is not a database"_s), qPrintable(result.err));
        // Stops before the last line, the only one that may hold the driver's words.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(!lines.at(i).contains(u"file is not a database"_s), qPrintable(result.err));
    }

    // Degrees "B" and "a" of one type on one member: the worst is "a" (byte
    // order), also where the server's collation puts "B" after "a".
    void worstDegreeIgnoresTheCollation()
    {
        QFETCH_GLOBAL(QString, engine);
        const auto sample = tavo::test::insertSampleFacility(db());
        const int member = sample.individualMembers.at(0);
        const int insp = sample.inspectionTimes.at(0);
        // Only PostgreSQL needs preparing; on SQLite the test goes straight on to the two degrees.
        if (engine == u"psql"_s) {
            // A plain QSqlQuery reports failure by its return value, where SqlStatement throws; a
            // failed lookup can thus lead to a skip.
            QSqlQuery q(db());
            if (!q.exec(u"SELECT 1 FROM pg_collation WHERE collname = 'ko-x-icu'"_s) || !q.next())
                QSKIP("this PostgreSQL server has no ICU collations (ko-x-icu)");
            // Changes the column itself, so that a plain MAX or ORDER BY on EVAL_DEGREE would
            // follow this collation.
            QVERIFY(q.exec(u"ALTER TABLE DEFECT_LIST ALTER COLUMN EVAL_DEGREE TYPE TEXT "
                           "COLLATE \"ko-x-icu\""_s));
            // The fixture shows the fault: this collation takes "B" as the larger.
            QVERIFY(q.exec(u"SELECT MAX(d COLLATE \"ko-x-icu\") FROM (VALUES ('a'), ('B')) v(d)"_s));
            QVERIFY(q.next());
            // Without this order the test would pass even if the evaluation did depend on the
            // collation, so it is skipped instead of proving nothing.
            if (q.value(0).toString() != u"B"_s)
                QSKIP("ko-x-icu does not sort \"B\" after \"a\" here");
        }
        tavo::SqlStatement(db(), u"UPDATE DEFECT_LIST SET EVAL_DEGREE = 'B' WHERE DEFECT_ID = :ID"_s)
            .bind(u":ID"_s, sample.defectIds.at(0))
            .exec();
        // Same member and inspection as the sample's first defect, so that the two degrees compete
        // for one result row.
        tavo::SqlStatement(db(), u"INSERT INTO DEFECT_LIST (DEFECT_ID, DEFECT_TYPE_ID, DEFECT_INDEX, "
                                 "INSP_TIME_ID, DRAWING_ID, EVAL_DEGREE, FIXED_COMPLETE) VALUES "
                                 "(:ID, 7, 1, :T, :M, 'a', 'N')"_s)
            .bind(u":ID"_s, u"200703159999900010"_s)
            .bind(u":T"_s, insp)
            .bind(u":M"_s, member)
            .exec();
        // Has to come after both defects are stored, as the grade read below is made from them.
        tavo::regenerateStep2(db(), sample.facilityId, member, insp,
                              tavo::loadGradeFactors(db(), sample.facilityId));
        tavo::SqlStatement grade(db(), u"SELECT EVAL_GRADE FROM DAM_EVAL_DEFECT "
                                       "WHERE INDV_SECTION_ID = :M AND INSP_TIME_ID = :T"_s);
        grade.bind(u":M"_s, member).bind(u":T"_s, insp).exec();
        QVERIFY(grade.next());
        // In byte order "a" (0x61) is above "B" (0x42). The degree is kept in its own case, not
        // turned into "A".
        QCOMPARE(grade.textValue(u"EVAL_GRADE"_s), u"a"_s);
        // A second row would mean that the two defects were not merged into one.
        QVERIFY(!grade.next());
    }
};

QTEST_MAIN(TestFailureText)
#include "tst_failuretext.moc"
