#pragma once

#include "common/CommonData.h"
#include "evaluation/Generators.h"
#include "evaluation/GradeRules.h"
#include "evaluation/StepStatus.h"

#include <QSqlDatabase>
#include <optional>
#include <vector>

namespace tavo {

// What "Batch Calc." and "재계산" work on: the current node (none before the
// first selection), the open facility and the selected inspection time.
struct EvalContext
{
    std::optional<int> nodeLevel; // -1 facility .. 3 individual member
    int nodeId = -1;
    int facilityId = -1;
    int inspTimeId = -1;
};

enum class BatchOutcome {
    NoNode,       // "부재를 선택하십시오." shown
    Refused,      // a precondition, the step's existing rows or a generator's guard refused (its message shown)
    InUse,        // another user kept the lock past the wait; nothing changed
    RolledBack,   // a database error rolled the batch back (its text shown)
    Done,         // committed; the step's flag is set
};

// The refusal of a batch whose step already has generated rows.
QString alreadyBatchedMessage(int step);

// "Batch Calc.": generates the rows of the node level's step for the whole
// facility in one transaction and sets that step's flag on success. The
// transaction first locks the inspection time's evaluation and then looks
// whether the step already has rows (another user's batch): then it is
// refused and the flag set. Shows its messages through Messages.
BatchOutcome runBatchCalculation(const QSqlDatabase& db, const EvalContext& context,
                                 const GradeFactors& factors, StepStatus& status,
                                 const GenerationProgress& progress = {});

// The records of the step-3 and step-4 tables as last loaded by a page.
struct RecalcRecords
{
    std::vector<TIndvSctnEvalResult> individualMembers; // step-3 table
    std::vector<TCmxpSctnEvalResult> complexMembers;    // step-4 table
};

enum class RecalcOutcome { NoNode, NotBatched, Refused, InUse, RolledBack, Done, Nothing };

// "재계산": regenerates the node's rows of its step in its own transaction,
// under the inspection time's evaluation lock. What it carries over (step 3
// the importance W, step 4 the lengths) is read from the stored rows after
// the lock is taken, so a value another user committed meanwhile is kept.
// Needs the step's flag; shows "... 배치처리 이전임" otherwise. Flags are not
// changed.
RecalcOutcome runRecalculation(const QSqlDatabase& db, const EvalContext& context,
                               const GradeFactors& factors, const StepStatus& status);

} // namespace tavo
