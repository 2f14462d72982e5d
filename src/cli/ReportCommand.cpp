/*
 * Prints the report of one tree node into a PDF file without a window. The options are checked,
 * the database opened and the inspection time looked up; then the node's page is loaded into a
 * request, which prepareReports turns into the reports that writeReportPdf writes. Messages raised
 * on the way are sent to stderr by a sink that stays in place until the command returns.
 */
#include "cli/Commands.h"

#include "common/FacilityTree.h"
#include "common/Messages.h"
#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "reference/InspTimes.h"
#include "reports/ReportDispatch.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

// The dispatch's messages go to stderr, as the program's own text.
class StderrMessages : public MessageSink
{
public:
    // Installing and restoring are tied to the object's lifetime, so every return path and
    // exception puts the earlier sink back. Such objects must end in the reverse order of their
    // creation.
    StderrMessages() { m_previous = Messages::setSink(this); }
    ~StderrMessages() override { Messages::setSink(m_previous); }
    void show(MessageKind, const QString&, const QString& text) override
    {
        err() << QString(text).replace(u"\r\n"_s, u"\n"_s).trimmed() << Qt::endl;
    }
    // Nobody can answer here, so the question is printed and counts as declined.
    bool ask(const QString&, const QString& text) override
    {
        show(MessageKind::Plain, {}, text);
        return false;
    }

private:
    MessageSink* m_previous = nullptr;
};

struct ReportArgs
{
    int facility = -1;
    int insp = -1;
    int level = 0;
    int node = -1;
    int memberTab = 0;
    QString out;
};

bool readArgs(const CliOptions& options, ReportArgs& args)
{
    // Stays 1 when --tab is not given, which passes the range check below. The option counts from
    // 1 and memberTab from 0, so "--tab 2" is stored as 1.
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

int report(const CliOptions& options)
{
    ReportArgs args;
    if (!readArgs(options, args))
        return Refused;
    TMdbDataModule module;
    if (!openDatabase(options, module))
        return Error;
    const QSqlDatabase db = module.sharedConnection();
    StderrMessages messages;
    try {
        // An inspection time that the facility does not have is refused before any page is loaded.
        bool known = false;
        for (const InspectionTimeData& time : loadInspectionTimes(db, args.facility))
            known = known || time.id == args.insp;
        if (!known) {
            Messages::information(
                u"등록된 점검차수가 없습니다. \r\n점검차수 입력 후 사용하세요."_s);
            return Refused;
        }
        // The page is loaded as the workspace shows the node, then printed.
        ReportRequest request;
        request.facilityId = args.facility;
        request.inspTimeId = args.insp;
        // If no node matches, the request keeps only the facility and inspection time, and
        // prepareReports decides what comes of it.
        if (const auto node = findTreeNode(db, args.facility, args.level, args.node)) {
            request = loadedPageRequest(db, args.facility, args.insp, *node, args.memberTab,
                                        loadGradeFactors(db, args.facility),
                                        recountStepStatus(db, args.facility, args.insp));
        }
        const PreparedReports prepared = prepareReports(db, request);
        // Without a report no file is written. Nothing is printed at this point; any explanation
        // has come through the message sink.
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

} // namespace

void addReportCommand(std::vector<Command>& list)
{
    list.push_back({u"report"_s,
                    u"report --facility F --insp T --level L --node ID [--tab 1|2] --out FILE.pdf "
                    "[--db PATH | --server]"_s,
                    u"writes the table \"Print Report\" shows for the node as a PDF file"_s,
                    {{u"db"_s, u"facility"_s, u"insp"_s, u"level"_s, u"node"_s, u"tab"_s, u"out"_s},
                     {u"server"_s}},
                    report,
                    /*drawsPages=*/true});
}

} // namespace tavo::cli
