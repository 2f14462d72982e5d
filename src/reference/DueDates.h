#pragma once

#include "reference/LawInspectionTypes.h"

#include <QDate>
#include <QString>

namespace tavo {

// How often the law wants each inspection of a facility other than a
// building, by its safety grade, counted from the completion of the previous
// one of the same kind:
//
//   kind        grade A    grades B, C   grades D, E
//   regular     6 months   6 months      4 months
//   precise     3 years    2 years       1 year
//   diagnosis   6 years    5 years       4 years
//
// grade is the letter of the facility's latest evaluation; a facility not yet
// graded ("" or any other text) takes the intervals of grades B and C, one
// graded below E ("N/A", "X") those of grades D and E.
struct InspectionInterval
{
    int months = 0;
    int years = 0;
};
InspectionInterval inspectionInterval(InspectionKind kind, const QString& grade);

// The day an interval after from falls on; a day past the end of the target
// month becomes its last day (31 August + 6 months is 28 or 29 February).
QDate addInterval(const QDate& from, const InspectionInterval& interval);

// When the next inspection of a kind is due: an interval after the end of the
// last one; for a kind never done, an interval after the facility's
// completion, marked first. Invalid when neither date is known.
struct DueDate
{
    QDate date;
    bool first = false;
};
DueDate nextDueDate(InspectionKind kind, const QString& grade, const QDate& lastEnd,
                    const QDate& completion);

// Where a due date stands on a given day: overdue once the day has passed,
// soon when it falls within the next 90 days (the day itself included).
enum class DueState
{
    Unknown,
    Later,
    Soon,
    Overdue
};
inline constexpr int dueSoonDays = 90;
DueState dueState(const QDate& due, const QDate& today);

// A stored 14-digit date text (or the first 8 or 6 digits of one: 준공년월
// may be kept as year and month alone, taken as the month's first day).
QDate storedDate(const QString& text);

} // namespace tavo
