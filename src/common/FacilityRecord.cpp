/*
 * Looks up one FCLT_INFO row by its identifier and hands it over as a whole record, keeping
 * database errors from the caller.
 */
#include "common/FacilityRecord.h"

#include "db/DbError.h"
#include "db/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace tavo {

void loadFacilityRecord(const QSqlDatabase& db, int facilityId, FacilityInfoData& record)
{
    try {
        SqlStatement query(db, u"SELECT * FROM FCLT_INFO WHERE FCLT_ID=:FCLT_ID "_s);
        query.bind(u":FCLT_ID"_s, facilityId).exec();
        // Filled apart from record and assigned only after the last read, so an error halfway
        // cannot leave a mix of old and new fields.
        FacilityInfoData loaded;
        if (query.next()) {
            loaded.id = query.intValue(u"FCLT_ID"_s);
            loaded.name = query.trimmedText(u"FCLT_NAME"_s);
            loaded.typeName = query.trimmedText(u"FCLT_TYPE_NAME"_s);
            loaded.regDate = query.trimmedText(u"REG_DATE"_s);
        }
        loaded.unused = -1;
        record = loaded;
    } catch (const DbError&) {
        // The caller keeps the record it had.
    }
}

} // namespace tavo
