/*
 * Reads the DEFECT_TYPE table row by row into plain records and returns them by value, turning a
 * thrown DbError into an optional result for the caller.
 */
#include "common/DefectTypeRows.h"

#include "db/DbError.h"
#include "db/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace tavo {

std::vector<DftTypeData> loadDefectTypeRows(const QSqlDatabase& db,
                                            std::optional<DbError>* failure)
{
    // Declared outside the try block so that the rows already read are still there to return after
    // the catch.
    std::vector<DftTypeData> rows;
    try {
        SqlStatement query(db, u"SELECT * FROM DEFECT_TYPE ORDER BY DEFECT_TYPE_ID ASC "_s);
        query.exec();
        while (query.next()) {
            DftTypeData d;
            d.id = query.intValue(u"DEFECT_TYPE_ID"_s);
            d.name = query.trimmedText(u"DEFECT_TYPE_NAME"_s);
            d.unit = query.trimmedText(u"DEFECT_TYPE_UNIT"_s);
            d.evalType = query.trimmedText(u"DEFECT_EVAL_TYPE"_s);
            rows.push_back(std::move(d));
        }
    } catch (const DbError& e) {
        if (failure)
            *failure = e;
    }
    return rows;
}

} // namespace tavo
