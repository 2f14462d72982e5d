#pragma once

#include <QSqlDatabase>

namespace tavo {

class GridWidget;

// Fills a five-column defect-type list: one row per defect type by ascending
// identifier; column 1 two blanks and the name, 2 the unit, 3 the evaluation
// type, 4 the identifier. Column 0, the mark, is left as a new row has it.
// The grid is emptied first and painted once at the end; a database error
// leaves the rows read before it.
void fillDefectTypeGrid(GridWidget& grid, const QSqlDatabase& db);

} // namespace tavo
