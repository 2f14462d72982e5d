/*
 * Prints a facility's condition forecast as CSV. The numbers are checked before the database is
 * opened, the facility is looked up in the tree, and one loaded model then supplies both the rates
 * and the forecast rows. A DbError thrown on the way becomes the exit code of reportDatabaseError.
 */
#include "cli/Commands.h"

#include "common/FacilityTree.h"
#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "evaluation/Forecast.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

int forecast(const CliOptions& options)
{
    int facility = -1;
    int years = 5;
    // An absent --years keeps 5, but one that is given must parse: 0 and 100 pass, while 101, -1
    // or a word is refused.
    if (!options.intValue(u"facility"_s, facility) ||
        (options.values.contains(u"years"_s) &&
         (!options.intValue(u"years"_s, years) || years < 0 || years > 100))) {
        err() << u"--facility is needed as a number, --years as a number from 0 to 100"_s
              << Qt::endl;
        return Refused;
    }
    TMdbDataModule module;
    if (!openDatabase(options, module))
        return Error;
    const QSqlDatabase db = module.sharedConnection();
    try {
        // The facility is looked up as its own node, so an id not found at facility level is
        // refused before loading.
        if (!findTreeNode(db, facility, Level::Facility, facility)) {
            err() << u"시설물을 선택하세요."_s << Qt::endl;
            return Refused;
        }
        const FacilityForecast model = FacilityForecast::load(db, facility);
        for (const QString& line : model.rates().describe())
            err() << line << Qt::endl;
        out() << forecastCsv(model.at(years)) << Qt::flush;
        return Done;
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
}

} // namespace

void addForecastCommand(std::vector<Command>& list)
{
    list.push_back({u"forecast"_s, u"forecast --facility F [--years N] [--db PATH | --server]"_s,
                    u"prints the facility's nodes with the probability of each grade after N "
                    "years (5 unless given), the expected index and the year grade D is "
                    "expected, as CSV; the rates it used go to stderr"_s,
                    {{u"db"_s, u"facility"_s, u"years"_s}, {u"server"_s}},
                    forecast});
}

} // namespace tavo::cli
