#pragma once

#include <QSqlDatabase>
#include <QString>

class QWidget;

namespace tavo {

// The main window's "엑셀로 내보내기" on the workspace's facility and selected
// inspection time (inspTimeId < 0: none selected, which shows the
// workspace's no-inspection-time message). Writes a new workbook into the
// folder "TAVO" of the user's documents, named after the dam, the inspection
// time and the time stamp, with a progress dialog while it is written; then
// opens it with the desktop's handler for .xlsx and shows its path. A failure
// or a cancel shows "엑셀 내보내기가 중단되었습니다" and leaves no file.
// Returns the path written, empty when nothing was written.
QString exportWorkspaceToExcel(QWidget* parent, const QSqlDatabase& db, int facilityId,
                               int inspTimeId, const QString& damName,
                               const QString& inspectionName);

// <documents>/TAVO
QString excelExportFolder();

} // namespace tavo
