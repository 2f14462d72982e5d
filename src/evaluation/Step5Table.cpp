#include "evaluation/Step5Table.h"

#include "common/Messages.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "evaluation/RowOrder.h"
#include "evaluation/Workspace.h"
#include "facility/NodeInsert.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Appends the complex facility's step-5 rows to table; throws DbError, the
// rows read so far staying in table.
void readStep5(const QSqlDatabase& db, int complexFacilityId, int inspTimeId, Step5Table& table)
{
    SqlStatement q(db, u"SELECT dif.INDV_FCLT_ID, dif.INDV_FCLT_NAME, deif.EVAL_GRADE, "
                       "deif.EVAL_INDEX, deif.ADJUST_CFNT, deif.PRIORITY, deif.ADJUST_VALUE, "
                       "deif.CAL_VALUE, deif.REMARK, deif.MANUAL_FLAG "
                       "FROM DAM_INDV_FCLT dif, DAM_EVAL_INDV_FCLT deif "
                       "WHERE dif.INDV_FCLT_ID = deif.INDV_FCLT_ID "
                       "AND dif.CMPX_FCLT_ID = :CMPX_FCLT_ID "
                       "AND deif.INSP_TIME_ID = :INSP_TIME_ID "_s +
                           step5Order());
    q.bind(u":CMPX_FCLT_ID"_s, complexFacilityId).bind(u":INSP_TIME_ID"_s, inspTimeId).exec();
    while (q.next()) {
        Step5Row row;
        row.facilityId = q.intValue(u"INDV_FCLT_ID"_s);
        row.name = q.trimmedText(u"INDV_FCLT_NAME"_s);
        row.grade = q.trimmedText(u"EVAL_GRADE"_s);
        row.ec = q.realValue(u"EVAL_INDEX"_s);
        row.a = q.realValue(u"ADJUST_CFNT"_s);
        row.w = q.realValue(u"PRIORITY"_s);
        row.manual = q.intValue(u"MANUAL_FLAG"_s);
        applyStep5RowValues(row);
        table.remark = q.trimmedText(u"REMARK"_s);
        table.rows.push_back(row);
    }
}

// The complex facility's E5 and grade in its step-6 row; the row's
// Ec x A x W follows with the A and W stored there (a row whose A or W was
// never set keeps no product).
void updateStep6Result(const QSqlDatabase& db, int facilityId, int complexFacilityId,
                       int inspTimeId, double e5, const QString& grade)
{
    SqlStatement(db, u"UPDATE DAM_EVAL_CMPX_FCLT SET EVAL_GRADE = :EVAL_GRADE, "
                     "EVAL_INDEX = :EVAL_INDEX WHERE FCLT_ID = :FCLT_ID "
                     "AND CMPX_FCLT_ID = :CMPX_FCLT_ID AND INSP_TIME_ID = :INSP_TIME_ID"_s)
        .bind(u":EVAL_GRADE"_s, grade)
        .bind(u":EVAL_INDEX"_s, e5)
        .bind(u":FCLT_ID"_s, facilityId)
        .bind(u":CMPX_FCLT_ID"_s, complexFacilityId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .exec();
    // Multiplied in the order the pages multiply (Ec x A, then x W), so the
    // stored product is the page's to the last bit.
    SqlStatement(db, u"UPDATE DAM_EVAL_CMPX_FCLT SET CAL_VALUE = EVAL_INDEX * ADJUST_CFNT * "
                     "PRIORITY WHERE FCLT_ID = :FCLT_ID AND CMPX_FCLT_ID = :CMPX_FCLT_ID "
                     "AND INSP_TIME_ID = :INSP_TIME_ID"_s)
        .bind(u":FCLT_ID"_s, facilityId)
        .bind(u":CMPX_FCLT_ID"_s, complexFacilityId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .exec();
}

// What the step-5 save stores of its result fields: E5 as shown (0 when the
// field holds no plain number) and the first character of the grade field.
std::pair<double, QString> storedStep5Result(const QString& e5Field, const QString& gradeField)
{
    const QString e5Text = e5Field.trimmed();
    return {isPlainNumber(e5Text) ? readBackField(e5Text) : 0.0, gradeField.left(1)};
}

} // namespace

Step5Table loadStep5(const QSqlDatabase& db, int complexFacilityId, int inspTimeId)
{
    Step5Table table;
    try {
        readStep5(db, complexFacilityId, inspTimeId, table);
    } catch (const DbError&) {
    }
    return table;
}

void followStep5Row(const QSqlDatabase& db, int individualFacilityId, int inspTimeId)
{
    SqlStatement(db, u"UPDATE DAM_EVAL_INDV_FCLT SET ADJUST_VALUE = ADJUST_CFNT * PRIORITY, "
                     "CAL_VALUE = EVAL_INDEX * ADJUST_CFNT * PRIORITY "
                     "WHERE INDV_FCLT_ID = :INDV_FCLT_ID AND INSP_TIME_ID = :INSP_TIME_ID"_s)
        .bind(u":INDV_FCLT_ID"_s, individualFacilityId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .exec();

    SqlStatement parent(db, u"SELECT dif.FCLT_ID, dif.CMPX_FCLT_ID, "
                            "COUNT(decf.CMPX_FCLT_ID) AS cnt FROM DAM_INDV_FCLT dif "
                            "LEFT JOIN DAM_EVAL_CMPX_FCLT decf ON decf.FCLT_ID = dif.FCLT_ID "
                            "AND decf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID "
                            "AND decf.INSP_TIME_ID = :INSP_TIME_ID "
                            "WHERE dif.INDV_FCLT_ID = :INDV_FCLT_ID "
                            "GROUP BY dif.FCLT_ID, dif.CMPX_FCLT_ID"_s);
    parent.bind(u":INSP_TIME_ID"_s, inspTimeId)
        .bind(u":INDV_FCLT_ID"_s, individualFacilityId)
        .exec();
    // Until its complex facility's page is first saved there is no step-6 row
    // to follow.
    if (!parent.next() || parent.intValue(u"cnt"_s) == 0)
        return;
    const int facilityId = parent.intValue(u"FCLT_ID"_s);
    const int complexFacilityId = parent.intValue(u"CMPX_FCLT_ID"_s);
    Step5Table table;
    readStep5(db, complexFacilityId, inspTimeId, table);
    const WeightedMeanResult result = computeStep5Result(table.rows);
    const auto [e5, grade] = storedStep5Result(result.value, result.grade);
    updateStep6Result(db, facilityId, complexFacilityId, inspTimeId, e5, grade);
}

void applyStep5RowValues(Step5Row& row)
{
    row.aw = row.a * row.w;
    row.eaw = row.ec * row.a * row.w;
}

QList<int> step5EditableColumns(int manual)
{
    if (manual == 1)
        return {Step5Column::Name, Step5Column::Grade, Step5Column::Ec, Step5Column::A,
                Step5Column::W};
    return {Step5Column::A, Step5Column::W};
}

WeightedMeanResult computeStep5Result(const std::vector<Step5Row>& rows)
{
    std::vector<double> weights;
    std::vector<double> weighted;
    for (const Step5Row& row : rows) {
        weights.push_back(row.aw);
        weighted.push_back(row.eaw);
    }
    return weightedMeanResult(weights, weighted, TestedSum::Weighted);
}

int addStep5ManualRow(Step5Table& table)
{
    Step5Row row;
    row.facilityId = -1;
    row.manual = 1;
    table.rows.push_back(row);
    return int(table.rows.size()) - 1;
}

bool deleteStep5Row(const QSqlDatabase& db, int inspTimeId, Step5Table& table, int row)
{
    if (table.rows.empty()) {
        Messages::information(u"삭제할 행이 없습니다."_s);
        return false;
    }
    if (row < 0 || row >= int(table.rows.size()))
        return false;
    if (table.rows[size_t(row)].manual == 0) {
        Messages::information(u"자동 계산된 평가항목은 삭제할 수 없습니다."_s);
        return false;
    }
    if (!Messages::question(Messages::defaultTitle(), u"선택된 정보를 삭제하시겠습니까?"_s))
        return false;
    try {
        // A row never saved has -1 and matches nothing.
        SqlStatement(db, u"DELETE FROM DAM_EVAL_INDV_FCLT WHERE INDV_FCLT_ID = :INDV_FCLT_ID "
                         "AND INSP_TIME_ID = :INSP_TIME_ID"_s)
            .bind(u":INDV_FCLT_ID"_s, table.rows[size_t(row)].facilityId)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .exec();
    } catch (const DbError&) {
    }
    table.rows.erase(table.rows.begin() + row);
    return true;
}

void saveStep5(const QSqlDatabase& db, int facilityId, const DamElementData& complexFacility,
               int inspTimeId, const Step5Table& table, const QString& e5Field,
               const QString& gradeField)
{
    const QString remark = table.remark.trimmed();
    // The rows and the step-6 row are stored together or not at all, so a
    // failed save can simply be repeated (rows entered by hand are not
    // inserted twice).
    Transaction transaction(db, WriteLock::evaluation(inspTimeId));
    {
        SqlStatement update(db, u"UPDATE DAM_EVAL_INDV_FCLT SET EVAL_INDEX = :EVAL_INDEX, "
                                "ADJUST_CFNT = :ADJUST_CFNT, PRIORITY = :PRIORITY, "
                                "ADJUST_VALUE = :ADJUST_VALUE, CAL_VALUE = :CAL_VALUE, "
                                "REMARK = :REMARK WHERE INDV_FCLT_ID = :INDV_FCLT_ID "
                                "AND INSP_TIME_ID = :INSP_TIME_ID"_s);
        for (const Step5Row& row : table.rows) {
            if (row.name.isEmpty())
                continue;
            const QString name = row.name.trimmed();
            int id = row.facilityId;
            if (id == -1) {
                DamElementData node;
                node.name = name;
                node.index = int(table.rows.size()) - 1;
                id = insertIndividualFacility(db, node, facilityId, complexFacility.id);
                // The node-insert routine stores hierarchy rows; this one was
                // entered by hand and stays out of the member tree.
                SqlStatement(db, u"UPDATE DAM_INDV_FCLT SET MANUAL_FLAG = 1 "
                                 "WHERE INDV_FCLT_ID = :INDV_FCLT_ID"_s)
                    .bind(u":INDV_FCLT_ID"_s, id)
                    .exec();
                SqlStatement(db, u"INSERT INTO DAM_EVAL_INDV_FCLT (INDV_FCLT_ID, INSP_TIME_ID, "
                                 "EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, ADJUST_VALUE, "
                                 "CAL_VALUE, TABLE_NO, REMARK, MANUAL_FLAG) VALUES "
                                 "(:INDV_FCLT_ID, :INSP_TIME_ID, :EVAL_GRADE, :EVAL_INDEX, "
                                 ":ADJUST_CFNT, :PRIORITY, :ADJUST_VALUE, :CAL_VALUE, :TABLE_NO, "
                                 ":REMARK, 1)"_s)
                    .bind(u":INDV_FCLT_ID"_s, id)
                    .bind(u":INSP_TIME_ID"_s, inspTimeId)
                    .bind(u":EVAL_GRADE"_s, row.grade.trimmed())
                    .bind(u":EVAL_INDEX"_s, row.ec)
                    .bind(u":ADJUST_CFNT"_s, row.a)
                    .bind(u":PRIORITY"_s, row.w)
                    .bind(u":ADJUST_VALUE"_s, row.aw)
                    .bind(u":CAL_VALUE"_s, row.eaw)
                    // Numbered with the row's identifier as it stood: -1.
                    .bind(u":TABLE_NO"_s, tableNumber(4, name, row.facilityId))
                    .bind(u":REMARK"_s, remark)
                    .exec();
                continue;
            }
            update.bind(u":EVAL_INDEX"_s, row.ec)
                .bind(u":ADJUST_CFNT"_s, row.a)
                .bind(u":PRIORITY"_s, row.w)
                .bind(u":ADJUST_VALUE"_s, row.aw)
                .bind(u":CAL_VALUE"_s, row.eaw)
                .bind(u":REMARK"_s, remark)
                .bind(u":INDV_FCLT_ID"_s, id)
                .bind(u":INSP_TIME_ID"_s, inspTimeId)
                .exec();
            if (row.manual == 1) {
                // A stored hand-entered row keeps an edited name and grade.
                SqlStatement(db, u"UPDATE DAM_INDV_FCLT SET INDV_FCLT_NAME = :INDV_FCLT_NAME "
                                 "WHERE INDV_FCLT_ID = :INDV_FCLT_ID"_s)
                    .bind(u":INDV_FCLT_NAME"_s, name)
                    .bind(u":INDV_FCLT_ID"_s, id)
                    .exec();
                SqlStatement(db, u"UPDATE DAM_EVAL_INDV_FCLT SET EVAL_GRADE = :EVAL_GRADE "
                                 "WHERE INDV_FCLT_ID = :INDV_FCLT_ID "
                                 "AND INSP_TIME_ID = :INSP_TIME_ID"_s)
                    .bind(u":EVAL_GRADE"_s, row.grade.trimmed())
                    .bind(u":INDV_FCLT_ID"_s, id)
                    .bind(u":INSP_TIME_ID"_s, inspTimeId)
                    .exec();
            }
        }
    }

    const auto [e5, grade] = storedStep5Result(e5Field, gradeField);
    // Whether the row exists is read under the lock, so that two users saving
    // at once update one row instead of inserting two.
    SqlStatement count(db, u"SELECT COUNT(*) AS cnt FROM DAM_EVAL_CMPX_FCLT "
                           "WHERE FCLT_ID = :FCLT_ID AND CMPX_FCLT_ID = :CMPX_FCLT_ID "
                           "AND INSP_TIME_ID = :INSP_TIME_ID"_s);
    count.bind(u":FCLT_ID"_s, facilityId)
        .bind(u":CMPX_FCLT_ID"_s, complexFacility.id)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .exec();
    const bool exists = count.next() && count.intValue(u"cnt"_s) > 0;
    if (exists) {
        // A and W set on the step-6 page stay; its product follows the new E5.
        updateStep6Result(db, facilityId, complexFacility.id, inspTimeId, e5, grade);
    } else {
        SqlStatement(db, u"INSERT INTO DAM_EVAL_CMPX_FCLT (FCLT_ID, CMPX_FCLT_ID, INSP_TIME_ID, "
                         "CMPX_FCLT_NAME, EVAL_GRADE, EVAL_INDEX, TABLE_NO, MANUAL_FLAG) VALUES "
                         "(:FCLT_ID, :CMPX_FCLT_ID, :INSP_TIME_ID, :CMPX_FCLT_NAME, :EVAL_GRADE, "
                         ":EVAL_INDEX, :TABLE_NO, :MANUAL_FLAG)"_s)
            .bind(u":FCLT_ID"_s, facilityId)
            .bind(u":CMPX_FCLT_ID"_s, complexFacility.id)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .bind(u":CMPX_FCLT_NAME"_s, complexFacility.name)
            .bind(u":EVAL_GRADE"_s, grade)
            .bind(u":EVAL_INDEX"_s, e5)
            .bind(u":TABLE_NO"_s, tableNumber(5, complexFacility.name, complexFacility.id))
            .bind(u":MANUAL_FLAG"_s, complexFacility.manual ? 1 : 0)
            .exec();
    }
    transaction.commit();
}

} // namespace tavo
