/*
 * Inserts single nodes of the member tree, one routine for each of the four levels, with
 * insertNode choosing among them by level number. Each routine takes a fresh identifier, writes
 * the row with its owner and parent, and returns the identifier so that the caller can pass it on
 * as parentId for the children. Parents must therefore be inserted before their children. Nothing
 * is committed here, and the identifier stored in the node record is ignored.
 */
#include "facility/NodeInsert.h"

#include "common/CommonUtils.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace tavo {

// The top level of the tree: the facility itself is the parent, so there is no parentId. This is
// the one insert that takes the manual mark from the node.
int insertComplexFacility(const QSqlDatabase& db, const DamElementData& node, int facilityId)
{
    const int id = nextIdentifier(db, u"DAM_CMPX_FCLT"_s, u"CMPX_FCLT_ID"_s, 0);
    SqlStatement(db, u"INSERT INTO DAM_CMPX_FCLT  (CMPX_FCLT_ID, FCLT_ID, CMPX_FCLT_NAME, "
                     "CMPX_FCLT_INDEX, MANUAL_FLAG) VALUES  (:CMPX_FCLT_ID, :FCLT_ID, "
                     ":CMPX_FCLT_NAME, :CMPX_FCLT_INDEX, :MANUAL_FLAG) "_s)
        .bind(u":CMPX_FCLT_ID"_s, id)
        .bind(u":FCLT_ID"_s, facilityId)
        .bind(u":CMPX_FCLT_NAME"_s, node.name)
        .bind(u":CMPX_FCLT_INDEX"_s, node.index)
        .bind(u":MANUAL_FLAG"_s, node.manual ? 1 : 0)
        .exec();
    return id;
}

// Stores the direct parent and the facility. The repeated FCLT_ID lets deleteFacility clear the
// table with one statement.
int insertIndividualFacility(const QSqlDatabase& db, const DamElementData& node, int facilityId,
                             int parentId)
{
    const int id = nextIdentifier(db, u"DAM_INDV_FCLT"_s, u"INDV_FCLT_ID"_s, 0);
    SqlStatement(db, u"INSERT INTO DAM_INDV_FCLT  (INDV_FCLT_ID, FCLT_ID, CMPX_FCLT_ID, "
                     "INDV_FCLT_NAME, INDV_FCLT_INDEX, MANUAL_FLAG) VALUES  (:INDV_FCLT_ID, "
                     ":FCLT_ID, :CMPX_FCLT_ID, :INDV_FCLT_NAME, :INDV_FCLT_INDEX, :MANUAL_FLAG) "_s)
        .bind(u":INDV_FCLT_ID"_s, id)
        .bind(u":FCLT_ID"_s, facilityId)
        .bind(u":CMPX_FCLT_ID"_s, parentId)
        .bind(u":INDV_FCLT_NAME"_s, node.name)
        .bind(u":INDV_FCLT_INDEX"_s, node.index)
        .bind(u":MANUAL_FLAG"_s, 0) // hierarchy rows are never hand-entered ones
        .exec();
    return id;
}

// parentId is the individual facility's identifier and goes into INDV_FCLT_ID. The table has no
// manual mark, so node.manual has no effect.
int insertComplexMember(const QSqlDatabase& db, const DamElementData& node, int facilityId,
                        int parentId)
{
    const int id = nextIdentifier(db, u"DAM_CMPX_SECTION"_s, u"CMPX_SECTION_ID"_s, 0);
    SqlStatement(db, u"INSERT INTO DAM_CMPX_SECTION  (CMPX_SECTION_ID, FCLT_ID, INDV_FCLT_ID, "
                     "CMPX_SECTION_NAME, CMPX_SECTION_INDEX) VALUES  (:CMPX_SECTION_ID, :FCLT_ID, "
                     ":INDV_FCLT_ID, :CMPX_SECTION_NAME, :CMPX_SECTION_INDEX) "_s)
        .bind(u":CMPX_SECTION_ID"_s, id)
        .bind(u":FCLT_ID"_s, facilityId)
        .bind(u":INDV_FCLT_ID"_s, parentId)
        .bind(u":CMPX_SECTION_NAME"_s, node.name)
        .bind(u":CMPX_SECTION_INDEX"_s, node.index)
        .exec();
    return id;
}

// Besides the parent link, the row receives a drawing file name made from the new identifier:
// member 42 gets 42.gab. Members with equal names thus still have different drawing files.
int insertIndividualMember(const QSqlDatabase& db, const DamElementData& node, int facilityId,
                           int parentId)
{
    const int id = nextIdentifier(db, u"DAM_INDV_SECTION"_s, u"INDV_SECTION_ID"_s, 0);
    SqlStatement(db, u"INSERT INTO DAM_INDV_SECTION  (INDV_SECTION_ID, FCLT_ID, CMPX_SECTION_ID, "
                     "INDV_SECTION_NAME,  INDV_SECTION_INDEX, DRAWING_FILE) VALUES  "
                     "(:INDV_SECTION_ID, :FCLT_ID, :CMPX_SECTION_ID, :INDV_SECTION_NAME,  "
                     ":INDV_SECTION_INDEX, :DRAWING_FILE) "_s)
        .bind(u":INDV_SECTION_ID"_s, id)
        .bind(u":FCLT_ID"_s, facilityId)
        .bind(u":CMPX_SECTION_ID"_s, parentId)
        .bind(u":INDV_SECTION_NAME"_s, node.name)
        .bind(u":INDV_SECTION_INDEX"_s, node.index)
        .bind(u":DRAWING_FILE"_s, QString::number(id) + u".gab"_s)
        .exec();
    return id;
}

// The level is passed separately because callers differ: storeNodes gives the node's level field,
// insertByDepth its depth less one. For level 0 parentId is not used.
int insertNode(const QSqlDatabase& db, int level, const DamElementData& node, int facilityId,
               int parentId)
{
    switch (level) {
    case Level::ComplexFacility:
        return insertComplexFacility(db, node, facilityId);
    case Level::IndividualFacility:
        return insertIndividualFacility(db, node, facilityId, parentId);
    case Level::ComplexMember:
        return insertComplexMember(db, node, facilityId, parentId);
    case Level::IndividualMember:
        return insertIndividualMember(db, node, facilityId, parentId);
    }
    // A level outside 0 to 3 inserts nothing and throws, rather than returning an identifier that
    // children would be attached to.
    throw DbError(u"no member level %1"_s.arg(level));
}

} // namespace tavo
