#include "cli/Commands.h"

#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "export/ExcelExport.h"
#include "reference/InspTimes.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

int runExport(const CliOptions& options)
{
    int facility = -1;
    int insp = -1;
    const QString output = options.value(u"out"_s);
    if (!options.intValue(u"facility"_s, facility) || !options.intValue(u"insp"_s, insp) ||
        output.isEmpty()) {
        err() << u"--facility and --insp are needed as numbers, and --out FILE.xlsx"_s << Qt::endl;
        return Refused;
    }

    TMdbDataModule module;
    if (!openDatabase(options, module))
        return Error;
    const QSqlDatabase db = module.sharedConnection();
    try {
        bool known = false;
        for (const InspectionTimeData& time : loadInspectionTimes(db, facility))
            known = known || time.id == insp;
        if (!known) {
            err() << u"등록된 점검차수가 없습니다. 점검차수 입력 후 사용하세요."_s << Qt::endl;
            return Refused;
        }
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }

    ExcelExportOptions exportOptions;
    exportOptions.templatePath = options.value(u"template"_s);
    exportOptions.outputPath = output;
    const ExcelExportResult result = exportEvaluation(db, facility, insp, exportOptions);
    if (!result.ok()) {
        err() << excelExportAbortedMessage() << Qt::endl << result.reason << Qt::endl;
        return Error;
    }
    out() << QDir::toNativeSeparators(QFileInfo(output).absoluteFilePath()) << Qt::endl;
    return Done;
}

} // namespace

void addExportCommand(std::vector<Command>& list)
{
    list.push_back(
        {u"export"_s,
         u"export --facility F --insp T --out FILE.xlsx [--template PATH] [--db PATH | --server]"_s,
         u"writes the evaluation of an inspection time into a new workbook made from the "
         "Excel template; prints the path written"_s,
         {{u"db"_s, u"facility"_s, u"insp"_s, u"out"_s, u"template"_s}, {u"server"_s}},
         runExport});
}

} // namespace tavo::cli
