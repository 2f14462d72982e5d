#include "evaluation/Step2Table.h"

#include "common/NumberFormat.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "evaluation/Workspace.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace tavo {

std::vector<Step2Row> loadStep2(const QSqlDatabase& db, int memberId, int inspTimeId,
                                bool step2Done, const GradeFactors& factors)
{
    std::vector<Step2Row> rows;
    try {
        SqlStatement q(
            db,
            u"SELECT DEFECT_TYPE_NAME,        EVAL_TYPE, EVAL_GRADE, EVAL_INDEX,        ADJUST_CFNT, EVAL_CAL_VALUE, MANUAL_FLAG FROM DAM_EVAL_DEFECT WHERE INDV_SECTION_ID = :INDV_SECTION_ID   AND INSP_TIME_ID = :INSP_TIME_ID ORDER BY SORT_ORDER "_s);
        q.bind(u":INDV_SECTION_ID"_s, memberId).bind(u":INSP_TIME_ID"_s, inspTimeId).exec();
        while (q.next()) {
            Step2Row row;
            row.item = q.trimmedText(u"DEFECT_TYPE_NAME"_s);
            row.evalType = q.trimmedText(u"EVAL_TYPE"_s);
            row.grade = q.trimmedText(u"EVAL_GRADE"_s);
            row.manual = q.intValue(u"MANUAL_FLAG"_s);
            row.fromDb = 1;
            row.originalItem = row.item;
            row.storedE1 = q.realValue(u"EVAL_CAL_VALUE"_s);
            if (step2Done) {
                row.m = q.realValue(u"EVAL_INDEX"_s);
                row.f = q.realValue(u"ADJUST_CFNT"_s);
                row.e1 = row.storedE1;
            } else {
                applyItemRule(row, Step2Column::EvalType, factors);
            }
            rows.push_back(row);
        }
    } catch (const DbError&) {
    }
    return rows;
}

void applyItemRule(Step2Row& row, int column, const GradeFactors& factors)
{
    switch (column) {
    case Step2Column::EvalType:
    case Step2Column::Grade:
        if (const auto value = exactScoreAndFactor(factors, row.evalType, row.grade)) {
            row.m = value->score;
            row.f = value->factor;
        }
        row.e1 = row.m * row.f;
        break;
    case Step2Column::M:
    case Step2Column::F:
        row.e1 = row.m * row.f;
        break;
    default:
        break;
    }
}

double computeE2(const std::vector<Step2Row>& rows)
{
    double smallest = std::numeric_limits<double>::infinity();
    for (const Step2Row& row : rows) {
        if (row.e1 != 0 && row.e1 < smallest)
            smallest = row.e1;
    }
    return smallest == std::numeric_limits<double>::infinity() ? 0.0 : smallest;
}

QString e2FieldText(double e2)
{
    return generalFormat(e2) + u"  "_s;
}

void saveStep2(const QSqlDatabase& db, int memberId, const QString& memberName, int inspTimeId,
               const std::vector<Step2Row>& rows)
{
    Transaction transaction(db, WriteLock::evaluation(inspTimeId));
    SqlStatement(
        db,
        u"DELETE FROM DAM_EVAL_DEFECT WHERE INDV_SECTION_ID = :INDV_SECTION_ID   AND INSP_TIME_ID = :INSP_TIME_ID "_s)
        .bind(u":INDV_SECTION_ID"_s, memberId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .exec();
    const QString tableNo = tableNumber(1, memberName, memberId);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Step2Row& row = rows[i];
        if (row.item.isEmpty())
            continue;
        SqlStatement(
            db,
            u"INSERT INTO DAM_EVAL_DEFECT        (INDV_SECTION_ID, INSP_TIME_ID, DEFECT_TYPE_NAME,         EVAL_TYPE, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, EVAL_CAL_VALUE,         TABLE_NO, MANUAL_FLAG, SORT_ORDER) VALUES (:INDV_SECTION_ID, :INSP_TIME_ID, :DEFECT_TYPE_NAME,         :EVAL_TYPE, :EVAL_GRADE, :EVAL_INDEX, :ADJUST_CFNT, :EVAL_CAL_VALUE,         :TABLE_NO, :MANUAL_FLAG, :SORT_ORDER) "_s)
            .bind(u":INDV_SECTION_ID"_s, memberId)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .bind(u":DEFECT_TYPE_NAME"_s, row.item)
            .bind(u":EVAL_TYPE"_s, row.evalType)
            .bind(u":EVAL_GRADE"_s, row.grade)
            .bind(u":EVAL_INDEX"_s, row.m)
            .bind(u":ADJUST_CFNT"_s, row.f)
            .bind(u":EVAL_CAL_VALUE"_s, row.e1)
            .bind(u":TABLE_NO"_s, tableNo)
            .bind(u":MANUAL_FLAG"_s, row.manual)
            .bind(u":SORT_ORDER"_s, int(i))
            .exec();
    }
    transaction.commit();
}

namespace {

// M (INDEX_n_G) or F (FACT_n_G) of a grouped row g as the grade factors give
// them: the evaluation type compared exactly, the degree upper-cased (only "a"
// to "e" become a grade), 0 when either is unknown.
QString factorCase(const QString& column)
{
    static const QString grades = u"ABCDE"_s;
    QString sql = u"CASE"_s;
    for (int n = 1; n <= 3; ++n) {
        for (const QChar grade : grades) {
            sql += u" WHEN g.DEFECT_EVAL_TYPE = '%1' AND g.EVAL_DEGREE IN ('%2', '%3') "
                   "THEN CAST(:%4_%5_%2 AS DOUBLE PRECISION)"_s
                       .arg(evaluationTypeName(n), QString(grade), QString(grade.toLower()), column)
                       .arg(n);
        }
    }
    return sql + u" ELSE CAST(0 AS DOUBLE PRECISION) END"_s;
}

void bindFactors(SqlStatement& statement, const GradeFactors& factors)
{
    static const QString grades = u"ABCDE"_s;
    for (int n = 0; n < 3; ++n) {
        for (int g = 0; g < 5; ++g) {
            const QString suffix = u"_%1_%2"_s.arg(n + 1).arg(grades.at(g));
            statement.bind(u":INDEX"_s + suffix, factors.score[n][g])
                .bind(u":FACT"_s + suffix, factors.factor[n][g]);
        }
    }
}

} // namespace

void generateStep2(const QSqlDatabase& db, int facilityId, int inspTimeId,
                   const GradeFactors& factors, std::optional<int> memberId,
                   const GenerationProgress& progress)
{
    QString grouping =
        u"SELECT dl.DRAWING_ID, dt.DEFECT_TYPE_NAME, dt.DEFECT_EVAL_TYPE,        dis.INDV_SECTION_NAME, dis.INDV_SECTION_ID,        MAX(dl.EVAL_DEGREE) AS EVAL_DEGREE FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif,      DAM_CMPX_SECTION dcs, DAM_INDV_SECTION dis,      DEFECT_LIST dl, DEFECT_TYPE dt WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID   AND dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID   AND dcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID   AND dis.INDV_SECTION_ID = dl.DRAWING_ID   AND dl.DEFECT_TYPE_ID = dt.DEFECT_TYPE_ID   AND dl.DEFECT_TYPE_ID <> 0   AND dl.DEFECT_TYPE_ID <> 1   AND dl.DEFECT_TYPE_ID <> 2   AND dl.DEFECT_TYPE_ID <> 3   AND dl.DEFECT_TYPE_ID <> 4   AND dl.DEFECT_TYPE_ID <> 5   AND dl.DEFECT_TYPE_ID <> 6   AND dcf.FCLT_ID = :FCLT_ID   AND (dl.INSP_TIME_ID = :INSP_TIME_ID_1    OR (dl.INSP_TIME_ID < :INSP_TIME_ID_2 AND dl.FIXED_COMPLETE = 'N') ) "_s;
    if (memberId)
        grouping += u"AND dis.INDV_SECTION_ID = :INDV_SECTION_ID"_s;
    grouping +=
        u" GROUP BY dl.DRAWING_ID, dt.DEFECT_TYPE_NAME, dt.DEFECT_EVAL_TYPE,        dis.INDV_SECTION_NAME, dis.INDV_SECTION_ID "_s;

    // One item per grouped row, written by the database itself: M and F come
    // from the bound grade factors, texts read as NULL are stored empty, and
    // E1 = M x F is the same double product the program would compute.
    SqlStatement insert(
        db,
        u"INSERT INTO DAM_EVAL_DEFECT (INDV_SECTION_ID, INSP_TIME_ID, DEFECT_TYPE_NAME, "
        "EVAL_TYPE, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, EVAL_CAL_VALUE, TABLE_NO, MANUAL_FLAG, "
        "SORT_ORDER) "
        "SELECT s.DRAWING_ID, CAST(:INSP_TIME_ID AS INTEGER), s.DEFECT_TYPE_NAME, "
        "s.DEFECT_EVAL_TYPE, s.EVAL_DEGREE, s.M, s.F, s.M * s.F, "
        "'1-' || s.INDV_SECTION_NAME || '-' || s.INDV_SECTION_ID, 0, 0 "
        "FROM (SELECT g.DRAWING_ID, g.INDV_SECTION_ID, "
        "COALESCE(g.DEFECT_TYPE_NAME, '') AS DEFECT_TYPE_NAME, "
        "COALESCE(g.DEFECT_EVAL_TYPE, '') AS DEFECT_EVAL_TYPE, "
        "COALESCE(g.EVAL_DEGREE, '') AS EVAL_DEGREE, "
        "COALESCE(g.INDV_SECTION_NAME, '') AS INDV_SECTION_NAME, "_s
            + factorCase(u"INDEX"_s) + u" AS M, "_s + factorCase(u"FACT"_s) + u" AS F FROM ("_s
            + grouping + u") g) s"_s);
    insert.bind(u":FCLT_ID"_s, facilityId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .bind(u":INSP_TIME_ID_1"_s, inspTimeId)
        .bind(u":INSP_TIME_ID_2"_s, inspTimeId);
    if (memberId)
        insert.bind(u":INDV_SECTION_ID"_s, *memberId);
    bindFactors(insert, factors);
    insert.exec();
    if (progress)
        progress(insert.numRowsAffected());
}

void regenerateStep2(const QSqlDatabase& db, int facilityId, int memberId, int inspTimeId,
                     const GradeFactors& factors)
{
    SqlStatement(
        db,
        u" DELETE FROM DAM_EVAL_DEFECT  WHERE    INDV_SECTION_ID = :INDV_SECTION_ID    AND INSP_TIME_ID = :INSP_TIME_ID "_s)
        .bind(u":INDV_SECTION_ID"_s, memberId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .exec();
    generateStep2(db, facilityId, inspTimeId, factors, memberId);
}

} // namespace tavo
