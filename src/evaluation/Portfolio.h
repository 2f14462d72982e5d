#pragma once

#include "reference/DueDates.h"
#include "reference/LawInspectionTypes.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace tavo {

// One kind of inspection the law requires of a facility: when the last one
// ended and when the next is due.
struct KindDue
{
    QDate last; // invalid when never done
    DueDate next;
    DueState state = DueState::Unknown;
};

// One facility of the database at a glance.
struct PortfolioRow
{
    int facilityId = -1;
    QString name;
    QString kind;         // FCLT_TYPE_NAME
    QString managingBody; // MANAGE_AUTHORITY

    // The latest inspection time (by start date, then identifier) whose
    // facility index can be computed from its step-6 rows, and the one before.
    bool evaluated = false;
    int lastInspId = -1;
    QString lastInspName;
    QDate lastInspEnd;
    double index = 0;
    QString grade;
    QString previousGrade; // empty when there was no earlier evaluation

    // Regular, precise and diagnosis, in the order of lawInspectionKinds.
    std::array<KindDue, 3> dues;

    // "▲" better than the evaluation before, "▼" worse, "=" the same grade,
    // empty without an earlier evaluation.
    QString trend() const;
    // The codes of the kinds whose due date has passed (REGULAR, ...).
    QStringList overdueKinds() const;
};

// The columns of the portfolio as the window and the print show it.
namespace PortfolioColumn {
enum
{
    Name,
    Kind,
    ManagingBody,
    LastInspection,
    LastInspectionEnd,
    Index,
    Grade,
    PreviousGrade,
    Trend,
    LastRegular,
    NextRegular,
    LastPrecise,
    NextPrecise,
    LastDiagnosis,
    NextDiagnosis,
    Count
};
} // namespace PortfolioColumn

QStringList portfolioHeaders();
// A cell's text: dates as yyyy.MM.dd, a due date counted from the
// completion followed by " (최초)", the index with two decimals.
QString portfolioCell(const PortfolioRow& row, int column);
// The due state of a next-due column's cell; Unknown for every other column.
DueState portfolioCellState(const PortfolioRow& row, int column);
// The date a column of dates sorts by; invalid for the other columns.
QDate portfolioSortDate(const PortfolioRow& row, int column);
// The tints of an overdue date and of one due within 90 days, 0xRRGGBB.
inline constexpr unsigned int overdueRgb = 0xffbebe;
inline constexpr unsigned int dueSoonRgb = 0xffdc82;

// Every facility in registration order, in a fixed number of statements
// whatever the number of facilities. today decides which due dates have
// passed. Throws DbError.
std::vector<PortfolioRow> loadPortfolio(const QSqlDatabase& db, const InspectionKindWords& words,
                                        const QDate& today);

// The header line of the CSV and one line per facility: dates as yyyy-MM-dd,
// the index with up to 15 significant digits, OVERDUE the overdue kinds joined
// by ";".
QString portfolioCsv(const std::vector<PortfolioRow>& rows);

// The CSV as a file that a Korean spreadsheet program opens cleanly: UTF-8
// after a byte order mark, written whole or not at all. Returns false with
// the reason in *error.
bool writePortfolioCsv(const QString& path, const std::vector<PortfolioRow>& rows,
                       QString* error = nullptr);

} // namespace tavo
