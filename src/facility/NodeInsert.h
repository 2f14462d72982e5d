#pragma once

#include "common/CommonData.h"

#include <QSqlDatabase>

namespace tavo {

// The node-insert routines. Each allocates the next identifier of its table
// inside the caller's transaction, inserts the node under parentId and returns
// the new identifier. Names are stored as they stand. Throw DbError.
int insertComplexFacility(const QSqlDatabase& db, const DamElementData& node, int facilityId);
int insertIndividualFacility(const QSqlDatabase& db, const DamElementData& node, int facilityId,
                             int parentId);
int insertComplexMember(const QSqlDatabase& db, const DamElementData& node, int facilityId,
                        int parentId);
int insertIndividualMember(const QSqlDatabase& db, const DamElementData& node, int facilityId,
                           int parentId);

// Dispatches on a level number (0 complex facility .. 3 individual member).
int insertNode(const QSqlDatabase& db, int level, const DamElementData& node, int facilityId,
               int parentId);

} // namespace tavo
