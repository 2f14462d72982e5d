/*
 * Reads, checks, numbers, stores and deletes rows of the DEFECT_TYPE table. A new type goes
 * through storeNewDefectType, which takes the next identifier and inserts the row within one
 * transaction. insertDefectType and updateDefectType open no transaction themselves, so a caller
 * can place them inside its own. Write failures reach the caller as DbError, while loadDefectType
 * turns a failed read into an empty result. validateDefectType looks at the dialog values alone;
 * the storing functions do not call it.
 */
#include "reference/DefectTypes.h"

#include "common/CommonUtils.h"
#include "common/DefectTypeRows.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Reads the row the statement stands on, so next() must have returned true before the call.
DftTypeData readRow(const SqlStatement& q)
{
    DftTypeData d;
    d.id = q.intValue(u"DEFECT_TYPE_ID"_s);
    d.name = q.trimmedText(u"DEFECT_TYPE_NAME"_s);
    d.unit = q.trimmedText(u"DEFECT_TYPE_UNIT"_s);
    d.evalType = q.trimmedText(u"DEFECT_EVAL_TYPE"_s);
    return d;
}

} // namespace

QStringList defectEvalTypes()
{
    return {u"국부결함"_s, u"중요결함"_s, u"일반손상"_s};
}

std::vector<DftTypeData> loadDefectTypes(const QSqlDatabase& db)
{
    // The window's list is the shared defect-type list.
    return loadDefectTypeRows(db);
}

std::optional<DftTypeData> loadDefectType(const QSqlDatabase& db, int defectTypeId)
{
    try {
        SqlStatement q(db, u"SELECT * FROM DEFECT_TYPE WHERE DEFECT_TYPE_ID=:DEFECT_TYPE_ID "_s);
        q.bind(u":DEFECT_TYPE_ID"_s, defectTypeId).exec();
        if (q.next())
            return readRow(q);
    } catch (const DbError&) {
        // The dialog then keeps its fields empty.
    }
    return std::nullopt;
}

int nextDefectTypeId(const QSqlDatabase& db)
{
    return nextIdentifier(db, u"DEFECT_TYPE"_s, u"DEFECT_TYPE_ID"_s, 7);
}

// The caller chooses the identifier. ensureTypes in DemoDam.cpp calls this directly because its
// transaction is already open.
void insertDefectType(const QSqlDatabase& db, int defectTypeId, const DefectTypeFields& fields)
{
    SqlStatement(db, u"INSERT INTO DEFECT_TYPE ( DEFECT_TYPE_ID, DEFECT_TYPE_NAME, "
                     "DEFECT_TYPE_UNIT, DEFECT_EVAL_TYPE ) VALUES ( :DEFECT_TYPE_ID, "
                     ":DEFECT_TYPE_NAME, :DEFECT_TYPE_UNIT, :DEFECT_EVAL_TYPE ) "_s)
        .bind(u":DEFECT_TYPE_ID"_s, defectTypeId)
        .bind(u":DEFECT_TYPE_NAME"_s, fields.name.trimmed())
        .bind(u":DEFECT_TYPE_UNIT"_s, fields.unit.trimmed())
        .bind(u":DEFECT_EVAL_TYPE"_s, fields.evalType)
        .exec();
}

int storeNewDefectType(const QSqlDatabase& db, const DefectTypeFields& fields)
{
    Transaction transaction(db);
    // Read inside the transaction that also stores the row; read earlier, the number could go to
    // another client before the insert.
    const int id = nextDefectTypeId(db);
    insertDefectType(db, id, fields);
    transaction.commit();
    return id;
}

// An identifier without a row changes nothing and goes unreported, because the number of changed
// rows is not looked at.
void updateDefectType(const QSqlDatabase& db, int defectTypeId, const DefectTypeFields& fields)
{
    SqlStatement(db, u"UPDATE DEFECT_TYPE SET  DEFECT_TYPE_NAME=:DEFECT_TYPE_NAME,  "
                     "DEFECT_TYPE_UNIT=:DEFECT_TYPE_UNIT,  DEFECT_EVAL_TYPE=:DEFECT_EVAL_TYPE "
                     "WHERE DEFECT_TYPE_ID=:DEFECT_TYPE_ID "_s)
        .bind(u":DEFECT_TYPE_NAME"_s, fields.name.trimmed())
        .bind(u":DEFECT_TYPE_UNIT"_s, fields.unit.trimmed())
        .bind(u":DEFECT_EVAL_TYPE"_s, fields.evalType)
        .bind(u":DEFECT_TYPE_ID"_s, defectTypeId)
        .exec();
}

DefectTypeDeletion deleteDefectType(const QSqlDatabase& db, int defectTypeId)
{
    // Recorded defects must never lose their type nor pass to a later type
    // that receives the same identifier, so a type in use stays.
    Transaction transaction(db);
    SqlStatement used(
        db, u"SELECT COUNT (*) AS N FROM DEFECT_LIST WHERE DEFECT_TYPE_ID = :DEFECT_TYPE_ID"_s);
    used.bind(u":DEFECT_TYPE_ID"_s, defectTypeId).exec();
    // COUNT yields a row even for an unused type, then with N = 0. With N = 3 the function leaves
    // before the DELETE, having written nothing, so there is nothing to commit.
    if (used.next() && used.intValue(u"N"_s) > 0)
        return DefectTypeDeletion::InUse;
    SqlStatement(db, u"DELETE FROM DEFECT_TYPE WHERE DEFECT_TYPE_ID=:DEFECT_TYPE_ID "_s)
        .bind(u":DEFECT_TYPE_ID"_s, defectTypeId)
        .exec();
    transaction.commit();
    return DefectTypeDeletion::Deleted;
}

// Returns at the first empty field, so with name and unit both empty only the name is reported.
std::optional<DefectTypeInputError> validateDefectType(const DefectTypeFields& fields)
{
    const QString title = u"손상타입"_s;
    if (fields.name.isEmpty())
        return DefectTypeInputError{DefectTypeField::Name, title, u"손상타입명을 입력하세요."_s};
    if (fields.unit.isEmpty())
        return DefectTypeInputError{DefectTypeField::Unit, title, u"손상 단위를 하세요."_s};
    if (fields.evalType.isEmpty())
        return DefectTypeInputError{DefectTypeField::EvalType, title, u"평가유형을 선택하세요."_s};
    return std::nullopt;
}

} // namespace tavo
