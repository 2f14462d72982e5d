#pragma once

#include <QSqlDatabase>
#include <QString>

namespace tavo {

// Whether the rows of steps 2 to 6 exist for the open facility and the
// selected inspection time; the flags govern "Batch Calc." and "재계산".
struct StepStatus
{
    bool step2 = false;
    bool step3 = false;
    bool step4 = false;
    bool step5 = false;
    bool step6 = false;

    bool flag(int step) const;
    void setFlag(int step, bool value);
};

// Counts the generated rows of steps 2 to 4 under the facility; steps 5 and 6
// are always set once an inspection time is selected. Throws DbError.
StepStatus recountStepStatus(const QSqlDatabase& db, int facilityId, int inspTimeId);

// "완료" or "미수행", as the step-status display shows a flag.
QString stepStatusText(bool done);

// Whether "Batch Calc." is offered at a node of this level (for an individual
// member, on the step-2 tab only).
bool batchEnabled(int nodeLevel, bool step2TabActive, const StepStatus& status);

} // namespace tavo
