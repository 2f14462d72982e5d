/*
 * Loads, computes and saves the evaluation of one individual facility for one inspection time.
 * Complex members lead to E4, stability items to Es, and the smaller of the two becomes Ec. The
 * steps pass values on as the text shown in the fields and read them back, so a result always
 * agrees with the rounded numbers on the page. Saving writes the member rows, the stability items
 * and the facility's own step 5 row in a single transaction.
 */
#include "evaluation/Step4Table.h"

#include "common/NumberFormat.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "evaluation/GradeRules.h"
#include "evaluation/ResultFields.h"
#include "evaluation/RowOrder.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Workspace.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavo {

// The two queries have separate handlers, so a failure while reading the members still lets the
// stability items load. Rows read before an error are kept.
Step4Table loadStep4(const QSqlDatabase& db, int individualFacilityId, int inspTimeId,
                     std::vector<TCmxpSctnEvalResult>& records)
{
    Step4Table table;
    records.clear();
    try {
        SqlStatement q(db, u"SELECT decs.CMPX_SECTION_ID, dcs.CMPX_SECTION_NAME, decs.EVAL_GRADE, "
                           "decs.EVAL_INDEX, decs.CMPX_SECTION_LENGTH, decs.EVAL_CAL_VALUE, "
                           "decs.REMARK FROM DAM_CMPX_SECTION dcs, DAM_EVAL_CMPX_SECTION decs "
                           "WHERE dcs.CMPX_SECTION_ID = decs.CMPX_SECTION_ID "
                           "AND dcs.INDV_FCLT_ID = :INDV_FCLT_ID "
                           "AND decs.INSP_TIME_ID = :INSP_TIME_ID "_s +
                               step4Order());
        q.bind(u":INDV_FCLT_ID"_s, individualFacilityId)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .exec();
        while (q.next()) {
            Step4Row row;
            row.complexMemberId = q.intValue(u"CMPX_SECTION_ID"_s);
            row.name = q.trimmedText(u"CMPX_SECTION_NAME"_s);
            row.grade = q.trimmedText(u"EVAL_GRADE"_s);
            row.e3 = q.realValue(u"EVAL_INDEX"_s);
            row.length = q.realValue(u"CMPX_SECTION_LENGTH"_s);
            row.e3s = q.realValue(u"EVAL_CAL_VALUE"_s);
            // The remark is stored with each member but shown once, so the last row read decides
            // it.
            table.conditionRemark = q.trimmedText(u"REMARK"_s);
            TCmxpSctnEvalResult record;
            record.sectionId = row.complexMemberId;
            record.sectionName = row.name;
            record.inspTimeId = inspTimeId;
            record.grade = row.grade;
            record.evalIndex = row.e3;
            record.length = row.length;
            record.calValue = row.e3s;
            // The record is stored before applyRowValue runs and so keeps the product as it is in
            // the database, while the table row gets a freshly computed one. Swapping the two
            // steps would lose that difference.
            records.push_back(record);
            applyRowValue(row);
            table.rows.push_back(row);
        }
    } catch (const DbError&) {
    }
    try {
        SqlStatement q(db, u"SELECT STBT_EVAL_ITEM_NAME, EVAL_GRADE, EVAL_INDEX, REMARK "
                           "FROM DAM_EVAL_STBT_ITEMS WHERE INDV_FCLT_ID = :INDV_FCLT_ID "
                           "AND INSP_TIME_ID = :INSP_TIME_ID"_s);
        q.bind(u":INDV_FCLT_ID"_s, individualFacilityId)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .exec();
        while (q.next()) {
            table.items.push_back({q.trimmedText(u"STBT_EVAL_ITEM_NAME"_s),
                                   q.trimmedText(u"EVAL_GRADE"_s), q.realValue(u"EVAL_INDEX"_s)});
            // As with the members, the last item's remark is taken for the whole list.
            table.stabilityRemark = q.trimmedText(u"REMARK"_s);
        }
    } catch (const DbError&) {
    }
    return table;
}

void applyRowValue(Step4Row& row)
{
    row.e3s = row.e3 * row.length;
}

NonZeroRange nonZeroRange(const std::vector<double>& values)
{
    NonZeroRange range;
    bool found = false;
    for (const double v : values) {
        if (v == 0)
            continue;
        if (!found || v > range.largest)
            range.largest = v;
        if (!found || v < range.smallest)
            range.smallest = v;
        found = true;
    }
    return range;
}

// Two members with E3 = 2 and 4 and S = 50 each give sums of 100 for S and 300 for E3 * S. V1 is
// 0.3 * (4 - 2) = 0.6, V2 is 300 / (5 * 100) = 0.6, and E4 is 2 + 0.6 * 0.6 = 2.36.
ConditionResult computeCondition(const std::vector<Step4Row>& rows)
{
    ConditionResult r;
    // Every text starts as not computable, so the early return below needs no further work.
    r.max = r.min = r.v1Formula = r.v1 = r.v2Formula = r.v2 = r.e4Formula = r.e4 = r.grade =
        notComputableText();
    std::vector<double> lengths;
    std::vector<double> products;
    std::vector<double> e3;
    for (const Step4Row& row : rows) {
        lengths.push_back(row.length);
        products.push_back(row.e3s);
        e3.push_back(row.e3);
    }
    // The sums are taken from the footer texts and parsed back, so V2 is computed from the very
    // numbers shown under the grid.
    const QString sumSText = footerSumText(lengths);
    const QString sumESText = footerSumText(products);
    const QString tested = cleanNumberText(sumESText);
    const double sumS = parseNumber(cleanNumberText(sumSText));
    // A sum of S equal to 0 would make V2 divide by zero, and a product sum that is 0 or not a
    // plain number gives no result either.
    if (!isPlainNumber(tested) || parseNumber(tested) == 0 || sumS == 0)
        return r;

    r.computable = true;
    const NonZeroRange range = nonZeroRange(e3);
    r.e3 = range;
    r.max = indexFieldText(range.largest);
    r.min = indexFieldText(range.smallest);
    const double v1 = (range.largest - range.smallest) * 0.3;
    r.v1Formula = u"0.3 * ("_s + r.max.trimmed() + u" - "_s + r.min.trimmed() + u") ="_s;
    r.v1 = indexFieldText(v1);
    const double v2 = parseNumber(tested) / (sumS * 5);
    // These two keep the full precision; E4 below is built from the shown V1 and V2 instead.
    r.v1Value = v1;
    r.v2Value = v2;
    r.v2Formula = sumESText + u" / (5 * "_s + sumSText + u") ="_s;
    r.v2 = indexFieldText(v2);
    r.e4Formula =
        r.min.trimmed() + u" + ("_s + r.v1.trimmed() + u" * "_s + r.v2.trimmed() + u") ="_s;
    // E4 is built from the values as shown; its grade is that of the product
    // before it is cut to two decimals again.
    const double e4 = readBackField(r.v2) * readBackField(r.v1) + readBackField(r.min);
    r.e4Value = e4;
    r.e4 = indexFieldText(e4);
    r.grade = gradeFieldText(e4);
    return r;
}

void applyStabilityGrade(StabilityRow& row)
{
    // A grade without a score of its own leaves the row's score untouched.
    if (const auto score = stabilityScore(row.grade))
        row.score = *score;
}

// The formula for Es depends on the number N of named items. Scores 1, 3, 4 and 5 give a spread of
// 0.3 * (5 - 1) = 1.2 and a middle sum of 3 + 4 = 7, so Es = 1 + 7 * 1.2 / (5 * 2) = 1.84. Scores
// 2 and 4 alone give 2 + 0.6 = 2.6.
StabilityResult computeStability(const std::vector<StabilityRow>& items)
{
    StabilityResult r;
    r.n = r.min = r.max = r.esText = r.grade = notComputableText();
    int n = 0;
    std::vector<double> scores;
    long long wholeSum = 0;
    // The start values 0 and 5 presuppose whole scores from 0 to 5; within that range the loop
    // ends with the real extremes.
    long long wholeLargest = 0;
    long long wholeSmallest = 5;
    for (const StabilityRow& item : items) {
        scores.push_back(item.score);
        if (item.name.isEmpty())
            continue;
        ++n;
        // Typed decimals count as the nearest whole score in the middle sum.
        const long long whole = std::llround(item.score);
        wholeSum += whole;
        wholeLargest = std::max(wholeLargest, whole);
        wholeSmallest = std::min(wholeSmallest, whole);
    }
    const NonZeroRange range = nonZeroRange(scores);
    const double spread = (range.largest - range.smallest) * 0.3;
    double es = 0;
    if (n == 1) {
        es = range.smallest;
    } else if (n == 2) {
        es = spread + range.smallest;
    } else if (n >= 3) {
        // The largest and the smallest score are taken out once each. Repeated ones stay in: 5, 5
        // and 1 leave a middle sum of 5. With at least three items, n - 2 is at least 1 and can
        // divide.
        const double middle = double(wholeSum - wholeLargest - wholeSmallest);
        es = range.smallest + middle * spread / (5.0 * (n - 2));
    }
    // The raw numbers are set before the test, so they can be read even when the texts say that
    // nothing is computable.
    r.es = es;
    r.count = n;
    r.scores = range;
    // Without a named item es is still 0 and ends here. Written as a negation, the test also turns
    // away a value that is not a number.
    if (!(es > 0))
        return r;
    r.computable = true;
    r.n = QString::number(n) + u"  "_s;
    r.min = formatNumber(range.smallest, u"%8.0f"_s) + u"  "_s;
    r.max = formatNumber(range.largest, u"%8.0f"_s) + u"  "_s;
    r.esText = indexFieldText(es);
    r.grade = gradeFieldText(es);
    return r;
}

// E4 is required and Es is optional. With E4 = 2.36 and Es = 1.84 the result is 1.84; if Es is not
// computable, Ec is simply E4.
ComprehensiveResult computeComprehensive(const QString& e4Field, const QString& esField)
{
    ComprehensiveResult r;
    r.ec = r.grade = notComputableText();
    if (!isPlainNumber(e4Field.trimmed()))
        return r;
    double ec = readBackField(e4Field);
    if (esField != notComputableText() && isPlainNumber(esField.trimmed()))
        ec = std::min(ec, readBackField(esField));
    r.computable = true;
    r.ec = formatNumber(ec, u"%8.2f"_s);
    r.grade = gradeFieldText(ec);
    return r;
}

// Runs the same chain as the page without any widgets. The comprehensive step gets the result
// texts and not the raw values, which makes it round exactly as the page does.
Step4Results computeStep4(const Step4Table& table)
{
    Step4Results results;
    results.condition = computeCondition(table.rows);
    results.stability = computeStability(table.items);
    results.comprehensive = computeComprehensive(results.condition.e4, results.stability.esText);
    return results;
}

void saveStep4(const QSqlDatabase& db, int individualFacilityId, const QString& name,
               int inspTimeId, const Step4Table& table, const QString& ecField,
               const QString& gradeField)
{
    // The conditions, the stability items and the step-5 row are stored
    // together or not at all, so a failed save can simply be repeated.
    Transaction transaction(db, WriteLock::evaluation(inspTimeId));
    {
        SqlStatement update(db, u"UPDATE DAM_EVAL_CMPX_SECTION SET CMPX_SECTION_LENGTH = "
                                ":CMPX_SECTION_LENGTH, EVAL_CAL_VALUE = :EVAL_CAL_VALUE, "
                                "REMARK = :REMARK WHERE CMPX_SECTION_ID = :CMPX_SECTION_ID "
                                "AND INSP_TIME_ID = :INSP_TIME_ID"_s);
        for (const Step4Row& row : table.rows) {
            update.bind(u":CMPX_SECTION_LENGTH"_s, row.length)
                .bind(u":EVAL_CAL_VALUE"_s, row.e3s)
                .bind(u":REMARK"_s, table.conditionRemark.trimmed())
                .bind(u":CMPX_SECTION_ID"_s, row.complexMemberId)
                .bind(u":INSP_TIME_ID"_s, inspTimeId)
                .exec();
        }
    }
    {
        SqlStatement insert(db, u"INSERT INTO DAM_EVAL_STBT_ITEMS (INDV_FCLT_ID, INSP_TIME_ID, "
                                "STBT_EVAL_ITEM_NAME, EVAL_GRADE, EVAL_INDEX, REMARK) VALUES "
                                "(:INDV_FCLT_ID, :INSP_TIME_ID, :STBT_EVAL_ITEM_NAME, "
                                ":EVAL_GRADE, :EVAL_INDEX, :REMARK)"_s);
        // Stability items carry no identifier in the table, so they cannot be matched with stored
        // rows. The old set is deleted and written again, which also removes items deleted on the
        // page.
        SqlStatement(db, u"DELETE FROM DAM_EVAL_STBT_ITEMS WHERE INDV_FCLT_ID = :INDV_FCLT_ID "
                         "AND INSP_TIME_ID = :INSP_TIME_ID"_s)
            .bind(u":INDV_FCLT_ID"_s, individualFacilityId)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .exec();
        for (const StabilityRow& item : table.items) {
            // Rows without a name are not items yet; they are left out here just as they are left
            // out of N.
            if (item.name.isEmpty())
                continue;
            insert.bind(u":INDV_FCLT_ID"_s, individualFacilityId)
                .bind(u":INSP_TIME_ID"_s, inspTimeId)
                .bind(u":STBT_EVAL_ITEM_NAME"_s, item.name.trimmed())
                .bind(u":EVAL_GRADE"_s, item.grade)
                .bind(u":EVAL_INDEX"_s, item.score)
                .bind(u":REMARK"_s, table.stabilityRemark.trimmed())
                .exec();
        }
    }
    // Without a computable Ec the edited rows are still worth keeping, so they are committed, and
    // the facility's step 5 row is left as it was.
    if (!isPlainNumber(ecField.trimmed())) {
        transaction.commit();
        return;
    }
    const double ec = readBackField(ecField);
    // Only the first character of the grade field is stored, without whatever follows it.
    const QString grade = gradeField.left(1);
    // Whether the row exists is read under the lock, so that two users saving
    // at once update one row instead of inserting two.
    SqlStatement count(db, u"SELECT COUNT(*) AS cnt FROM DAM_EVAL_INDV_FCLT "
                           "WHERE INDV_FCLT_ID = :INDV_FCLT_ID AND INSP_TIME_ID = :INSP_TIME_ID"_s);
    count.bind(u":INDV_FCLT_ID"_s, individualFacilityId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .exec();
    // The count is read only if the query has delivered a row; otherwise the row is treated as
    // absent.
    const bool exists = count.next() && count.intValue(u"cnt"_s) > 0;
    if (exists) {
        // An existing row gets a new grade and index only; its table number and manual flag are
        // kept.
        SqlStatement(db, u"UPDATE DAM_EVAL_INDV_FCLT SET EVAL_GRADE = :EVAL_GRADE, "
                         "EVAL_INDEX = :EVAL_INDEX WHERE INDV_FCLT_ID = :INDV_FCLT_ID "
                         "AND INSP_TIME_ID = :INSP_TIME_ID"_s)
            .bind(u":EVAL_GRADE"_s, grade)
            .bind(u":EVAL_INDEX"_s, ec)
            .bind(u":INDV_FCLT_ID"_s, individualFacilityId)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .exec();
    } else {
        // A new row also needs its table number, made from the step, the name and the identifier,
        // and starts with the manual flag at 0.
        SqlStatement(db, u"INSERT INTO DAM_EVAL_INDV_FCLT (INDV_FCLT_ID, INSP_TIME_ID, "
                         "EVAL_GRADE, EVAL_INDEX, TABLE_NO, MANUAL_FLAG) VALUES (:INDV_FCLT_ID, "
                         ":INSP_TIME_ID, :EVAL_GRADE, :EVAL_INDEX, :TABLE_NO, 0)"_s)
            .bind(u":INDV_FCLT_ID"_s, individualFacilityId)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .bind(u":EVAL_GRADE"_s, grade)
            .bind(u":EVAL_INDEX"_s, ec)
            .bind(u":TABLE_NO"_s, tableNumber(4, name, individualFacilityId))
            .exec();
    }
    // This runs once the facility's row is in place and before the commit, so that what it writes
    // over this connection is kept or dropped together with the rest.
    followStep5Row(db, individualFacilityId, inspTimeId);
    transaction.commit();
}

} // namespace tavo
