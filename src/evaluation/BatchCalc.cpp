/*
 * Runs the batch calculation of one evaluation step, or recalculates the selected node's results,
 * inside a single write transaction keyed by the inspection time. Both functions turn the node's
 * level into a step number and turn away unmet conditions before they take the lock. The step
 * generators do the writing; an EvalRefusal or DbError thrown on the way becomes a message and an
 * outcome instead of reaching the caller. The caller's StepStatus is read first, and a batch sets
 * its flag only after the commit.
 */
#include "evaluation/BatchCalc.h"

#include "common/Messages.h"
#include "db/DbError.h"
#include "db/FailureText.h"
#include "db/Transaction.h"
#include "evaluation/EvalRefusal.h"
#include "evaluation/Step2Table.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Shows why a batch or recalculation was rolled back: the data in use by
// another user, or the operation's message followed by the database's text.
// True for the former, which is a refusal rather than an error.
bool reportFailure(const DbError& error, const QString& message)
{
    // Tested first because a lock held by another user needs no database text, and the callers
    // turn the true result into InUse instead of RolledBack.
    if (error.inUse()) {
        Messages::information(dataInUseMessage());
        return true;
    }
    const FailureText cause = describeDbFailure(error);
    Messages::failure({message + u"\r\n"_s + cause.text, cause.detail});
    return false;
}

} // namespace

QString alreadyBatchedMessage(int step)
{
    return u"이미 일괄 계산된 단계입니다: %1단계"_s.arg(step);
}

BatchOutcome runBatchCalculation(const QSqlDatabase& db, const EvalContext& context,
                                 const GradeFactors& factors, StepStatus& status,
                                 const GenerationProgress& progress)
{
    if (!context.nodeLevel) {
        Messages::information(u"부재를 선택하십시오."_s);
        return BatchOutcome::NoNode;
    }
    const int level = *context.nodeLevel;
    // Each step builds on the one below it: level 2 (step 3) needs step 2, and level 1 (step 4)
    // needs step 3. Other levels pass without a check here.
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
    // The transaction lives inside the try block, so a throw destroys it and rolls it back before
    // a handler shows its message.
    try {
        Transaction transaction(db, WriteLock::evaluation(context.inspTimeId));
        // Decided under the lock: a second batch of the same step that waited
        // for this one finds its rows here and is refused.
        if (step <= 4 && recountStepStatus(db, context.facilityId, context.inspTimeId).flag(step)) {
            // The caller's flag can lag behind rows another writer has committed; set it here so
            // that later checks agree with the database.
            status.setFlag(step, true);
            Messages::information(alreadyBatchedMessage(step));
            return BatchOutcome::Refused;
        }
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
        // Levels 0 and -1 generate no rows: level 0 gives step 5, skips the recount, commits and
        // only has its flag set.
        default:
            break;
        }
        transaction.commit();
    } catch (const EvalRefusal& refusal) {
        Messages::information(refusal.message());
        return BatchOutcome::Refused;
    } catch (const DbError& e) {
        return reportFailure(e, u"데이터베이스 오류로 일괄 계산을 취소했습니다."_s) ? BatchOutcome::InUse
                                                                                 : BatchOutcome::RolledBack;
    }
    // Reached only after a successful commit, since a failing one throws DbError and leaves the
    // flag as it was.
    status.setFlag(step, true);
    return BatchOutcome::Done;
}

RecalcOutcome runRecalculation(const QSqlDatabase& db, const EvalContext& context,
                               const GradeFactors& factors, const StepStatus& status)
{
    if (!context.nodeLevel) {
        Messages::information(u"부재를 선택하십시오."_s);
        return RecalcOutcome::NoNode;
    }
    const int level = *context.nodeLevel;
    if (level < Level::IndividualFacility)
        return RecalcOutcome::Nothing;
    const int step = 5 - level;
    if (!status.flag(step)) {
        // Indexed by step - 2: level 3 gives step 2 and entry 0, level 1 gives step 4 and entry 2.
        // The return for lower levels above keeps step 5 and beyond out of the array.
        static const QString notBatched[] = {u"개별부재 상태평가 배치처리 이전임"_s,
                                             u"복합부재 상태평가 배치처리 이전임"_s,
                                             u"개별시설 상태평가 배치처리 이전임"_s};
        Messages::information(notBatched[step - 2]);
        return RecalcOutcome::NotBatched;
    }
    try {
        Transaction transaction(db, WriteLock::evaluation(context.inspTimeId));
        // Filled after the lock is taken, so the recalculation works from rows no other writer
        // with the same key can change before the commit.
        RecalcRecords records;
        switch (level) {
        case Level::IndividualMember:
            regenerateStep2(db, context.facilityId, context.nodeId, context.inspTimeId, factors);
            break;
        case Level::ComplexMember:
            loadStep3(db, context.nodeId, context.inspTimeId, records.individualMembers);
            regenerateStep3(db, context.facilityId, context.nodeId, context.inspTimeId,
                            records.individualMembers);
            break;
        // Only level 1 is meant here, as lower levels have already returned.
        default:
            loadStep4(db, context.nodeId, context.inspTimeId, records.complexMembers);
            recalculateStep4(db, context.facilityId, context.nodeId, context.inspTimeId,
                             records.complexMembers);
            break;
        }
        transaction.commit();
    } catch (const EvalRefusal& refusal) {
        Messages::information(refusal.message());
        return RecalcOutcome::Refused;
    } catch (const DbError& e) {
        return reportFailure(e, u"데이터베이스 오류로 재계산을 취소했습니다."_s) ? RecalcOutcome::InUse
                                                                            : RecalcOutcome::RolledBack;
    }
    return RecalcOutcome::Done;
}

} // namespace tavo
