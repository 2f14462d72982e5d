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
    Refused,      // a precondition or a generator's guard refused (its message shown)
    RolledBack,   // a database error rolled the batch back
    Done,         // committed; the step's flag is set
};

// "Batch Calc.": generates the rows of the node level's step for the whole
// facility in one transaction and sets that step's flag on success. Shows
// its messages through Messages; database errors roll back silently.
BatchOutcome runBatchCalculation(const QSqlDatabase& db, const EvalContext& context,
                                 const GradeFactors& factors, StepStatus& status,
                                 const GenerationProgress& progress = {});

// The records of the tables as last loaded, which the recalculations carry over.
struct RecalcRecords
{
    std::vector<TIndvSctnEvalResult> individualMembers; // step-3 table
    std::vector<TCmxpSctnEvalResult> complexMembers;    // step-4 table
};

enum class RecalcOutcome { NoNode, NotBatched, Refused, RolledBack, Done, Nothing };

// "재계산": regenerates the node's rows of its step (own transaction). Needs the
// step's flag; shows "... 배치처리 이전임" otherwise. Flags are not changed.
RecalcOutcome runRecalculation(const QSqlDatabase& db, const EvalContext& context,
                               const GradeFactors& factors, const StepStatus& status,
                               const RecalcRecords& records);

} // namespace tavo
