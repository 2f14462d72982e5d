/*
 * Turns the tables below a facility, one per level, into one flat pre-order list in which a row
 * names its parent by list index. The root is made from the arguments; below it each level's
 * method in Reader queries the children of one parent, then adds a child and descends into it
 * before taking the next. The methods share the growing list, so the order of the add calls is the
 * order of the tree. findTreeNode builds the same list and searches it.
 */
#include "common/FacilityTree.h"

#include "common/FacilityRecord.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Holds references to the connection and the caller's list, so it must not outlive either.
struct Reader
{
    const QSqlDatabase& db;
    int facilityId;
    std::vector<FacilityTreeRow>& rows;

    // Stores the node's own list position in absoluteIndex and returns it for use as the
    // children's parentRow. An index stays valid while the vector grows, where a pointer to a row
    // would not.
    int add(int parentRow, DamElementData data, int image, int selectedImage)
    {
        data.absoluteIndex = int(rows.size());
        rows.push_back({std::move(data), parentRow, image, selectedImage});
        return int(rows.size()) - 1;
    }

    // Reads one level's rows to the end before the caller walks below them:
    // PostgreSQL streams a forward-only result and drops it as soon as another
    // query runs on the connection. Rows read before a failure are kept.
    template <typename Bind, typename Read>
    std::vector<DamElementData> read(const QString& sql, Bind bind, Read readRow)
    {
        std::vector<DamElementData> nodes;
        try {
            SqlStatement query(db, sql);
            bind(query);
            query.exec();
            while (query.next())
                nodes.push_back(readRow(query));
        } catch (const DbError&) {
        }
        return nodes;
    }

    void complexFacilities(int rootRow)
    {
        const auto nodes = read(
            u"SELECT * FROM DAM_CMPX_FCLT WHERE FCLT_ID=:FCLT_ID  ORDER BY CMPX_FCLT_ID "_s,
            [&](SqlStatement& q) { q.bind(u":FCLT_ID"_s, facilityId); },
            [&](SqlStatement& q) {
                DamElementData d;
                d.id = q.intValue(u"CMPX_FCLT_ID"_s);
                d.level = Level::ComplexFacility;
                d.index = q.intValue(u"CMPX_FCLT_INDEX"_s);
                d.parent = facilityId;
                d.name = q.trimmedText(u"CMPX_FCLT_NAME"_s);
                // Any stored value other than 1 counts as not manual.
                d.manual = q.intValue(u"MANUAL_FLAG"_s) == 1 ? 1 : 0;
                return d;
            });
        // add runs first, as an argument of the call, so a node's row precedes its subtree. With
        // complex facilities 5 and 8, and one childless facility 2 below 5, the list is root, 5,
        // 2, 8 with parentRow -1, 0, 1, 0.
        for (const DamElementData& d : nodes)
            individualFacilities(add(rootRow, d, TreeImage::Upper, TreeImage::UpperSelected), d.id);
    }

    // A facility whose MANUAL_FLAG is null or not 0 is not selected, and since the walk goes on
    // only from selected rows, its members are left out too.
    void individualFacilities(int parentRow, int complexId)
    {
        const auto nodes = read(
            u"SELECT * FROM DAM_INDV_FCLT WHERE\tFCLT_ID=:FCLT_ID \tAND CMPX_FCLT_ID=:CMPX_FCLT_ID  AND MANUAL_FLAG = 0  ORDER BY INDV_FCLT_ID "_s,
            [&](SqlStatement& q) {
                q.bind(u":FCLT_ID"_s, facilityId).bind(u":CMPX_FCLT_ID"_s, complexId);
            },
            [&](SqlStatement& q) {
                DamElementData d;
                d.id = q.intValue(u"INDV_FCLT_ID"_s);
                d.level = Level::IndividualFacility;
                d.index = q.intValue(u"INDV_FCLT_INDEX"_s);
                d.parent = q.intValue(u"CMPX_FCLT_ID"_s);
                d.name = q.trimmedText(u"INDV_FCLT_NAME"_s);
                return d;
            });
        for (const DamElementData& d : nodes)
            complexMembers(add(parentRow, d, TreeImage::Upper, TreeImage::UpperSelected), d.id);
    }

    void complexMembers(int parentRow, int individualFacilityId)
    {
        const auto nodes = read(
            u"SELECT * FROM DAM_CMPX_SECTION WHERE FCLT_ID=:FCLT_ID \tAND INDV_FCLT_ID=:INDV_FCLT_ID  ORDER BY CMPX_SECTION_ID "_s,
            [&](SqlStatement& q) {
                q.bind(u":FCLT_ID"_s, facilityId).bind(u":INDV_FCLT_ID"_s, individualFacilityId);
            },
            [&](SqlStatement& q) {
                DamElementData d;
                d.id = q.intValue(u"CMPX_SECTION_ID"_s);
                d.level = Level::ComplexMember;
                d.index = q.intValue(u"CMPX_SECTION_INDEX"_s);
                d.parent = q.intValue(u"INDV_FCLT_ID"_s);
                d.name = q.trimmedText(u"CMPX_SECTION_NAME"_s);
                return d;
            });
        for (const DamElementData& d : nodes)
            individualMembers(add(parentRow, d, TreeImage::Upper, TreeImage::UpperSelected), d.id);
    }

    // The lowest level: nothing is read below these rows, so the index from add is not needed.
    // Both picture numbers are the same because a member's picture does not change on selection.
    void individualMembers(int parentRow, int complexMemberId)
    {
        const auto nodes = read(
            u"SELECT * FROM DAM_INDV_SECTION WHERE FCLT_ID=:FCLT_ID \tAND CMPX_SECTION_ID=:CMPX_SECTION_ID  ORDER BY INDV_SECTION_ID "_s,
            [&](SqlStatement& q) {
                q.bind(u":FCLT_ID"_s, facilityId).bind(u":CMPX_SECTION_ID"_s, complexMemberId);
            },
            [&](SqlStatement& q) {
                DamElementData d;
                d.id = q.intValue(u"INDV_SECTION_ID"_s);
                d.level = Level::IndividualMember;
                d.index = q.intValue(u"INDV_SECTION_INDEX"_s);
                d.parent = q.intValue(u"CMPX_SECTION_ID"_s);
                d.name = q.trimmedText(u"INDV_SECTION_NAME"_s);
                d.drawing = q.trimmedText(u"DRAWING_FILE"_s);
                return d;
            });
        for (const DamElementData& d : nodes)
            add(parentRow, d, TreeImage::Member, TreeImage::Member);
    }
};

} // namespace

std::vector<FacilityTreeRow> loadFacilityTree(const QSqlDatabase& db, int facilityId,
                                              const QString& facilityName)
{
    std::vector<FacilityTreeRow> rows;
    Reader reader{db, facilityId, rows};
    // The root does not depend on a query, so the list has at least this one row even when every
    // read fails.
    DamElementData root;
    root.id = facilityId;
    root.level = Level::Facility;
    root.index = 0;
    root.parent = -1;
    root.name = facilityName;
    const int rootRow = reader.add(-1, root, TreeImage::Upper, TreeImage::UpperSelected);
    reader.complexFacilities(rootRow);
    return rows;
}

std::optional<DamElementData> findTreeNode(const QSqlDatabase& db, int facilityId, int level,
                                           int id)
{
    FacilityInfoData record;
    loadFacilityRecord(db, facilityId, record);
    // loadFacilityRecord reports no error, so the identifier is compared to tell whether the row
    // was loaded.
    if (record.id != facilityId)
        return std::nullopt;
    for (const FacilityTreeRow& row : loadFacilityTree(db, facilityId, record.name)) {
        // Each level has its own table, so the same identifier can occur on several levels and
        // both values must match.
        if (row.data.level == level && row.data.id == id)
            return row.data;
    }
    return std::nullopt;
}

} // namespace tavo
