#pragma once

#include "common/CommonData.h"

#include <QSqlDatabase>
#include <vector>

namespace tavo {

// Every defect type, by ascending identifier, with the texts trimmed. A
// database error ends the reading silently; the rows read before it are kept.
std::vector<DftTypeData> loadDefectTypeRows(const QSqlDatabase& db);

} // namespace tavo
