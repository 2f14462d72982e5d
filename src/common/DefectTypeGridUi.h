#pragma once

#include "db/DbError.h"

#include <QSqlDatabase>
#include <optional>

namespace tavo {

class GridWidget;

// Fills a five-column defect-type list: one row per defect type by ascending
// identifier; column 1 two blanks and the name, 2 the unit, 3 the evaluation
// type, 4 the identifier. Column 0, the mark, is left as a new row has it.
// The grid is emptied first and painted once at the end; a database error
// leaves the rows read before it and is handed to failure where it is given.
void fillDefectTypeGrid(GridWidget& grid, const QSqlDatabase& db,
                        std::optional<DbError>* failure = nullptr);

} // namespace tavo
