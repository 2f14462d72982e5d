#pragma once

#include <QSqlDatabase>

namespace tavo {

// Evaluates every node of a stored facility for one inspection time the way
// an engineer walks through the workspace: the step-2, 3 and 4 batches, then
// each complex member's importances, each individual facility's lengths and
// stability items, each complex facility's and the facility's A and W, each
// saved with the page's own save. Weights vary from row to row, so that every
// table has one deciding row. Serves the demonstration (the manual's pictures)
// and the tests. Messages go to the caller's sink. Returns false when a batch
// did not run through.
bool evaluateWithDemoInputs(const QSqlDatabase& db, int facilityId, int inspTimeId);

} // namespace tavo
