#include "evaluation/BatchCalc.h"

#include "common/Messages.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "evaluation/EvalRefusal.h"
#include "evaluation/Step2Table.h"

using namespace Qt::StringLiterals;

namespace tavo {

BatchOutcome runBatchCalculation(const QSqlDatabase& db, const EvalContext& context,
                                 const GradeFactors& factors, StepStatus& status,
                                 const GenerationProgress& progress)
{
    if (!context.nodeLevel) {
        Messages::information(u"부재를 선택하십시오."_s);
        return BatchOutcome::NoNode;
    }
    const int level = *context.nodeLevel;
    if (level == Level::ComplexMember && !status.step2) {
        Messages::information(u"개별부재 상태평가가 이루어지지 않았습니다."_s);
        return BatchOutcome::Refused;
    }
    if (level == Level::IndividualFacility && !status.step3) {
        Messages::information(u"복합부재 상태평가가 이루어지지 않았습니다."_s);
        return BatchOutcome::Refused;
    }

    // Level -1 sets the step-6 flag, 0 step 5, 1 step 4, 2 step 3, 3 step 2.
    const int step = 5 - level;
    try {
        Transaction transaction(db);
        switch (level) {
        case Level::IndividualMember:
            generateStep2(db, context.facilityId, context.inspTimeId, factors, std::nullopt, progress);
            break;
        case Level::ComplexMember:
            generateStep3(db, context.facilityId, context.inspTimeId, progress);
            break;
        case Level::IndividualFacility:
            generateStep4(db, context.facilityId, context.inspTimeId, progress);
            break;
        default:
            break;
        }
        transaction.commit();
    } catch (const EvalRefusal& refusal) {
        Messages::information(refusal.message());
        return BatchOutcome::Refused;
    } catch (const DbError&) {
        return BatchOutcome::RolledBack;
    }
    status.setFlag(step, true);
    return BatchOutcome::Done;
}

RecalcOutcome runRecalculation(const QSqlDatabase& db, const EvalContext& context,
                               const GradeFactors& factors, const StepStatus& status,
                               const RecalcRecords& records)
{
    if (!context.nodeLevel) {
        Messages::information(u"부재를 선택하십시오."_s);
        return RecalcOutcome::NoNode;
    }
    bool ok = false;
    switch (*context.nodeLevel) {
    case Level::IndividualMember:
        if (!status.step2) {
            Messages::information(u"개별부재 상태평가 배치처리 이전임"_s);
            return RecalcOutcome::NotBatched;
        }
        ok = regenerateStep2(db, context.facilityId, context.nodeId, context.inspTimeId, factors);
        break;
    case Level::ComplexMember:
        if (!status.step3) {
            Messages::information(u"복합부재 상태평가 배치처리 이전임"_s);
            return RecalcOutcome::NotBatched;
        }
        ok = regenerateStep3(db, context.facilityId, context.nodeId, context.inspTimeId,
                             records.individualMembers);
        break;
    case Level::IndividualFacility:
        if (!status.step4) {
            Messages::information(u"개별시설 상태평가 배치처리 이전임"_s);
            return RecalcOutcome::NotBatched;
        }
        try {
            ok = recalculateStep4(db, context.facilityId, context.nodeId, context.inspTimeId,
                                  records.complexMembers);
        } catch (const EvalRefusal& refusal) {
            Messages::information(refusal.message());
            return RecalcOutcome::Refused;
        }
        break;
    default:
        return RecalcOutcome::Nothing;
    }
    return ok ? RecalcOutcome::Done : RecalcOutcome::RolledBack;
}

} // namespace tavo
