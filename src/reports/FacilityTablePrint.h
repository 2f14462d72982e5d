#pragma once

#include "reports/ReportEngine.h"

namespace tavo {

// The layout the step-5 and step-6 tables share; they differ only in their
// query and their texts.
class FacilityTablePrint : public Report
{
public:
    // Slots.
    QString facilityName;
    QString tableNo;
    QString sourceNo;
    QString intermediate;
    QString result;
    QString grade;
    QString remark;

protected:
    struct Texts
    {
        QString title;
        QString nameCaption;
        QString sourceCaption;
        QString firstHeading;
        QString firstField;
        QString firstLine;
        QString secondLine;
    };
    FacilityTablePrint(const Texts& texts, const ReportQuery& query);
    void opened() override;

private:
    int m_decidingRow = -1;
};

} // namespace tavo
