#pragma once

#include "reports/ReportEngine.h"

// The printed table of a complex member (step 3): its individual members.
class TStep_3_PrintForm : public tavo::Report
{
public:
    TStep_3_PrintForm();

    // Slots.
    QString complexMemberName;
    QString facilityName; // the individual facility
    QString tableNo;
    QString sourceNo;
    QString intermediate;
    QString result;
    QString grade;
    QString remark;

protected:
    void opened() override;

private:
    int m_decidingRow = -1;
};
