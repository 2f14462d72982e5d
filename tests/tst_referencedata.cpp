/*
 * Exercises the inspection-time and defect-type functions directly against a database, with no
 * window involved. The global engine rows make Qt Test run every test function once per engine,
 * and init gives each run a fresh scratch database, so no test depends on rows left by another.
 * The helpers in the anonymous namespace work beneath the tested functions: some write raw rows,
 * others read raw columns or turn whole tables into text that can be compared. The deletion tests
 * need a fixed order: create the nodes, file rows under the node ids that came back, then compare
 * snapshots.
 */
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "facility/NodeInsert.h"
#include "reference/DefectTypes.h"
#include "reference/InspTimes.h"
#include "support/TestDb.h"

#include <QTest>

using namespace Qt::StringLiterals;
using tavo::SqlStatement;

namespace {

using Row = QList<std::pair<QString, QVariant>>;

// Inserts one row of test data; values bound with the type they carry.
void put(const QSqlDatabase& db, const QString& table, const Row& row)
{
    // Columns and placeholders grow in the same pass, so they stay in step. A row with FCLT_ID and
    // MANUAL_FLAG gives "(FCLT_ID, MANUAL_FLAG) VALUES (:FCLT_ID, :MANUAL_FLAG)". The row needs at
    // least one column, or both lists come out empty.
    QStringList columns, names;
    for (const auto& [column, value] : row) {
        columns << column;
        names << u":"_s + column;
    }
    SqlStatement q(db, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s),
                                                                names.join(u", "_s)));
    for (const auto& [column, value] : row) {
        // Int is the one type told apart. Any other value goes through toString, so a double or a
        // date put in a row would be bound as text.
        if (value.typeId() == QMetaType::Int)
            q.bind(u":"_s + column, value.toInt());
        else
            q.bind(u":"_s + column, value.toString());
    }
    q.exec();
}

// The nodes of one facility, one of each level, plus an individual facility
// entered by hand in step 5.
struct Nodes
{
    // handFacility is a sibling of individualFacility under the same complexFacility. The two
    // member nodes hang below individualFacility.
    int facility, complexFacility, individualFacility, handFacility, complexMember, member;
};

// Builds the tree from the top down, because each insert takes the id that the previous one
// returned as its parent.
Nodes makeFacility(const QSqlDatabase& db, int facilityId)
{
    DamElementData d;
    d.name = u"부재"_s;
    Nodes n{};
    n.facility = facilityId;
    n.complexFacility = tavo::insertComplexFacility(db, d, facilityId);
    n.individualFacility = tavo::insertIndividualFacility(db, d, facilityId, n.complexFacility);
    n.complexMember = tavo::insertComplexMember(db, d, facilityId, n.individualFacility);
    n.member = tavo::insertIndividualMember(db, d, facilityId, n.complexMember);
    // The next id after the one just created: if insertIndividualFacility returned 3, the manual
    // row gets 4. That id must still be unused at this point.
    n.handFacility = n.individualFacility + 1;
    // Written as a raw row because it has to carry MANUAL_FLAG 1, which is what sets it apart from
    // its sibling.
    put(db, u"DAM_INDV_FCLT"_s,
        {{u"INDV_FCLT_ID"_s, n.handFacility},
         {u"FCLT_ID"_s, facilityId},
         {u"CMPX_FCLT_ID"_s, n.complexFacility},
         {u"MANUAL_FLAG"_s, 1}});
    return n;
}

// Every kind of row that is filed under an inspection time on a facility.
void fileRows(const QSqlDatabase& db, const Nodes& n, int time)
{
    // Facility 0 and time 2 give "F0T2". The tag is also the DEFECT_ID, so calls with different
    // pairs file different defects, and a dumped row shows which call it came from.
    const QString tag = u"F%1T%2"_s.arg(n.facility).arg(time);
    // The row names no facility. What ties the defect to one is DRAWING_ID, which holds the id of
    // a member node.
    put(db, u"DEFECT_LIST"_s,
        {{u"DEFECT_ID"_s, tag},
         {u"DEFECT_TYPE_ID"_s, 7},
         {u"INSP_TIME_ID"_s, time},
         {u"DRAWING_ID"_s, n.member},
         {u"FIXED_COMPLETE"_s, u"N"_s}});
    put(db, u"DAM_EVAL_DEFECT"_s,
        {{u"INDV_SECTION_ID"_s, n.member},
         {u"INSP_TIME_ID"_s, time},
         {u"DEFECT_TYPE_NAME"_s, tag}});
    put(db, u"DAM_EVAL_INDV_SECTION"_s,
        {{u"INDV_SECTION_ID"_s, n.member}, {u"INSP_TIME_ID"_s, time}, {u"REMARK"_s, tag}});
    put(db, u"DAM_EVAL_CMPX_SECTION"_s,
        {{u"CMPX_SECTION_ID"_s, n.complexMember}, {u"INSP_TIME_ID"_s, time}, {u"REMARK"_s, tag}});
    put(db, u"DAM_EVAL_STBT_ITEMS"_s,
        {{u"INDV_FCLT_ID"_s, n.individualFacility},
         {u"INSP_TIME_ID"_s, time},
         {u"STBT_EVAL_ITEM_NAME"_s, tag}});
    // Both individual facilities get a row, so a deletion that reached just the nodes above the
    // members would leave the manual one behind.
    for (int facility : {n.individualFacility, n.handFacility}) {
        put(db, u"DAM_EVAL_INDV_FCLT"_s,
            {{u"INDV_FCLT_ID"_s, facility}, {u"INSP_TIME_ID"_s, time}, {u"REMARK"_s, tag}});
    }
    for (int complexFacility : {n.complexFacility, -1}) { // -1: a row typed in step 6
        // The row with -1 matches no node made by makeFacility, so FCLT_ID is what connects it to
        // the facility.
        put(db, u"DAM_EVAL_CMPX_FCLT"_s,
            {{u"FCLT_ID"_s, n.facility},
             {u"CMPX_FCLT_ID"_s, complexFacility},
             {u"INSP_TIME_ID"_s, time},
             {u"REMARK"_s, tag}});
    }
}

// DAM_EVAL_CMPX_FCLT has to stay last. failedInspectionTimeDeletionChangesNothing drops that table
// and then leaves it out of the comparison by removing the final snapshot entry.
const QStringList FiledTables = {
    u"INSP_TIMES"_s,
    u"DEFECT_LIST"_s,
    u"DAM_EVAL_DEFECT"_s,
    u"DAM_EVAL_INDV_SECTION"_s,
    u"DAM_EVAL_CMPX_SECTION"_s,
    u"DAM_EVAL_STBT_ITEMS"_s,
    u"DAM_EVAL_INDV_FCLT"_s,
    u"DAM_EVAL_CMPX_FCLT"_s,
};

// Gives one entry per table, not per row. An empty table still adds its "NAME: " entry, so there
// are eight entries in FiledTables order and a position in the list identifies a table.
QStringList snapshot(const QSqlDatabase& db)
{
    QStringList all;
    for (const QString& table : FiledTables)
        all << table + u": "_s + tavo::test::dumpTable(db, table).join(u" / "_s);
    return all;
}

// A column as stored, untrimmed.
QString stored(const QSqlDatabase& db, const QString& table, const QString& column)
{
    // There is no WHERE clause and just the first row is read, so callers use it while the table
    // holds a single row.
    SqlStatement q(db, u"SELECT %1 FROM %2"_s.arg(column, table));
    q.exec();
    // The marker keeps a missing row from passing as a stored empty text, which several tests
    // expect.
    return q.next() ? q.textValue(column) : u"<no row>"_s;
}

// Type and dates are fixed, so rows made with this differ in their name alone.
tavo::InspectionTimeFields timeFields(const QString& name)
{
    return {name, u"정기점검"_s, QDateTime(QDate(2025, 4, 14), QTime(9, 0)),
            QDateTime(QDate(2025, 4, 18), QTime(18, 0))};
}

} // namespace

class TestReferenceData : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    // Usable between init and cleanup; outside that span m_scratch is null.
    QSqlDatabase db() const { return m_scratch->db(); }

private slots:
    // Supplies the global "engine" column that init fetches.
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
    }
    void cleanup() { m_scratch.reset(); }

    void inspectionTimeIdentifiersCountOverAllFacilities()
    {
        // An empty table yields 0, so 0 is a valid identifier and not a sign for "none".
        QCOMPARE(tavo::nextInspectionTimeId(db()), 0);
        tavo::insertInspectionTime(db(), 0, 5, timeFields(u"A 1차"_s));
        tavo::insertInspectionTime(db(), 4, 5, timeFields(u"A 2차"_s));
        // The first inspection time of another facility follows the largest of any.
        const int first = tavo::nextInspectionTimeId(db());
        // Facility 5 holds 0 and 4, so the largest plus one is 5. The gap from 1 to 3 is not
        // refilled.
        QCOMPARE(first, 5);
        tavo::insertInspectionTime(db(), first, 9, timeFields(u"B 1차"_s));
        // Inserted last but with a small identifier, so insertion order (0, 4, 2) differs from
        // identifier order (0, 2, 4) and the checks below can tell them apart.
        tavo::insertInspectionTime(db(), 2, 5, timeFields(u"A 3차"_s));

        QStringList names;
        QList<int> ids;
        for (const InspectionTimeData& t : tavo::loadInspectionTimes(db(), 5)) {
            names << t.name;
            ids << t.id;
            QCOMPARE(t.facilityId, 5);
        }
        QCOMPARE(ids, (QList<int>{0, 2, 4}));
        QCOMPARE(names, (QStringList{u"A 1차"_s, u"A 3차"_s, u"A 2차"_s}));
        QCOMPARE(tavo::loadInspectionTimes(db(), 9).size(), size_t(1));
        // A facility without inspection times gives an empty list, not an error.
        QVERIFY(tavo::loadInspectionTimes(db(), 7).empty());
    }

    void inspectionTimeStoresTrimmedTextsAndDatesAsEntered()
    {
        // A field of blanks passes the dialog and is stored empty; an end before
        // the start is taken as it is.
        const tavo::InspectionTimeFields fields{u"  2025년 정기점검 "_s, u"   "_s,
                                                QDateTime(QDate(2025, 4, 18), QTime(21, 5, 7)),
                                                QDateTime(QDate(2025, 4, 1), QTime(8, 0, 0))};
        // Validation sees the text before trimming, so three blanks count as filled in.
        QVERIFY(!tavo::validateInspectionTime(fields.name, fields.typeName));
        tavo::insertInspectionTime(db(), 3, 1, fields);
        QCOMPARE(stored(db(), u"INSP_TIMES"_s, u"INSP_TIME_NAME"_s), u"2025년 정기점검"_s);
        QCOMPARE(stored(db(), u"INSP_TIMES"_s, u"INSP_TYPE_NAME"_s), u""_s);
        // Dates are stored as 14 digits, year first and without separators: 2025-04-18 21:05:07
        // becomes 20250418210507.
        QCOMPARE(stored(db(), u"INSP_TIMES"_s, u"INSP_START_DATE"_s), u"20250418210507"_s);
        QCOMPARE(stored(db(), u"INSP_TIMES"_s, u"INSP_END_DATE"_s), u"20250401080000"_s);

        // The argument order differs between the functions: loading and deleting take the facility
        // first and then the identifier, while inserting and updating take the identifier first.
        // Here facility 1 and identifier 3 are meant.
        const auto loaded = tavo::loadInspectionTime(db(), 1, 3);
        QVERIFY(loaded);
        QCOMPARE(tavo::inspectionDateFromText(loaded->startDate), fields.start);
        QCOMPARE(tavo::inspectionDateFromText(loaded->endDate), fields.end);
        // The same identifier of another facility is not this one.
        QVERIFY(!tavo::loadInspectionTime(db(), 2, 3));

        // Identifier 3 belongs to facility 1. An update for facility 2 matches no row, changes
        // nothing and raises no error.
        tavo::updateInspectionTime(db(), 3, 2, timeFields(u"다른 시설물"_s));
        QCOMPARE(stored(db(), u"INSP_TIMES"_s, u"INSP_TIME_NAME"_s), u"2025년 정기점검"_s);
        // Start and end are swapped on purpose, so the new start must read 20250401080000 and the
        // new end 20250418210507.
        tavo::updateInspectionTime(db(), 3, 1,
                                   {u" 정밀점검 "_s, u" 정밀 "_s, fields.end, fields.start});
        const auto updated = tavo::loadInspectionTime(db(), 1, 3);
        QVERIFY(updated);
        QCOMPARE(updated->name, u"정밀점검"_s);
        QCOMPARE(updated->typeName, u"정밀"_s);
        QCOMPARE(updated->startDate, u"20250401080000"_s);
        QCOMPARE(updated->endDate, u"20250418210507"_s);
    }

    void storedDateTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("14 digits")
            << u"20070315143000"_s << QDateTime(QDate(2007, 3, 15), QTime(14, 30));
        // Sixteen digits: the first fourteen are read and the trailing 99 is ignored.
        QTest::newRow("longer: the mask cuts")
            << u"2007031514300099"_s << QDateTime(QDate(2007, 3, 15), QTime(14, 30));
        // Eight digits are too few. The result is an invalid date, not midnight of that day.
        QTest::newRow("date only") << u"20070315"_s << QDateTime();
        QTest::newRow("no date") << u"2007-03-15 14:30"_s << QDateTime();
        // The length is right but 13 is no month, so the digits alone do not make a valid date.
        QTest::newRow("month 13") << u"20071315143000"_s << QDateTime();
    }
    void storedDateTexts()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // The rejected rows expect a default QDateTime, which is invalid. Qt treats two invalid
        // values as equal, so one comparison serves both outcomes.
        QCOMPARE(tavo::inspectionDateFromText(text), expected);
    }

    void inspectionTimeValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("field"); // -1: accepted
        QTest::addColumn<QString>("message");
        // The enum values are turned into int so that the same column can also hold -1 for
        // accepted input.
        const int name = int(tavo::InspectionTimeField::Name);
        const int type = int(tavo::InspectionTimeField::Type);
        QTest::newRow("both empty: name first")
            << u""_s << u""_s << name << u"점검차수명명을 입력하세요."_s;
        QTest::newRow("name empty")
            << u""_s << u"정기"_s << name << u"점검차수명명을 입력하세요."_s;
        QTest::newRow("type empty") << u"1차"_s << u""_s << type << u"점검타입을 입력하세요."_s;
        QTest::newRow("blanks pass") << u" "_s << u"  "_s << -1 << QString();
        QTest::newRow("filled") << u"1차"_s << u"정기"_s << -1 << QString();
    }
    void inspectionTimeValidation()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(int, field);
        QFETCH(QString, message);
        const auto error = tavo::validateInspectionTime(name, type);
        // A field of 0 or more means an error is expected. This check comes first, so skipping the
        // block below is correct for accepted rows.
        QCOMPARE(error.has_value(), field >= 0);
        if (error) {
            QCOMPARE(int(error->field), field);
            QCOMPARE(error->message, message);
            QCOMPARE(error->title, u"점검차수등록"_s);
        }
    }

    void defectTypeValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("evalType");
        QTest::addColumn<int>("field"); // -1: accepted
        QTest::addColumn<QString>("message");
        const int name = int(tavo::DefectTypeField::Name);
        const int unit = int(tavo::DefectTypeField::Unit);
        const int eval = int(tavo::DefectTypeField::EvalType);
        QTest::newRow("all empty: name first")
            << u""_s << u""_s << u""_s << name << u"손상타입명을 입력하세요."_s;
        QTest::newRow("name empty")
            << u""_s << u"m"_s << u"국부결함"_s << name << u"손상타입명을 입력하세요."_s;
        // With unit and evaluation type both missing, the unit is reported. The checks run in the
        // order name, unit, evaluation type and stop at the first failure.
        QTest::newRow("unit before type")
            << u"균열"_s << u""_s << u""_s << unit << u"손상 단위를 하세요."_s;
        QTest::newRow("no type") << u"균열"_s << u"m"_s << u""_s << eval
                                 << u"평가유형을 선택하세요."_s;
        QTest::newRow("blanks pass") << u"  "_s << u" "_s << u"일반손상"_s << -1 << QString();
        QTest::newRow("filled") << u"균열"_s << u"m"_s << u"중요결함"_s << -1 << QString();
    }
    void defectTypeValidation()
    {
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(QString, evalType);
        QFETCH(int, field);
        QFETCH(QString, message);
        const auto error = tavo::validateDefectType({name, unit, evalType});
        QCOMPARE(error.has_value(), field >= 0);
        if (error) {
            QCOMPARE(int(error->field), field);
            QCOMPARE(error->message, message);
            QCOMPARE(error->title, u"손상타입"_s);
        }
    }

    void defectTypesStartAtSevenAndStoreTrimmedTexts()
    {
        // Defect type numbering begins at 7 in an empty table, unlike inspection times, which
        // begin at 0.
        QCOMPARE(tavo::nextDefectTypeId(db()), 7);
        tavo::insertDefectType(db(), 7, {u"  "_s, u" "_s, u"국부결함"_s});
        QCOMPARE(stored(db(), u"DEFECT_TYPE"_s, u"DEFECT_TYPE_NAME"_s), u""_s);
        QCOMPARE(stored(db(), u"DEFECT_TYPE"_s, u"DEFECT_TYPE_UNIT"_s), u""_s);
        QCOMPARE(tavo::nextDefectTypeId(db()), 8);
        tavo::insertDefectType(db(), 12, {u" 철근노출 "_s, u" m² "_s, u"중요결함"_s});
        tavo::insertDefectType(db(), 9, {u"박리"_s, u"m²"_s, u"일반손상"_s});
        // The table now holds 7, 9 and 12, so the next identifier is 13. The unused 8, 10 and 11
        // are passed over.
        QCOMPARE(tavo::nextDefectTypeId(db()), 13);

        // An edit that changes only the name keeps the rest.
        auto edited = tavo::loadDefectType(db(), 12);
        QVERIFY(edited);
        // An update takes all three fields, so the loaded unit and evaluation type are handed back
        // to keep them.
        tavo::updateDefectType(db(), 12, {u" 철근 노출 "_s, edited->unit, edited->evalType});

        QStringList lines;
        for (const DftTypeData& t : tavo::loadDefectTypes(db()))
            lines << u"%1|%2|%3|%4"_s.arg(t.id).arg(t.name, t.unit, t.evalType);
        QCOMPARE(lines, (QStringList{u"7|||국부결함"_s, u"9|박리|m²|일반손상"_s,
                                     u"12|철근 노출|m²|중요결함"_s}));
        // 8 was offered by nextDefectTypeId but no row was inserted under it. Asking for the next
        // identifier reserves nothing.
        QVERIFY(!tavo::loadDefectType(db(), 8));
    }

    void deletingADefectTypeInUseIsRefused()
    {
        tavo::insertDefectType(db(), 7, {u"균열"_s, u"m"_s, u"국부결함"_s});
        tavo::insertDefectType(db(), 8, {u"박리"_s, u"m²"_s, u"일반손상"_s});
        // One defect that names type 7 is enough to put that type in use; type 8 stays unused.
        put(db(), u"DEFECT_LIST"_s,
            {{u"DEFECT_ID"_s, u"202501011200000000"_s},
             {u"DEFECT_TYPE_ID"_s, 7},
             {u"INSP_TIME_ID"_s, 0},
             {u"DRAWING_ID"_s, 0}});
        const QStringList types = tavo::test::dumpTable(db(), u"DEFECT_TYPE"_s);
        const QStringList defects = tavo::test::dumpTable(db(), u"DEFECT_LIST"_s);

        QCOMPARE(tavo::deleteDefectType(db(), 7), tavo::DefectTypeDeletion::InUse);
        QCOMPARE(tavo::test::dumpTable(db(), u"DEFECT_TYPE"_s), types);
        QCOMPARE(tavo::test::dumpTable(db(), u"DEFECT_LIST"_s), defects);

        QCOMPARE(tavo::deleteDefectType(db(), 8), tavo::DefectTypeDeletion::Deleted);
        const auto left = tavo::loadDefectTypes(db());
        QCOMPARE(left.size(), size_t(1));
        QCOMPARE(left.front().id, 7);
        QCOMPARE(tavo::test::dumpTable(db(), u"DEFECT_LIST"_s), defects);
        // The connection is free again: no transaction was left open.
        QCOMPARE(tavo::deleteDefectType(db(), 7), tavo::DefectTypeDeletion::InUse);
    }

    void deletingAnInspectionTimeRemovesExactlyItsRowsOnThisFacility()
    {
        const Nodes a = makeFacility(db(), 0);
        const Nodes b = makeFacility(db(), 1);
        tavo::insertInspectionTime(db(), 0, a.facility, timeFields(u"A 1차"_s));
        tavo::insertInspectionTime(db(), 1, b.facility, timeFields(u"B 1차"_s));
        fileRows(db(), a, 0);
        fileRows(db(), b, 1);
        // Rows of the other facility under the identifier about to be deleted.
        fileRows(db(), b, 2);
        // Taken before facility a gets its second inspection time. Adding that time and deleting
        // it again must lead back to exactly this state.
        const QStringList before = snapshot(db());

        tavo::insertInspectionTime(db(), 2, a.facility, timeFields(u"A 2차"_s));
        fileRows(db(), a, 2);
        // Shows that the snapshot notices the added rows. Without this check the comparison after
        // the deletion could pass even if nothing had been filed.
        QVERIFY(snapshot(db()) != before);
        tavo::deleteInspectionTime(db(), a.facility, 2);
        // Facility b still has rows under time 2, so a deletion that filtered by INSP_TIME_ID
        // alone would fail here.
        QCOMPARE(snapshot(db()), before);

        // The identifier comes round again and the new inspection time is empty.
        const int again = tavo::nextInspectionTimeId(db());
        // INSP_TIMES is back to 0 and 1, so 2 is handed out again. Any row left under 2 for
        // facility a would now appear to belong to the new inspection time.
        QCOMPARE(again, 2);
        tavo::insertInspectionTime(db(), again, a.facility, timeFields(u"A 2차 다시"_s));
        // Facility b still has a defect filed under time 2, so the count is narrowed to facility
        // a's member through DRAWING_ID.
        SqlStatement q(db(), u"SELECT COUNT (*) AS N FROM DEFECT_LIST WHERE INSP_TIME_ID = "
                             ":INSP_TIME_ID AND DRAWING_ID = :DRAWING_ID"_s);
        q.bind(u":INSP_TIME_ID"_s, again).bind(u":DRAWING_ID"_s, a.member).exec();
        QVERIFY(q.next());
        QCOMPARE(q.intValue(u"N"_s), 0);
    }

    void failedInspectionTimeDeletionChangesNothing()
    {
        const Nodes a = makeFacility(db(), 0);
        tavo::insertInspectionTime(db(), 0, a.facility, timeFields(u"A 1차"_s));
        fileRows(db(), a, 0);
        const QStringList before = snapshot(db());
        // With one of the affected tables missing, the deletion must throw, and whatever it had
        // removed by then must be back afterwards.
        SqlStatement(db(), u"DROP TABLE DAM_EVAL_CMPX_FCLT"_s).exec();
        QVERIFY_THROWS_EXCEPTION(tavo::DbError, tavo::deleteInspectionTime(db(), a.facility, 0));
        // snapshot reads all eight tables, so the dropped one has to exist again first. It comes
        // back empty, which is why its entry is removed from both lists below.
        SqlStatement(db(), u"CREATE TABLE DAM_EVAL_CMPX_FCLT (FCLT_ID INTEGER, INSP_TIME_ID "
                           "INTEGER, CMPX_FCLT_ID INTEGER, REMARK TEXT)"_s)
            .exec();
        QStringList after = snapshot(db());
        after.removeLast();
        QStringList expected = before;
        expected.removeLast();
        QCOMPARE(after, expected);
    }
};

// Creates a QCoreApplication, which is enough because no widget is used. The moc include that
// follows is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestReferenceData)
#include "tst_referencedata.moc"
