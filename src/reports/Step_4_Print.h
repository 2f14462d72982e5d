#pragma once

#include "reports/ReportEngine.h"

#include <array>

// The printed table of an individual facility (step 4): its complex members,
// their sums and the condition result, which prints once after the last row.
class TStep_4_PrintForm : public tavo::Report
{
public:
    TStep_4_PrintForm();

    // Slots.
    QString facilityName;
    QString tableNo;
    QString sourceNo;
    std::array<QString, 3> intermediates; // the formulas of V1, V2 and E4
    std::array<QString, 5> results;       // Max, Min, V1, V2, E4
    QString grade;
    QString remark;

protected:
    void opened() override;

private:
    int m_decidingRow = -1;
};
