#pragma once

#include "reports/ReportEngine.h"

#include <vector>

namespace tavo {
struct DefectRow;
}

// The printed defect list of an individual member (step 1), one row per
// defect of the inspection time; defects of type 1 are never listed. Below
// them the unrepaired defects carried over from earlier inspection times,
// each with its mark.
class TStep_1_PrintForm : public tavo::Report
{
public:
    TStep_1_PrintForm();

    // Slots.
    QString memberName;
    QString tableNo;
    QString complexMemberName;
    QString facilityName;
    QString inspectionDates; // after "조사일자 : "

    // Adds carried-over defects after the rows of the opened query, each
    // with the mark that names where it was found (marks[i] for defects[i]).
    void appendCarriedOver(const std::vector<tavo::DefectRow>& defects, const QStringList& marks);

    // The number the next row prints, from 1 in every generation, and the
    // rows the query returned when it was opened.
    int rowCounter = 1;
    int recordCount = 0;

    void beginGeneration() override;

protected:
    void opened() override;

private:
    QString m_rowNumber;
    QString m_size;
    bool m_lastRow = false;
};
