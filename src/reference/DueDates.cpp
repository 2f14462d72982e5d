/*
 * Works out when the next inspection of a facility falls due and how urgent it is, from dates and
 * grade alone, without a database. nextDueDate takes the interval for kind and grade and adds it
 * to the last inspection's end or, failing that, to the completion date. dueState then compares
 * the result with a given day. An unusable date travels through as an invalid QDate and ends as
 * Unknown.
 */
#include "reference/DueDates.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// 0 for grade A, 1 for B and C and anything ungraded, 2 for D, E and below.
int gradeColumn(const QString& grade)
{
    const QString g = grade.trimmed().toUpper();
    if (g == u"A"_s)
        return 0;
    if (g == u"D"_s || g == u"E"_s || g == u"N/A"_s || g == u"X"_s || g == u"N"_s)
        return 2;
    return 1;
}

} // namespace

// Fills either months or years, never both. A result with both at 0 means that no inspection is
// required, which nextDueDate tests for.
InspectionInterval inspectionInterval(InspectionKind kind, const QString& grade)
{
    const int column = gradeColumn(grade);
    switch (kind) {
    case InspectionKind::Regular: {
        constexpr int months[] = {6, 6, 4};
        return {months[column], 0};
    }
    case InspectionKind::Precise: {
        constexpr int years[] = {3, 2, 1};
        return {0, years[column]};
    }
    case InspectionKind::Diagnosis: {
        constexpr int years[] = {6, 5, 4};
        return {0, years[column]};
    }
    case InspectionKind::None:
        break;
    }
    return {};
}

QDate addInterval(const QDate& from, const InspectionInterval& interval)
{
    if (!from.isValid())
        return {};
    // Both clamp a day the target month lacks to its last day.
    return from.addYears(interval.years).addMonths(interval.months);
}

DueDate nextDueDate(InspectionKind kind, const QString& grade, const QDate& lastEnd,
                    const QDate& completion)
{
    const InspectionInterval interval = inspectionInterval(kind, grade);
    if (interval.months == 0 && interval.years == 0)
        return {};
    // The last inspection takes precedence over completion. A precise inspection at grade D that
    // ended on 22 May 2026 is next due on 22 May 2027.
    if (lastEnd.isValid())
        return {addInterval(lastEnd, interval), false};
    if (completion.isValid())
        return {addInterval(completion, interval), true};
    return {};
}

DueState dueState(const QDate& due, const QDate& today)
{
    if (!due.isValid() || !today.isValid())
        return DueState::Unknown;
    if (due < today)
        return DueState::Overdue;
    // A date due today is 0 days away and so Soon; 90 days away is still Soon, 91 is Later.
    if (today.daysTo(due) <= dueSoonDays)
        return DueState::Soon;
    return DueState::Later;
}

QDate storedDate(const QString& text)
{
    const QString digits = text.trimmed();
    if (digits.size() >= 8) {
        const QDate day = QDate::fromString(digits.left(8), u"yyyyMMdd"_s);
        if (day.isValid())
            return day;
    }
    // Also reached when the first 8 digits are no real day: 19730900 falls back to 197309 and
    // becomes 1 September 1973.
    if (digits.size() >= 6)
        return QDate::fromString(digits.left(6) + u"01"_s, u"yyyyMMdd"_s);
    return {};
}

} // namespace tavo
