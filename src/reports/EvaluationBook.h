#pragma once

#include "common/CommonData.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <vector>

namespace tavo {

// The inspection report book: the whole evaluation of a facility for one
// inspection time in one PDF. A cover with the facility, the inspection time
// and the facility's step-6 result (and its history chart when more than one
// inspection time has one), a contents list of every table with its page, then
// every table with the layout "Print Report" gives it, depth first in the
// order of the member tree: step 6; per complex facility step 5; per
// individual facility step 4 with its stability table; per complex member
// step 3; per individual member step 2 and its step-1 defect list. Every page
// is numbered "n / m" over the whole book.

// One table of the book, in print order.
struct BookEntry
{
    DamElementData node;
    int depth = 0; // of the node in the member tree, the facility 0
    int step = 0;  // 1 to 6; step 4 includes the stability table
    QString title; // the table's caption in the workspace
    QString tableNo;
    int firstPage = 0; // in the whole book, from 1; 0 when the node has no rows
    int pages = 0;
};

struct BookOptions
{
    QString outputPath;
    QDate printDate = QDate::currentDate();
    // Called as the tables are counted and drawn, with done <= total; false
    // stops the book and leaves no file.
    std::function<bool(int done, int total)> progress;
};

enum class BookStatus
{
    Done,
    NoInspectionTime, // the inspection time is not one of the facility's
    NothingToPrint,   // no table of the facility has a row for the inspection time
    Cancelled,
    Failed
};

struct BookResult
{
    BookStatus status = BookStatus::Failed;
    QString reason; // what failed, for the user after the program's own message
    int pages = 0;
    std::vector<BookEntry> entries;

    bool ok() const { return status == BookStatus::Done; }
};

// Writes the book of the facility for the inspection time to
// options.outputPath. The file is written under a temporary name in the same
// folder and renamed when complete, so an existing file of that name is
// replaced only by a complete book and a cancel or a failure leaves nothing.
// The database is only read.
BookResult writeEvaluationBook(const QSqlDatabase& db, int facilityId, int inspTimeId,
                               const BookOptions& options);

// "<dam>_<inspection time>_평가보고서.pdf", with every character a file name on
// Windows or Linux cannot hold replaced by "_".
QString bookFileName(const QString& damName, const QString& inspectionName);

// What the contents list shows for a table without rows.
QString noDataText(); // "자료 없음"

} // namespace tavo
