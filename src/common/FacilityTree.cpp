#include "common/FacilityTree.h"

#include "db/DbError.h"
#include "db/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

struct Reader
{
    const QSqlDatabase& db;
    int facilityId;
    std::vector<FacilityTreeRow>& rows;

    int add(int parentRow, DamElementData data, int image, int selectedImage)
    {
        data.absoluteIndex = int(rows.size());
        rows.push_back({std::move(data), parentRow, image, selectedImage});
        return int(rows.size()) - 1;
    }

    // Runs one level's query; rows read before a failure are kept.
    template <typename Bind, typename Each>
    void each(const QString& sql, Bind bind, Each handle)
    {
        try {
            SqlStatement query(db, sql);
            bind(query);
            query.exec();
            while (query.next())
                handle(query);
        } catch (const DbError&) {
        }
    }

    void complexFacilities(int rootRow)
    {
        each(
            u"SELECT * FROM DAM_CMPX_FCLT WHERE FCLT_ID=:FCLT_ID "_s,
            [&](SqlStatement& q) { q.bind(u":FCLT_ID"_s, facilityId); },
            [&](SqlStatement& q) {
                DamElementData d;
                d.id = q.intValue(u"CMPX_FCLT_ID"_s);
                d.level = Level::ComplexFacility;
                d.index = q.intValue(u"CMPX_FCLT_INDEX"_s);
                d.parent = facilityId;
                d.name = q.trimmedText(u"CMPX_FCLT_NAME"_s);
                d.manual = q.intValue(u"MANUAL_FLAG"_s) == 1 ? 1 : 0;
                const int row = add(rootRow, d, TreeImage::Upper, TreeImage::UpperSelected);
                individualFacilities(row, d.id);
            });
    }

    void individualFacilities(int parentRow, int complexId)
    {
        each(
            u"SELECT * FROM DAM_INDV_FCLT WHERE\tFCLT_ID=:FCLT_ID \tAND CMPX_FCLT_ID=:CMPX_FCLT_ID  AND MANUAL_FLAG = 0 "_s,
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
                const int row = add(parentRow, d, TreeImage::Upper, TreeImage::UpperSelected);
                complexMembers(row, d.id);
            });
    }

    void complexMembers(int parentRow, int individualFacilityId)
    {
        each(
            u"SELECT * FROM DAM_CMPX_SECTION WHERE FCLT_ID=:FCLT_ID \tAND INDV_FCLT_ID=:INDV_FCLT_ID "_s,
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
                const int row = add(parentRow, d, TreeImage::Upper, TreeImage::UpperSelected);
                individualMembers(row, d.id);
            });
    }

    void individualMembers(int parentRow, int complexMemberId)
    {
        each(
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
                add(parentRow, d, TreeImage::Member, TreeImage::Member);
            });
    }
};

} // namespace

std::vector<FacilityTreeRow> loadFacilityTree(const QSqlDatabase& db, int facilityId,
                                              const QString& facilityName)
{
    std::vector<FacilityTreeRow> rows;
    Reader reader{db, facilityId, rows};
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

} // namespace tavo
