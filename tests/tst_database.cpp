/*
 * Checks the database layer's schema, identifier allocation, statements, transactions and facility
 * loading on a real connection, once for each engine. Before each test row a new scratch database
 * is built for the current engine, and it is dropped afterwards, so row counts start from zero and
 * no test depends on another. Tests write through SqlStatement, whose bind calls chain and whose
 * exec reports failure by throwing DbError, and then read back through the same class or a row
 * count. The schema test instead queries the engine's own catalogue, so that its result does not
 * rest on the code it checks.
 */
#include "common/CommonUtils.h"
#include "common/FacilityRecord.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "support/TestDb.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;
using tavo::DbError;
using tavo::SqlStatement;

namespace {

// The tables and columns of the database as the program's statements use them,
// written out independently of the schema code. I integer, R real, T text.
const char* const expectedSchema[] = {
    "FCLT_INFO: FCLT_ID I, FCLT_NAME T, FCLT_TYPE_NAME T, REG_DATE T, DAM_TYPE T, CLASSIFICATION T, "
    "MAIN_USE T, MANAGE_AUTHORITY T, DAM_ADDRESS T, DAM_LOCATION T, COMPLETION_DATE T",
    "DAM_CMPX_FCLT: CMPX_FCLT_ID I, FCLT_ID I, CMPX_FCLT_NAME T, CMPX_FCLT_INDEX I, MANUAL_FLAG I",
    "DAM_INDV_FCLT: INDV_FCLT_ID I, FCLT_ID I, CMPX_FCLT_ID I, INDV_FCLT_NAME T, INDV_FCLT_INDEX I, "
    "MANUAL_FLAG I",
    "DAM_CMPX_SECTION: CMPX_SECTION_ID I, FCLT_ID I, INDV_FCLT_ID I, CMPX_SECTION_NAME T, "
    "CMPX_SECTION_INDEX I",
    "DAM_INDV_SECTION: INDV_SECTION_ID I, FCLT_ID I, CMPX_SECTION_ID I, INDV_SECTION_NAME T, "
    "INDV_SECTION_INDEX I, DRAWING_FILE T",
    "INSP_TIMES: INSP_TIME_ID I, FCLT_ID I, INSP_TIME_NAME T, INSP_TYPE_NAME T, INSP_START_DATE T, "
    "INSP_END_DATE T",
    "DEFECT_TYPE: DEFECT_TYPE_ID I, DEFECT_TYPE_NAME T, DEFECT_TYPE_UNIT T, DEFECT_EVAL_TYPE T",
    "EVAL_GRADE_FACTOR: FCLT_ID I, INDEX_1_A R, INDEX_1_B R, INDEX_1_C R, INDEX_1_D R, INDEX_1_E R, "
    "FACT_1_A R, FACT_1_B R, FACT_1_C R, FACT_1_D R, FACT_1_E R, INDEX_2_A R, INDEX_2_B R, "
    "INDEX_2_C R, INDEX_2_D R, INDEX_2_E R, FACT_2_A R, FACT_2_B R, FACT_2_C R, FACT_2_D R, "
    "FACT_2_E R, INDEX_3_A R, INDEX_3_B R, INDEX_3_C R, INDEX_3_D R, INDEX_3_E R, FACT_3_A R, "
    "FACT_3_B R, FACT_3_C R, FACT_3_D R, FACT_3_E R",
    "DEFECT_LIST: DEFECT_ID T, DEFECT_TYPE_ID I, DEFECT_INDEX I, INSP_TIME_ID I, DRAWING_ID I, "
    "DEFECT_WIDTH R, DEFECT_HEIGHT R, DEFECT_DESC T, INPUT_DATE T, EVAL_DEGREE T, FIXED_COMPLETE T",
    "DAM_EVAL_DEFECT: INDV_SECTION_ID I, INSP_TIME_ID I, DEFECT_TYPE_NAME T, EVAL_TYPE T, "
    "EVAL_GRADE T, EVAL_INDEX R, ADJUST_CFNT R, EVAL_CAL_VALUE R, TABLE_NO T, MANUAL_FLAG I, "
    "SORT_ORDER I",
    "DAM_EVAL_INDV_SECTION: INDV_SECTION_ID I, INSP_TIME_ID I, EVAL_GRADE T, EVAL_INDEX R, "
    "ADJUST_CFNT R, PRIORITY R, EVAL_CAL_VALUE R, EVAL_CAL_VALUE2 R, TABLE_NO T, REMARK T",
    "DAM_EVAL_CMPX_SECTION: CMPX_SECTION_ID I, INSP_TIME_ID I, EVAL_GRADE T, EVAL_INDEX R, "
    "CMPX_SECTION_LENGTH R, EVAL_CAL_VALUE R, TABLE_NO T, REMARK T",
    "DAM_EVAL_STBT_ITEMS: INDV_FCLT_ID I, INSP_TIME_ID I, STBT_EVAL_ITEM_NAME T, EVAL_GRADE T, "
    "EVAL_INDEX R, REMARK T",
    "DAM_EVAL_INDV_FCLT: INDV_FCLT_ID I, INSP_TIME_ID I, EVAL_GRADE T, EVAL_INDEX R, ADJUST_CFNT R, "
    "PRIORITY R, ADJUST_VALUE R, CAL_VALUE R, TABLE_NO T, REMARK T, MANUAL_FLAG I",
    "DAM_EVAL_CMPX_FCLT: FCLT_ID I, CMPX_FCLT_ID I, INSP_TIME_ID I, CMPX_FCLT_NAME T, EVAL_GRADE T, "
    "EVAL_INDEX R, ADJUST_CFNT R, PRIORITY R, ADJUST_VALUE R, CAL_VALUE R, REMARK T, MANUAL_FLAG I, "
    "SORT_ORDER I, TABLE_NO T",
};

// Folds the engines' differing type names into the three letters of expectedSchema, so one list
// serves both. INTEGER and bigint contain INT and give I, double precision gives R, and whatever
// is left, varchar or an empty type included, gives T. INT is tested first, so a type name
// containing both INT and REAL would count as I.
QString typeLetter(const QString& declared)
{
    const QString t = declared.toUpper();
    if (t.contains(u"INT"_s))
        return u"I"_s;
    if (t.contains(u"REAL"_s) || t.contains(u"DOUBLE"_s))
        return u"R"_s;
    return u"T"_s;
}

// "TABLE: COL T, ..." as the connected database describes the table.
QString describeTable(const QSqlDatabase& db, const QString& table)
{
    QStringList columns;
    QSqlQuery q(db);
    if (tavo::engineOf(db) == tavo::Engine::Sqlite) {
        q.exec(u"PRAGMA table_info(%1)"_s.arg(table));
        while (q.next())
            columns << q.value(u"name"_s).toString() + u' ' + typeLetter(q.value(u"type"_s).toString());
    } else {
        // PostgreSQL stores unquoted names in lower case, so the table name is lowered for the
        // lookup and the column names are raised again for the comparison. Without ORDER BY the
        // columns could arrive in another order and the joined text would differ.
        q.prepare(u"SELECT column_name, data_type FROM information_schema.columns "
                  "WHERE table_schema = 'public' AND table_name = :T ORDER BY ordinal_position"_s);
        q.bindValue(u":T"_s, table.toLower());
        q.exec();
        while (q.next())
            columns << q.value(0).toString().toUpper() + u' ' + typeLetter(q.value(1).toString());
    }
    // A table that does not exist yields no rows, so the result is just the name and a colon,
    // which can't equal an expected line.
    return table + u": "_s + columns.join(u", "_s);
}

// Sets just the identifier, the facility and a name, so the other columns must accept being left
// out. Callers choose the identifier, and rows are told apart by it alone.
void insertInspectionTime(const QSqlDatabase& db, int id)
{
    SqlStatement(db, u"INSERT INTO INSP_TIMES (INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME) "
                     "VALUES (:INSP_TIME_ID, :FCLT_ID, :INSP_TIME_NAME)"_s)
        .bind(u":INSP_TIME_ID"_s, id)
        .bind(u":FCLT_ID"_s, 0)
        .bind(u":INSP_TIME_NAME"_s, u"1차"_s)
        .exec();
}

} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    // The returned QSqlDatabase is a handle to the shared connection, not a second connection. It
    // may be used only between init() and cleanup(), while m_scratch is set.
    QSqlDatabase db() const { return m_scratch->db(); }

private slots:
    // Global data rows multiply with a test's own rows: the seven rows of nextIdentifier run seven
    // times for each engine.
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        // QtTest calls init() before every data row, not just every function, so rows of one test
        // can't see each other's inserts.
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
    }
    // Runs after a failed row as well, so the scratch database is released before the next one is
    // made.
    void cleanup() { m_scratch.reset(); }

    void schemaHasExactlyTheProgramsTables()
    {
        QStringList expected;
        for (const char* line : expectedSchema)
            expected << QString::fromUtf8(line);
        // Adjacent string literals join silently, so a comma lost between two tables would merge
        // them into one entry. The count catches this before the longer comparison.
        QCOMPARE(expected.size(), 15);
        QStringList actual;
        for (const QString& line : expected)
            actual << describeTable(db(), line.section(u':', 0, 0));
        // Compares whole lines, so a column that is missing, added, renamed, moved or of another
        // type class fails here, with the table's name in the message.
        QCOMPARE(actual, expected);
        QVERIFY(tavo::missingTables(db()).isEmpty());
    }

    void realsKeepDoublePrecision()
    {
        // Both values would be altered by a single precision column: 0.1 would come back as about
        // 0.1000000015. QCOMPARE allows doubles a relative difference of about 1e-12, far less
        // than that error of 1.5e-8, so such a column fails.
        SqlStatement(db(), u"INSERT INTO DAM_EVAL_CMPX_SECTION (CMPX_SECTION_ID, INSP_TIME_ID, "
                           "EVAL_INDEX, CMPX_SECTION_LENGTH) VALUES (:ID, :T, :E, :S)"_s)
            .bind(u":ID"_s, 1)
            .bind(u":T"_s, 0)
            .bind(u":E"_s, 3.3466666666666667)
            .bind(u":S"_s, 0.1)
            .exec();
        SqlStatement q(db(), u"SELECT EVAL_INDEX, CMPX_SECTION_LENGTH FROM DAM_EVAL_CMPX_SECTION"_s);
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.realValue(u"EVAL_INDEX"_s), 3.3466666666666667);
        QCOMPARE(q.realValue(u"CMPX_SECTION_LENGTH"_s), 0.1);
    }

    void nextIdentifier_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // The identifier expected while the table is still empty.
        QTest::addColumn<int>("fallback");
        QTest::newRow("facility") << u"FCLT_INFO"_s << u"FCLT_ID"_s << 0;
        QTest::newRow("complex facility") << u"DAM_CMPX_FCLT"_s << u"CMPX_FCLT_ID"_s << 0;
        QTest::newRow("individual facility") << u"DAM_INDV_FCLT"_s << u"INDV_FCLT_ID"_s << 0;
        QTest::newRow("complex member") << u"DAM_CMPX_SECTION"_s << u"CMPX_SECTION_ID"_s << 0;
        QTest::newRow("individual member") << u"DAM_INDV_SECTION"_s << u"INDV_SECTION_ID"_s << 0;
        QTest::newRow("inspection time") << u"INSP_TIMES"_s << u"INSP_TIME_ID"_s << 0;
        QTest::newRow("defect type") << u"DEFECT_TYPE"_s << u"DEFECT_TYPE_ID"_s << 7;
    }
    void nextIdentifier()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, fallback);
        // An empty table gives the fallback itself, not the fallback plus one.
        QCOMPARE(tavo::nextIdentifier(db(), table, column, fallback), fallback);
        // Table and column are put into the text because identifiers can't be bound. The larger
        // value goes in first: the highest plus one is 42, while the last inserted plus one would
        // be 4 and the row count 2.
        SqlStatement(db(), u"INSERT INTO %1 (%2) VALUES (:ID)"_s.arg(table, column)).bind(u":ID"_s, 41).exec();
        SqlStatement(db(), u"INSERT INTO %1 (%2) VALUES (:ID)"_s.arg(table, column)).bind(u":ID"_s, 3).exec();
        QCOMPARE(tavo::nextIdentifier(db(), table, column, fallback), 42);
    }

    void nextIdentifierCountsRowsOfTheOpenTransaction()
    {
        tavo::Transaction transaction(db());
        // The table is empty, so this row gets the fallback 0. The next call must see it although
        // it is not committed yet, and so returns 1; otherwise both rows would get the same
        // identifier.
        insertInspectionTime(db(), tavo::nextIdentifier(db(), u"INSP_TIMES"_s, u"INSP_TIME_ID"_s, 0));
        const int second = tavo::nextIdentifier(db(), u"INSP_TIMES"_s, u"INSP_TIME_ID"_s, 0);
        QCOMPARE(second, 1);
        insertInspectionTime(db(), second);
        QCOMPARE(tavo::nextIdentifier(db(), u"INSP_TIMES"_s, u"INSP_TIME_ID"_s, 0), 2);
        transaction.commit();
        QCOMPARE(tavo::test::rowCount(db(), u"INSP_TIMES"_s), 2);
    }

    void nextIdentifierRefusesOtherColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("unknown table") << u"USERS"_s << u"ID"_s;
        QTest::newRow("non-identifier column") << u"FCLT_INFO"_s << u"FCLT_NAME"_s;
        // FCLT_ID is a real column of DAM_CMPX_FCLT, but the identifier there is CMPX_FCLT_ID.
        // Checking table and column separately would let this pair through, so they must be
        // checked together.
        QTest::newRow("mixed pair") << u"DAM_CMPX_FCLT"_s << u"FCLT_ID"_s;
        QTest::newRow("injection") << u"FCLT_INFO; DROP TABLE FCLT_INFO"_s << u"FCLT_ID"_s;
    }
    void nextIdentifierRefusesOtherColumns()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QVERIFY_THROWS_EXCEPTION(DbError, tavo::nextIdentifier(db(), table, column, 0));
        // Shows that the refused call left the tables alone, which matters for the row whose table
        // name carries a second statement.
        QVERIFY(tavo::missingTables(db()).isEmpty());
    }

    void statementRefusesParametersThatDoNotMatch_data()
    {
        QTest::addColumn<QStringList>("bound");
        QTest::newRow("one unbound") << QStringList{u":INSP_TIME_ID"_s};
        QTest::newRow("one unknown") << QStringList{u":INSP_TIME_ID"_s, u":FCLT_ID"_s, u":OTHER"_s};
        // The name :FCLT occurs in the text as the start of :FCLT_ID, so a plain substring search
        // would take it for a known parameter.
        QTest::newRow("prefix only") << QStringList{u":INSP_TIME_ID"_s, u":FCLT"_s};
    }
    void statementRefusesParametersThatDoNotMatch()
    {
        QFETCH(QStringList, bound);
        SqlStatement statement(db(), u"DELETE FROM INSP_TIMES WHERE INSP_TIME_ID=:INSP_TIME_ID AND FCLT_ID=:FCLT_ID"_s);
        // Binding a wrong name must not throw yet: the mismatch is expected from exec(), when the
        // full set of bound names is known.
        for (const QString& name : bound)
            statement.bind(name, 1);
        QVERIFY_THROWS_EXCEPTION(DbError, statement.exec());
    }

    void placeholderNamesThatPrefixOthersBindSeparately()
    {
        insertInspectionTime(db(), 4);
        insertInspectionTime(db(), 5);
        // One name is the beginning of the other. If values were put in by replacing text,
        // :INSP_TIME_ID_1 could turn into 4_1; bound separately, the two conditions match rows 4
        // and 5 and the count is 2.
        SqlStatement q(db(), u"SELECT COUNT (*) AS N FROM INSP_TIMES WHERE INSP_TIME_ID = :INSP_TIME_ID "
                             "OR INSP_TIME_ID = :INSP_TIME_ID_1"_s);
        q.bind(u":INSP_TIME_ID"_s, 4).bind(u":INSP_TIME_ID_1"_s, 5).exec();
        QVERIFY(q.next());
        QCOMPARE(q.intValue(u"N"_s), 2);
    }

    // One prepared statement, run once per row, takes each run's values; a
    // name used twice gets its value in both places.
    void statementRunsAgainWithNewValues()
    {
        SqlStatement insert(db(), u"INSERT INTO INSP_TIMES (INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME, INSP_TYPE_NAME) "
                                  "VALUES (:T, :F, :N, :N)"_s);
        // Every name is bound again before each run. For t = 2 the row becomes 2, 20 and the text
        // ending in 2, stored in both name columns.
        for (int t = 1; t <= 3; ++t)
            insert.bind(u":T"_s, t).bind(u":F"_s, 10 * t).bind(u":N"_s, u"점검 %1"_s.arg(t)).exec();
        SqlStatement q(db(), u"SELECT INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME, INSP_TYPE_NAME FROM INSP_TIMES "
                             "WHERE INSP_TIME_ID >= :LOW ORDER BY INSP_TIME_ID"_s);
        // The same SELECT runs twice: from 1 it gives three rows, from 3 just one.
        for (int low : {1, 3}) {
            q.bind(u":LOW"_s, low).exec();
            for (int t = low; t <= 3; ++t) {
                QVERIFY(q.next());
                QCOMPARE(q.intValue(u"INSP_TIME_ID"_s), t);
                QCOMPARE(q.intValue(u"FCLT_ID"_s), 10 * t);
                QCOMPARE(q.textValue(u"INSP_TIME_NAME"_s), u"점검 %1"_s.arg(t));
                QCOMPARE(q.textValue(u"INSP_TYPE_NAME"_s), u"점검 %1"_s.arg(t));
            }
            // No row may be left over, neither from this run nor from the previous one.
            QVERIFY(!q.next());
        }
    }

    void placeholdersIgnoreQuotesAndCasts()
    {
        // The colons inside the string literal, inside the quoted identifier and in the :: cast
        // are no placeholders. :A stands directly after the equals sign and appears twice, yet the
        // set holds it once, which leaves two names.
        const auto names = SqlStatement::placeholders(
            u"SELECT ':NOT', \"a:b\", X::TEXT FROM T WHERE A=:A AND B = :B_1 AND C=:A"_s);
        QCOMPARE(names, (QSet<QString>{u":A"_s, u":B_1"_s}));
    }

    void failingStatementCarriesTheDriversText()
    {
        // Uses try and catch rather than the throwing macro because the text of the error is
        // examined too.
        try {
            SqlStatement(db(), u"SELECT NO_SUCH_COLUMN FROM FCLT_INFO"_s).exec();
            QFAIL("no error thrown");
        } catch (const DbError& e) {
            // Case is ignored because PostgreSQL reports the unquoted column name in lower case.
            QVERIFY2(e.text().contains(u"NO_SUCH_COLUMN"_s, Qt::CaseInsensitive), qPrintable(e.text()));
        }
    }

    void transactionRollsBackWhenNotCommitted()
    {
        try {
            // Declared inside the try block so that its destructor runs while the exception
            // unwinds, before the count below. Declared outside, it would still be open at that
            // point.
            tavo::Transaction transaction(db());
            insertInspectionTime(db(), 1);
            // The table is missing, so this throws and commit() is never reached. The row inserted
            // just before must vanish with the rollback.
            SqlStatement(db(), u"INSERT INTO NO_SUCH_TABLE (A) VALUES (:A)"_s).bind(u":A"_s, 1).exec();
            transaction.commit();
            QFAIL("no error thrown");
        } catch (const DbError&) {
        }
        QCOMPARE(tavo::test::rowCount(db(), u"INSP_TIMES"_s), 0);
        // The connection is usable again after the rollback.
        tavo::Transaction again(db());
        insertInspectionTime(db(), 2);
        again.commit();
        QCOMPARE(tavo::test::rowCount(db(), u"INSP_TIMES"_s), 1);
    }

    void transactionsDoNotNest()
    {
        tavo::Transaction outer(db());
        // The outer transaction is still open on the same connection, so starting another must
        // throw. The outer one is never committed and ends with this scope, before cleanup()
        // releases the database.
        QVERIFY_THROWS_EXCEPTION(DbError, tavo::Transaction{db()});
    }

    void loadFacilityRecord()
    {
        // The stored texts carry spaces in front, behind or on both sides, and the load is
        // expected to trim them.
        SqlStatement(db(), u"INSERT INTO FCLT_INFO (FCLT_ID, FCLT_NAME, FCLT_TYPE_NAME, REG_DATE) "
                           "VALUES (:FCLT_ID, :FCLT_NAME, :FCLT_TYPE_NAME, :REG_DATE)"_s)
            .bind(u":FCLT_ID"_s, 3)
            .bind(u":FCLT_NAME"_s, u"  소양강댐 "_s)
            .bind(u":FCLT_TYPE_NAME"_s, u" 다목적댐"_s)
            .bind(u":REG_DATE"_s, u"20070315143000 "_s)
            .exec();
        FacilityInfoData record;
        tavo::loadFacilityRecord(db(), 3, record);
        QCOMPARE(record.id, 3);
        QCOMPARE(record.name, u"소양강댐"_s);
        QCOMPARE(record.typeName, u"다목적댐"_s);
        QCOMPARE(record.regDate, u"20070315143000"_s);
        QCOMPARE(record.unused, -1);

        // No row has identifier 99. The texts of the earlier load must be cleared, or the caller
        // would show facility 3 under another number.
        tavo::loadFacilityRecord(db(), 99, record);
        QVERIFY(record.name.isEmpty());
        QVERIFY(record.typeName.isEmpty());
        QVERIFY(record.regDate.isEmpty());

        // A failing query keeps the record the caller had.
        record.name = u"kept"_s;
        // The copy shares its connection with db(), so closing it closes the scratch connection as
        // well. This step therefore has to come last in the test.
        QSqlDatabase closed = db();
        closed.close();
        // The load must return normally here, since an escaping exception would fail the test.
        tavo::loadFacilityRecord(closed, 3, record);
        QCOMPARE(record.name, u"kept"_s);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
