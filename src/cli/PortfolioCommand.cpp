/*
 * Prints the portfolio of facilities as CSV, reckoned from a given day or from the current date.
 * The date is checked first, then the database is opened and the inspection wording read from the
 * settings, since loadPortfolio needs all three.
 */
#include "cli/Commands.h"

#include "common/Settings.h"
#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "evaluation/Portfolio.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace tavo::cli {

bool todayOption(const CliOptions& options, QDate& today)
{
    // Only a missing option means the current date. One given with an empty or impossible value,
    // such as 2023-02-30, is refused, so a mistyped date never silently becomes today's.
    if (!options.values.contains(u"today"_s)) {
        today = QDate::currentDate();
        return true;
    }
    today = QDate::fromString(options.value(u"today"_s), u"yyyy-MM-dd"_s);
    if (today.isValid())
        return true;
    err() << u"--today is needed as a date YYYY-MM-DD"_s << Qt::endl;
    return false;
}

namespace {

int portfolio(const CliOptions& options)
{
    QDate today;
    if (!todayOption(options, today))
        return Refused;
    TMdbDataModule module;
    if (!openDatabase(options, module))
        return Error;
    const auto store = openSettingsStore();
    const InspectionKindWords words = loadInspectionKindWords(*store);
    try {
        out() << portfolioCsv(loadPortfolio(module.sharedConnection(), words, today))
              << Qt::flush;
        return Done;
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
}

} // namespace

void addPortfolioCommand(std::vector<Command>& list)
{
    list.push_back({u"portfolio"_s, u"portfolio [--today YYYY-MM-DD] [--db PATH | --server]"_s,
                    u"prints every facility with its latest evaluation and the last and next "
                    "date of each inspection the law requires, as CSV"_s,
                    {{u"db"_s, u"today"_s}, {u"server"_s}},
                    portfolio});
}

} // namespace tavo::cli
