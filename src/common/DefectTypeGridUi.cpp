/*
 * Rebuilds a grid from the stored defect types, one row each, in the order loadDefectTypeRows
 * returns them.
 */
#include "common/DefectTypeGridUi.h"

#include "common/DefectTypeRows.h"
#include "common/GridWidget.h"

using namespace Qt::StringLiterals;

namespace tavo {

void fillDefectTypeGrid(GridWidget& grid, const QSqlDatabase& db, std::optional<DbError>* failure)
{
    // Read before beginUpdate(), so an exception from the query cannot leave the grid with its
    // update still open.
    const std::vector<DftTypeData> types = loadDefectTypeRows(db, failure);
    grid.beginUpdate();
    grid.clear();
    for (const DftTypeData& type : types) {
        const int row = grid.addRow();
        grid.setCellText(row, 1, u"  "_s + type.name);
        grid.setCellText(row, 2, type.unit);
        grid.setCellText(row, 3, type.evalType);
        grid.setCellText(row, 4, QString::number(type.id));
    }
    grid.endUpdate();
}

} // namespace tavo
