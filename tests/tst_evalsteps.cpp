/*
 * Checks the inspection defect lists, the step-2 items derived from them and the batch run that
 * drives the steps, against a scratch database. Before a test runs, a new database is made for the
 * current engine, one dam is registered in it and the grade factors are loaded for that dam. A
 * test then stores defects, either through the program's own save or by direct insert where the
 * save would get in the way, calls the function under test, and compares both what the loads
 * return and what the tables hold. The ids in the dam record and the factors belong to that one
 * database, so nothing carries over from test to test.
 */
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "evaluation/BatchCalc.h"
#include "evaluation/Step1Table.h"
#include "evaluation/Step2Table.h"
#include "evaluation/Workspace.h"
#include "facility/FacilityStore.h"
#include "reference/DefectTypes.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QTest>

using namespace Qt::StringLiterals;
using tavo::DefectRow;
using tavo::SqlStatement;

namespace {

// Sets just the name and leaves the other data at its defaults. Children come in by value and are
// moved, so nested brace lists can spell out a whole tree in one expression.
ElementNode node(const QString& name, std::vector<ElementNode> children = {})
{
    ElementNode n;
    n.data.name = name;
    n.children = std::move(children);
    return n;
}

// One dam: 본댐 / 댐마루 / 상류부 with the members 블록1 and 블록2, inspection
// times 0 and 1, and the defect types 균열 (국부결함, m), 누수 (일반손상, 개소)
// and the built-in type 3.
struct Dam
{
    // The ids stay at -1 until makeDam reads them back from the database.
    int facility = -1;
    int complexMember = -1;
    int member1 = -1;
    int member2 = -1;
    // saveDefectList needs this list because a defect row carries its type by name while the table
    // stores an id.
    std::vector<DftTypeData> types;
};

// Registration hands back just the facility id, so the ids of the parts below it are queried
// afterwards. Inspection times come next because they refer to the facility, and the type list is
// loaded last, once its rows exist.
Dam makeDam(const QSqlDatabase& db)
{
    Dam dam;
    FacilityMasterData master;
    master.name = u"소양강댐"_s;
    master.typeName = u"사력댐"_s;
    dam.facility = tavo::registerFacility(
        db, master, u"20260101000000"_s,
        {node(u"본댐"_s, {node(u"댐마루"_s, {node(u"상류부"_s, {node(u"블록1"_s), node(u"블록2"_s)})})})});
    // The tree holds one complex member, so the first row is enough.
    SqlStatement ids(db, u"SELECT CMPX_SECTION_ID FROM DAM_CMPX_SECTION WHERE FCLT_ID = :F"_s);
    ids.bind(u":F"_s, dam.facility).exec();
    ids.next();
    dam.complexMember = ids.intValue(u"CMPX_SECTION_ID"_s);
    // The lower id becomes member1. Tests pair member1 with the name 블록1, which holds as long as
    // ids are given in the order of the tree.
    SqlStatement members(db, u"SELECT INDV_SECTION_ID FROM DAM_INDV_SECTION WHERE FCLT_ID = :F ORDER BY INDV_SECTION_ID"_s);
    members.bind(u":F"_s, dam.facility).exec();
    members.next();
    dam.member1 = members.intValue(u"INDV_SECTION_ID"_s);
    members.next();
    dam.member2 = members.intValue(u"INDV_SECTION_ID"_s);
    // The ids count from 0 and the names from 1: time 0 is 1차 점검 and time 1 is 2차 점검.
    for (int t : {0, 1})
        SqlStatement(db, u"INSERT INTO INSP_TIMES (INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME) VALUES (:T, :F, :N)"_s)
            .bind(u":T"_s, t).bind(u":F"_s, dam.facility).bind(u":N"_s, u"%1차 점검"_s.arg(t + 1)).exec();
    // The ids are fixed here because the tests insert defects by the literal numbers 3, 7 and 8.
    const QList<std::tuple<int, QString, QString, QString>> types = {
        {3, u"기본"_s, u"m"_s, u"국부결함"_s},
        {7, u"균열"_s, u"m"_s, u"국부결함"_s},
        {8, u"누수"_s, u"개소"_s, u"일반손상"_s},
    };
    for (const auto& [id, name, unit, evalType] : types)
        SqlStatement(db, u"INSERT INTO DEFECT_TYPE (DEFECT_TYPE_ID, DEFECT_TYPE_NAME, DEFECT_TYPE_UNIT, DEFECT_EVAL_TYPE) VALUES (:I, :N, :U, :E)"_s)
            .bind(u":I"_s, id).bind(u":N"_s, name).bind(u":U"_s, unit).bind(u":E"_s, evalType).exec();
    // Loading has to follow the inserts, or the three types would not be in the list.
    dam.types = tavo::loadDefectTypes(db);
    return dam;
}

// Builds a row in memory as the defect page would hold it. Nothing reaches the database until the
// row is passed to saveDefectList.
DefectRow defect(const QString& id, const QString& type, const QString& degree, int insp,
                 const QString& fixed = u"N"_s, const QString& unit = u"m"_s)
{
    DefectRow row;
    // The same for each row built here; a test that looks at numbering calls numberDefectRows
    // first.
    row.number = u"1"_s;
    row.defectId = id;
    row.typeName = type;
    row.degree = degree;
    row.inspTimeId = insp;
    row.fixed = fixed;
    row.unit = unit;
    // Fractional sizes, so that a value lost or cut to a whole number on its way through the table
    // shows up.
    row.width = 2.5;
    row.height = 0.3;
    return row;
}

// Writes straight to the table and so can store what a test needs regardless of the rules of the
// save: the built-in type 3, another member or any inspection time. Index, sizes and text are
// fixed because the tests using it do not look at them.
void insertDefect(const QSqlDatabase& db, const QString& id, int type, const QString& degree,
                  int insp, int member, const QString& fixed = u"N"_s)
{
    // The member id goes into DRAWING_ID; that column ties a defect to its member.
    SqlStatement(db, u"INSERT INTO DEFECT_LIST (DEFECT_ID, DEFECT_TYPE_ID, DEFECT_INDEX, INSP_TIME_ID, DRAWING_ID, DEFECT_WIDTH, DEFECT_HEIGHT, DEFECT_DESC, INPUT_DATE, EVAL_DEGREE, FIXED_COMPLETE) VALUES (:ID, :T, 1, :I, :M, 0, 0, '', 'm', :D, :F)"_s)
        .bind(u":ID"_s, id).bind(u":T"_s, type).bind(u":I"_s, insp).bind(u":M"_s, member)
        .bind(u":D"_s, degree).bind(u":F"_s, fixed).exec();
}

// Keeps the order of the rows, so comparing the result checks the order as well as the selection.
QStringList ids(const std::vector<DefectRow>& rows)
{
    QStringList list;
    for (const auto& r : rows)
        list << r.defectId;
    return list;
}

} // namespace

// The scratch database is held by pointer so that it can be replaced for each test, and the other
// two fields are filled again from the new one.
class TestEvalSteps : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    // Valid for the current scratch database alone.
    Dam m_dam;
    tavo::GradeFactors m_factors;
    // Usable between init and cleanup; outside that span m_scratch is null.
    QSqlDatabase db() const { return m_scratch->db(); }

private slots:
    // Rows added here are global test data: Qt Test runs each test function once for every one of
    // them.
    void initTestCase_data() { tavo::test::addEngineData(); }
    // The order matters: the dam needs the database, and the factors need the facility id of the
    // dam.
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
        m_dam = makeDam(db());
        m_factors = tavo::loadGradeFactors(db(), m_dam.facility);
    }
    // Qt Test calls this after a failed test too, so the next one still starts without leftovers.
    void cleanup() { m_scratch.reset(); }

    // Seen from time 1, A of time 0 is still open and is listed, B is already repaired and is not,
    // and the other member has nothing to carry over.
    void unrepairedDefectsCarryOver()
    {
        tavo::saveDefectList(db(), m_dam.member1, 0,
                             {defect(u"A"_s, u"균열"_s, u"c"_s, 0), defect(u"B"_s, u"누수"_s, u"b"_s, 0, u"Y"_s)},
                             m_dam.types);
        insertDefect(db(), u"C"_s, 3, u"e"_s, 0, m_dam.member1); // a built-in type: never listed
        QCOMPARE(ids(tavo::loadDefectList(db(), m_dam.member1, 1)), QStringList{u"A"_s});
        QCOMPARE(ids(tavo::loadDefectList(db(), m_dam.member2, 1)), QStringList{});

        // Marking it repaired in a later inspection time is not stored...
        auto later = tavo::loadDefectList(db(), m_dam.member1, 1);
        // The row is A, which belongs to time 0, so a save for time 1 leaves its stored mark at N.
        later[0].fixed = u"Y"_s;
        tavo::saveDefectList(db(), m_dam.member1, 1, later, m_dam.types);
        QCOMPARE(tavo::loadDefectList(db(), m_dam.member1, 1)[0].fixed, u"N"_s);
        // ...but in its own inspection time it ends the carry-over.
        auto own = tavo::loadDefectList(db(), m_dam.member1, 0);
        // Covers A and B. C was never loaded and still stands at N, so the empty list below also
        // shows that a built-in type does not carry over.
        for (auto& row : own)
            row.fixed = u"Y"_s;
        tavo::saveDefectList(db(), m_dam.member1, 0, own, m_dam.types);
        QVERIFY(tavo::loadDefectList(db(), m_dam.member1, 1).empty());
    }

    // Three rows go in: A is complete, B has no degree and C names a type that does not exist. The
    // list shows A alone, and C has to be looked up directly to see that it was stored.
    void saveWritesCompleteRowsOnly()
    {
        std::vector<DefectRow> rows = {defect(u"A"_s, u"균열"_s, u"c"_s, 0)};
        rows.push_back(defect(u"B"_s, u"누수"_s, QString(), 0)); // no degree
        rows.back().description = u"설명만 있음"_s;
        rows.push_back(defect(u"C"_s, u"없는 종류"_s, u"b"_s, 0));   // stored with type 0
        // Numbers run down from the row count: A gets 3, B gets 2 and C gets 1. These come back as
        // DEFECT_INDEX.
        tavo::numberDefectRows(rows);
        tavo::saveDefectList(db(), m_dam.member1, 0, rows, m_dam.types);
        QCOMPARE(ids(tavo::loadDefectList(db(), m_dam.member1, 0)), QStringList{u"A"_s});
        SqlStatement q(db(), u"SELECT DEFECT_TYPE_ID, DEFECT_INDEX, DEFECT_WIDTH, DEFECT_HEIGHT, INPUT_DATE FROM DEFECT_LIST WHERE DEFECT_ID = :ID"_s);
        q.bind(u":ID"_s, u"C"_s).exec();
        QVERIFY(q.next());
        QCOMPARE(q.intValue(u"DEFECT_TYPE_ID"_s), 0);
        QCOMPARE(q.intValue(u"DEFECT_INDEX"_s), 1);
        SqlStatement a(db(), u"SELECT DEFECT_INDEX, DEFECT_WIDTH, DEFECT_HEIGHT FROM DEFECT_LIST WHERE DEFECT_ID = 'A'"_s);
        a.exec();
        QVERIFY(a.next());
        // A was first of three rows, hence 3.
        QCOMPARE(a.intValue(u"DEFECT_INDEX"_s), 3);
        QCOMPARE(a.realValue(u"DEFECT_WIDTH"_s), 2.5);
        QCOMPARE(a.realValue(u"DEFECT_HEIGHT"_s), 0.3);
    }

    // The unit of the type changes from m to cm after the save. The defect still loads with m, so
    // the unit must come from the defect and not from its type.
    void unitIsKeptWithTheDefect()
    {
        tavo::saveDefectList(db(), m_dam.member1, 0, {defect(u"A"_s, u"균열"_s, u"c"_s, 0, u"N"_s, u"m"_s)}, m_dam.types);
        SqlStatement(db(), u"UPDATE DEFECT_TYPE SET DEFECT_TYPE_UNIT = 'cm' WHERE DEFECT_TYPE_ID = 7"_s).exec();
        QCOMPARE(tavo::loadDefectList(db(), m_dam.member1, 0)[0].unit, u"m"_s);
    }

    void addedRowsNumberDownFromTheTop()
    {
        std::vector<DefectRow> rows = {defect(u"A"_s, u"균열"_s, u"c"_s, 0), defect(u"B"_s, u"균열"_s, u"c"_s, 0),
                                       defect(u"C"_s, u"균열"_s, u"c"_s, 0)};
        tavo::numberDefectRows(rows);
        // Both new rows get the same moment, so identifiers built from the time alone would
        // collide.
        const QDateTime now = QDateTime::currentDateTime();
        tavo::addDefectRow(rows, 0, now);
        tavo::addDefectRow(rows, 0, now);
        QStringList numbers;
        for (const auto& r : rows)
            numbers << r.number;
        // The three rows start as 3, 2, 1. Each added row goes to the front with the next higher
        // number, 4 and then 5, and the existing numbers stay.
        QCOMPARE(numbers, (QStringList{u"5"_s, u"4"_s, u"3"_s, u"2"_s, u"1"_s}));
        QVERIFY(rows[0].added && rows[1].added && !rows[2].added);
        QCOMPARE(rows[0].fixed, u"N"_s);
        QVERIFY(rows[0].defectId != rows[1].defectId);
        QCOMPARE(rows[2].defectId, u"A"_s);
    }

    // A save replaces the rows of the member, so a failure halfway could lose the old ones. Here A
    // is stored, then B and DUP are saved over it, and DUP violates the key held by the other
    // member. A must be back afterwards and B must not be there.
    void failingSaveRollsBack()
    {
        tavo::saveDefectList(db(), m_dam.member1, 0, {defect(u"A"_s, u"균열"_s, u"c"_s, 0)}, m_dam.types);
        const QStringList before = tavo::test::dumpTable(db(), u"DEFECT_LIST"_s);
        // A second row with a key that already exists in another member makes
        // the insert fail after the delete has run.
        insertDefect(db(), u"DUP"_s, 7, u"a"_s, 0, m_dam.member2);
        const QStringList withOther = tavo::test::dumpTable(db(), u"DEFECT_LIST"_s);
        QVERIFY_THROWS_EXCEPTION(tavo::DbError,
            tavo::saveDefectList(db(), m_dam.member1, 0,
                                 {defect(u"B"_s, u"균열"_s, u"d"_s, 0), defect(u"DUP"_s, u"균열"_s, u"d"_s, 0)},
                                 m_dam.types));
        QCOMPARE(tavo::test::dumpTable(db(), u"DEFECT_LIST"_s), withOther);
        // Confirms that the DUP row really was in the table, as otherwise the save would have had
        // no key to run into.
        QVERIFY(withOther.size() == before.size() + 1);
    }

    // Member1 has type 7 with degrees b and d and type 8 with c, which makes two items, the first
    // with grade d. Type 3 adds none. Member2 ends with one item.
    void step2ItemsAreGeneratedFromTheWorstDegree()
    {
        insertDefect(db(), u"1"_s, 7, u"b"_s, 0, m_dam.member1);
        insertDefect(db(), u"2"_s, 7, u"d"_s, 0, m_dam.member1);
        insertDefect(db(), u"3"_s, 8, u"c"_s, 0, m_dam.member1);
        insertDefect(db(), u"4"_s, 3, u"e"_s, 0, m_dam.member1); // built-in type: no item
        insertDefect(db(), u"5"_s, 7, u"e"_s, 0, m_dam.member2, u"Y"_s);
        insertDefect(db(), u"6"_s, 7, u"a"_s, 1, m_dam.member2); // a later inspection time
        tavo::generateStep2(db(), m_dam.facility, 0, m_factors);

        const auto rows = tavo::loadStep2(db(), m_dam.member1, 0, true, m_factors);
        QCOMPARE(rows.size(), size_t(2));
        // Picks the item by name, so the test does not depend on the order of the rows.
        const auto& crack = rows[0].item == u"균열"_s ? rows[0] : rows[1];
        QCOMPARE(crack.grade, u"d"_s);
        QCOMPARE(crack.m, 2.0);
        QCOMPARE(crack.f, 1.4);
        // E1 is M x F: 2.0 x 1.4 = 2.8.
        QCOMPARE(crack.e1, 2.8);
        // E2 is the lower of the two E1 values.
        QCOMPARE(tavo::computeE2(rows), 2.8); // 누수 c gives 3 x 1.3 = 3.9
        QCOMPARE(tavo::loadStep2(db(), m_dam.member2, 0, true, m_factors).size(), size_t(1));

        // DISTINCT folds the two items into one row if they agree in all three columns; the
        // failing second next() below proves that they do.
        SqlStatement q(db(), u"SELECT DISTINCT TABLE_NO, MANUAL_FLAG, SORT_ORDER FROM DAM_EVAL_DEFECT WHERE INDV_SECTION_ID = :M"_s);
        q.bind(u":M"_s, m_dam.member1).exec();
        QVERIFY(q.next());
        QCOMPARE(q.textValue(u"TABLE_NO"_s), tavo::tableNumber(1, u"블록1"_s, m_dam.member1));
        QCOMPARE(q.intValue(u"MANUAL_FLAG"_s), 0);
        QCOMPARE(q.intValue(u"SORT_ORDER"_s), 0);
        QVERIFY(!q.next());
        QCOMPARE(tavo::sourceTableNumbers(db(), 3, m_dam.member1, 0), tavo::tableNumber(1, u"블록1"_s, m_dam.member1));
    }

    // The database writes the items; every value must be the one the
    // program's own rule gives, to the last bit of each double.
    void generatedItemsFollowTheGradeFactorRule_data()
    {
        // The last two columns are variants because an empty variant marks the cases where NULL
        // has to be stored.
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<QVariant>("evalType");
        QTest::addColumn<QVariant>("degree");
        QTest::newRow("local defect, upper-case degree") << u"균열"_s << QVariant(u"국부결함"_s) << QVariant(u"B"_s);
        QTest::newRow("general damage, lower-case degree") << u"누수"_s << QVariant(u"일반손상"_s) << QVariant(u"e"_s);
        QTest::newRow("major defect") << u"파손"_s << QVariant(u"중요결함"_s) << QVariant(u"c"_s);
        QTest::newRow("unknown degree") << u"균열"_s << QVariant(u"국부결함"_s) << QVariant(u"f"_s);
        // SQL comparisons may ignore trailing blanks while QString comparison does not, so this
        // row and the one for the type catch a lookup that treats "a " like "a".
        QTest::newRow("degree with a blank") << u"균열"_s << QVariant(u"국부결함"_s) << QVariant(u"a "_s);
        QTest::newRow("no degree") << u"균열"_s << QVariant(u"국부결함"_s) << QVariant();
        QTest::newRow("unknown type") << u"파손"_s << QVariant(u"기타"_s) << QVariant(u"a"_s);
        QTest::newRow("type with a blank") << u"파손"_s << QVariant(u"중요결함 "_s) << QVariant(u"a"_s);
        QTest::newRow("no type") << u"파손"_s << QVariant() << QVariant(u"a"_s);
    }
    void generatedItemsFollowTheGradeFactorRule()
    {
        QFETCH(QString, typeName);
        QFETCH(QVariant, evalType);
        QFETCH(QVariant, degree);
        // Type 9 serves the rows that name 파손, which makeDam does not create.
        SqlStatement(db(), u"INSERT INTO DEFECT_TYPE (DEFECT_TYPE_ID, DEFECT_TYPE_NAME, DEFECT_TYPE_UNIT, DEFECT_EVAL_TYPE) VALUES (9, '파손', 'm', '중요결함')"_s).exec();
        // Works by name, so it also overrides the evaluation type of 균열 and 누수 for the row at
        // hand.
        SqlStatement setType(db(), u"UPDATE DEFECT_TYPE SET DEFECT_EVAL_TYPE = :E WHERE DEFECT_TYPE_NAME = :N"_s);
        setType.bind(u":N"_s, typeName);
        if (evalType.isNull())
            setType.bindNull(u":E"_s, QMetaType::QString);
        else
            setType.bind(u":E"_s, evalType.toString());
        setType.exec();
        const int typeId = typeName == u"균열"_s ? 7 : typeName == u"누수"_s ? 8 : 9;
        // The degree x is overwritten just below, by a statement that can also bind NULL.
        insertDefect(db(), u"1"_s, typeId, u"x"_s, 0, m_dam.member1);
        // Needs no condition, as the table holds this one defect.
        SqlStatement setDegree(db(), u"UPDATE DEFECT_LIST SET EVAL_DEGREE = :D"_s);
        if (degree.isNull())
            setDegree.bindNull(u":D"_s, QMetaType::QString);
        else
            setDegree.bind(u":D"_s, degree.toString());
        setDegree.exec();

        // Factors whose products are not the decimal products.
        tavo::GradeFactors factors;
        // Each of the 15 places gets a score and a factor of its own, so a lookup in the wrong
        // place shows. For n = 1 and g = 2 the score is 1.3 and the factor 2.4.
        for (int n = 0; n < 3; ++n) {
            for (int g = 0; g < 5; ++g) {
                factors.score[n][g] = 0.1 * (g + 1) + n;
                factors.factor[n][g] = 1.1 + 0.7 * n + 0.3 * g;
            }
        }
        tavo::generateStep2(db(), m_dam.facility, 0, factors);

        // An empty variant turns into empty text, which is also what the item must hold: NULL
        // input is stored as empty text and not as NULL.
        const QString type = evalType.toString();
        const QString grade = degree.toString();
        const double m = tavo::evaluationScore(factors, type, grade);
        const double f = tavo::influenceFactor(factors, type, grade);
        SqlStatement q(db(), u"SELECT DEFECT_TYPE_NAME, EVAL_TYPE, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, EVAL_CAL_VALUE FROM DAM_EVAL_DEFECT"_s);
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.textValue(u"DEFECT_TYPE_NAME"_s), typeName);
        QVERIFY(!q.isNull(u"EVAL_TYPE"_s) && !q.isNull(u"EVAL_GRADE"_s));
        QCOMPARE(q.textValue(u"EVAL_TYPE"_s), type);
        QCOMPARE(q.textValue(u"EVAL_GRADE"_s), grade);
        // Compares with == because QCOMPARE allows doubles a small tolerance, which would hide a
        // difference in the last bits.
        QVERIFY2(q.realValue(u"EVAL_INDEX"_s) == m, qPrintable(q.textValue(u"EVAL_INDEX"_s)));
        QVERIFY2(q.realValue(u"ADJUST_CFNT"_s) == f, qPrintable(q.textValue(u"ADJUST_CFNT"_s)));
        // The failure text prints 17 significant digits, enough to tell any two doubles apart.
        QVERIFY2(q.realValue(u"EVAL_CAL_VALUE"_s) == m * f,
                 qPrintable(u"%1 != %2"_s.arg(q.realValue(u"EVAL_CAL_VALUE"_s), 0, 'g', 17).arg(m * f, 0, 'g', 17)));
        QVERIFY(!q.next());
    }

    // An edited F must come back from a normal load, while regenerating the member must bring the
    // looked-up values back.
    void editedFactorSurvivesAndRegenerationRestores()
    {
        insertDefect(db(), u"1"_s, 7, u"d"_s, 0, m_dam.member1);
        tavo::generateStep2(db(), m_dam.facility, 0, m_factors);
        auto rows = tavo::loadStep2(db(), m_dam.member1, 0, true, m_factors);
        rows[0].f = 1.0;
        // Has to follow the change of F, as it brings E1 in line: 2.0 x 1.0 = 2.0.
        tavo::applyItemRule(rows[0], tavo::Step2Column::F, m_factors);
        // M 9, F 9 and E1 81 differ from what the lookup gives for this type and grade, so the
        // loads below show whether stored or looked-up values were used.
        rows.push_back({u"수동 항목"_s, u"일반손상"_s, u"B"_s, 9, 9, 81, 1});
        tavo::saveStep2(db(), m_dam.member1, u"블록1"_s, 0, rows);

        auto stored = tavo::loadStep2(db(), m_dam.member1, 0, true, m_factors);
        QCOMPARE(stored.size(), size_t(2));
        QCOMPARE(stored[0].f, 1.0);
        QCOMPARE(stored[0].e1, 2.0);
        QCOMPARE(stored[1].item, u"수동 항목"_s);
        QCOMPARE(stored[1].manual, 1);
        QCOMPARE(stored[1].e1, 81.0);
        // With the step-2 status clear the page looks M and F up afresh; only
        // upper-case grades match, so a generated lower-case item keeps none.
        const auto fresh = tavo::loadStep2(db(), m_dam.member1, 0, false, m_factors);
        QCOMPARE(fresh[0].e1, 0.0);
        // The upper-case B is found, so the typed 9 x 9 gives way to 4.0 x 1.1 = 4.4.
        QCOMPARE(fresh[1].m, 4.0);
        QCOMPARE(fresh[1].f, 1.1);
        QCOMPARE(fresh[1].e1, 4.4);

        // Both the edit and the hand-entered item go, leaving the one generated row.
        tavo::regenerateStep2(db(), m_dam.facility, m_dam.member1, 0, m_factors);
        stored = tavo::loadStep2(db(), m_dam.member1, 0, true, m_factors);
        QCOMPARE(stored.size(), size_t(1));
        QCOMPARE(stored[0].f, 1.4);
        QCOMPARE(stored[0].e1, 2.8);
    }

    // The step-2 flag needs a generated item of this facility and this inspection time.
    // Hand-entered items do not set it, nor does another time or another facility id.
    void stepStatusCountsGeneratedRowsOfTheFacility()
    {
        QVERIFY(!tavo::recountStepStatus(db(), m_dam.facility, 0).step2);
        tavo::saveStep2(db(), m_dam.member1, u"블록1"_s, 0, {{u"수동"_s, u"국부결함"_s, u"A"_s, 5, 1, 5, 1}});
        auto status = tavo::recountStepStatus(db(), m_dam.facility, 0);
        QVERIFY(!status.step2); // hand-entered items alone
        QVERIFY(status.step5 && status.step6);
        insertDefect(db(), u"1"_s, 7, u"d"_s, 0, m_dam.member1);
        tavo::generateStep2(db(), m_dam.facility, 0, m_factors);
        QVERIFY(tavo::recountStepStatus(db(), m_dam.facility, 0).step2);
        QVERIFY(!tavo::recountStepStatus(db(), m_dam.facility, 1).step2);
        QVERIFY(!tavo::recountStepStatus(db(), m_dam.facility + 1, 0).step2);
    }

    // The level of the selected node decides the step: 3 runs step 2, 2 runs step 3 and 1 runs
    // step 4. The status is passed along and updated by the runs, so the order of the calls below
    // matters.
    void batchCalculation()
    {
        tavo::test::ScriptedMessages messages;
        tavo::StepStatus status = tavo::recountStepStatus(db(), m_dam.facility, 0);
        // No level is set, which is how a context without a selected node looks.
        tavo::EvalContext context{std::nullopt, -1, m_dam.facility, 0};
        QCOMPARE(tavo::runBatchCalculation(db(), context, m_factors, status), tavo::BatchOutcome::NoNode);
        QCOMPARE(messages.lastText(), u"부재를 선택하십시오."_s);

        context.nodeLevel = 2;
        context.nodeId = m_dam.complexMember;
        // Refused because step 2 has not run; on level 1 the message names step 3 instead.
        QCOMPARE(tavo::runBatchCalculation(db(), context, m_factors, status), tavo::BatchOutcome::Refused);
        QCOMPARE(messages.lastText(), u"개별부재 상태평가가 이루어지지 않았습니다."_s);
        context.nodeLevel = 1;
        QCOMPARE(tavo::runBatchCalculation(db(), context, m_factors, status), tavo::BatchOutcome::Refused);
        QCOMPARE(messages.lastText(), u"복합부재 상태평가가 이루어지지 않았습니다."_s);

        // Step 2: an item of an unknown evaluation type gets E1 0 ...
        SqlStatement(db(), u"INSERT INTO DEFECT_TYPE (DEFECT_TYPE_ID, DEFECT_TYPE_NAME, DEFECT_TYPE_UNIT, DEFECT_EVAL_TYPE) VALUES (9, '기타', '', '기타')"_s).exec();
        insertDefect(db(), u"1"_s, 7, u"d"_s, 0, m_dam.member1);
        insertDefect(db(), u"2"_s, 9, u"a"_s, 0, m_dam.member2);
        context.nodeLevel = 3;
        context.nodeId = m_dam.member1;
        QCOMPARE(tavo::runBatchCalculation(db(), context, m_factors, status), tavo::BatchOutcome::Done);
        QVERIFY(status.step2);
        // The node is member1, yet member2 gets its item as well: the batch covers the whole
        // facility.
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_EVAL_DEFECT"_s), 2);

        // ... so step 3 refuses and leaves nothing behind and the flag clear.
        messages.clear();
        context.nodeLevel = 2;
        context.nodeId = m_dam.complexMember;
        // The step-2 flag is set now, so the refusal comes from the values: the item of member2
        // has E1 0 and counts as unfinished.
        QCOMPARE(tavo::runBatchCalculation(db(), context, m_factors, status), tavo::BatchOutcome::Refused);
        QCOMPARE(messages.texts(), QStringList{u"2단계 평가가 끝나지 않았습니다."_s});
        QVERIFY(!status.step3);
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_EVAL_INDV_SECTION"_s), 0);

        // The recalculation before its batch says so and changes nothing.
        context.nodeLevel = 1;
        QCOMPARE(tavo::runRecalculation(db(), context, m_factors, status), tavo::RecalcOutcome::NotBatched);
        QCOMPARE(messages.lastText(), u"개별시설 상태평가 배치처리 이전임"_s);
    }
};

// No widget is created here, so a core application is enough.
QTEST_GUILESS_MAIN(TestEvalSteps)
#include "tst_evalsteps.moc"
