/*
 * Runs the facility store functions against a real scratch database and judges them by the rows
 * they leave behind. The usual path is to insert sample facilities, take a text dump of the
 * tables, edit that dump into the expected state, call the store and compare table by table, so a
 * stray change in an unrelated table fails as well. Expected identifiers are asked for before the
 * call under test, because the call uses them up. The scratch database is made before and dropped
 * after every test function and data row, so tests share no rows and may drop tables or close the
 * connection.
 */
#include "common/CommonUtils.h"
#include "common/FacilityTree.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "facility/DateMask.h"
#include "facility/FacilityStore.h"
#include "support/Fixtures.h"
#include "support/TestDb.h"

#include <QTest>
#include <functional>
#include <limits>

using namespace Qt::StringLiterals;
using tavo::DbError;
using tavo::SqlStatement;
using tavo::test::SampleFacility;

namespace {

using Dump = QMap<QString, QStringList>;

// Takes a snapshot of the sample tables, keyed by table name. One table can be left out, which is
// needed once a test has dropped it and it can no longer be read.
Dump dumpAll(const QSqlDatabase& db, const QString& except = {})
{
    Dump dump;
    for (const QString& table : tavo::test::sampleTables()) {
        if (table != except)
            dump.insert(table, tavo::test::dumpTable(db, table));
    }
    return dump;
}

// Compares table by table, so that a failure names the table.
void compareDumps(const Dump& actual, const Dump& expected)
{
    // The names are compared first because value() below returns an empty list for a missing key;
    // a table absent from actual would otherwise pass as one without rows. A failed check returns
    // from this helper only, so a caller that goes on afterwards has to ask whether the test has
    // failed.
    QCOMPARE(actual.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QStringList rows = actual.value(it.key());
        QVERIFY2(rows == it.value(), qPrintable(u"%1:\n  actual   %2\n  expected %3"_s.arg(
                                         it.key(), rows.join(u"\n           "_s),
                                         it.value().join(u"\n           "_s))));
    }
}

// Replaces one cell in a dump line, which has the form COLUMN=value|COLUMN=value. With "A=1|B=2",
// column B and value 3 the result is "A=1|B=3". The equals sign is part of the match, so a column
// whose name merely begins with the given one is left alone; an unknown column returns the line
// unchanged.
QString withCell(const QString& line, const QString& column, const QString& value)
{
    QStringList cells = line.split(u'|');
    for (QString& cell : cells) {
        if (cell.startsWith(column + u'='))
            cell = column + u'=' + value;
    }
    return cells.join(u'|');
}

// Sets column to value in the rows whose key column holds id.
void changeRows(QStringList& rows, const QString& key, int id, const QString& column,
                const QString& value)
{
    // The matching lines are collected before any is edited, and are then recognised by their full
    // text.
    const QStringList hit = tavo::test::rowsWhere(rows, key, {id});
    // Without this check a mistyped key or node would leave the expectation as it was, and the
    // test would no longer demand the change it describes.
    QVERIFY2(!hit.isEmpty(), qPrintable(u"no row %1=%2"_s.arg(key).arg(id)));
    for (QString& line : rows) {
        if (hit.contains(line))
            line = withCell(line, column, value);
    }
    // Dumps are compared by position, and a new cell value can move a line within the text order.
    rows.sort();
}

// Takes the matching rows out of an expected dump and fails if there are none, so a data row
// cannot ask for a deletion that has nothing to delete. Removal keeps the order of the remaining
// lines, so no sort is needed here.
void removeRows(QStringList& rows, const QString& key, int id)
{
    const QStringList hit = tavo::test::rowsWhere(rows, key, {id});
    QVERIFY2(!hit.isEmpty(), qPrintable(u"no row %1=%2"_s.arg(key).arg(id)));
    for (const QString& line : hit)
        rows.removeAll(line);
}

// The nodes of a sample facility by short names: C complex facility, I
// individual facility, H hand-entered individual facility, S complex member,
// M individual member.
QHash<QString, int> symbols(const SampleFacility& f)
{
    // The "-1" entry lets identifiers of nodes that were never stored pass through the same lookup
    // as real ones. A name missing from this table would come back from QHash::value() as 0, which
    // can be a real identifier, so new names in the data rows must be added here.
    return {{u"C0"_s, f.complexFacilities.at(0)},
            {u"C1"_s, f.complexFacilities.at(1)},
            {u"I0"_s, f.individualFacilities.at(0)},
            {u"H0"_s, f.manualIndividualFacilities.at(0)},
            {u"H1"_s, f.manualIndividualFacilities.at(1)},
            {u"S0"_s, f.complexMembers.at(0)},
            {u"M0"_s, f.individualMembers.at(0)},
            {u"M1"_s, f.individualMembers.at(1)},
            {u"-1"_s, -1}};
}

// Builds a node that has no row yet: identifier -1 and the new mark set. The level is taken as
// given because the two callers count differently: registration is handed depths 1 to 4, the
// member tree store levels 0 to 3.
ElementNode newNode(int level, const QString& name, int index, bool manual = false,
                    std::vector<ElementNode> children = {})
{
    ElementNode node;
    node.data.id = -1;
    node.data.level = level;
    node.data.index = index;
    node.data.name = name;
    node.data.isNew = 1;
    node.data.manual = manual ? 1 : 0;
    node.children = std::move(children);
    return node;
}

// The stored member tree of a facility as the windows hand it to the stores.
std::vector<ElementNode> storedTree(const QSqlDatabase& db, int facilityId)
{
    // Row 0 is the root, and parentRow is an index into this same list rather than an identifier.
    // The flat rows are therefore first turned into a child list per row and then built into nodes
    // recursively.
    const auto rows = tavo::loadFacilityTree(db, facilityId, u"root"_s);
    std::vector<std::vector<int>> children(rows.size());
    // Starts at 1 because the root has no parent row to be listed under.
    for (size_t i = 1; i < rows.size(); ++i)
        children[size_t(rows[i].parentRow)].push_back(int(i));
    // A std::function, since the lambda has to call itself by name. It captures by reference and
    // is used only within this function, while rows and children are alive.
    std::function<ElementNode(int)> build = [&](int i) {
        ElementNode node{rows[size_t(i)].data, {}};
        for (const int child : children[size_t(i)])
            node.children.push_back(build(child));
        return node;
    };
    // The root itself is dropped: the stores take the list of top nodes, which are the complex
    // facilities.
    return build(0).children;
}

// Searches depth first and compares the level along with the identifier, because identifiers are
// counted per table and the same number can occur on several levels. The pointer leads into the
// caller's vectors, so appending to the vector that holds the node can invalidate it. The result
// is null when nothing matches.
ElementNode* findNode(std::vector<ElementNode>& nodes, int level, int id)
{
    for (ElementNode& node : nodes) {
        if (node.data.level == level && node.data.id == id)
            return &node;
        if (ElementNode* found = findNode(node.children, level, id))
            return found;
    }
    return nullptr;
}

// The level is the position of the symbol's first letter in "CISM": C0 gives 0, I0 gives 1, S0
// gives 2 and M1 gives 3. H and "-1" are not in the string and give -1, so this is for the four
// other letters alone.
int levelOf(const QString& symbol)
{
    return QString(u"CISM"_s).indexOf(symbol.at(0));
}

// The blanks around the texts are deliberate test input: they show which fields are trimmed on
// registration, on storing and on loading. An edit that tidies them up would make those checks
// pass without proving anything.
FacilityMasterData paddedMaster()
{
    return {.name = u"  소양강댐 "_s,
            .typeName = u" 다목적댐  "_s,
            .damType = u" 사력댐 "_s,
            .classification = u"1종 "_s,
            .mainUse = u" 용수공급"_s,
            .manageAuthority = u"수자원관리단 "_s,
            .address = u" 강원도 춘천시 "_s,
            .location = u"북한강 "_s,
            .completionDate = u"19731015000000"_s};
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot named before that ending. The helpers above the slots section are therefore not run
// as tests.
class TestFacilityStore : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    // Returns a copy of the handle, but copies of a QSqlDatabase share one connection. Closing any
    // copy closes it for later calls of db() too.
    QSqlDatabase db() const { return m_scratch->db(); }

    // A table name cannot be bound as a parameter, so it is joined into the statement; callers
    // pass names written in this test. Dropping a table is how the tests make a store fail
    // partway.
    void dropTable(const QString& table) { SqlStatement(db(), u"DROP TABLE "_s + table).exec(); }

private slots:
    // Global data: the whole set of tests runs once for each engine row added here, and init()
    // picks the engine of the current run.
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
    }
    // Releasing the database here, rather than leaving it to the next assignment in init(), means
    // the old one is gone before the new one is built. make_unique would otherwise construct the
    // second while the first still exists. Qt Test also calls cleanup() after a failed test.
    void cleanup() { m_scratch.reset(); }

    void registerRootOnly()
    {
        // The first facility in an empty database gets identifier 0, so 0 is a valid identifier
        // and must not be taken to mean "none".
        QCOMPARE(tavo::registerFacility(db(), paddedMaster(), u"20240102030405"_s, {}), 0);
        // Registration trims the name and the type name only. The other texts keep their blanks,
        // and the third argument arrives unchanged as REG_DATE.
        QCOMPARE(tavo::test::dumpTable(db(), u"FCLT_INFO"_s),
                 QStringList{u"FCLT_ID=0|FCLT_NAME=소양강댐|FCLT_TYPE_NAME=다목적댐|"
                             "REG_DATE=20240102030405|DAM_TYPE= 사력댐 |CLASSIFICATION=1종 |"
                             "MAIN_USE= 용수공급|MANAGE_AUTHORITY=수자원관리단 |"
                             "DAM_ADDRESS= 강원도 춘천시 |DAM_LOCATION=북한강 |"
                             "COMPLETION_DATE=19731015000000"_s});
        for (const QString& table :
             {u"DAM_CMPX_FCLT"_s, u"DAM_INDV_FCLT"_s, u"DAM_CMPX_SECTION"_s, u"DAM_INDV_SECTION"_s})
            QCOMPARE(tavo::test::rowCount(db(), table), 0);

        // Scores and influence factors per group, grades A to E.
        const double defaults[3][2][5] = {{{5, 4, 3, 2, 1}, {1.0, 1.1, 1.2, 1.4, 2.0}},
                                          {{5, 4, 3, 2, 1}, {1.0, 1.0, 1.0, 1.0, 1.0}},
                                          {{5, 4, 3, 2, 1}, {1.0, 1.1, 1.3, 1.7, 3.0}}};
        // Registering also writes one row of default grades and factors, even when the facility
        // has no members.
        QCOMPARE(tavo::test::rowCount(db(), u"EVAL_GRADE_FACTOR"_s), 1);
        SqlStatement q(db(), u"SELECT * FROM EVAL_GRADE_FACTOR WHERE FCLT_ID = :FCLT_ID"_s);
        q.bind(u":FCLT_ID"_s, 0).exec();
        QVERIFY(q.next());
        for (int group = 0; group < 3; ++group) {
            for (int kind = 0; kind < 2; ++kind) {
                for (int grade = 0; grade < 5; ++grade) {
                    // Builds the column name from the three indexes. Group 0, kind 1 and grade 2
                    // give FACT_1_C, whose default in the table above is 1.2.
                    const QString column = (kind == 0 ? u"INDEX_"_s : u"FACT_"_s) +
                                           QString::number(group + 1) + u'_' + QChar(u'A' + grade);
                    QCOMPARE(q.realValue(column), defaults[group][kind][grade]);
                }
            }
        }

        // The same master data is accepted a second time and simply takes the next identifier.
        QCOMPARE(tavo::registerFacility(db(), paddedMaster(), u"20240102030406"_s, {}), 1);
    }

    void registerChainsNodesByDepth_data()
    {
        // In an empty database the first identifiers are all 0, so a child linked to the wrong
        // parent table could pass by chance. The second row repeats the test where numbering has
        // to carry on after stored rows.
        QTest::addColumn<bool>("withSample");
        QTest::newRow("empty database") << false;
        QTest::newRow("after a stored facility") << true;
    }
    void registerChainsNodesByDepth()
    {
        QFETCH(bool, withSample);
        if (withSample)
            tavo::test::insertSampleFacility(db());
        // Asks the same allocator the store relies on. Asking reserves nothing, so the values read
        // here are the ones the registration is then expected to use.
        auto next = [&](const QString& table, const QString& column) {
            return tavo::nextIdentifier(db(), table, column, 0);
        };
        const int c = next(u"DAM_CMPX_FCLT"_s, u"CMPX_FCLT_ID"_s);
        const int i = next(u"DAM_INDV_FCLT"_s, u"INDV_FCLT_ID"_s);
        const int s = next(u"DAM_CMPX_SECTION"_s, u"CMPX_SECTION_ID"_s);
        const int m = next(u"DAM_INDV_SECTION"_s, u"INDV_SECTION_ID"_s);
        if (!withSample)
            QVERIFY(c == 0 && i == 0 && s == 0 && m == 0);

        // The wizard keeps the depth (1 to 4) in the level field; both
        // facilities carry the manual mark.
        std::vector<ElementNode> tree{
            newNode(1, u"본댐"_s, 0, true,
                    {newNode(2, u"여수로"_s, 0, true,
                             {newNode(3, u"수문"_s, 0, false,
                                      {newNode(4, u"문비"_s, 0), newNode(4, u"권양기"_s, 1)})})}),
            newNode(1, u"부대시설"_s, 1)};
        const int f = tavo::registerFacility(db(), paddedMaster(), u"20240102030405"_s, tree);
        QCOMPARE(f, withSample ? 1 : 0);

        // Limits a dump to the new facility, so the same expectations hold whether or not the
        // sample rows are present.
        auto rowsOf = [&](const QString& table) {
            return tavo::test::rowsWhere(tavo::test::dumpTable(db(), table), u"FCLT_ID"_s, {f});
        };
        // Rows are ordered as text, not by number: CMPX_FCLT_ID=10 comes before CMPX_FCLT_ID=9.
        // Sorting the expected pair keeps the test independent of where numbering starts.
        auto sorted = [](QStringList rows) {
            rows.sort();
            return rows;
        };
        QCOMPARE(rowsOf(u"DAM_CMPX_FCLT"_s),
                 sorted({u"CMPX_FCLT_ID=%1|FCLT_ID=%2|CMPX_FCLT_NAME=본댐|CMPX_FCLT_INDEX=0|"
                         "MANUAL_FLAG=1"_s.arg(c)
                             .arg(f),
                         u"CMPX_FCLT_ID=%1|FCLT_ID=%2|CMPX_FCLT_NAME=부대시설|CMPX_FCLT_INDEX=1|"
                         "MANUAL_FLAG=0"_s.arg(c + 1)
                             .arg(f)}));
        // The node was handed over with the manual mark, yet the row holds MANUAL_FLAG=0.
        // Registration keeps the mark for complex facilities but not for individual ones.
        QCOMPARE(rowsOf(u"DAM_INDV_FCLT"_s),
                 QStringList{u"INDV_FCLT_ID=%1|FCLT_ID=%2|CMPX_FCLT_ID=%3|INDV_FCLT_NAME=여수로|"
                             "INDV_FCLT_INDEX=0|MANUAL_FLAG=0"_s.arg(i)
                                 .arg(f)
                                 .arg(c)});
        QCOMPARE(rowsOf(u"DAM_CMPX_SECTION"_s),
                 QStringList{u"CMPX_SECTION_ID=%1|FCLT_ID=%2|INDV_FCLT_ID=%3|"
                             "CMPX_SECTION_NAME=수문|CMPX_SECTION_INDEX=0"_s.arg(s)
                                 .arg(f)
                                 .arg(i)});
        // The drawing file is named after the member's own identifier, so member 7 would get
        // 7.gab. The place marker %1 occurs twice in the pattern and one arg() call fills both.
        // Both members point to the complex member s, which closes the chain from c through i and
        // s.
        QCOMPARE(
            rowsOf(u"DAM_INDV_SECTION"_s),
            sorted({u"INDV_SECTION_ID=%1|FCLT_ID=%2|CMPX_SECTION_ID=%3|"
                    "INDV_SECTION_NAME=문비|INDV_SECTION_INDEX=0|DRAWING_FILE=%1.gab"_s.arg(m)
                        .arg(f)
                        .arg(s),
                    u"INDV_SECTION_ID=%1|FCLT_ID=%2|CMPX_SECTION_ID=%3|"
                    "INDV_SECTION_NAME=권양기|INDV_SECTION_INDEX=1|DRAWING_FILE=%1.gab"_s.arg(m + 1)
                        .arg(f)
                        .arg(s)}));
        QCOMPARE(rowsOf(u"EVAL_GRADE_FACTOR"_s).size(), 1);
    }

    void registerFailureLeavesNothing()
    {
        // This is the table of the deepest level, so the registration has to fail when it reaches
        // the individual member. The counts below then show whether anything written for the
        // levels above has stayed.
        dropTable(u"DAM_INDV_SECTION"_s);
        const std::vector<ElementNode> tree{
            newNode(1, u"본댐"_s, 0, false,
                    {newNode(2, u"여수로"_s, 0, false,
                             {newNode(3, u"수문"_s, 0, false, {newNode(4, u"문비"_s, 0)})})})};
        QVERIFY_THROWS_EXCEPTION(
            DbError, tavo::registerFacility(db(), paddedMaster(), u"20240102030405"_s, tree));
        for (const QString& table : {u"FCLT_INFO"_s, u"DAM_CMPX_FCLT"_s, u"DAM_INDV_FCLT"_s,
                                     u"DAM_CMPX_SECTION"_s, u"EVAL_GRADE_FACTOR"_s})
            QCOMPARE(tavo::test::rowCount(db(), table), 0);
        // The rollback ended the transaction: the connection takes the next one.
        QCOMPARE(tavo::registerFacility(db(), paddedMaster(), u"20240102030405"_s, {}), 0);
    }

    // Identifiers are 32-bit: the one after 2,147,483,647 is refused with its
    // message, wherever in the registration it is taken, and nothing is stored.
    void identifierAtTheLargestIsRefused_data()
    {
        // The insert statement is part of the data because the tables need different columns; it
        // has to contain :ID, which the test binds to the largest int.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("insert");
        QTest::newRow("the facility") << u"FCLT_INFO"_s << u"FCLT_ID"_s
                                      << u"INSERT INTO FCLT_INFO (FCLT_ID, FCLT_NAME) "
                                         "VALUES (:ID, '끝')"_s;
        QTest::newRow("a member, after its parents were inserted")
            << u"DAM_INDV_SECTION"_s << u"INDV_SECTION_ID"_s
            << u"INSERT INTO DAM_INDV_SECTION (INDV_SECTION_ID, FCLT_ID, CMPX_SECTION_ID, "
               "INDV_SECTION_NAME) VALUES (:ID, 99, 99, '끝')"_s;
    }
    void identifierAtTheLargestIsRefused()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, insert);
        // A single row at the upper limit is enough: the next identifier would be 2,147,483,648,
        // which does not fit an int.
        SqlStatement(db(), insert).bind(u":ID"_s, std::numeric_limits<int>::max()).exec();
        const Dump before = dumpAll(db());
        const std::vector<ElementNode> tree{
            newNode(1, u"본댐"_s, 0, false,
                    {newNode(2, u"여수로"_s, 0, false,
                             {newNode(3, u"수문"_s, 0, false, {newNode(4, u"문비"_s, 0)})})})};
        // Written out as try and catch, because the text of the error is examined and not just its
        // type. QFAIL returns from the test, so the comparison after the block runs only when the
        // exception came.
        try {
            tavo::registerFacility(db(), paddedMaster(), u"20240102030405"_s, tree);
            QFAIL("an identifier past 2,147,483,647 was handed out");
        } catch (const DbError& e) {
            QCOMPARE(e.text(), tavo::identifiersExhaustedMessage(table, column));
            QVERIFY(e.text().contains(u"2,147,483,647"_s));
        }
        // The planted row has to be there still and nothing else may have been added, including
        // the parents in the member case.
        compareDumps(dumpAll(db()), before);
    }

    // A name written by another program is read within the name limit, so
    // that no list or page has to lay out a million characters.
    void longStoredNamesAreReadBounded()
    {
        // Inserted directly, because the point is a row that did not pass through
        // registerFacility().
        SqlStatement(db(), u"INSERT INTO FCLT_INFO (FCLT_ID, FCLT_NAME, FCLT_TYPE_NAME, REG_DATE) "
                           "VALUES (5, :NAME, '댐', '20240102030405')"_s)
            .bind(u":NAME"_s, QString(1000000, u'가'))
            .exec();
        const auto list = tavo::loadFacilityList(db());
        QCOMPARE(list.size(), size_t(1));
        // The limit counts the ellipsis: 99 characters of the name plus one for the mark make 100.
        QCOMPARE(list.front().name, QString(99, u'가') + u'…');
    }

    void facilityListInRegistrationOrder()
    {
        QVERIFY(tavo::loadFacilityList(db()).empty());
        // The facility with identifier 0 has the latest date, so ordering by identifier would give
        // 0, 1, 2 where the registration order is 1, 2, 0. Blanks are placed around the names, the
        // type and one date, since the list is expected to return them trimmed.
        const QList<std::tuple<int, QString, QString>> rows = {
            {0, u" 을댐 "_s, u"20080101000000"_s},
            {1, u"갑댐"_s, u"20061231235959"_s},
            {2, u"병댐  "_s, u"20070601120000 "_s}};
        for (const auto& [id, name, regDate] : rows) {
            SqlStatement(db(),
                         u"INSERT INTO FCLT_INFO (FCLT_ID, FCLT_NAME, FCLT_TYPE_NAME, "
                         "REG_DATE) VALUES (:FCLT_ID, :FCLT_NAME, :FCLT_TYPE_NAME, :REG_DATE)"_s)
                .bind(u":FCLT_ID"_s, id)
                .bind(u":FCLT_NAME"_s, name)
                .bind(u":FCLT_TYPE_NAME"_s, u" 다목적댐 "_s)
                .bind(u":REG_DATE"_s, regDate)
                .exec();
        }
        QStringList listed;
        for (const tavo::FacilityListRow& row : tavo::loadFacilityList(db()))
            listed << u"%1 %2 %3 %4"_s.arg(row.id).arg(row.name, row.typeName, row.regDate);
        QCOMPARE(listed, (QStringList{u"1 갑댐 다목적댐 20061231235959"_s,
                                      u"2 병댐 다목적댐 20070601120000"_s,
                                      u"0 을댐 다목적댐 20080101000000"_s}));

        // A successful load leaves the error empty, so a caller can tell an empty list from a
        // failed one by this argument alone.
        std::optional<tavo::DbError> none;
        QCOMPARE(tavo::loadFacilityList(db(), &none).size(), size_t(3));
        QVERIFY(!none);

        // This closes the connection behind db() as well, so these checks have to stay at the end
        // of the test.
        QSqlDatabase closed = db();
        closed.close();
        // Without the error argument a failed load does not throw; it yields an empty list.
        QVERIFY(tavo::loadFacilityList(closed).empty());
        // A window is told why its list is empty.
        std::optional<tavo::DbError> failure;
        QVERIFY(tavo::loadFacilityList(closed, &failure).empty());
        QVERIFY(failure);
    }

    void deleteFacilityRemovesAllItsRows_data()
    {
        // Both directions are needed: deleting the newer facility frees the highest identifier, so
        // the next registration gets it back, while deleting the older one leaves a gap that is
        // not refilled.
        QTest::addColumn<bool>("deleteOlder");
        QTest::newRow("older facility") << true;
        QTest::newRow("newer facility") << false;
    }
    void deleteFacilityRemovesAllItsRows()
    {
        QFETCH(bool, deleteOlder);
        const SampleFacility a =
            tavo::test::insertSampleFacility(db(), u"갑댐"_s, u"20070315143000"_s);
        const SampleFacility b =
            tavo::test::insertSampleFacility(db(), u"을댐"_s, u"20080315143000"_s);
        const SampleFacility& gone = deleteOlder ? a : b;
        const SampleFacility& kept = deleteOlder ? b : a;

        Dump expected;
        for (const QString& table : tavo::test::sampleTables()) {
            // Rows of this table are not tied to a facility, so it is expected to survive the
            // deletion whole.
            if (table == u"DEFECT_TYPE"_s) {
                expected.insert(table, tavo::test::dumpTable(db(), table));
                continue;
            }
            // Makes sure the facility to be deleted has rows in this table to begin with; an empty
            // one would prove nothing about the deletion.
            QVERIFY2(!tavo::test::facilityRows(db(), table, gone).isEmpty(), qPrintable(table));
            expected.insert(table, tavo::test::facilityRows(db(), table, kept));
        }

        tavo::deleteFacility(db(), gone.facilityId);
        compareDumps(dumpAll(db()), expected);
        // A failure inside compareDumps() ends only that helper. Without this check the test would
        // register a facility on top of a state already known to be wrong.
        if (QTest::currentTestFailed())
            return;

        // A facility registered next inherits nothing of the deleted one, even
        // when it gets its identifier back.
        const int f = tavo::registerFacility(db(), paddedMaster(), u"20240102030405"_s, {});
        // The next identifier is one above the highest stored. With facilities 0 and 1, deleting 0
        // gives 2, while deleting 1 gives 1 again, and that second case is where leftover rows
        // would attach themselves to the new facility.
        QCOMPARE(f, kept.facilityId + 1);
        for (const QString& table : {u"INSP_TIMES"_s, u"DAM_EVAL_CMPX_FCLT"_s, u"DAM_CMPX_FCLT"_s})
            QCOMPARE(
                tavo::test::rowsWhere(tavo::test::dumpTable(db(), table), u"FCLT_ID"_s, {f}).size(),
                0);
        // Exactly one row, the one written by the new registration; a leftover under a reused
        // identifier would make it two.
        QCOMPARE(tavo::test::rowsWhere(tavo::test::dumpTable(db(), u"EVAL_GRADE_FACTOR"_s),
                                       u"FCLT_ID"_s, {f})
                     .size(),
                 1);
    }

    void deleteFacilityWithoutComplexFacilities()
    {
        const SampleFacility kept = tavo::test::insertSampleFacility(db());
        // Registered with an empty tree, so there is no complex facility through which the
        // inspection row below could be found. The deletion has to reach it by FCLT_ID.
        const int f = tavo::registerFacility(db(), paddedMaster(), u"20240102030405"_s, {});
        SqlStatement(db(), u"INSERT INTO INSP_TIMES (INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME) "
                           "VALUES (:INSP_TIME_ID, :FCLT_ID, :INSP_TIME_NAME)"_s)
            .bind(u":INSP_TIME_ID"_s, 9)
            .bind(u":FCLT_ID"_s, f)
            .bind(u":INSP_TIME_NAME"_s, u"1차"_s)
            .exec();
        // Built from the sample facility's rows alone, so neither the new facility nor its
        // inspection row is part of the expectation.
        Dump expected;
        for (const QString& table : tavo::test::sampleTables()) {
            expected.insert(table, table == u"DEFECT_TYPE"_s
                                       ? tavo::test::dumpTable(db(), table)
                                       : tavo::test::facilityRows(db(), table, kept));
        }
        tavo::deleteFacility(db(), f);
        compareDumps(dumpAll(db()), expected);
    }

    void modifiedNodeUpdates_data()
    {
        // The node is named by symbol, since real identifiers exist only once the sample has been
        // inserted.
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("manual");
        // "TABLE.KEY=NODE:COLUMN=VALUE": the rows expected to change.
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<bool>("stillInTree");

        // The new name and the mark are expected in the evaluation table as well as in the master
        // table.
        QTest::newRow("complex facility marked")
            << u"C0"_s << u"본 댐체"_s << true
            << QStringList{u"DAM_CMPX_FCLT.CMPX_FCLT_ID=C0:CMPX_FCLT_NAME=본 댐체"_s,
                           u"DAM_CMPX_FCLT.CMPX_FCLT_ID=C0:MANUAL_FLAG=1"_s,
                           u"DAM_EVAL_CMPX_FCLT.CMPX_FCLT_ID=C0:CMPX_FCLT_NAME=본 댐체"_s,
                           u"DAM_EVAL_CMPX_FCLT.CMPX_FCLT_ID=C0:MANUAL_FLAG=1"_s}
            << true;
        QTest::newRow("complex facility unmarked")
            << u"C1"_s << u"부속시설"_s << false
            << QStringList{u"DAM_CMPX_FCLT.CMPX_FCLT_ID=C1:CMPX_FCLT_NAME=부속시설"_s,
                           u"DAM_CMPX_FCLT.CMPX_FCLT_ID=C1:MANUAL_FLAG=0"_s,
                           u"DAM_EVAL_CMPX_FCLT.CMPX_FCLT_ID=C1:CMPX_FCLT_NAME=부속시설"_s,
                           u"DAM_EVAL_CMPX_FCLT.CMPX_FCLT_ID=C1:MANUAL_FLAG=0"_s}
            << true;
        // Differs from the complex facility in two ways: the evaluation row takes the mark but
        // keeps its old name, and a marked individual facility is no longer listed when the tree
        // is loaded again.
        QTest::newRow("individual facility marked")
            << u"I0"_s << u"콘크리트 중력댐"_s << true
            << QStringList{u"DAM_INDV_FCLT.INDV_FCLT_ID=I0:INDV_FCLT_NAME=콘크리트 중력댐"_s,
                           u"DAM_INDV_FCLT.INDV_FCLT_ID=I0:MANUAL_FLAG=1"_s,
                           u"DAM_EVAL_INDV_FCLT.INDV_FCLT_ID=I0:MANUAL_FLAG=1"_s}
            << false;
        // The manual mark is set on the member nodes too, but only the name is expected to change.
        QTest::newRow("complex member")
            << u"S0"_s << u"댐 마루"_s << true
            << QStringList{u"DAM_CMPX_SECTION.CMPX_SECTION_ID=S0:CMPX_SECTION_NAME=댐 마루"_s}
            << true;
        QTest::newRow("individual member")
            << u"M1"_s << u"하류 사면"_s << true
            << QStringList{u"DAM_INDV_SECTION.INDV_SECTION_ID=M1:INDV_SECTION_NAME=하류 사면"_s}
            << true;
    }
    void modifiedNodeUpdates()
    {
        QFETCH(QString, node);
        QFETCH(QString, name);
        QFETCH(bool, manual);
        QFETCH(QStringList, changes);
        QFETCH(bool, stillInTree);
        // The second of two facilities, so that no identifier is 0 by chance.
        tavo::test::insertSampleFacility(db(), u"갑댐"_s);
        const SampleFacility f = tavo::test::insertSampleFacility(db(), u"을댐"_s);
        const auto ids = symbols(f);
        const int id = ids.value(node);

        std::vector<ElementNode> tree = storedTree(db(), f.facilityId);
        ElementNode* edited = findNode(tree, levelOf(node), id);
        QVERIFY(edited);
        edited->data.name = name;
        edited->data.manual = manual ? 1 : 0;
        // The store goes by this mark; the other nodes of the tree go along unmarked and their
        // rows are expected to stay as they are.
        edited->data.isModified = 1;

        Dump expected = dumpAll(db());
        for (const QString& change : changes) {
            // Takes apart an entry such as DAM_CMPX_FCLT.CMPX_FCLT_ID=C1:MANUAL_FLAG=0. The table
            // is DAM_CMPX_FCLT, the key CMPX_FCLT_ID, the target C1 and the assignment
            // MANUAL_FLAG=0. A name given as value must not contain a colon ahead of the first
            // separator, but may hold blanks.
            const QString table = change.section(u'.', 0, 0);
            const QString key = change.section(u'.', 1).section(u'=', 0, 0);
            const QString target = change.section(u':', 0, 0).section(u'=', 1);
            const QString assignment = change.section(u':', 1);
            // Several changes to one row can follow each other because the key cell is not
            // touched, so the row is found again by the same identifier.
            changeRows(expected[table], key, ids.value(target), assignment.section(u'=', 0, 0),
                       assignment.section(u'=', 1));
        }
        tavo::storeMemberTree(db(), f.facilityId, tree);
        compareDumps(dumpAll(db()), expected);

        bool listed = false;
        for (const tavo::FacilityTreeRow& row : tavo::loadFacilityTree(db(), f.facilityId, {}))
            listed = listed || (row.data.level == levelOf(node) && row.data.id == id);
        QCOMPARE(listed, stillInTree);
    }

    void newNodesChainToAllocatedIdentifiers()
    {
        tavo::test::insertSampleFacility(db(), u"갑댐"_s);
        const SampleFacility f = tavo::test::insertSampleFacility(db(), u"을댐"_s);
        const int F = f.facilityId;
        auto next = [&](const QString& table, const QString& column) {
            return tavo::nextIdentifier(db(), table, column, 0);
        };
        // Read before the store runs. Two new members per member table are expected, which take s
        // and s + 1, and m and m + 1, in the order the tree is walked.
        const int c = next(u"DAM_CMPX_FCLT"_s, u"CMPX_FCLT_ID"_s);
        const int i = next(u"DAM_INDV_FCLT"_s, u"INDV_FCLT_ID"_s);
        const int s = next(u"DAM_CMPX_SECTION"_s, u"CMPX_SECTION_ID"_s);
        const int m = next(u"DAM_INDV_SECTION"_s, u"INDV_SECTION_ID"_s);

        std::vector<ElementNode> tree = storedTree(db(), F);
        // Under the stored individual facility (walked first) and under a new
        // complex facility at the end of the tree.
        ElementNode* stored = findNode(tree, 1, f.individualFacilities.at(0));
        QVERIFY(stored);
        // Hangs a new branch under a node that is already stored, so its parent identifier has to
        // come from that node and not from a fresh allocation.
        stored->children.push_back(
            newNode(2, u"여수로 수문"_s, 1, false, {newNode(3, u"문비"_s, 0)}));
        // Appending to tree can move its nodes and leave the pointer stored dangling, so this
        // comes after its last use.
        tree.push_back(
            newNode(0, u"신규 복합시설"_s, 2, true,
                    {newNode(1, u"취수탑"_s, 0, true,
                             {newNode(2, u"탑체"_s, 0, false, {newNode(3, u"외벽"_s, 0)})})}));

        Dump expected = dumpAll(db());
        // Adds an expected row and sorts again, since the dumps are compared line by line in
        // order.
        auto add = [&](const QString& table, const QString& line) {
            expected[table] << line;
            expected[table].sort();
        };
        add(u"DAM_CMPX_FCLT"_s, u"CMPX_FCLT_ID=%1|FCLT_ID=%2|CMPX_FCLT_NAME=신규 복합시설|"
                                "CMPX_FCLT_INDEX=2|MANUAL_FLAG=1"_s.arg(c)
                                    .arg(F));
        // As in registration, the manual mark of a new individual facility is not carried into its
        // row, while that of the complex facility above it is.
        add(u"DAM_INDV_FCLT"_s, u"INDV_FCLT_ID=%1|FCLT_ID=%2|CMPX_FCLT_ID=%3|INDV_FCLT_NAME=취수탑|"
                                "INDV_FCLT_INDEX=0|MANUAL_FLAG=0"_s.arg(i)
                                    .arg(F)
                                    .arg(c));
        // This member gets the first free identifier, s, because its stored parent comes before
        // the new complex facility in the tree; the one under the intake tower gets s + 1.
        add(u"DAM_CMPX_SECTION"_s, u"CMPX_SECTION_ID=%1|FCLT_ID=%2|INDV_FCLT_ID=%3|"
                                   "CMPX_SECTION_NAME=여수로 수문|CMPX_SECTION_INDEX=1"_s.arg(s)
                                       .arg(F)
                                       .arg(f.individualFacilities.at(0)));
        add(u"DAM_CMPX_SECTION"_s, u"CMPX_SECTION_ID=%1|FCLT_ID=%2|INDV_FCLT_ID=%3|"
                                   "CMPX_SECTION_NAME=탑체|CMPX_SECTION_INDEX=0"_s.arg(s + 1)
                                       .arg(F)
                                       .arg(i));
        add(u"DAM_INDV_SECTION"_s, u"INDV_SECTION_ID=%1|FCLT_ID=%2|CMPX_SECTION_ID=%3|"
                                   "INDV_SECTION_NAME=문비|INDV_SECTION_INDEX=0|"
                                   "DRAWING_FILE=%1.gab"_s.arg(m)
                                       .arg(F)
                                       .arg(s));
        add(u"DAM_INDV_SECTION"_s, u"INDV_SECTION_ID=%1|FCLT_ID=%2|CMPX_SECTION_ID=%3|"
                                   "INDV_SECTION_NAME=외벽|INDV_SECTION_INDEX=0|"
                                   "DRAWING_FILE=%1.gab"_s.arg(m + 1)
                                       .arg(F)
                                       .arg(s + 1));

        tavo::storeMemberTree(db(), F, tree);
        compareDumps(dumpAll(db()), expected);
    }

    void storeDeletionsPerLevel_data()
    {
        // An entry has the form NODE^LEVEL. The symbol is replaced by the real identifier in the
        // test, which gives the form the store reads.
        QTest::addColumn<QStringList>("entries");
        // "TABLE.KEY=NODE": the rows expected to go.
        QTest::addColumn<QStringList>("removed");

        // The list names just C1, yet the rows of H1 go as well: deleting a complex facility takes
        // the hand-entered individual facilities under it along.
        QTest::newRow("complex facility with only hand-entered facilities")
            << QStringList{u"C1^0"_s}
            << QStringList{
                   u"DAM_INDV_FCLT.INDV_FCLT_ID=H1"_s, u"DAM_EVAL_INDV_FCLT.INDV_FCLT_ID=H1"_s,
                   u"DAM_CMPX_FCLT.CMPX_FCLT_ID=C1"_s, u"DAM_EVAL_CMPX_FCLT.CMPX_FCLT_ID=C1"_s};
        // Its stability items go with it, but no member table is expected to change. Members are
        // removed by entries of their own, as in the next case.
        QTest::newRow("individual facility")
            << QStringList{u"I0^1"_s}
            << QStringList{u"DAM_INDV_FCLT.INDV_FCLT_ID=I0"_s,
                           u"DAM_EVAL_INDV_FCLT.INDV_FCLT_ID=I0"_s,
                           u"DAM_EVAL_STBT_ITEMS.INDV_FCLT_ID=I0"_s};
        QTest::newRow("complex member after its members")
            << QStringList{u"M0^3"_s, u"M1^3"_s, u"S0^2"_s}
            << QStringList{u"DAM_INDV_SECTION.INDV_SECTION_ID=M0"_s,
                           u"DAM_INDV_SECTION.INDV_SECTION_ID=M1"_s,
                           u"DAM_EVAL_INDV_SECTION.INDV_SECTION_ID=M0"_s,
                           u"DAM_EVAL_INDV_SECTION.INDV_SECTION_ID=M1"_s,
                           u"DAM_EVAL_DEFECT.INDV_SECTION_ID=M0"_s,
                           u"DAM_EVAL_DEFECT.INDV_SECTION_ID=M1"_s,
                           u"DEFECT_LIST.DRAWING_ID=M0"_s,
                           u"DEFECT_LIST.DRAWING_ID=M1"_s,
                           u"DAM_CMPX_SECTION.CMPX_SECTION_ID=S0"_s,
                           u"DAM_EVAL_CMPX_SECTION.CMPX_SECTION_ID=S0"_s};
        // A member's defects lie in two tables, and in DEFECT_LIST its identifier stands in the
        // column DRAWING_ID.
        QTest::newRow("individual member")
            << QStringList{u"M1^3"_s}
            << QStringList{u"DAM_INDV_SECTION.INDV_SECTION_ID=M1"_s,
                           u"DAM_EVAL_INDV_SECTION.INDV_SECTION_ID=M1"_s,
                           u"DAM_EVAL_DEFECT.INDV_SECTION_ID=M1"_s, u"DEFECT_LIST.DRAWING_ID=M1"_s};
        // The step-6 rows entered by hand carry CMPX_FCLT_ID -1 and must stay.
        QTest::newRow("nodes never stored")
            << QStringList{u"-1^0"_s, u"-1^1"_s, u"-1^2"_s, u"-1^3"_s} << QStringList{};
    }
    void storeDeletionsPerLevel()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, removed);
        tavo::test::insertSampleFacility(db(), u"갑댐"_s);
        const SampleFacility f = tavo::test::insertSampleFacility(db(), u"을댐"_s);
        const auto ids = symbols(f);

        Dump expected = dumpAll(db());
        for (const QString& row : removed) {
            // An entry such as DEFECT_LIST.DRAWING_ID=M1 splits into the table before the dot, the
            // key column before the equals sign and the node after it.
            removeRows(expected[row.section(u'.', 0, 0)], row.section(u'.', 1).section(u'=', 0, 0),
                       ids.value(row.section(u'=', 1)));
        }
        QStringList deletionList;
        for (const QString& entry : entries) {
            // Only the part before the caret is translated: if C1 has identifier 3, C1^0 becomes
            // 3^0.
            deletionList << QString::number(ids.value(entry.section(u'^', 0, 0))) + u'^' +
                                entry.section(u'^', 1);
        }
        tavo::storeDeletions(db(), deletionList);
        compareDumps(dumpAll(db()), expected);
    }

    void failedStoresChangeNothing_data()
    {
        // Three of the cases break a store by removing a table it needs, the last by its input, so
        // that one names no table to drop.
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("droppedTable");
        QTest::newRow("member tree") << u"tree"_s << u"DAM_INDV_SECTION"_s;
        QTest::newRow("deletions") << u"deletions"_s << u"DAM_EVAL_STBT_ITEMS"_s;
        QTest::newRow("facility deletion") << u"facility"_s << u"EVAL_GRADE_FACTOR"_s;
        QTest::newRow("malformed deletion entry") << u"malformed"_s << QString();
    }
    void failedStoresChangeNothing()
    {
        QFETCH(QString, store);
        QFETCH(QString, droppedTable);
        tavo::test::insertSampleFacility(db(), u"갑댐"_s);
        const SampleFacility f = tavo::test::insertSampleFacility(db(), u"을댐"_s);
        const auto ids = symbols(f);
        if (!droppedTable.isEmpty())
            dropTable(droppedTable);
        // Taken after the drop and without the dropped table, which could not be read in either
        // snapshot.
        const Dump before = dumpAll(db(), droppedTable);

        if (store == u"tree"_s) {
            // A rename that succeeds before the insert that fails.
            std::vector<ElementNode> tree = storedTree(db(), f.facilityId);
            tree.front().data.name = u"바뀐 이름"_s;
            tree.front().data.isModified = 1;
            // The new branch goes down to level 3, so its last node needs the dropped member
            // table. By then the rename and the new parents must be undone again.
            tree.push_back(newNode(
                0, u"신규"_s, 2, false,
                {newNode(1, u"개별"_s, 0, false,
                         {newNode(2, u"복합부재"_s, 0, false, {newNode(3, u"개별부재"_s, 0)})})}));
            QVERIFY_THROWS_EXCEPTION(DbError, tavo::storeMemberTree(db(), f.facilityId, tree));
        } else if (store == u"deletions"_s) {
            // The order matters: the entry for M0 can be carried out, while the one for I0 needs
            // the dropped stability table. The rows of M0 have to come back when the second entry
            // fails.
            const QStringList list{u"%1^3"_s.arg(ids.value(u"M0"_s)),
                                   u"%1^1"_s.arg(ids.value(u"I0"_s))};
            QVERIFY_THROWS_EXCEPTION(DbError, tavo::storeDeletions(db(), list));
        } else if (store == u"facility"_s) {
            QVERIFY_THROWS_EXCEPTION(DbError, tavo::deleteFacility(db(), f.facilityId));
        } else {
            // A valid entry stands ahead of "12", which lacks the caret and the level, so the
            // error must also undo or prevent the deletion that the first entry asks for.
            const QStringList list{u"%1^3"_s.arg(ids.value(u"M0"_s)), u"12"_s};
            QVERIFY_THROWS_EXCEPTION(DbError, tavo::storeDeletions(db(), list));
        }
        compareDumps(dumpAll(db(), droppedTable), before);
    }

    void facilityInfoRoundTrip()
    {
        const SampleFacility a = tavo::test::insertSampleFacility(db(), u"갑댐"_s);
        const SampleFacility b = tavo::test::insertSampleFacility(db(), u"을댐"_s);
        // Kept to show later that storing the second facility leaves the first one's row alone.
        const QStringList otherRow = tavo::test::facilityRows(db(), u"FCLT_INFO"_s, a);

        FacilityMasterData master;
        QVERIFY(tavo::loadFacilityMaster(db(), b.facilityId, master));
        QCOMPARE(master.name, u"을댐"_s);
        QCOMPARE(master.completionDate, u"19731015000000"_s);

        FacilityMasterData edited = paddedMaster();
        edited.completionDate = u"19800101120000"_s;
        tavo::storeFacilityInfo(db(), b.facilityId, edited);
        // Unlike registration, this store writes the name and the type name with their blanks.
        // REG_DATE is not part of the master data and keeps the value the sample gave it.
        QCOMPARE(tavo::test::facilityRows(db(), u"FCLT_INFO"_s, b),
                 QStringList{u"FCLT_ID=%1|FCLT_NAME=  소양강댐 |FCLT_TYPE_NAME= 다목적댐  |"
                             "REG_DATE=20070315143000|DAM_TYPE= 사력댐 |CLASSIFICATION=1종 |"
                             "MAIN_USE= 용수공급|MANAGE_AUTHORITY=수자원관리단 |"
                             "DAM_ADDRESS= 강원도 춘천시 |DAM_LOCATION=북한강 |"
                             "COMPLETION_DATE=19800101120000"_s.arg(b.facilityId)});
        QCOMPARE(tavo::test::facilityRows(db(), u"FCLT_INFO"_s, a), otherRow);

        QVERIFY(tavo::loadFacilityMaster(db(), b.facilityId, master));
        // The same row read back is trimmed in every text field, so the blanks exist in the
        // database but do not reach the caller.
        const QStringList loaded{master.name,           master.typeName, master.damType,
                                 master.classification, master.mainUse,  master.manageAuthority,
                                 master.address,        master.location, master.completionDate};
        QCOMPARE(loaded, (QStringList{u"소양강댐"_s, u"다목적댐"_s, u"사력댐"_s, u"1종"_s,
                                      u"용수공급"_s, u"수자원관리단"_s, u"강원도 춘천시"_s,
                                      u"북한강"_s, u"19800101120000"_s}));

        // master still holds the values of the previous load, so the empty fields below prove that
        // a failed lookup clears the structure and does not leave another facility's data in it.
        QVERIFY(!tavo::loadFacilityMaster(db(), 99, master));
        QVERIFY(master.name.isEmpty() && master.completionDate.isEmpty());
    }

    void dateMask_data()
    {
        // One row serves both directions: stored is turned into mask, and mask is read back, with
        // valid telling whether the reading is accepted.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("valid");
        QTest::newRow("afternoon") << u"20070315143000"_s << u"2007-03-15 14:30:00"_s << true;
        QTest::newRow("leap day") << u"20080229235959"_s << u"2008-02-29 23:59:59"_s << true;
        // 2007 is not a leap year, so this differs from the row above in more than the digits: the
        // format is right but the day does not exist.
        QTest::newRow("no such day") << u"20070229000000"_s << u"2007-02-29 00:00:00"_s << false;
        QTest::newRow("hour 24") << u"20070315240000"_s << u"2007-03-15 24:00:00"_s << false;
        QTest::newRow("month 13") << u"20071315000000"_s << u"2007-13-15 00:00:00"_s << false;
        // Digits that are missing become blanks while the separators stay in place, so the mask
        // has the same length however much is filled in.
        QTest::newRow("partly filled") << u"2007031514"_s << u"2007-03-15 14:  :  "_s << false;
        QTest::newRow("empty") << QString() << u"    -  -     :  :  "_s << false;
    }
    void dateMask()
    {
        QFETCH(QString, stored);
        QFETCH(QString, mask);
        QFETCH(bool, valid);
        // Building the mask does not check the date: month 13 and hour 24 are laid out like any
        // other digits, and only reading the mask back refuses them.
        QCOMPARE(tavo::maskFromStored(stored), mask);
        // A marker that no mask could produce. It shows that a refused mask leaves the caller's
        // variable untouched, while an accepted one overwrites it with exactly the stored digits.
        QString read = u"kept"_s;
        QCOMPARE(tavo::storedFromMask(mask, read), valid);
        QCOMPARE(read, valid ? stored : u"kept"_s);
    }
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestFacilityStore)
#include "tst_facilitystore.moc"
