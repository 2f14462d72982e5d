/*
 * Evaluates a test facility by handing the ids straight to evaluateWithDemoInputs and returning
 * its result.
 */
#include "support/EvaluatedDam.h"

#include "evaluation/DemoEvaluation.h"

namespace tavo::test {

bool evaluateFacility(const QSqlDatabase& db, int facilityId, int inspTimeId)
{
    return evaluateWithDemoInputs(db, facilityId, inspTimeId);
}

} // namespace tavo::test
