#pragma once

#include "common/CommonData.h"

#include <QSqlDatabase>

namespace tavo {

// Replaces record with the stored facility: trimmed name and kind, the
// registration text, -1 in the unused field; texts empty when no row exists.
// A database error leaves record unchanged.
void loadFacilityRecord(const QSqlDatabase& db, int facilityId, FacilityInfoData& record);

} // namespace tavo
