/*
 * Writes the evaluation rows of steps 3 and 4 from SQL aggregates over the step below. Step 3
 * takes the smallest non-zero E1 among an individual member's defect items as its E2; step 4 takes
 * the mean of those E2 values, weighted by A x W, as the E3 of a complex member. The two
 * facility-wide generators check that the step below is finished and then insert; the two
 * rebuilding functions delete their part first and carry some values over from records the caller
 * passes in. No transaction is opened or committed here, so the caller must hold one for a failure
 * halfway to be undone.
 */
#include "evaluation/Generators.h"

#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "evaluation/EvalRefusal.h"
#include "evaluation/GradeRules.h"
#include "evaluation/Workspace.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Runs the shared insert for one member. The statement comes from the caller so that a loop can
// reuse one object for its rows; it must be built from step3Insert, whose placeholders are exactly
// the five names bound here.
void insertGeneratedStep3(SqlStatement& insert, int memberId, const QString& memberName,
                          int inspTimeId, double e2)
{
    insert.bind(u":INDV_SECTION_ID"_s, memberId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .bind(u":EVAL_INDEX"_s, e2)
        .bind(u":EVAL_GRADE"_s, storedGrade(e2))
        .bind(u":TABLE_NO"_s, tableNumber(2, memberName, memberId))
        .exec();
}

// The literal zeros for ADJUST_CFNT and PRIORITY keep a fresh row unfinished: unfinishedStep3 sees
// their product as 0, so step 4 is refused until both hold a non-zero value.
const QString step3Insert = u"INSERT INTO DAM_EVAL_INDV_SECTION        (INDV_SECTION_ID, INSP_TIME_ID, EVAL_INDEX, EVAL_GRADE, ADJUST_CFNT,         PRIORITY, EVAL_CAL_VALUE, EVAL_CAL_VALUE2, TABLE_NO, REMARK ) VALUES (:INDV_SECTION_ID, :INSP_TIME_ID, :EVAL_INDEX, :EVAL_GRADE, 0,        0, 0, 0, :TABLE_NO, '') "_s;

// The first step-3 row (optionally under one individual facility) whose A x W
// is empty or 0, named by its complex facility, individual facility and
// complex member.
std::optional<QString> unfinishedStep3(const QSqlDatabase& db, int facilityId, int inspTimeId,
                                       std::optional<int> individualFacilityId)
{
    // The NULL tests are needed beside the product test: with ADJUST_CFNT 2 and PRIORITY NULL the
    // product is NULL, and NULL = 0 is not true in SQL, so the row would slip through. There is no
    // ORDER BY, so with several unfinished rows the database decides which one is named.
    QString sql = u"SELECT dcf.CMPX_FCLT_NAME, dif.INDV_FCLT_NAME, dcs.CMPX_SECTION_NAME "
                  "FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif, DAM_CMPX_SECTION dcs, "
                  "DAM_INDV_SECTION dis, DAM_EVAL_INDV_SECTION deis "
                  "WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID AND dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID "
                  "AND dcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID "
                  "AND dis.INDV_SECTION_ID = deis.INDV_SECTION_ID "
                  "AND dcf.FCLT_ID = :FCLT_ID AND deis.INSP_TIME_ID = :INSP_TIME_ID "
                  "AND (deis.ADJUST_CFNT IS NULL OR deis.PRIORITY IS NULL "
                  "OR deis.ADJUST_CFNT * deis.PRIORITY = 0)"_s;
    if (individualFacilityId)
        sql += u" AND dif.INDV_FCLT_ID = :INDV_FCLT_ID"_s;
    SqlStatement q(db, sql);
    q.bind(u":FCLT_ID"_s, facilityId).bind(u":INSP_TIME_ID"_s, inspTimeId);
    // Must follow the same condition that appended the placeholder above, so that the SQL text and
    // the bound values match.
    if (individualFacilityId)
        q.bind(u":INDV_FCLT_ID"_s, *individualFacilityId);
    q.exec();
    // No row means the guard passes. That includes a facility without step-3 rows, for which
    // step4Sums then returns nothing to write.
    if (!q.next())
        return std::nullopt;
    return u"3단계 평가가 끝나지 않았습니다.\r\n\r\n"_s + q.trimmedText(u"CMPX_FCLT_NAME"_s) + u'-'
           + q.trimmedText(u"INDV_FCLT_NAME"_s) + u'-' + q.trimmedText(u"CMPX_SECTION_NAME"_s)
           + u"\r\n\r\n부재를 확인하세요."_s;
}

// One complex member's result. The results are collected in memory, so the reading query is
// finished before the first step-4 row is written.
struct Step4Sum
{
    int complexMemberId;
    QString name;
    double e3;
};

// E3 = SUM(E2 x A x W) / SUM(A x W) per complex member, over step-3 rows whose
// two products are both set and non-zero.
std::vector<Step4Sum> step4Sums(const QSqlDatabase& db, int facilityId, int inspTimeId,
                                std::optional<int> individualFacilityId)
{
    // EVAL_CAL_VALUE holds A x W and EVAL_CAL_VALUE2 holds E2 x A x W. Two members with E2 4 and 2
    // and A x W 2 and 6 give SUM_AW 8 and SUM_EAW 8 + 12 = 20, so E3 is 20 / 8 = 2.5, grade C. The
    // inner joins and the non-zero filters mean that a complex member without a usable step-3 row
    // gets no entry at all, not an entry with 0.
    QString sql = u"SELECT dcs.CMPX_SECTION_ID, dcs.CMPX_SECTION_NAME, "
                  "SUM(deis.EVAL_CAL_VALUE) AS SUM_AW, SUM(deis.EVAL_CAL_VALUE2) AS SUM_EAW "
                  "FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif, DAM_CMPX_SECTION dcs, "
                  "DAM_INDV_SECTION dis, DAM_EVAL_INDV_SECTION deis "
                  "WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID AND dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID "
                  "AND dcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID "
                  "AND dis.INDV_SECTION_ID = deis.INDV_SECTION_ID "
                  "AND dcf.FCLT_ID = :FCLT_ID AND deis.INSP_TIME_ID = :INSP_TIME_ID "
                  "AND deis.EVAL_CAL_VALUE IS NOT NULL AND deis.EVAL_CAL_VALUE <> 0 "
                  "AND deis.EVAL_CAL_VALUE2 IS NOT NULL AND deis.EVAL_CAL_VALUE2 <> 0"_s;
    // Has to be appended before the GROUP BY, since it extends the WHERE clause.
    if (individualFacilityId)
        sql += u" AND dif.INDV_FCLT_ID = :INDV_FCLT_ID"_s;
    sql += u" GROUP BY dcs.CMPX_SECTION_ID, dcs.CMPX_SECTION_NAME ORDER BY dcs.CMPX_SECTION_ID"_s;
    SqlStatement q(db, sql);
    q.bind(u":FCLT_ID"_s, facilityId).bind(u":INSP_TIME_ID"_s, inspTimeId);
    if (individualFacilityId)
        q.bind(u":INDV_FCLT_ID"_s, *individualFacilityId);
    q.exec();
    std::vector<Step4Sum> sums;
    while (q.next()) {
        const double aw = q.realValue(u"SUM_AW"_s);
        const double eaw = q.realValue(u"SUM_EAW"_s);
        // Avoids a division by zero when the weights add up to 0; the E3 of 0 used instead is
        // stored as grade X.
        sums.push_back({q.intValue(u"CMPX_SECTION_ID"_s), q.textValue(u"CMPX_SECTION_NAME"_s),
                        aw != 0 ? eaw / aw : 0.0});
    }
    return sums;
}

// Inserts one step-4 row, deriving the grade and the product E3 x S from the sum and the length.
// E3 2.5 with length 4 stores 10; a length of 0 stores 0 until a length is known.
void insertStep4(const QSqlDatabase& db, const Step4Sum& sum, int inspTimeId, double length,
                 const QString& remark)
{
    SqlStatement(db, u"INSERT INTO DAM_EVAL_CMPX_SECTION (CMPX_SECTION_ID, INSP_TIME_ID, "
                     "EVAL_GRADE, EVAL_INDEX, CMPX_SECTION_LENGTH, EVAL_CAL_VALUE, TABLE_NO, REMARK) "
                     "VALUES (:CMPX_SECTION_ID, :INSP_TIME_ID, :EVAL_GRADE, :EVAL_INDEX, "
                     ":CMPX_SECTION_LENGTH, :EVAL_CAL_VALUE, :TABLE_NO, :REMARK)"_s)
        .bind(u":CMPX_SECTION_ID"_s, sum.complexMemberId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .bind(u":EVAL_GRADE"_s, storedGrade(sum.e3))
        .bind(u":EVAL_INDEX"_s, sum.e3)
        .bind(u":CMPX_SECTION_LENGTH"_s, length)
        // The page recomputes E3 x S from E3 and S; store the same product.
        .bind(u":EVAL_CAL_VALUE"_s, sum.e3 * length)
        .bind(u":TABLE_NO"_s, tableNumber(3, sum.name, sum.complexMemberId))
        .bind(u":REMARK"_s, remark)
        .exec();
}

} // namespace

// Checks the whole facility first and writes afterwards, so a refusal leaves no rows behind.
// Existing step-3 rows are not looked at; calling this twice for one inspection would try to
// insert the same members again.
void generateStep3(const QSqlDatabase& db, int facilityId, int inspTimeId,
                   const GenerationProgress& progress)
{
    SqlStatement check(db, u"SELECT COUNT (*) AS cnt FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif,      DAM_CMPX_SECTION dcs, DAM_INDV_SECTION dis,      DAM_EVAL_DEFECT ded WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID   AND dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID   AND dcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID   AND dis.INDV_SECTION_ID = ded.INDV_SECTION_ID   AND dcf.FCLT_ID = :FCLT_ID   AND ((ded.EVAL_CAL_VALUE IS NULL) OR (ded.EVAL_CAL_VALUE = 0))   AND ded.INSP_TIME_ID = :INSP_TIME_ID "_s);
    check.bind(u":FCLT_ID"_s, facilityId).bind(u":INSP_TIME_ID"_s, inspTimeId).exec();
    // A single unrated defect item anywhere in the facility for this inspection is enough to
    // refuse. A facility with no items counts 0, passes, and produces no rows.
    if (check.next() && check.intValue(u"cnt"_s) > 0)
        throw EvalRefusal(u"2단계 평가가 끝나지 않았습니다."_s);

    // The worst item decides the member: E1 values 3.8 and 2.4 give E2 2.4, stored as grade D
    // because it lies below the 2.5 that C needs.
    SqlStatement q(db, u"SELECT dis.INDV_SECTION_NAME, ded.INDV_SECTION_ID, ded.INSP_TIME_ID,        MIN(ded.EVAL_CAL_VALUE) AS CAL_VALUE FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif,      DAM_CMPX_SECTION dcs, DAM_INDV_SECTION dis,      DAM_EVAL_DEFECT ded WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID   AND dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID   AND dcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID   AND dis.INDV_SECTION_ID = ded.INDV_SECTION_ID   AND dcf.FCLT_ID = :FCLT_ID   AND ded.EVAL_CAL_VALUE IS NOT NULL   AND ded.EVAL_CAL_VALUE <> 0   AND ded.INSP_TIME_ID = :INSP_TIME_ID GROUP BY dis.INDV_SECTION_NAME, ded.INDV_SECTION_ID, ded.INSP_TIME_ID "_s);
    q.bind(u":FCLT_ID"_s, facilityId).bind(u":INSP_TIME_ID"_s, inspTimeId).exec();
    SqlStatement insert(db, step3Insert);
    int written = 0;
    while (q.next()) {
        insertGeneratedStep3(insert, q.intValue(u"INDV_SECTION_ID"_s),
                             q.textValue(u"INDV_SECTION_NAME"_s), inspTimeId,
                             q.realValue(u"CAL_VALUE"_s));
        // The counter only moves when a callback was given, because && stops before the increment
        // otherwise. With 450 rows the callback runs at 200 and 400; the last 50 are not reported.
        if (progress && ++written % 200 == 0)
            progress(written);
    }
}

// Has no guard for unfinished step-2 items, unlike generateStep3: it rebuilds from whatever E1
// values are set. The records must have been loaded before this call, because the delete below
// removes the stored rows that hold the same W and remark.
void regenerateStep3(const QSqlDatabase& db, int facilityId, int complexMemberId, int inspTimeId,
                     const std::vector<TIndvSctnEvalResult>& records)
{
    // The subquery picks the members of this complex member whatever the inspection; the outer
    // INSP_TIME_ID condition is what keeps the rows of other inspections.
    SqlStatement(db, u"DELETE FROM DAM_EVAL_INDV_SECTION WHERE  \tINDV_SECTION_ID IN ( \t\tSELECT deis.INDV_SECTION_ID \t\tFROM DAM_CMPX_SECTION dcs, DAM_INDV_SECTION dis, DAM_EVAL_INDV_SECTION deis \t\tWHERE \t\t\tdcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID \t\t\tAND dcs.CMPX_SECTION_ID = :CMPX_SECTION_ID      AND dis.INDV_SECTION_ID = deis.INDV_SECTION_ID ) \tAND INSP_TIME_ID = :INSP_TIME_ID "_s)
        .bind(u":CMPX_SECTION_ID"_s, complexMemberId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .exec();
    // The non-zero filter matters here because nothing was refused beforehand: an E1 of 0 would
    // otherwise win the MIN and become E2. A member with only empty or 0 items gets no new row.
    SqlStatement q(db, u"SELECT dis.INDV_SECTION_NAME, ded.INDV_SECTION_ID, ded.INSP_TIME_ID,        MIN(ded.EVAL_CAL_VALUE) AS CAL_VALUE FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif,      DAM_CMPX_SECTION dcs, DAM_INDV_SECTION dis,      DAM_EVAL_DEFECT ded WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID   AND dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID   AND dcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID   AND dis.INDV_SECTION_ID = ded.INDV_SECTION_ID   AND dcf.FCLT_ID = :FCLT_ID   AND dcs.CMPX_SECTION_ID = :CMPX_SECTION_ID   AND ded.EVAL_CAL_VALUE IS NOT NULL   AND ded.EVAL_CAL_VALUE <> 0   AND ded.INSP_TIME_ID = :INSP_TIME_ID GROUP BY dis.INDV_SECTION_NAME, ded.INDV_SECTION_ID, ded.INSP_TIME_ID ORDER BY ded.INDV_SECTION_ID "_s);
    q.bind(u":FCLT_ID"_s, facilityId)
        .bind(u":CMPX_SECTION_ID"_s, complexMemberId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .exec();
    SqlStatement generated(db, step3Insert);
    // Names neither ADJUST_CFNT nor the two EVAL_CAL_VALUE columns, so these take the table's
    // defaults and not their earlier values. E2 may have changed, and the stored products were
    // computed from the old one.
    SqlStatement carried(db, u"INSERT INTO DAM_EVAL_INDV_SECTION        (INDV_SECTION_ID, INSP_TIME_ID, EVAL_INDEX, EVAL_GRADE,        PRIORITY, TABLE_NO, REMARK) VALUES        (:INDV_SECTION_ID, :INSP_TIME_ID, :EVAL_INDEX, :EVAL_GRADE,        :PRIORITY, :TABLE_NO, :REMARK) "_s);
    while (q.next()) {
        const int memberId = q.intValue(u"INDV_SECTION_ID"_s);
        const QString name = q.textValue(u"INDV_SECTION_NAME"_s);
        const double e2 = q.realValue(u"CAL_VALUE"_s);
        // Matches by id, since the records need not be in the query's order; with duplicate ids
        // the first record wins.
        const auto record = std::find_if(records.begin(), records.end(), [&](const auto& r) {
            return r.sectionId == memberId;
        });
        // A member without a loaded record has no W to keep, so it starts with the zeros of a
        // freshly generated row.
        if (record == records.end()) {
            insertGeneratedStep3(generated, memberId, name, inspTimeId, e2);
            continue;
        }
        // Index and grade come from the new E2; only the priority and the remark are taken from
        // the record.
        carried.bind(u":INDV_SECTION_ID"_s, memberId)
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .bind(u":EVAL_INDEX"_s, e2)
            .bind(u":EVAL_GRADE"_s, storedGrade(e2))
            .bind(u":PRIORITY"_s, record->priority)
            .bind(u":TABLE_NO"_s, tableNumber(2, name, memberId))
            .bind(u":REMARK"_s, record->text2)
            .exec();
    }
}

// The guard runs over the whole facility, as no individual facility is given, and throws before
// anything is written. The lengths are not known at this point, so each row starts with length 0
// and therefore a stored E3 x S of 0.
void generateStep4(const QSqlDatabase& db, int facilityId, int inspTimeId,
                   const GenerationProgress& progress)
{
    if (const auto message = unfinishedStep3(db, facilityId, inspTimeId, std::nullopt))
        throw EvalRefusal(*message);
    int written = 0;
    for (const Step4Sum& sum : step4Sums(db, facilityId, inspTimeId, std::nullopt)) {
        insertStep4(db, sum, inspTimeId, 0.0, QString());
        if (progress && ++written % 200 == 0)
            progress(written);
    }
}

// The order matters: the guard comes before the delete, so a refusal leaves the existing step-4
// rows untouched. The sums read only step-3 rows, so deleting step-4 rows first does not affect
// them.
void recalculateStep4(const QSqlDatabase& db, int facilityId, int individualFacilityId,
                      int inspTimeId, const std::vector<TCmxpSctnEvalResult>& records)
{
    if (const auto message = unfinishedStep3(db, facilityId, inspTimeId, individualFacilityId))
        throw EvalRefusal(*message);
    // Selects by the individual facility and not by the sums to come, so a row whose complex
    // member no longer has usable step-3 data is removed too and not written again.
    SqlStatement(db, u"DELETE FROM DAM_EVAL_CMPX_SECTION WHERE INSP_TIME_ID = :INSP_TIME_ID "
                     "AND CMPX_SECTION_ID IN (SELECT CMPX_SECTION_ID FROM DAM_CMPX_SECTION "
                     "WHERE INDV_FCLT_ID = :INDV_FCLT_ID)"_s)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .bind(u":INDV_FCLT_ID"_s, individualFacilityId)
        .exec();
    for (const Step4Sum& sum : step4Sums(db, facilityId, inspTimeId, individualFacilityId)) {
        const auto record = std::find_if(records.begin(), records.end(), [&](const auto& r) {
            return r.sectionId == sum.complexMemberId;
        });
        // The length and remark survive only through the record; a complex member that had none is
        // written as generateStep4 would write it.
        if (record == records.end())
            insertStep4(db, sum, inspTimeId, 0.0, QString());
        else
            insertStep4(db, sum, inspTimeId, record->length, record->text2);
    }
}

} // namespace tavo
