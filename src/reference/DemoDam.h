#pragma once

#include <QSqlDatabase>

namespace tavo {

struct DemoDamOptions
{
    // 0: a small dam a person can read; otherwise this many individual members
    // with about ten defects each, for measurements.
    int members = 0;
    // The same seed gives the same hierarchy and the same defects.
    quint32 seed = 1;
};

struct DemoDamSummary
{
    int facilityId = -1;
    int members = 0;
    int defects = 0;
};

// Adds one complete dam through the program's own routines: the registration
// with its member tree and default grade factors, two inspection times, the
// defect type catalogue when it holds no type from 7 on, and defects of
// degrees a to e in both inspection times, all in one transaction. Throws
// DbError.
DemoDamSummary createDemoDam(const QSqlDatabase& db, const DemoDamOptions& options = {});

} // namespace tavo
