#pragma once

#include "common/CommonData.h"

#include "db/DbError.h"

#include <QSqlDatabase>
#include <optional>
#include <vector>

namespace tavo {

// Every defect type, by ascending identifier, with the texts trimmed. A
// database error ends the reading; the rows read before it are kept and the
// error is handed to failure where it is given.
std::vector<DftTypeData> loadDefectTypeRows(const QSqlDatabase& db,
                                            std::optional<DbError>* failure = nullptr);

} // namespace tavo
