#include "evaluation/BatchCalc.h"

namespace tavo::cli {

// The step-2 regeneration carries nothing over.
void loadRecalcRecords(const QSqlDatabase&, int step, int, int, RecalcRecords& records)
{
    if (step == 2)
        records = {};
}

} // namespace tavo::cli
