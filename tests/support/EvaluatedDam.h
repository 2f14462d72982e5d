#pragma once

#include <QSqlDatabase>

namespace tavo::test {

// Evaluates every node of a stored facility for one inspection time with the
// demonstration's inputs (evaluateWithDemoInputs).
bool evaluateFacility(const QSqlDatabase& db, int facilityId, int inspTimeId);

} // namespace tavo::test
