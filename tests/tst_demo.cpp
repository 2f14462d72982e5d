/*
 * Checks what createDemoDam writes: a facility with its member tree, two inspection times, a
 * defect catalogue and defects. The helpers read the result back, members and defects straight
 * from the tables by SQL, the tree and the times through the program's own loaders. The tests
 * compare this with the returned summary, call again to see what a second dam shares with the
 * first, break a table to see the call undone, and run the demo command on a database file. Each
 * test and engine gets its own scratch database.
 */
#include "common/FacilityRecord.h"
#include "common/FacilityTree.h"
#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "db/SqlStatement.h"
#include "reference/DefectTypes.h"
#include "reference/DemoDam.h"
#include "reference/InspTimes.h"
#include "support/TestDb.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <set>

using namespace Qt::StringLiterals;
using tavo::SqlStatement;

namespace {

// defectsOf fills this by position, so the order of the fields must match the order of the values
// there.
struct Defect
{
    QString id;
    int type = -1;
    int index = 0;
    int time = -1;
    int member = -1;
    double width = 0;
    double height = 0;
    QString description;
    // Read from INPUT_DATE, the column in which the tests expect the unit of the defect's type.
    QString unit;
    QString degree;
    QString fixed;
};

// Ascending identifiers matter: fingerprint numbers the members by their place in this list.
std::vector<int> membersOf(const QSqlDatabase& db, int facilityId)
{
    SqlStatement q(db, u"SELECT INDV_SECTION_ID FROM DAM_INDV_SECTION WHERE FCLT_ID = :FCLT_ID "
                       "ORDER BY INDV_SECTION_ID"_s);
    q.bind(u":FCLT_ID"_s, facilityId).exec();
    std::vector<int> ids;
    while (q.next())
        ids.push_back(q.intValue(u"INDV_SECTION_ID"_s));
    return ids;
}

// The defects on a facility's members, in the order they were recorded.
std::vector<Defect> defectsOf(const QSqlDatabase& db, int facilityId)
{
    // DRAWING_ID carries the member's identifier here. DEFECT_ID is text, and sorting it as text
    // gives the order in time because each one starts with a timestamp of fixed length.
    SqlStatement q(db, u"SELECT * FROM DEFECT_LIST WHERE DRAWING_ID IN (SELECT INDV_SECTION_ID "
                       "FROM DAM_INDV_SECTION WHERE FCLT_ID = :FCLT_ID) ORDER BY DEFECT_ID"_s);
    q.bind(u":FCLT_ID"_s, facilityId).exec();
    std::vector<Defect> rows;
    while (q.next()) {
        rows.push_back({q.textValue(u"DEFECT_ID"_s), q.intValue(u"DEFECT_TYPE_ID"_s),
                        q.intValue(u"DEFECT_INDEX"_s), q.intValue(u"INSP_TIME_ID"_s),
                        q.intValue(u"DRAWING_ID"_s), q.realValue(u"DEFECT_WIDTH"_s),
                        q.realValue(u"DEFECT_HEIGHT"_s), q.textValue(u"DEFECT_DESC"_s),
                        q.textValue(u"INPUT_DATE"_s), q.textValue(u"EVAL_DEGREE"_s),
                        q.textValue(u"FIXED_COMPLETE"_s)});
    }
    return rows;
}

// What a seed decides about a facility, free of identifiers and clock.
QStringList fingerprint(const QSqlDatabase& db, int facilityId)
{
    // Identifiers are replaced by places, since they differ between two dams in one database:
    // members 40, 41 and 42 become 0, 1 and 2. The size is taken before emplace adds the entry, so
    // numbering starts at 0.
    std::map<int, int> memberNumber, timeNumber;
    for (int id : membersOf(db, facilityId))
        memberNumber.emplace(id, int(memberNumber.size()));
    for (const InspectionTimeData& t : tavo::loadInspectionTimes(db, facilityId))
        timeNumber.emplace(t.id, int(timeNumber.size()));
    QStringList lines;
    for (const Defect& d : defectsOf(db, facilityId)) {
        // The three texts go into one arg call, which fills its places in a single pass, so a
        // percent sign followed by a digit in a description is not taken for a placeholder. at()
        // throws if a defect names an inspection time that is not one of this facility's.
        lines << u"%1 %2 %3 %4 %5 %6 %7 %8 %9"_s.arg(memberNumber.at(d.member))
                     .arg(timeNumber.at(d.time))
                     .arg(d.type)
                     .arg(d.index)
                     .arg(d.width)
                     .arg(d.height)
                     .arg(d.description, d.degree, d.fixed);
    }
    return lines;
}

std::vector<tavo::FacilityTreeRow> treeOf(const QSqlDatabase& db, int facilityId)
{
    FacilityInfoData record;
    tavo::loadFacilityRecord(db, facilityId, record);
    return tavo::loadFacilityTree(db, facilityId, record.name);
}

} // namespace

class TestDemo : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    QSqlDatabase db() const { return m_scratch->db(); }

private slots:
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
    }
    void cleanup() { m_scratch.reset(); }

    void smallDemoIsACompleteDam()
    {
        const tavo::DemoDamSummary summary = tavo::createDemoDam(db());
        QCOMPARE(summary.facilityId, 0);

        // Every level is there and no upper node is left without children.
        const auto tree = treeOf(db(), summary.facilityId);
        QCOMPARE(tree.front().data.name, u"가람댐"_s);
        std::map<int, int> perLevel;
        // Children are counted by row index, as parentRow points into the same list and is
        // negative for a row without a parent.
        std::vector<int> children(tree.size(), 0);
        std::set<int> members;
        QStringList complexFacilities;
        for (const auto& row : tree) {
            ++perLevel[row.data.level];
            if (row.parentRow >= 0)
                ++children[size_t(row.parentRow)];
            if (row.data.level == Level::IndividualMember)
                members.insert(row.data.id);
            if (row.data.level == Level::ComplexFacility)
                complexFacilities << row.data.name;
        }
        QCOMPARE(perLevel.size(), size_t(5));
        for (size_t i = 0; i < tree.size(); ++i) {
            // The comparison relies on the Level values growing downwards, with the individual
            // member as the deepest.
            if (tree[i].data.level < Level::IndividualMember)
                QVERIFY2(children[i] > 0, qPrintable(tree[i].data.name));
        }
        complexFacilities.sort();
        QCOMPARE(complexFacilities, (QStringList{u"본댐"_s, u"여수로"_s}));
        // The set drops duplicates, so two members under one identifier would make it smaller than
        // the summary's count.
        QCOMPARE(int(members.size()), summary.members);
        QVERIFY(summary.members >= 20 && summary.members < 100);

        const auto times = tavo::loadInspectionTimes(db(), summary.facilityId);
        QCOMPARE(times.size(), size_t(2));
        QCOMPARE(times[0].name, u"2025년 정기점검"_s);
        QCOMPARE(times[1].name, u"2026년 정밀점검"_s);
        for (const auto& t : times) {
            QVERIFY(tavo::inspectionDateFromText(t.startDate).isValid());
            QVERIFY(tavo::inspectionDateFromText(t.endDate) >
                    tavo::inspectionDateFromText(t.startDate));
        }

        const auto types = tavo::loadDefectTypes(db());
        std::map<int, QString> unitOf;
        QSet<QString> evalTypes;
        for (size_t i = 0; i < types.size(); ++i) {
            // A new catalogue is numbered from 7 without gaps: index 0 is type 7, index 2 is type
            // 9.
            QCOMPARE(types[i].id, int(7 + i));
            unitOf.emplace(types[i].id, types[i].unit);
            evalTypes.insert(types[i].evalType);
        }
        QCOMPARE(evalTypes, QSet<QString>({u"국부결함"_s, u"중요결함"_s, u"일반손상"_s}));

        const auto defects = defectsOf(db(), summary.facilityId);
        QCOMPARE(int(defects.size()), summary.defects);
        QCOMPARE(tavo::test::rowCount(db(), u"DEFECT_LIST"_s), summary.defects);
        // Seventeen digits for yyyyMMddhhmmsszzz (4 + 2 + 2 + 2 + 2 + 2 + 3) and a final 0. The
        // pattern alone would let month 13 through, so the digits are parsed as a date too.
        static const QRegularExpression idForm(u"^\\d{17}0$"_s);
        std::set<QString> degrees;
        std::map<int, std::set<int>> timesOfMember;
        std::map<int, std::set<int>> numbersOfMember;
        std::set<QString> fixedInFirst;
        for (const Defect& d : defects) {
            QVERIFY2(idForm.match(d.id).hasMatch(), qPrintable(d.id));
            QVERIFY(QDateTime::fromString(d.id.left(17), u"yyyyMMddhhmmsszzz"_s).isValid());
            QVERIFY(unitOf.count(d.type));
            QCOMPARE(d.unit, unitOf.at(d.type));
            QVERIFY(members.count(d.member));
            QVERIFY(!d.description.isEmpty());
            degrees.insert(d.degree);
            timesOfMember[d.member].insert(d.time);
            QVERIFY2(numbersOfMember[d.member].insert(d.index).second,
                     "a number twice on a member");
            if (d.time == times[0].id)
                fixedInFirst.insert(d.fixed);
        }
        QCOMPARE(degrees, (std::set<QString>{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
        QCOMPARE(fixedInFirst, (std::set<QString>{u"N"_s, u"Y"_s}));
        // More than half is asked for: of 24 members, 12 with defects are too few, since 24 > 24
        // is false, and 13 are enough.
        QVERIFY2(timesOfMember.size() * 2 > members.size(), "defects on most members");
        const auto inBoth = std::count_if(timesOfMember.begin(), timesOfMember.end(),
                                          [](const auto& m) { return m.second.size() == 2; });
        QVERIFY(inBoth > 0);
        // The numbers are distinct and sorted, so the last one equals the count when there is no
        // gap: 1, 2, 3 passes, while 1, 2, 4 gives 4 against 3.
        for (const auto& [member, numbers] : numbersOfMember)
            QCOMPARE(*numbers.rbegin(), int(numbers.size())); // 1..k on each member
    }

    void aSecondDemoKeepsTheCatalogueAndItsOwnIdentifiers()
    {
        const auto first = tavo::createDemoDam(db());
        const QStringList catalogue = tavo::test::dumpTable(db(), u"DEFECT_TYPE"_s);
        const auto second = tavo::createDemoDam(db());
        QCOMPARE(second.facilityId, first.facilityId + 1);
        QCOMPARE(tavo::test::dumpTable(db(), u"DEFECT_TYPE"_s), catalogue);
        QCOMPARE(tavo::test::rowCount(db(), u"DEFECT_LIST"_s), first.defects + second.defects);
        // Time identifiers run on across facilities: the first dam's two times came before, so
        // this one starts at 2.
        QCOMPARE(tavo::loadInspectionTimes(db(), second.facilityId).front().id, 2);
        // Defects of the second dam are stamped after those of the first.
        QVERIFY(defectsOf(db(), second.facilityId).front().id >
                defectsOf(db(), first.facilityId).back().id);
    }

    void aFilledCatalogueIsUsedAsItIs()
    {
        // One type in the table is enough to keep the built-in ones out, and its unit, entered
        // with spaces, must reach the defects trimmed.
        tavo::insertDefectType(db(), 9, {u"망상균열"_s, u" m "_s, u"국부결함"_s});
        const auto summary = tavo::createDemoDam(db());
        QCOMPARE(tavo::test::rowCount(db(), u"DEFECT_TYPE"_s), 1);
        for (const Defect& d : defectsOf(db(), summary.facilityId)) {
            QCOMPARE(d.type, 9);
            QCOMPARE(d.unit, u"m"_s);
        }
    }

    void generatedDamFollowsItsSeed()
    {
        const tavo::DemoDamOptions options{120, 5};
        const auto a = tavo::createDemoDam(db(), options);
        const auto b = tavo::createDemoDam(db(), options);
        const auto c = tavo::createDemoDam(db(), {120, 6});
        QCOMPARE(a.members, 120);
        QCOMPARE(int(membersOf(db(), a.facilityId).size()), 120);
        // All three dams lie in the same database under different identifiers, so only a
        // comparison through fingerprint can find a and b equal.
        QCOMPARE(fingerprint(db(), a.facilityId), fingerprint(db(), b.facilityId));
        QVERIFY(fingerprint(db(), a.facilityId) != fingerprint(db(), c.facilityId));

        std::map<int, int> perMember;
        for (const Defect& d : defectsOf(db(), a.facilityId))
            ++perMember[d.member];
        QCOMPARE(perMember.size(), size_t(120));
        for (const auto& [member, count] : perMember)
            QVERIFY2(count >= 8 && count <= 12, qPrintable(QString::number(count)));
        // Tighter than the limits for single members, which would allow 960 to 1440 in all: the
        // total must lie between 1080 and 1320, about ten per member.
        QVERIFY(a.defects > 9 * 120 && a.defects < 11 * 120);

        // The generated tree has every level and all its members.
        const auto tree = treeOf(db(), a.facilityId);
        std::map<int, int> perLevel;
        for (const auto& row : tree)
            ++perLevel[row.data.level];
        QCOMPARE(perLevel.size(), size_t(5));
        QCOMPARE(perLevel[Level::IndividualMember], 120);
    }

    void aFailedDemoLeavesNothingBehind()
    {
        // Defects cannot be written; the registration before them succeeds.
        SqlStatement(db(), u"ALTER TABLE DEFECT_LIST RENAME COLUMN EVAL_DEGREE TO DEGREE"_s).exec();
        // The error from the defects must reach the caller, and the tables below must hold no rows
        // afterwards, neither from the registration nor from the catalogue.
        QVERIFY_THROWS_EXCEPTION(tavo::DbError, tavo::createDemoDam(db()));
        for (const QString& table :
             {u"FCLT_INFO"_s, u"DAM_CMPX_FCLT"_s, u"DAM_INDV_FCLT"_s, u"DAM_CMPX_SECTION"_s,
              u"DAM_INDV_SECTION"_s, u"EVAL_GRADE_FACTOR"_s, u"INSP_TIMES"_s, u"DEFECT_TYPE"_s})
            QVERIFY2(tavo::test::rowCount(db(), table) == 0, qPrintable(table));
    }

    void demoCommandAddsADamToAFreshDatabase()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("the command is run on a database file");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"TAVODB.db"_s);
        QCOMPARE(tavo::test::runCli({u"init-db"_s, u"--db"_s, path}).exitCode, 0);

        // The command prints the identifier of the new facility: 0 for the first dam, 1 for the
        // second.
        auto result = tavo::test::runCli({u"demo"_s, u"--db"_s, path});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(result.out.trimmed(), u"0"_s);
        result = tavo::test::runCli(
            {u"demo"_s, u"--db"_s, path, u"--members"_s, u"30"_s, u"--seed"_s, u"3"_s});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(result.out.trimmed(), u"1"_s);

        // Unusable option values end with code 1, a database file that does not exist with code 2.
        QCOMPARE(tavo::test::runCli({u"demo"_s, u"--db"_s, path, u"--members"_s, u"0"_s}).exitCode,
                 1);
        QCOMPARE(tavo::test::runCli({u"demo"_s, u"--db"_s, path, u"--seed"_s, u"x"_s}).exitCode, 1);
        QCOMPARE(tavo::test::runCli({u"demo"_s, u"--db"_s, dir.filePath(u"none.db"_s)}).exitCode,
                 2);

        TMdbDataModule module;
        module.setDatabasePath(path);
        QVERIFY(module.Connect(0));
        // Facility 1 is the one made with 30 members. The facility count below stays at 2, so the
        // refused commands added nothing.
        QCOMPARE(int(membersOf(module.sharedConnection(), 1).size()), 30);
        QCOMPARE(tavo::test::rowCount(module.sharedConnection(), u"FCLT_INFO"_s), 2);
        module.Disconnect(0);
    }
};

QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
