/*
 * Prints the report page of one facility tree node to a PDF. readArgs turns the options into a
 * ReportArgs, runReport opens the inspection and checks the output path, and only then is the page
 * loaded, prepared and written. Refusals and errors keep separate exit codes, and a DbError thrown
 * while loading or printing is reported at the end.
 */
#include "cli/Commands.h"
#include "cli/pages/PageCommands.h"

#include "common/FacilityTree.h"
#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "reports/ReportDispatch.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

struct ReportArgs
{
    int facility = -1;
    int insp = -1;
    int level = 0;
    int node = -1;
    int memberTab = 0;
    QString out;
};

// The checks stop at the first one that fails, so after false args may be partly filled and must
// not be used.
bool readArgs(const CliOptions& options, ReportArgs& args)
{
    // Stays 1 when --tab is absent, which passes the range check. The option counts from 1 and
    // memberTab from 0: --tab 2 gives memberTab 1.
    int tab = 1;
    const bool ok =
        options.intValue(u"facility"_s, args.facility) && options.intValue(u"insp"_s, args.insp) &&
        options.intValue(u"level"_s, args.level) && options.intValue(u"node"_s, args.node) &&
        (!options.has(u"tab"_s) || options.intValue(u"tab"_s, tab)) && (tab == 1 || tab == 2) &&
        !options.value(u"out"_s).isEmpty();
    if (!ok) {
        err() << u"--facility, --insp, --level and --node are needed as numbers, --out as a "
                 "file; --tab is 1 or 2"_s
              << Qt::endl;
        return false;
    }
    args.memberTab = tab - 1;
    args.out = options.value(u"out"_s);
    return true;
}

} // namespace

int runReport(const CliOptions& options)
{
    ReportArgs args;
    if (!readArgs(options, args))
        return Refused;
    TMdbDataModule module;
    if (const int refused = openInspection(options, module, args.facility, args.insp))
        return refused;
    if (const int refused = refuseOutput(args.out))
        return refused;
    const QSqlDatabase db = module.sharedConnection();
    try {
        // The page is loaded as the workspace shows the node, then printed.
        ReportRequest request;
        // Set before the lookup, so that a node that is not found still leaves a request naming
        // the facility and the inspection. When the node is found, the loaded page request
        // replaces all of it.
        request.facilityId = args.facility;
        request.inspTimeId = args.insp;
        if (const auto node = findTreeNode(db, args.facility, args.level, args.node)) {
            request = loadedPageRequest(db, args.facility, args.insp, *node, args.memberTab,
                                        loadGradeFactors(db, args.facility),
                                        recountStepStatus(db, args.facility, args.insp));
        }
        const PreparedReports prepared = prepareReports(db, request);
        if (prepared.empty())
            return Refused;
        int pages = 0;
        QString error;
        if (!writeReportPdf(prepared.list(), args.out, &pages, &error)) {
            err() << error << Qt::endl;
            return Error;
        }
        out() << u"%1 (%2 pages)"_s.arg(args.out).arg(pages) << Qt::endl;
        return Done;
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
}

} // namespace tavo::cli
