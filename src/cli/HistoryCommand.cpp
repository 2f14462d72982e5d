/*
 * Prints the condition history of one tree node as CSV. The three numbers are read first, then the
 * database is opened, the node is looked up and its history loaded, so out() receives nothing
 * unless those steps succeeded.
 */
#include "cli/Commands.h"

#include "common/FacilityTree.h"
#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "evaluation/ConditionHistory.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

int history(const CliOptions& options)
{
    int facility = -1;
    int level = 0;
    int node = -1;
    // All three are required; the starting values never reach a lookup, because a number that is
    // absent or does not parse ends the command here.
    if (!options.intValue(u"facility"_s, facility) || !options.intValue(u"level"_s, level) ||
        !options.intValue(u"node"_s, node)) {
        err() << u"--facility, --level and --node are needed as numbers"_s << Qt::endl;
        return Refused;
    }
    TMdbDataModule module;
    if (!openDatabase(options, module))
        return Error;
    const QSqlDatabase db = module.sharedConnection();
    try {
        // The node must be found under this facility at this level, or the history is not loaded.
        if (!findTreeNode(db, facility, level, node)) {
            err() << u"부재를 선택하십시오."_s << Qt::endl;
            return Refused;
        }
        out() << historyCsv(loadConditionHistory(db, facility, level, node)) << Qt::flush;
        return Done;
    } catch (const DbError& e) {
        reportDatabaseError(e);
        return Error;
    }
}

} // namespace

void addHistoryCommand(std::vector<Command>& list)
{
    list.push_back({u"history"_s,
                    u"history --facility F --level L --node ID [--db PATH | --server]"_s,
                    u"prints the node's index and grade of every inspection time with a result, "
                    "oldest first, as CSV"_s,
                    {{u"db"_s, u"facility"_s, u"level"_s, u"node"_s}, {u"server"_s}},
                    history});
}

} // namespace tavo::cli
