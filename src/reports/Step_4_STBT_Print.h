#pragma once

#include "reports/ReportEngine.h"

#include <array>

// The printed stability items of an individual facility, with the stability
// result and the comprehensive result of step 4; printed after the step-4
// table.
class TStep_4_STBT_PrintForm : public tavo::Report
{
public:
    TStep_4_STBT_PrintForm();

    // Slots.
    std::array<QString, 4> results; // N, Min, Max, Es
    QString grade;
    QString overallResult; // Ec
    QString overallGrade;
    QString remark;

protected:
    void opened() override;

private:
    int m_decidingRow = -1;
};
