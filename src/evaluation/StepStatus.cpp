/*
 * Finds out which evaluation steps already have rows and decides from that whether the batch
 * calculation is offered. recountStepStatus() fills a StepStatus from the database, flag() and
 * setFlag() reach its members by step number, and batchEnabled() reads the flag that belongs to
 * the level of the selected node.
 */
#include "evaluation/StepStatus.h"

#include "db/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace tavo {

bool StepStatus::flag(int step) const
{
    switch (step) {
    case 2:
        return step2;
    case 3:
        return step3;
    case 4:
        return step4;
    case 5:
        return step5;
    case 6:
        return step6;
    }
    // Steps outside 2 to 6 count as not done, and setFlag() ignores them.
    return false;
}

void StepStatus::setFlag(int step, bool value)
{
    switch (step) {
    case 2:
        step2 = value;
        break;
    case 3:
        step3 = value;
        break;
    case 4:
        step4 = value;
        break;
    case 5:
        step5 = value;
        break;
    case 6:
        step6 = value;
        break;
    }
}

StepStatus recountStepStatus(const QSqlDatabase& db, int facilityId, int inspTimeId)
{
    // One statement for the three steps: each statement costs more to prepare
    // than these lookups cost to run.
    SqlStatement q(
        db,
        u"SELECT EXISTS (SELECT 1 FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif, "
        "DAM_CMPX_SECTION dcs, DAM_INDV_SECTION dis, DAM_EVAL_DEFECT ded "
        "WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID AND dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID "
        "AND dcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID AND dis.INDV_SECTION_ID = ded.INDV_SECTION_ID "
        "AND dcf.FCLT_ID = :FCLT_ID AND ded.INSP_TIME_ID = :INSP_TIME_ID AND ded.MANUAL_FLAG = 0) AS STEP2, "
        "EXISTS (SELECT 1 FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif, "
        "DAM_CMPX_SECTION dcs, DAM_INDV_SECTION dis, DAM_EVAL_INDV_SECTION deis "
        "WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID AND dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID "
        "AND dcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID AND dis.INDV_SECTION_ID = deis.INDV_SECTION_ID "
        "AND dcf.FCLT_ID = :FCLT_ID AND deis.INSP_TIME_ID = :INSP_TIME_ID) AS STEP3, "
        "EXISTS (SELECT 1 FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif, "
        "DAM_CMPX_SECTION dcs, DAM_EVAL_CMPX_SECTION decs "
        "WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID AND dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID "
        "AND dcs.CMPX_SECTION_ID = decs.CMPX_SECTION_ID "
        "AND dcf.FCLT_ID = :FCLT_ID AND decs.INSP_TIME_ID = :INSP_TIME_ID) AS STEP4"_s);
    q.bind(u":FCLT_ID"_s, facilityId).bind(u":INSP_TIME_ID"_s, inspTimeId).exec();
    StepStatus status;
    // If no row came back, the three flags would keep their initial false.
    if (q.next()) {
        // PostgreSQL answers EXISTS as a boolean, SQLite as 0 or 1.
        status.step2 = q.value(u"STEP2"_s).toBool();
        status.step3 = q.value(u"STEP3"_s).toBool();
        status.step4 = q.value(u"STEP4"_s).toBool();
    }
    // No query stands behind these two, and batchEnabled() does not consult them.
    status.step5 = true;
    status.step6 = true;
    return status;
}

QString stepStatusText(bool done)
{
    return done ? u"완료"_s : u"미수행"_s;
}

bool batchEnabled(int nodeLevel, bool step2TabActive, const StepStatus& status)
{
    // The level selects the step calculated there: 3 stands for step 2, 2 for step 3 and 1 for
    // step 4. Existing rows switch the offer off, so a node of level 2 has it only while step 3 is
    // unset.
    switch (nodeLevel) {
    case 3:
        return step2TabActive && !status.step2;
    case 2:
        return !status.step3;
    case 1:
        return !status.step4;
    }
    return false;
}

} // namespace tavo
