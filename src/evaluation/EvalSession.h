#pragma once

#include "common/CommonData.h"
#include "evaluation/BatchCalc.h"
#include "evaluation/GradeRules.h"
#include "evaluation/StepStatus.h"

#include <QSqlDatabase>
#include <optional>
#include <vector>

namespace tavo {

// What the evaluation workspace knows while a facility is open; the step
// pages read it and the batch driver works on it.
struct EvalSession
{
    QSqlDatabase db;
    int facilityId = -1;
    std::vector<InspectionTimeData> inspectionTimes; // ascending identifier
    int selectedInspection = -1;                     // index into inspectionTimes
    std::vector<DftTypeData> defectTypes;            // ascending identifier
    GradeFactors factors;
    StepStatus status;
    std::optional<DamElementData> node; // the current node
    RecalcRecords records;              // of the step-3 and step-4 tables as last loaded

    bool hasInspection() const { return selectedInspection >= 0; }
    int inspTimeId() const
    {
        return hasInspection() ? inspectionTimes.at(size_t(selectedInspection)).id : -1;
    }
    EvalContext context() const
    {
        EvalContext c;
        if (node) {
            c.nodeLevel = node->level;
            c.nodeId = node->id;
        }
        c.facilityId = facilityId;
        c.inspTimeId = inspTimeId();
        return c;
    }
};

} // namespace tavo
