/*
 * Builds a demonstration dam and stores it with inspection times and random defects. createDemoDam
 * first makes the member tree in memory, either the small readable one or one with a requested
 * number of members, and then does its database work in one transaction. Within it the order is
 * fixed by the identifiers: the registration gives the facility, the facility gives its stored
 * members, and types and inspection times must exist before defects can name them. DefectWriter
 * holds the state shared by the defect rows: one random generator, one prepared insert and one run
 * of time stamps.
 */
#include "reference/DemoDam.h"

#include "common/ElementTree.h"
#include "common/TestHold.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "facility/FacilityStore.h"
#include "reference/DefectTypes.h"
#include "reference/InspTimes.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <cmath>
#include <random>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Gives 17 digits, down to the millisecond: 11 May 2026, 09:00:00.123 becomes 20260511090000123.
// Being of fixed width, such texts sort in time order, which the MAX query in DefectStamps relies
// on.
const QString StampFormat = u"yyyyMMddhhmmsszzz"_s;

// --- the member tree ---------------------------------------------------------

ElementNode node(const QString& name, int depth, int index)
{
    ElementNode n;
    n.data.name = name;
    n.data.level = depth; // the registration counts depth below the facility
    n.data.index = index;
    return n;
}

// The index is the number of children before the push, so siblings count from 0. The returned
// reference holds only until the next child is added to the same parent, which may move the
// children; finish a node's subtree before adding its sibling.
ElementNode& addChild(ElementNode& parent, const QString& name)
{
    const int index = int(parent.children.size());
    parent.children.push_back(node(name, parent.data.level + 1, index));
    return parent.children.back();
}

// Each complex member receives its own copy of the whole members list, so a facility with 3
// complex members and 3 members ends up with 9 individual members.
struct IndividualFacilityPlan
{
    QString name;
    QStringList complexMembers;
    QStringList members;
};

struct ComplexFacilityPlan
{
    QString name;
    std::vector<IndividualFacilityPlan> facilities;
};

QStringList blocks(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << u"블록 %1"_s.arg(i);
    return names;
}

// A dam as an engineer would break it down: the dam body and the spillway.
std::vector<ComplexFacilityPlan> damPlan()
{
    return {
        {u"본댐"_s,
         {{u"댐마루"_s, {u"좌안부"_s, u"중앙부"_s, u"우안부"_s}, blocks(3)},
          {u"상류사면"_s, {u"좌안부"_s, u"우안부"_s}, blocks(3)},
          {u"하류사면"_s, {u"좌안부"_s, u"우안부"_s}, blocks(3)},
          {u"감사랑"_s, {u"하부 감사랑"_s, u"상부 감사랑"_s}, {u"구간 1"_s, u"구간 2"_s}}}},
        {u"여수로"_s,
         {{u"여수로 수문"_s, {u"1호 수문"_s, u"2호 수문"_s}, {u"문비"_s, u"피어"_s, u"권양기대"_s}},
          {u"도수로"_s,
           {u"상류부"_s, u"중앙부"_s, u"하류부"_s},
           {u"좌측벽"_s, u"바닥판"_s, u"우측벽"_s}},
          {u"감세공"_s, {u"좌안"_s, u"우안"_s}, blocks(2)}}},
    };
}

// Levels run from 1 for the complex facility through 2 and 3 to 4 for the individual member. With
// the plan above this gives 25 members in the dam body and 19 in the spillway, 44 together.
std::vector<ElementNode> smallTree()
{
    std::vector<ElementNode> roots;
    for (const ComplexFacilityPlan& complexPlan : damPlan()) {
        roots.push_back(node(complexPlan.name, 1, int(roots.size())));
        for (const IndividualFacilityPlan& plan : complexPlan.facilities) {
            ElementNode& facility = addChild(roots.back(), plan.name);
            for (const QString& complexMember : plan.complexMembers) {
                ElementNode& section = addChild(facility, complexMember);
                for (const QString& member : plan.members)
                    addChild(section, member);
            }
        }
    }
    return roots;
}

// The same dam with `members` individual members: complex members of about 25
// blocks each, dealt in turn to the individual facilities.
std::vector<ElementNode> largeTree(int members)
{
    constexpr int BlocksPerSection = 25;
    const std::vector<ComplexFacilityPlan> plans = damPlan();
    int facilityCount = 0;
    for (const ComplexFacilityPlan& plan : plans)
        facilityCount += int(plan.facilities.size());
    // Rounded up, so a remainder gets a section of its own: 180 members give (180 + 24) / 25 = 8
    // sections. One member still gives one section, which keeps the division by sections below
    // valid.
    const int sections = (members + BlocksPerSection - 1) / BlocksPerSection;

    std::vector<ElementNode> roots;
    int facilityNumber = 0;
    for (const ComplexFacilityPlan& complexPlan : plans) {
        roots.push_back(node(complexPlan.name, 1, int(roots.size())));
        for (const IndividualFacilityPlan& plan : complexPlan.facilities) {
            ElementNode& facility = addChild(roots.back(), plan.name);
            // Starting at the facility's own number and stepping by the facility count gives each
            // section to exactly one facility. With 7 facilities and 8 sections, facility 0 takes
            // sections 0 and 7 and the others one each; with fewer than 7 sections the last
            // facilities stay without children.
            for (int s = facilityNumber; s < sections; s += facilityCount) {
                ElementNode& section =
                    addChild(facility, u"구간 %1"_s.arg(facility.children.size() + 1));
                // The remainder goes one by one to the first sections, so the sizes add up to
                // members: 180 over 8 sections is 22 each with 4 left, hence four of 23 and four
                // of 22.
                const int count = members / sections + (s < members % sections ? 1 : 0);
                section.children.reserve(size_t(count));
                for (int b = 1; b <= count; ++b)
                    addChild(section, u"블록 %1"_s.arg(b));
            }
            // Runs on across the complex facilities; restarting it for the spillway would hand out
            // the same section numbers twice.
            ++facilityNumber;
        }
    }
    return roots;
}

// The member count goes into the name, so that large dams of different sizes can be told apart.
// The completion date has the 14-digit form whose first 8 digits storedDate reads as 15 September
// 1973.
FacilityMasterData master(int members)
{
    FacilityMasterData m;
    m.name = members > 0 ? u"가람댐 (부재 %1개)"_s.arg(members) : u"가람댐"_s;
    m.typeName = u"다목적댐"_s;
    m.damType = u"중력식 콘크리트댐"_s;
    m.classification = u"1종"_s;
    m.mainUse = u"용수공급, 홍수조절, 발전"_s;
    m.manageAuthority = u"가람댐관리단"_s;
    m.address = u"가람도 가람군 가람면 댐로 1"_s;
    m.location = u"가람강 본류 하구에서 86 km"_s;
    m.completionDate = u"19730915000000"_s;
    return m;
}

// --- defect types and defects ------------------------------------------------

struct DemoType
{
    QString name;
    QString unit;
    QString evalType;
    QStringList descriptions;
};

// The evaluation types are spelled as in defectEvalTypes(), and the names serve usableTypes as
// keys to the descriptions. Keep each description list non-empty, since write() draws an entry
// from it.
std::vector<DemoType> demoTypes()
{
    const QString local = u"국부결함"_s, major = u"중요결함"_s, general = u"일반손상"_s;
    return {
        {u"균열"_s,
         u"m"_s,
         local,
         {u"수직 균열"_s, u"수평 균열"_s, u"경사 균열"_s, u"망상 균열"_s, u"이음부 균열"_s}},
        {u"누수"_s, u"개소"_s, local, {u"이음부 누수"_s, u"균열부 누수"_s, u"배수공 주변 누수"_s}},
        {u"철근노출"_s, u"m²"_s, major, {u"피복 탈락에 의한 철근노출"_s, u"철근 부식 및 노출"_s}},
        {u"세굴"_s, u"m²"_s, major, {u"기초부 세굴"_s, u"하상 세굴"_s}},
        {u"침하"_s, u"개소"_s, major, {u"부등침하"_s, u"마루부 침하"_s}},
        {u"박리"_s, u"m²"_s, general, {u"표면 박리"_s, u"동결융해에 의한 박리"_s}},
        {u"백태"_s, u"m²"_s, general, {u"균열부 백태"_s, u"이음부 백태"_s}},
        {u"박락"_s, u"m²"_s, general, {u"모서리 박락"_s, u"표면 박락"_s}},
    };
}

struct UsableType
{
    int id;
    QString unit; // as stored: a defect keeps the unit shown when it was entered
    QStringList descriptions;
};

// Takes the types from the catalogue, not from demoTypes(), so defects refer to identifiers that
// are really stored. The demo list only adds descriptions where the names agree.
std::vector<UsableType> usableTypes(const QSqlDatabase& db)
{
    QHash<QString, QStringList> descriptions;
    for (const DemoType& t : demoTypes())
        descriptions.insert(t.name, t.descriptions);
    std::vector<UsableType> types;
    SqlStatement q(db, u"SELECT * FROM DEFECT_TYPE ORDER BY DEFECT_TYPE_ID ASC "_s);
    q.exec();
    while (q.next()) {
        const int id = q.intValue(u"DEFECT_TYPE_ID"_s);
        if (id < 7) // left out of every evaluation
            continue;
        const QString name = q.trimmedText(u"DEFECT_TYPE_NAME"_s);
        // A catalogue name unknown to the demo gets a single made-up description, the name
        // followed by 발생, so the list is never empty.
        types.push_back({id, q.textValue(u"DEFECT_TYPE_UNIT"_s),
                         descriptions.value(name, {name + u" 발생"_s})});
    }
    return types;
}

// One usable type in the catalogue is enough to leave it untouched; the demo types are added only
// when there is none.
std::vector<UsableType> ensureTypes(const QSqlDatabase& db)
{
    std::vector<UsableType> types = usableTypes(db);
    if (!types.empty())
        return types;
    // Each row is inserted before the next identifier is asked for, so that the number just used
    // is taken into account. storeNewDefectType would open a transaction of its own inside the
    // running one.
    for (const DemoType& t : demoTypes())
        insertDefectType(db, nextDefectTypeId(db), {t.name, t.unit, t.evalType});
    return usableTypes(db);
}

// Returns the identifiers in chronological order. fillDemo depends on it, because it treats
// position 0 as the older inspection with more repaired defects.
std::vector<int> addInspectionTimes(const QSqlDatabase& db, int facilityId)
{
    const struct
    {
        QString name, type;
        QDateTime start, end;
    } times[] = {
        {u"2025년 정기점검"_s, u"정기점검"_s, QDateTime(QDate(2025, 4, 14), QTime(9, 0)),
         QDateTime(QDate(2025, 4, 18), QTime(18, 0))},
        {u"2026년 정밀점검"_s, u"정밀점검"_s, QDateTime(QDate(2026, 5, 11), QTime(9, 0)),
         QDateTime(QDate(2026, 5, 22), QTime(18, 0))},
    };
    std::vector<int> ids;
    for (const auto& t : times) {
        const int id = nextInspectionTimeId(db);
        insertInspectionTime(db, id, facilityId, {t.name, t.type, t.start, t.end});
        ids.push_back(id);
    }
    return ids;
}

// The registration returns only the facility's identifier, so the members' identifiers are read
// back. The fixed order matters: it lets the same seed meet the members in the same sequence.
std::vector<int> memberIds(const QSqlDatabase& db, int facilityId)
{
    SqlStatement q(db, u"SELECT INDV_SECTION_ID FROM DAM_INDV_SECTION WHERE FCLT_ID = :FCLT_ID "
                       "ORDER BY INDV_SECTION_ID"_s);
    q.bind(u":FCLT_ID"_s, facilityId).exec();
    std::vector<int> ids;
    while (q.next())
        ids.push_back(q.intValue(u"INDV_SECTION_ID"_s));
    return ids;
}

// Defect identifiers are creation times to the millisecond. The demo stamps
// its rows one millisecond apart from now on, or from just after the newest
// stored one, so they never meet an existing identifier. Counted on the wall
// clock, without daylight-saving jumps that could repeat a stamp.
class DefectStamps
{
public:
    explicit DefectStamps(const QSqlDatabase& db)
    {
        const QDateTime now = QDateTime::currentDateTime();
        // The local date and time are relabelled as UTC, not converted: 09:00 stays 09:00.
        m_next = QDateTime(now.date(), now.time(), Qt::UTC);
        SqlStatement q(db, u"SELECT MAX(DEFECT_ID) AS MAXID FROM DEFECT_LIST"_s);
        q.exec();
        if (q.next() && !q.isNull(u"MAXID"_s)) {
            // Stored identifiers carry a further character after the 17 digits, which has to be
            // cut off before parsing. If the rest is no valid time, the stamps simply start from
            // now.
            QDateTime newest = QDateTime::fromString(q.textValue(u"MAXID"_s).left(17), StampFormat);
            if (newest.isValid()) {
                // Relabelled like m_next, so that the comparison is between wall-clock readings.
                newest.setTimeSpec(Qt::UTC);
                // Equality counts too, since m_next itself would then already be taken. A newest
                // stamp ending in 123 makes the first new one end in 124.
                if (newest >= m_next)
                    m_next = newest.addMSecs(1);
            }
        }
    }

    QString take()
    {
        // The added 0 makes the identifier 18 characters long. Advancing right after handing it
        // out keeps two calls from returning the same text.
        const QString id = m_next.toString(StampFormat) + u'0';
        m_next = m_next.addMSecs(1);
        return id;
    }

private:
    QDateTime m_next;
};

// Keeps two decimals: 1.237 becomes 123.7, then 124, then 1.24.
double rounded(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Writes random defects through one insert statement that is bound anew for each row. The draws
// share m_random, so adding, dropping or reordering a draw changes the defects that follow for a
// given seed. The list of types must not be empty, because write() picks an index between 0 and
// its size less one.
class DefectWriter
{
public:
    DefectWriter(const QSqlDatabase& db, quint32 seed, std::vector<UsableType> types)
        : m_stamps(db), m_random(seed), m_types(std::move(types)),
          m_insert(db, u"INSERT INTO DEFECT_LIST  (DEFECT_ID, DEFECT_TYPE_ID, DEFECT_INDEX, "
                       "INSP_TIME_ID, DEFECT_WIDTH,  DEFECT_HEIGHT, DEFECT_DESC, DRAWING_ID, "
                       "INPUT_DATE, EVAL_DEGREE, FIXED_COMPLETE) VALUES  (:DEFECT_ID, "
                       ":DEFECT_TYPE_ID, :DEFECT_INDEX, :INSP_TIME_ID, :DEFECT_WIDTH,  "
                       ":DEFECT_HEIGHT, :DEFECT_DESC, :DRAWING_ID, :INPUT_DATE, :EVAL_DEGREE, "
                       ":FIXED_COMPLETE) "_s)
    {}

    // Both ends are included, so draw(4, 6) can give 4, 5 or 6; low must not exceed high.
    int draw(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_random); }

    // One defect of a random type on the member, numbered on it.
    void write(int memberId, int inspTimeId, int index, double repairedShare)
    {
        const UsableType& type = m_types[size_t(draw(0, int(m_types.size()) - 1))];
        const QString& description =
            type.descriptions.at(draw(0, int(type.descriptions.size()) - 1));
        double width = 0;
        double height = 0;
        // Only the unit m itself counts as a length; m² and 개소 take the other branch. The unit is
        // trimmed for the comparison only.
        if (type.unit.trimmed() == u"m"_s) { // a crack: width in mm, length in m
            width = rounded(std::uniform_real_distribution<double>(0.1, 3.0)(m_random));
            height = rounded(std::uniform_real_distribution<double>(0.3, 12.0)(m_random));
        } else {
            width = rounded(std::uniform_real_distribution<double>(0.1, 5.0)(m_random));
            height = rounded(std::uniform_real_distribution<double>(0.1, 3.0)(m_random));
        }
        // DRAWING_ID receives the individual member's identifier, the value by which
        // deleteInspectionTime finds a facility's defects again. The degree is a weighted index
        // from 0 to 4 added to the letter a, so 2 is stored as c. The statement keeps its text
        // from row to row, so each placeholder must be bound here on each call.
        m_insert.bind(u":DEFECT_ID"_s, m_stamps.take())
            .bind(u":DEFECT_TYPE_ID"_s, type.id)
            .bind(u":DEFECT_INDEX"_s, index)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .bind(u":DEFECT_WIDTH"_s, width)
            .bind(u":DEFECT_HEIGHT"_s, height)
            .bind(u":DEFECT_DESC"_s, description)
            .bind(u":DRAWING_ID"_s, memberId)
            .bind(u":INPUT_DATE"_s, type.unit)
            .bind(u":EVAL_DEGREE"_s, QString(QChar(char16_t(u'a' + m_degree(m_random)))))
            .bind(u":FIXED_COMPLETE"_s, chance(repairedShare) ? u"Y"_s : u"N"_s)
            .exec();
        ++m_written;
    }

    int written() const { return m_written; }

private:
    DefectStamps m_stamps;
    std::mt19937 m_random;
    // Mostly light damage, as on a dam in service: a to e.
    std::discrete_distribution<int> m_degree{30, 30, 22, 12, 6};
    std::vector<UsableType> m_types;
    SqlStatement m_insert;
    int m_written = 0;
};

// Everything after the registration, inside its transaction.
int fillDemo(const QSqlDatabase& db, int facilityId, const DemoDamOptions& options,
             const std::vector<int>& members)
{
    // Comes before the writer is made, which takes over the list and needs it filled.
    std::vector<UsableType> types = ensureTypes(db);
    const std::vector<int> times = addInspectionTimes(db, facilityId);
    DefectWriter writer(db, options.seed, std::move(types));
    const bool large = options.members > 0;

    // Numbers run on per member through both inspection times.
    std::vector<int> numbers(members.size(), 0);
    for (size_t t = 0; t < times.size(); ++t) {
        // The first inspection found defects of which some were repaired since;
        // the second found new ones, hardly any repaired yet.
        const double repairedShare = t == 0 ? 0.4 : 0.1;
        // A large dam averages 5 defects per member and inspection, ten over both. In the small
        // one a fifth of the members stay clear and the rest average 2, so 44 members have about
        // 1.6 x 44 x 2, or 141 defects.
        for (size_t m = 0; m < members.size(); ++m) {
            int count = 0;
            if (large)
                count = writer.draw(4, 6);
            else
                count = writer.chance(0.2) ? 0 : writer.draw(1, 3);
            // The number is raised before use, so a member's defects start at 1. If the first
            // inspection wrote 2 on a member, the second goes on with 3.
            for (int i = 0; i < count; ++i)
                writer.write(members[m], times[t], ++numbers[m], repairedShare);
        }
    }
    return writer.written();
}

} // namespace

// A member count of 0 or below selects the small dam. The summary counts the members read back
// from the database and the defects actually written.
DemoDamSummary createDemoDam(const QSqlDatabase& db, const DemoDamOptions& options)
{
    const std::vector<ElementNode> tree =
        options.members > 0 ? largeTree(options.members) : smallTree();
    const QString regDate = QDateTime::currentDateTime().toString(u"yyyyMMddhhmmss"_s);

    // One transaction, so that a failed or killed run leaves no dam without
    // its inspection times and defects.
    DemoDamSummary summary;
    Transaction transaction(db);
    summary.facilityId = insertFacility(db, master(options.members), regDate, tree);
    // At this point the facility is registered but not yet committed, and it has no inspection
    // times or defects.
    holdForTest("demo-registered");
    const std::vector<int> members = memberIds(db, summary.facilityId);
    summary.members = int(members.size());
    summary.defects = fillDemo(db, summary.facilityId, options, members);
    transaction.commit();
    return summary;
}

} // namespace tavo
