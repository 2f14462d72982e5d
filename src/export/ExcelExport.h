#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <array>
#include <functional>

namespace tavo {

// "엑셀 내보내기가 중단되었습니다": how every failed export ends.
QString excelExportAbortedMessage();

// Dbase/Template.xlsx below the working directory when it is there (the
// project folder when ./run starts the program, or a user's own copy in the
// data folder), otherwise the one in the program's folder, otherwise the
// installed one.
QString defaultTemplatePath();

// "<dam>_<inspection>_<yyyyMMdd_HHmmss>.xlsx", with every character that a
// file name on Windows or Linux cannot hold replaced by "_".
QString exportFileName(const QString& damName, const QString& inspectionName,
                       const QDateTime& stamp);

struct ExcelExportOptions
{
    QString templatePath; // empty: defaultTemplatePath()
    QString outputPath;   // the new workbook; never the template
    // Called after every individual member's tables and once more before the
    // workbook is written, with done <= total; false stops the export.
    std::function<bool(int done, int total)> progress;
};

enum class ExcelExportStatus
{
    Done,
    Failed,
    Cancelled
};

struct ExcelExportResult
{
    ExcelExportStatus status = ExcelExportStatus::Failed;
    QString reason; // what went wrong, for logs; the user sees excelExportAbortedMessage()
    // The template itself was refused (damaged, too large, not a file): the
    // user is shown the reason too, since only they can mend the template.
    bool templateRefused = false;
    // The output path was refused (checkOutputPath): shown with its reason.
    bool outputRefused = false;
    // Cells of each sheet of the written workbook, by kind (for measurements).
    std::array<qint64, 6> textCells{};
    std::array<qint64, 6> numberCells{};
    std::array<qint64, 6> blankCells{};

    bool ok() const { return status == ExcelExportStatus::Done; }
};

// Writes the whole evaluation of the facility for the inspection time into a
// new workbook made from the template: every evaluation table of every node
// on the sheet of its step, depth first in the order of the hierarchy, with
// table numbers and source table numbers in each heading. The database is
// only read. The output file appears complete or not at all; an existing file
// of that name is replaced only on success.
ExcelExportResult exportEvaluation(const QSqlDatabase& db, int facilityId, int inspTimeId,
                                   const ExcelExportOptions& options);

} // namespace tavo
