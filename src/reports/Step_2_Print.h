#pragma once

#include "reports/ReportEngine.h"

// The printed evaluation items of an individual member (step 2).
class TStep_2_PrintForm : public tavo::Report
{
public:
    TStep_2_PrintForm();

    // Slots.
    QString memberText; // the member and its complex member, "name / name"
    QString tableNo;
    QString sourceNo;
    QString result;
    QString grade;

protected:
    void opened() override;

private:
    int m_decidingRow = -1;
};
