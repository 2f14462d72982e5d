/*
 * Loads, stores and deletes the inspection times of a facility, and converts their dates between
 * QDateTime and the stored digit text. Identifiers are numbered across facilities, yet loading,
 * updating and deleting also name the facility, so a mismatched pair finds no row.
 * insertInspectionTime leaves the transaction to its caller, while storeNewInspectionTime and
 * deleteInspectionTime open their own. Writes pass DbError on; the two load functions catch it and
 * return what they have.
 */
#include "reference/InspTimes.h"

#include "common/CommonUtils.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "facility/DateMask.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Gives 14 digits on the 24-hour clock: 18 April 2025, 18:00 is stored as 20250418180000. Writing
// and reading share this one format and must go on doing so, or stored dates no longer parse.
const QString DateFormat = u"yyyyMMddhhmmss"_s;

// Needs a statement standing on a row. The dates stay as the stored text; inspectionDateFromText
// turns them into a QDateTime when one is needed.
InspectionTimeData readRow(const SqlStatement& q)
{
    InspectionTimeData d;
    d.id = q.intValue(u"INSP_TIME_ID"_s);
    d.name = q.trimmedText(u"INSP_TIME_NAME"_s);
    d.typeName = q.trimmedText(u"INSP_TYPE_NAME"_s);
    d.facilityId = q.intValue(u"FCLT_ID"_s);
    d.startDate = q.textValue(u"INSP_START_DATE"_s);
    d.endDate = q.textValue(u"INSP_END_DATE"_s);
    return d;
}

// Rows filed under an inspection time on the facility's nodes. Identifiers of
// inspection times are global, so every statement reaches the rows through the
// facility's own structure and never touches another facility's.
const char16_t* const DependentDeletes[] = {
    // The photos go with their defects, so before them.
    u"DELETE FROM DEFECT_PHOTO WHERE DEFECT_ID IN (SELECT DEFECT_ID FROM DEFECT_LIST WHERE "
    u"INSP_TIME_ID = :INSP_TIME_ID AND DRAWING_ID IN "
    u"(SELECT INDV_SECTION_ID FROM DAM_INDV_SECTION WHERE FCLT_ID = :FCLT_ID))",
    u"DELETE FROM DEFECT_LIST WHERE INSP_TIME_ID = :INSP_TIME_ID AND DRAWING_ID IN "
    u"(SELECT INDV_SECTION_ID FROM DAM_INDV_SECTION WHERE FCLT_ID = :FCLT_ID)",
    u"DELETE FROM DAM_EVAL_DEFECT WHERE INSP_TIME_ID = :INSP_TIME_ID AND INDV_SECTION_ID IN "
    u"(SELECT INDV_SECTION_ID FROM DAM_INDV_SECTION WHERE FCLT_ID = :FCLT_ID)",
    u"DELETE FROM DAM_EVAL_INDV_SECTION WHERE INSP_TIME_ID = :INSP_TIME_ID AND INDV_SECTION_ID IN "
    u"(SELECT INDV_SECTION_ID FROM DAM_INDV_SECTION WHERE FCLT_ID = :FCLT_ID)",
    u"DELETE FROM DAM_EVAL_CMPX_SECTION WHERE INSP_TIME_ID = :INSP_TIME_ID AND CMPX_SECTION_ID IN "
    u"(SELECT CMPX_SECTION_ID FROM DAM_CMPX_SECTION WHERE FCLT_ID = :FCLT_ID)",
    u"DELETE FROM DAM_EVAL_STBT_ITEMS WHERE INSP_TIME_ID = :INSP_TIME_ID AND INDV_FCLT_ID IN "
    u"(SELECT INDV_FCLT_ID FROM DAM_INDV_FCLT WHERE FCLT_ID = :FCLT_ID)",
    // Hand-entered individual facilities of step 5 carry the facility too.
    u"DELETE FROM DAM_EVAL_INDV_FCLT WHERE INSP_TIME_ID = :INSP_TIME_ID AND INDV_FCLT_ID IN "
    u"(SELECT INDV_FCLT_ID FROM DAM_INDV_FCLT WHERE FCLT_ID = :FCLT_ID)",
    u"DELETE FROM DAM_EVAL_CMPX_FCLT WHERE INSP_TIME_ID = :INSP_TIME_ID AND FCLT_ID = :FCLT_ID",
};

} // namespace

// A failure leaves a possibly shortened list, which looks like a complete one unless the caller
// passes failure. That optional is written only on an error and not cleared on success, so hand in
// an empty one.
std::vector<InspectionTimeData> loadInspectionTimes(const QSqlDatabase& db, int facilityId,
                                                    std::optional<DbError>* failure)
{
    std::vector<InspectionTimeData> rows;
    try {
        SqlStatement q(
            db, u"SELECT * FROM INSP_TIMES WHERE FCLT_ID=:FCLT_ID ORDER BY INSP_TIME_ID ASC"_s);
        q.bind(u":FCLT_ID"_s, facilityId).exec();
        while (q.next())
            rows.push_back(readRow(q));
    } catch (const DbError& e) {
        // The list shows what was read before the failure.
        if (failure)
            *failure = e;
    }
    return rows;
}

// Finds the row only if it belongs to the given facility. A missing row and a failed query give
// the same empty result.
std::optional<InspectionTimeData> loadInspectionTime(const QSqlDatabase& db, int facilityId,
                                                     int inspTimeId)
{
    try {
        SqlStatement q(
            db,
            u"SELECT * FROM INSP_TIMES WHERE INSP_TIME_ID=:INSP_TIME_ID  AND FCLT_ID=:FCLT_ID "_s);
        q.bind(u":INSP_TIME_ID"_s, inspTimeId).bind(u":FCLT_ID"_s, facilityId).exec();
        if (q.next())
            return readRow(q);
    } catch (const DbError&) {
        // The dialog then keeps its initial values.
    }
    return std::nullopt;
}

// Numbers are drawn from the whole INSP_TIMES table, not per facility. Calling this reserves
// nothing: the row must be inserted in the same transaction, and before the next number is asked
// for.
int nextInspectionTimeId(const QSqlDatabase& db)
{
    return nextIdentifier(db, u"INSP_TIMES"_s, u"INSP_TIME_ID"_s, 0);
}

// Used by storeNewInspectionTime and by the demo dam, which inserts two rows inside its larger
// transaction. Name and type are trimmed here, so callers need not do it.
void insertInspectionTime(const QSqlDatabase& db, int inspTimeId, int facilityId,
                          const InspectionTimeFields& fields)
{
    SqlStatement(db, u"INSERT INTO INSP_TIMES  (INSP_TIME_ID, INSP_TIME_NAME, INSP_TYPE_NAME, "
                     "FCLT_ID, INSP_START_DATE,  INSP_END_DATE ) VALUES  (:INSP_TIME_ID, "
                     ":INSP_TIME_NAME, :INSP_TYPE_NAME, :FCLT_ID, :INSP_START_DATE,  "
                     ":INSP_END_DATE ) "_s)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .bind(u":INSP_TIME_NAME"_s, fields.name.trimmed())
        .bind(u":INSP_TYPE_NAME"_s, fields.typeName.trimmed())
        .bind(u":FCLT_ID"_s, facilityId)
        .bind(u":INSP_START_DATE"_s, inspectionDateText(fields.start))
        .bind(u":INSP_END_DATE"_s, inspectionDateText(fields.end))
        .exec();
}

int storeNewInspectionTime(const QSqlDatabase& db, int facilityId,
                           const InspectionTimeFields& fields)
{
    // Opened before the identifier is read, so that reading the number and using it belong
    // together. An error in between leaves by exception, before the commit.
    Transaction transaction(db);
    const int id = nextInspectionTimeId(db);
    insertInspectionTime(db, id, facilityId, fields);
    transaction.commit();
    return id;
}

// The facility serves only to find the row and is not itself changed, so an inspection time cannot
// move to another facility this way. If no row matches, nothing changes and no error is raised.
void updateInspectionTime(const QSqlDatabase& db, int inspTimeId, int facilityId,
                          const InspectionTimeFields& fields)
{
    SqlStatement(db, u"UPDATE INSP_TIMES SET  INSP_TIME_NAME=:INSP_TIME_NAME  "
                     ",INSP_TYPE_NAME=:INSP_TYPE_NAME  ,INSP_START_DATE=:INSP_START_DATE  "
                     ",INSP_END_DATE=:INSP_END_DATE WHERE INSP_TIME_ID=:INSP_TIME_ID  AND "
                     "FCLT_ID=:FCLT_ID "_s)
        .bind(u":INSP_TIME_NAME"_s, fields.name.trimmed())
        .bind(u":INSP_TYPE_NAME"_s, fields.typeName.trimmed())
        .bind(u":INSP_START_DATE"_s, inspectionDateText(fields.start))
        .bind(u":INSP_END_DATE"_s, inspectionDateText(fields.end))
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .bind(u":FCLT_ID"_s, facilityId)
        .exec();
}

// Removes the inspection time together with the defects, photos and evaluation rows filed under
// it. The commit comes after the last statement, so an error on the way does not reach it.
void deleteInspectionTime(const QSqlDatabase& db, int facilityId, int inspTimeId)
{
    // The lock is asked for by inspection time, since the evaluation rows of that time are about
    // to go.
    Transaction transaction(db, WriteLock::evaluation(inspTimeId));
    // The array order is the order of execution. The photo statement finds its rows through
    // DEFECT_LIST, so with the defects deleted first it would match nothing and leave the photos
    // behind. The loop binds the same two names each time, so a new statement in the array must
    // use both :INSP_TIME_ID and :FCLT_ID.
    for (const char16_t* text : DependentDeletes) {
        SqlStatement(db, QString::fromUtf16(text))
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .bind(u":FCLT_ID"_s, facilityId)
            .exec();
    }
    // The inspection time itself goes last, after the rows that refer to it by identifier.
    SqlStatement(
        db, u"DELETE FROM INSP_TIMES WHERE INSP_TIME_ID=:INSP_TIME_ID  AND FCLT_ID=:FCLT_ID "_s)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .bind(u":FCLT_ID"_s, facilityId)
        .exec();
    transaction.commit();
}

// Reports the first problem only, the name before the type. Just a text of length zero is refused,
// and the dates are not looked at here.
std::optional<InspectionTimeInputError> validateInspectionTime(const QString& name,
                                                               const QString& typeName)
{
    const QString title = u"점검차수등록"_s;
    if (name.isEmpty())
        return InspectionTimeInputError{InspectionTimeField::Name, title,
                                        u"점검차수명명을 입력하세요."_s};
    if (typeName.isEmpty())
        return InspectionTimeInputError{InspectionTimeField::Type, title,
                                        u"점검타입을 입력하세요."_s};
    return std::nullopt;
}

// An invalid date and time gives an empty text.
QString inspectionDateText(const QDateTime& value)
{
    return value.toString(DateFormat);
}

QDateTime inspectionDateFromText(const QString& text)
{
    // Read the way the dialog reads it: laid into the date mask, extra
    // characters falling off.
    QString digits;
    // Text that does not fit the mask yields an invalid QDateTime, as do digits that form no real
    // date in the conversion below, so callers should test isValid().
    if (!storedFromMask(maskFromStored(text), digits))
        return {};
    return QDateTime::fromString(digits, DateFormat);
}

// Midnight at the start of the current day, so its stored text ends in six zeros, as in
// 20260511000000.
QDateTime initialInspectionDate()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

} // namespace tavo
