#pragma once

#include "reports/ReportEngine.h"

#include <QRectF>
#include <QString>
#include <vector>

namespace tavo {

struct BookEntry;

// The first page of the inspection report book: the facility, the inspection
// time, the facility's step-6 result and the date of printing. The lower half
// is left free for the history chart (chartArea()).
class BookCoverPrint : public Report
{
public:
    BookCoverPrint();

    // Slots.
    QString damName;
    QString damType;
    QString authority;
    QString address;
    QString inspectionName;
    QString inspectionType;
    QString inspectionPeriod;
    QString facilityIndex; // "평가 전" when there is none
    QString facilityGrade;
    QString printDate;

    // Where the history chart goes, in millimetres of the printable area.
    static QRectF chartArea();
};

// The contents list: every table of the book with its table number and the
// page it starts on, or "자료 없음" where its node has no rows.
class BookContentsPrint : public Report
{
public:
    BookContentsPrint();

    // One row per entry, indented by its depth in the member tree. With
    // placeholder pages, the list already takes the pages it will take.
    void setEntries(const std::vector<BookEntry>& entries);
};

} // namespace tavo
