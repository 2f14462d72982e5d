/*
 * Loads, edits, deletes and saves the step-6 rows that DAM_EVAL_CMPX_FCLT holds for one facility
 * and inspection time. Rows of the hierarchy are keyed by their complex facility, while
 * hand-entered ones share the identifier -1 and are told apart by name. loadStep6() therefore
 * records the origin and the loaded name of each row, and deletion and saving use them to choose
 * the statement and to find the row again after a rename. Both write inside a transaction that
 * takes the evaluation lock of the inspection time. The remaining functions work on memory alone.
 */
#include "evaluation/Step6Table.h"

#include "common/Messages.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "evaluation/RowOrder.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// A row of a complex facility of the hierarchy, found by its identifier.
bool isHierarchyRow(const Step6Row& row)
{
    // Unset means a row inserted since the load and -1 a stored hand-entered row; neither can be
    // looked up by complex facility.
    return row.complexFacilityId && *row.complexFacilityId != -1;
}

} // namespace

Step6Table loadStep6(const QSqlDatabase& db, int facilityId, int inspTimeId)
{
    Step6Table table;
    try {
        SqlStatement q(db, u"SELECT CMPX_FCLT_ID, CMPX_FCLT_NAME, EVAL_GRADE, EVAL_INDEX, "
                           "ADJUST_CFNT, PRIORITY, ADJUST_VALUE, CAL_VALUE, REMARK, MANUAL_FLAG "
                           "FROM DAM_EVAL_CMPX_FCLT WHERE FCLT_ID = :FCLT_ID "
                           "AND INSP_TIME_ID = :INSP_TIME_ID "_s
                               + step6Order());
        q.bind(u":FCLT_ID"_s, facilityId).bind(u":INSP_TIME_ID"_s, inspTimeId).exec();
        while (q.next()) {
            Step6Row row;
            row.complexFacilityId = q.intValue(u"CMPX_FCLT_ID"_s);
            row.name = q.trimmedText(u"CMPX_FCLT_NAME"_s);
            // Kept apart from the name, which the user may edit, because a hand-entered row can be
            // found in the database only by the name it was stored under.
            row.loadedName = row.name;
            row.grade = q.trimmedText(u"EVAL_GRADE"_s);
            row.ec = q.realValue(u"EVAL_INDEX"_s);
            row.a = q.realValue(u"ADJUST_CFNT"_s);
            row.w = q.realValue(u"PRIORITY"_s);
            row.aw = q.realValue(u"ADJUST_VALUE"_s);
            row.eaw = q.realValue(u"CAL_VALUE"_s);
            row.manual = q.intValue(u"MANUAL_FLAG"_s);
            row.fromDb = 1;
            // saveStep6() gives the rows it writes the same remark, so it is enough to let each
            // row overwrite the one before. Without rows it stays empty.
            table.remark = q.trimmedText(u"REMARK"_s);
            table.rows.push_back(row);
        }
    } catch (const DbError&) {
    }
    // After an error this holds the rows read before it, possibly none, and the caller cannot tell
    // that from a shorter table.
    return table;
}

void applyStep6RowValues(Step6Row& row)
{
    // Nothing is rounded here. With Ec 4, A 1.5 and W 2, A x W is 3 and Ec x A x W is 12.
    row.aw = row.a * row.w;
    row.eaw = row.ec * row.a * row.w;
}

bool step6ChangeRecomputes(int column)
{
    return column == Step6Column::Ec || column == Step6Column::A || column == Step6Column::W;
}

QList<int> step6EditableColumns(int manual)
{
    if (manual != 0)
        return {Step6Column::Name, Step6Column::Grade, Step6Column::Ec, Step6Column::A,
                Step6Column::W};
    // The grade and Ec of such a row are supplied by the save of step 5, so only the two factors
    // belonging to this step are open.
    return {Step6Column::A, Step6Column::W};
}

WeightedMeanResult computeStep6Result(const std::vector<Step6Row>& rows)
{
    std::vector<double> weights;
    std::vector<double> weighted;
    // The products are taken as they stand in the rows, so applyStep6RowValues() has to run after
    // a factor changes. Rows with A x W of 2 and 1 and Ec x A x W of 8 and 4 give 12 / 3 = 4.
    for (const Step6Row& row : rows) {
        weights.push_back(row.aw);
        weighted.push_back(row.eaw);
    }
    return weightedMeanResult(weights, weighted, TestedSum::Weighted);
}

int insertStep6Row(Step6Table& table, int selectedRow)
{
    Step6Row row;
    // The origin stays 0 and the identifier unset; together with this flag they make saveStep6()
    // insert the row instead of updating one.
    row.manual = 1;
    // In a table of 3 rows, a selection of 1 puts the new row at 1 and moves the old one to 2; a
    // selection of -1 or 3 appends it at 3.
    const int at = selectedRow >= 0 && selectedRow < int(table.rows.size())
                       ? selectedRow
                       : int(table.rows.size());
    table.rows.insert(table.rows.begin() + at, row);
    return at;
}

std::optional<int> deleteStep6Row(const QSqlDatabase& db, int facilityId, int inspTimeId,
                                  Step6Table& table, int row)
{
    // The checks run from cheap to costly, and each early return leaves both the table and the
    // database as they were.
    if (table.rows.empty()) {
        Messages::information(u"삭제할 행이 없습니다."_s);
        return std::nullopt;
    }
    if (row < 0 || row >= int(table.rows.size()))
        return std::nullopt;
    const Step6Row& target = table.rows[size_t(row)];
    if (target.manual == 0) {
        Messages::information(u"자동 계산된 평가항목은 삭제할 수 없습니다."_s);
        return std::nullopt;
    }
    // A row that was never stored and has no name is dropped without a question, even if numbers
    // were typed into it.
    const bool blankNewRow = target.name.isEmpty() && target.fromDb != 1;
    if (!blankNewRow) {
        // A row inserted since the last load has no complex facility and so no
        // hand-entered individual facilities to protect.
        if (target.complexFacilityId) {
            try {
                SqlStatement q(db,
                               u"SELECT COUNT(*) AS cnt FROM DAM_INDV_FCLT dif, "
                               "DAM_EVAL_INDV_FCLT deif WHERE dif.INDV_FCLT_ID = "
                               "deif.INDV_FCLT_ID AND dif.CMPX_FCLT_ID = :CMPX_FCLT_ID "
                               "AND deif.MANUAL_FLAG = 1 AND deif.INSP_TIME_ID = :INSP_TIME_ID"_s);
                q.bind(u":CMPX_FCLT_ID"_s, *target.complexFacilityId)
                    .bind(u":INSP_TIME_ID"_s, inspTimeId)
                    .exec();
                // Hand-entered individual facilities evaluated at this inspection time block the
                // deletion; generated ones, or those of other inspection times, do not.
                if (q.next() && q.intValue(u"cnt"_s) > 0) {
                    Messages::information(
                        u"개별시설 상태평가 내용이 존재하여 삭제하실 수 없습니다.\r\n개별시설 상태평가 내용를 먼저 삭제하세요."_s);
                    return std::nullopt;
                }
            } catch (const DbError& e) {
                // Without an answer it is unknown whether dependent rows exist, so the row is
                // kept.
                Messages::databaseError(e);
                return std::nullopt;
            }
        }
        if (!Messages::question(Messages::defaultTitle(), u"선택된 정보를 삭제하시겠습니까?"_s))
            return std::nullopt;
        // A named row that was never stored needs the user's consent but no statement; it is only
        // taken out of the table below.
        if (target.fromDb == 1) {
            try {
                Transaction transaction(db, WriteLock::evaluation(inspTimeId));
                if (isHierarchyRow(target)) {
                    // The flag in the condition keeps this statement from removing a generated row
                    // with the same identifier.
                    SqlStatement(db, u"DELETE FROM DAM_EVAL_CMPX_FCLT WHERE FCLT_ID = :FCLT_ID "
                                     "AND INSP_TIME_ID = :INSP_TIME_ID "
                                     "AND CMPX_FCLT_ID = :CMPX_FCLT_ID AND MANUAL_FLAG = 1"_s)
                        .bind(u":FCLT_ID"_s, facilityId)
                        .bind(u":INSP_TIME_ID"_s, inspTimeId)
                        .bind(u":CMPX_FCLT_ID"_s, *target.complexFacilityId)
                        .exec();
                } else {
                    // All hand-entered rows of the facility share -1, so the name has to select
                    // one. The loaded name is used because the current one may have been edited
                    // since.
                    SqlStatement(db, u"DELETE FROM DAM_EVAL_CMPX_FCLT WHERE FCLT_ID = :FCLT_ID "
                                     "AND INSP_TIME_ID = :INSP_TIME_ID AND CMPX_FCLT_ID = -1 "
                                     "AND CMPX_FCLT_NAME = :CMPX_FCLT_NAME AND MANUAL_FLAG = 1"_s)
                        .bind(u":FCLT_ID"_s, facilityId)
                        .bind(u":INSP_TIME_ID"_s, inspTimeId)
                        .bind(u":CMPX_FCLT_NAME"_s, target.loadedName)
                        .exec();
                }
                transaction.commit();
            } catch (const DbError& e) {
                // The row stays, so that nothing looks deleted that is not.
                Messages::databaseError(e);
                return std::nullopt;
            }
        }
    }
    // The reference to the target row is invalid from here on.
    table.rows.erase(table.rows.begin() + row);
    if (table.rows.empty())
        return -1;
    // The row that moved up is selected next, or the new last one: of 4 rows, deleting row 1
    // selects 1 and deleting row 3 selects 2.
    return std::min(row, int(table.rows.size()) - 1);
}

void saveStep6(const QSqlDatabase& db, int facilityId, int inspTimeId, const Step6Table& table)
{
    const QString remark = table.remark.trimmed();
    // The identifier -1 and the flag 1 are fixed in the text, since only new hand-entered rows
    // take this path.
    SqlStatement insert(db, u"INSERT INTO DAM_EVAL_CMPX_FCLT (FCLT_ID, CMPX_FCLT_ID, "
                            "INSP_TIME_ID, CMPX_FCLT_NAME, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, "
                            "PRIORITY, ADJUST_VALUE, CAL_VALUE, REMARK, MANUAL_FLAG, SORT_ORDER) "
                            "VALUES (:FCLT_ID, -1, :INSP_TIME_ID, :CMPX_FCLT_NAME, :EVAL_GRADE, "
                            ":EVAL_INDEX, :ADJUST_CFNT, :PRIORITY, :ADJUST_VALUE, :CAL_VALUE, "
                            ":REMARK, 1, :SORT_ORDER)"_s);
    // Both updates share this text and differ only in the key added to it. The new name and the
    // loaded name are separate parameters, so that a rename can find the old row while writing the
    // new name.
    const QString set = u"UPDATE DAM_EVAL_CMPX_FCLT SET CMPX_FCLT_NAME = :CMPX_FCLT_NAME, "
                        "EVAL_GRADE = :EVAL_GRADE, EVAL_INDEX = :EVAL_INDEX, "
                        "ADJUST_CFNT = :ADJUST_CFNT, PRIORITY = :PRIORITY, "
                        "ADJUST_VALUE = :ADJUST_VALUE, CAL_VALUE = :CAL_VALUE, REMARK = :REMARK, "
                        "SORT_ORDER = :SORT_ORDER WHERE FCLT_ID = :FCLT_ID "
                        "AND INSP_TIME_ID = :INSP_TIME_ID "_s;
    SqlStatement byId(db, set + u"AND CMPX_FCLT_ID = :CMPX_FCLT_ID"_s);
    SqlStatement byName(db, set + u"AND CMPX_FCLT_ID = -1 AND CMPX_FCLT_NAME = :LOADED_NAME"_s);
    // Statements first, so that they are released after the rollback of a failure.
    Transaction transaction(db, WriteLock::evaluation(inspTimeId));
    // The table itself is not updated, so it has to be loaded again before another save; otherwise
    // its new rows would take the insert path a second time.
    for (size_t i = 0; i < table.rows.size(); ++i) {
        const Step6Row& row = table.rows[i];
        // A skipped row still uses up its position: with a blank row between two named ones, the
        // sort orders stored are 0 and 2.
        if (row.name.isEmpty())
            continue;
        SqlStatement* statement = &insert;
        // The insert is left to hand-entered rows that did not come from the database; every other
        // row updates an existing record.
        if (row.manual != 1 || row.fromDb == 1) {
            if (isHierarchyRow(row)) {
                statement = &byId;
                byId.bind(u":CMPX_FCLT_ID"_s, *row.complexFacilityId);
            } else {
                statement = &byName;
                byName.bind(u":LOADED_NAME"_s, row.loadedName);
            }
        }
        // The shared parameters are bound anew for each row, as the same three statements serve
        // the whole loop.
        statement->bind(u":FCLT_ID"_s, facilityId)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .bind(u":CMPX_FCLT_NAME"_s, row.name.trimmed())
            .bind(u":EVAL_GRADE"_s, row.grade.trimmed())
            .bind(u":EVAL_INDEX"_s, row.ec)
            .bind(u":ADJUST_CFNT"_s, row.a)
            .bind(u":PRIORITY"_s, row.w)
            .bind(u":ADJUST_VALUE"_s, row.aw)
            .bind(u":CAL_VALUE"_s, row.eaw)
            .bind(u":REMARK"_s, remark)
            .bind(u":SORT_ORDER"_s, int(i))
            .exec();
    }
    // An exception thrown before this point leaves the transaction uncommitted, so no row of the
    // table is stored alone.
    transaction.commit();
}

} // namespace tavo
