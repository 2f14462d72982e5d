/*
 * Exports one inspection's evaluation to an Excel workbook from the command line. The options are
 * resolved and the database is opened first, then the output path is checked, and only then does
 * the export run on the module's connection. Each of the two checks hands back an exit code that
 * ends the command when it is not zero.
 */
#include "cli/Commands.h"

#include "db/MdbDataModule.h"
#include "export/ExcelExport.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

int runExport(const CliOptions& options)
{
    TMdbDataModule module;
    InspectionOutput request;
    if (const int refused = openInspectionOutput(options, u"FILE.xlsx"_s, module, request))
        return refused;
    ExcelExportOptions exportOptions;
    exportOptions.templatePath = options.value(u"template"_s);
    exportOptions.outputPath = request.out;
    // With no --template the default path is passed here, while exportOptions.templatePath stays
    // empty for the export itself.
    if (const int refused = refuseOutput(request.out, exportOptions.templatePath.isEmpty()
                                                          ? defaultTemplatePath()
                                                          : exportOptions.templatePath))
        return refused;
    const ExcelExportResult result = exportEvaluation(module.sharedConnection(), request.facility, request.insp, exportOptions);
    if (!result.ok()) {
        // Failure text goes to err(), so out() carries the path and nothing else.
        err() << excelExportAbortedMessage() << Qt::endl << result.reason << Qt::endl;
        return Error;
    }
    out() << QDir::toNativeSeparators(QFileInfo(request.out).absoluteFilePath()) << Qt::endl;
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
