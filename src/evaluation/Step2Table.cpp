/*
 * Loads, computes, saves and generates the evaluation items of step 2, kept in DAM_EVAL_DEFECT.
 * Items start in generateStep2, which lets the database group the defects by member and type and
 * join them to a temporary table of grade factors. loadStep2 then reads them for the page,
 * applyItemRule and computeE2 do the arithmetic in memory, and saveStep2 replaces the stored items
 * with the edited ones. saveStep2 opens its own transaction, whereas generateStep2 and
 * regenerateStep2 open none and depend on the caller's.
 */
#include "evaluation/Step2Table.h"

#include "common/NumberFormat.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "evaluation/RowOrder.h"
#include "evaluation/Workspace.h"

#include <QSqlDriver>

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
            u"SELECT DEFECT_TYPE_NAME,        EVAL_TYPE, EVAL_GRADE, EVAL_INDEX,        ADJUST_CFNT, EVAL_CAL_VALUE, MANUAL_FLAG FROM DAM_EVAL_DEFECT WHERE INDV_SECTION_ID = :INDV_SECTION_ID   AND INSP_TIME_ID = :INSP_TIME_ID "_s
                + step2Order());
        q.bind(u":INDV_SECTION_ID"_s, memberId).bind(u":INSP_TIME_ID"_s, inspTimeId).exec();
        while (q.next()) {
            Step2Row row;
            row.item = q.trimmedText(u"DEFECT_TYPE_NAME"_s);
            row.evalType = q.trimmedText(u"EVAL_TYPE"_s);
            row.grade = q.trimmedText(u"EVAL_GRADE"_s);
            row.manual = q.intValue(u"MANUAL_FLAG"_s);
            row.fromDb = 1;
            row.originalItem = row.item;
            // Always the value in the table, even when E1 is computed afresh below.
            row.storedE1 = q.realValue(u"EVAL_CAL_VALUE"_s);
            // Once the step is done, the stored numbers are taken as they are, so edited scores
            // and later changes of the grade factors do not alter them.
            if (step2Done) {
                row.m = q.realValue(u"EVAL_INDEX"_s);
                row.f = q.realValue(u"ADJUST_CFNT"_s);
                row.e1 = row.storedE1;
            } else {
                // M and F are still 0 here, so an item without a matching type and grade ends up
                // with E1 = 0, which computeE2 passes over.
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
        // Without a match the old M and F stay and E1 is still recomputed: with M 4 and F 0.5 it
        // remains 2.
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

// A zero E1 stands for no value and must not win the minimum: 0, 3.5 and 2 give 2.
double computeE2(const std::vector<Step2Row>& rows)
{
    double smallest = std::numeric_limits<double>::infinity();
    for (const Step2Row& row : rows) {
        if (row.e1 != 0 && row.e1 < smallest)
            smallest = row.e1;
    }
    // Infinity only marks that no E1 counted, so it is turned into 0 and does not reach the result
    // fields or the grade.
    return smallest == std::numeric_limits<double>::infinity() ? 0.0 : smallest;
}

QString e2FieldText(double e2)
{
    return generalFormat(e2) + u"  "_s;
}

void saveStep2(const QSqlDatabase& db, int memberId, const QString& memberName, int inspTimeId,
               const std::vector<Step2Row>& rows)
{
    // Opened before the delete, so that a failed insert brings the old items back.
    Transaction transaction(db, WriteLock::evaluation(inspTimeId));
    SqlStatement(
        db,
        u"DELETE FROM DAM_EVAL_DEFECT WHERE INDV_SECTION_ID = :INDV_SECTION_ID   AND INSP_TIME_ID = :INSP_TIME_ID "_s)
        .bind(u":INDV_SECTION_ID"_s, memberId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .exec();
    // The same for all items of the member, so it is built once before the loop.
    const QString tableNo = tableNumber(1, memberName, memberId);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Step2Row& row = rows[i];
        // The index is not closed up after a skipped row: items at positions 0 and 2 around an
        // empty one are stored with SORT_ORDER 0 and 2.
        if (row.item.isEmpty())
            continue;
        // E1 is stored as the row holds it and not multiplied again. The fields fromDb,
        // originalItem and storedE1 serve only in memory and are not written.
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

// The grade factors as rows to join on: one row for each evaluation type and
// degree the rule knows ("A" to "E" and "a" to "e"), holding M (INDEX_n_G), F
// (FACT_n_G) and E1 = M x F, the same double product the program computes.
// A keyed table lets each generated item find its values with one lookup.
void createFactorTable(const QSqlDatabase& db, const GradeFactors& factors)
{
    // Fails if the table already exists on this connection, which is why generateStep2 drops it
    // when it is done.
    SqlStatement(db, u"CREATE TEMP TABLE STEP2_FACTOR (EVAL_TYPE TEXT NOT NULL, "
                     "EVAL_DEGREE TEXT NOT NULL, EVAL_INDEX DOUBLE PRECISION, "
                     "ADJUST_CFNT DOUBLE PRECISION, EVAL_CAL_VALUE DOUBLE PRECISION, "
                     "PRIMARY KEY (EVAL_TYPE, EVAL_DEGREE))"_s
                         + (engineOf(db) == Engine::Sqlite ? u" WITHOUT ROWID"_s : QString()))
        .exec();
    // One short statement run for each of the 30 rows: a single statement
    // with 90 placeholders costs more to prepare than all these runs.
    SqlStatement insert(db, u"INSERT INTO STEP2_FACTOR (EVAL_TYPE, EVAL_DEGREE, EVAL_INDEX, "
                            "ADJUST_CFNT, EVAL_CAL_VALUE) VALUES (:EVAL_TYPE, :EVAL_DEGREE, "
                            ":EVAL_INDEX, :ADJUST_CFNT, :EVAL_CAL_VALUE)"_s);
    // The position in this string is the second index of the score and factor arrays: 0 is "A" and
    // 4 is "E".
    static const QString grades = u"ABCDE"_s;
    for (int n = 0; n < 3; ++n) {
        // Type names are numbered from 1, the arrays from 0. A bound value stays in force over
        // several runs, so each value is bound again only when it changes.
        insert.bind(u":EVAL_TYPE"_s, evaluationTypeName(n + 1));
        for (int g = 0; g < 5; ++g) {
            const double m = factors.score[n][g];
            const double f = factors.factor[n][g];
            insert.bind(u":EVAL_INDEX"_s, m).bind(u":ADJUST_CFNT"_s, f).bind(u":EVAL_CAL_VALUE"_s, m * f);
            // The join compares degrees exactly, so "b" and "B" each need a row of their own with
            // the same values.
            for (const QChar degree : {grades.at(g), grades.at(g).toLower()})
                insert.bind(u":EVAL_DEGREE"_s, QString(degree)).exec();
        }
    }
}

} // namespace

// Only adds items. Those already stored for the same members and inspection time have to be
// deleted first, as regenerateStep2 does for one member.
void generateStep2(const QSqlDatabase& db, int facilityId, int inspTimeId,
                   const GradeFactors& factors, std::optional<int> memberId,
                   const GenerationProgress& progress)
{
    // The worst degree is the largest in byte order ("a" after "E"), as SQLite
    // compares; PostgreSQL would use the catalog's collation, which may sort
    // letters regardless of case, so it is told to compare bytes too.
    const bool postgres = db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL;
    const QString worstDegree =
        postgres ? u"MAX(dl.EVAL_DEGREE COLLATE \"C\")"_s : u"MAX(dl.EVAL_DEGREE)"_s;
    // Gives one row for each member and defect type, carrying the worst degree: three cracks of
    // one type rated "b", "d" and "c" become a single item with "d". Unrepaired defects of earlier
    // inspection times count as well. The chain of joins from the facility down to the member
    // limits the rows to the given facility.
    QString grouping =
        u"SELECT dl.DRAWING_ID, dt.DEFECT_TYPE_NAME, dt.DEFECT_EVAL_TYPE,        dis.INDV_SECTION_NAME, dis.INDV_SECTION_ID,        "_s
        + worstDegree + u" AS EVAL_DEGREE FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif,      DAM_CMPX_SECTION dcs, DAM_INDV_SECTION dis,      DEFECT_LIST dl, DEFECT_TYPE dt WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID   AND dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID   AND dcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID   AND dis.INDV_SECTION_ID = dl.DRAWING_ID   AND dl.DEFECT_TYPE_ID = dt.DEFECT_TYPE_ID   AND dl.DEFECT_TYPE_ID <> 0   AND dl.DEFECT_TYPE_ID <> 1   AND dl.DEFECT_TYPE_ID <> 2   AND dl.DEFECT_TYPE_ID <> 3   AND dl.DEFECT_TYPE_ID <> 4   AND dl.DEFECT_TYPE_ID <> 5   AND dl.DEFECT_TYPE_ID <> 6   AND dcf.FCLT_ID = :FCLT_ID   AND (dl.INSP_TIME_ID = :INSP_TIME_ID_1    OR (dl.INSP_TIME_ID < :INSP_TIME_ID_2 AND dl.FIXED_COMPLETE = 'N') ) "_s;
    // Belongs to the WHERE part, so it has to be added before the GROUP BY text.
    if (memberId)
        grouping += u"AND dis.INDV_SECTION_ID = :INDV_SECTION_ID"_s;
    grouping +=
        u" GROUP BY dl.DRAWING_ID, dt.DEFECT_TYPE_NAME, dt.DEFECT_EVAL_TYPE,        dis.INDV_SECTION_NAME, dis.INDV_SECTION_ID "_s;

    // One item per grouped row, written by the database itself: M, F and E1
    // from the factor row of its evaluation type and degree, 0 when there is
    // none (an unknown type or degree), and texts read as NULL stored empty.
    createFactorTable(db, factors);
    // Declared outside the block because the insert statement ends with it, before the table that
    // statement joins is dropped.
    int written = 0;
    {
        // The left join keeps an item that has no factor row. Generated items get MANUAL_FLAG 0
        // and SORT_ORDER 0; saveStep2 later replaces the latter with the row positions.
        SqlStatement insert(
            db,
            u"INSERT INTO DAM_EVAL_DEFECT (INDV_SECTION_ID, INSP_TIME_ID, DEFECT_TYPE_NAME, "
            "EVAL_TYPE, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, EVAL_CAL_VALUE, TABLE_NO, MANUAL_FLAG, "
            "SORT_ORDER) "
            "SELECT g.DRAWING_ID, CAST(:INSP_TIME_ID AS INTEGER), COALESCE(g.DEFECT_TYPE_NAME, ''), "
            "COALESCE(g.DEFECT_EVAL_TYPE, ''), COALESCE(g.EVAL_DEGREE, ''), "
            "COALESCE(f.EVAL_INDEX, 0), COALESCE(f.ADJUST_CFNT, 0), COALESCE(f.EVAL_CAL_VALUE, 0), "
            "'1-' || COALESCE(g.INDV_SECTION_NAME, '') || '-' || g.INDV_SECTION_ID, 0, 0 FROM ("_s
                + grouping
                + u") g LEFT JOIN STEP2_FACTOR f ON f.EVAL_TYPE = g.DEFECT_EVAL_TYPE "
                  "AND f.EVAL_DEGREE = g.EVAL_DEGREE"_s);
        // The inspection time is bound three times: once as the value stored with the items and
        // twice to select the defects.
        insert.bind(u":FCLT_ID"_s, facilityId)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .bind(u":INSP_TIME_ID_1"_s, inspTimeId)
            .bind(u":INSP_TIME_ID_2"_s, inspTimeId);
        // The placeholder is in the text only when a member was given.
        if (memberId)
            insert.bind(u":INDV_SECTION_ID"_s, *memberId);
        insert.exec();
        written = insert.numRowsAffected();
    }
    // A temporary table outlives the transaction and lasts as long as the connection, so a table
    // left here would make the next generation fail at its creation.
    SqlStatement(db, u"DROP TABLE STEP2_FACTOR"_s).exec();
    // Called once with the total, not for each item, and only if the caller passed a function.
    if (progress)
        progress(written);
}

// Works from the stored defects, so changes to the defect list must be saved before this runs. If
// generating fails after the delete, only a rollback by the caller restores the old items.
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
