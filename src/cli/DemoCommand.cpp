/*
 * Adds the demo command, which creates a demonstration dam in the chosen database and prints its
 * facility id. The numbers are checked before the database is opened, and the file is checked for
 * damage before createDemoDam writes to it.
 */
#include "cli/Commands.h"

#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "reference/DemoDam.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

// Far above any real dam; a million members take minutes and gigabytes.
constexpr int MaxDemoMembers = 1000000;

int runDemo(const CliOptions& options)
{
    DemoDamOptions demo;
    // has() separates a missing option, which keeps the default of DemoDamOptions, from a bad one,
    // which is refused. The range is tested only after intValue has succeeded.
    if (options.has(u"members"_s) &&
        (!options.intValue(u"members"_s, demo.members) || demo.members < 1 ||
         demo.members > MaxDemoMembers)) {
        err() << u"--members needs a whole number from 1 to %1"_s.arg(MaxDemoMembers) << Qt::endl;
        return Refused;
    }
    if (options.has(u"seed"_s)) {
        bool ok = false;
        const QString seed = options.value(u"seed"_s);
        // intValue would stop at 2147483647, so the text is converted as unsigned. A minus sign or
        // an empty text leaves ok false, and toUInt clears it for 4294967296 and above.
        demo.seed = isWholeNumber(seed, false) ? seed.toUInt(&ok) : 0;
        if (!ok) {
            err() << u"--seed needs a whole number from 0 to 4294967295"_s << Qt::endl;
            return Refused;
        }
    }

    TMdbDataModule module;
    if (!openDatabase(options, module))
        return Error;
    // Has to come before createDemoDam, so that nothing is added to a damaged file.
    if (const int damaged = checkIntact(module))
        return damaged;
    try {
        const DemoDamSummary summary = createDemoDam(module.sharedConnection(), demo);
        // The identifier alone on stdout, so that scripts can take it.
        out() << summary.facilityId << Qt::endl;
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
    return Done;
}

} // namespace

void addDemoCommand(std::vector<Command>& list)
{
    list.push_back({u"demo"_s,
                    u"demo [--db PATH | --server] [--members N (1 to %1)] [--seed S]"_s.arg(
                        MaxDemoMembers),
                    u"adds a demonstration dam with inspection times, defect types and defects; "
                    "prints its facility id"_s,
                    {{u"db"_s, u"members"_s, u"seed"_s}, {u"server"_s}},
                    runDemo});
}

} // namespace tavo::cli
