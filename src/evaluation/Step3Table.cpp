/*
 * Reads, recalculates and saves the individual members of one complex member for one inspection
 * time. A row gets its coefficient A from its grade first and its products from A, W and E2 after
 * that, both when it is loaded and step by step when cells are edited. The products are then the
 * only input of the E3 calculation, so they have to be current before computeStep3Result runs.
 */
#include "evaluation/Step3Table.h"

#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "evaluation/GradeRules.h"
#include "evaluation/RowOrder.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// E2 * A * W is built on the A * W just computed, so the order of the two lines matters. With E2 =
// 2.5, A = 3 and W = 20, aw becomes 60 and eaw 150.
void computeProducts(Step3Row& row)
{
    row.aw = row.a * row.w;
    row.eaw = row.e2 * row.aw;
}

} // namespace

Step3Table loadStep3(const QSqlDatabase& db, int complexMemberId, int inspTimeId,
                     std::vector<TIndvSctnEvalResult>& records)
{
    Step3Table table;
    records.clear();
    try {
        SqlStatement q(
            db,
            u"SELECT eis.INDV_SECTION_ID, dis.INDV_SECTION_NAME,        eis.EVAL_GRADE, eis.EVAL_INDEX, eis.ADJUST_CFNT,        eis.PRIORITY, eis.EVAL_CAL_VALUE, eis.EVAL_CAL_VALUE2,        eis.REMARK FROM DAM_INDV_SECTION dis, DAM_CMPX_SECTION dcs,      DAM_EVAL_INDV_SECTION eis WHERE dis.CMPX_SECTION_ID = dcs.CMPX_SECTION_ID   AND dis.INDV_SECTION_ID = eis.INDV_SECTION_ID   AND dcs.CMPX_SECTION_ID = :CMPX_SECTION_ID   AND eis.INSP_TIME_ID = :INSP_TIME_ID "_s
                + step3Order());
        q.bind(u":CMPX_SECTION_ID"_s, complexMemberId).bind(u":INSP_TIME_ID"_s, inspTimeId).exec();
        while (q.next()) {
            table.remark = q.trimmedText(u"REMARK"_s);
            Step3Row row;
            row.memberId = q.intValue(u"INDV_SECTION_ID"_s);
            row.name = q.trimmedText(u"INDV_SECTION_NAME"_s);
            row.grade = q.trimmedText(u"EVAL_GRADE"_s);
            row.e2 = q.realValue(u"EVAL_INDEX"_s);
            row.w = q.realValue(u"PRIORITY"_s);
            // Grade, E2 and W have to be set by now. A grade without a coefficient leaves A at 0,
            // and both products are then 0 as well.
            setCoefficientFromGrade(row);
            computeProducts(row);
            TIndvSctnEvalResult record;
            record.sectionId = row.memberId;
            record.sectionName = row.name;
            record.inspTimeId = inspTimeId;
            record.grade = row.grade;
            record.evalIndex = row.e2;
            record.adjustWeight = row.aw;
            record.priority = row.w;
            record.adjustWeight2 = row.aw;
            record.calValue = row.eaw;
            records.push_back(record);
            table.rows.push_back(row);
        }
    } catch (const DbError&) {
    }
    return table;
}

void setCoefficientFromGrade(Step3Row& row)
{
    // An empty result means that the grade has no coefficient; the A already in the row then
    // stays.
    if (const auto a = adjustmentCoefficient(row.grade))
        row.a = *a;
}

bool applyStep3Change(Step3Row& row, int column)
{
    switch (column) {
    case Step3Column::A:
    case Step3Column::W:
        computeProducts(row);
        return true;
    // A grade gives a new A but no new products, hence the false: the sums behind E3 have not
    // moved.
    case Step3Column::Grade:
        setCoefficientFromGrade(row);
        return false;
    default:
        return false;
    }
}

WeightedMeanResult computeStep3Result(const std::vector<Step3Row>& rows)
{
    std::vector<double> weights;
    std::vector<double> weighted;
    for (const Step3Row& row : rows) {
        weights.push_back(row.aw);
        weighted.push_back(row.eaw);
    }
    // The sum of A * W is the divisor, so it is the one to be tested. Rows with A * W of 60 and 40
    // and E2 * A * W of 150 and 60 give 210 / 100 = 2.1.
    return weightedMeanResult(weights, weighted, TestedSum::Weights);
}

void saveStep3(const QSqlDatabase& db, int inspTimeId, const Step3Table& table)
{
    // One statement serves the whole loop; each pass binds every parameter anew before it runs.
    SqlStatement update(
        db,
        u"UPDATE DAM_EVAL_INDV_SECTION    SET ADJUST_CFNT = :ADJUST_CFNT,        PRIORITY = :PRIORITY,        EVAL_CAL_VALUE = :EVAL_CAL_VALUE,        EVAL_CAL_VALUE2 = :EVAL_CAL_VALUE2,        REMARK = :REMARK WHERE INDV_SECTION_ID = :INDV_SECTION_ID   AND INSP_TIME_ID = :INSP_TIME_ID "_s);
    Transaction transaction(db, WriteLock::evaluation(inspTimeId));
    // The table has one remark but the database keeps it per member, so the same trimmed text goes
    // into each row, where loadStep3 finds it whichever row comes last.
    const QString remark = table.remark.trimmed();
    for (const Step3Row& row : table.rows) {
        update.bind(u":ADJUST_CFNT"_s, row.a)
            .bind(u":PRIORITY"_s, row.w)
            .bind(u":EVAL_CAL_VALUE"_s, row.aw)
            .bind(u":EVAL_CAL_VALUE2"_s, row.eaw)
            .bind(u":REMARK"_s, remark)
            .bind(u":INDV_SECTION_ID"_s, row.memberId)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .exec();
    }
    // An exception in the loop skips this line, so no part of the table is kept.
    transaction.commit();
}

} // namespace tavo
