#pragma once

#include "reports/ReportDispatch.h"

#include <vector>

class QWidget;
class TEvalManageForm;

namespace tavo {

// What "Print Report" reads from the workspace now: the current node, the
// inspection time, the active member tab, the rows of the counted grid and
// the shown page's texts as displayed.
ReportRequest workspaceReportRequest(TEvalManageForm& form);

// "Print Report": the current node's table in the modal print preview, from
// which the user pages, zooms, sets up the printer and prints. Returns when
// the preview is closed. Refusals and database errors are shown as messages.
void printReport(TEvalManageForm& form);

// The modal print preview of reports; every painting of the preview and every
// print started from it generates the pages again.
void showPrintPreview(const std::vector<Report*>& reports, QWidget* parent);

} // namespace tavo
