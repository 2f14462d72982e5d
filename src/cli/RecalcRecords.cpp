#include "evaluation/BatchCalc.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"

namespace tavo::cli {

// What the node's page keeps after loading it for the inspection time: the
// records the recalculations of steps 3 and 4 carry W and lengths over from.
void loadRecalcRecords(const QSqlDatabase& db, int step, int nodeId, int inspTimeId,
                       RecalcRecords& records)
{
    records = {};
    if (step == 3)
        loadStep3(db, nodeId, inspTimeId, records.individualMembers);
    else if (step == 4)
        loadStep4(db, nodeId, inspTimeId, records.complexMembers);
}

} // namespace tavo::cli
