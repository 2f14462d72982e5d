/*
 * Adds the book command, which writes the evaluation of one facility at one inspection time as a
 * PDF. The options are checked before the database is opened, and writeEvaluationBook then works
 * on the module's connection. Its status decides the exit code: having no inspection time or
 * nothing to print is a refusal, a cancelled or failed write is an error.
 */
#include "cli/Commands.h"

#include "db/MdbDataModule.h"
#include "reports/EvaluationBook.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

int book(const CliOptions& options)
{
    int facility = -1;
    int insp = -1;
    const QString path = options.value(u"out"_s);
    // value() gives an empty string both for a missing --out and for an empty one, so both are
    // refused here.
    if (!options.intValue(u"facility"_s, facility) || !options.intValue(u"insp"_s, insp) ||
        path.isEmpty()) {
        err() << u"--facility and --insp are needed as numbers, --out as a file"_s << Qt::endl;
        return Refused;
    }
    TMdbDataModule module;
    if (!openDatabase(options, module))
        return Error;
    BookOptions bookOptions;
    bookOptions.outputPath = path;
    const BookResult result = writeEvaluationBook(module.sharedConnection(), facility, insp,
                                                  bookOptions);
    switch (result.status) {
    case BookStatus::Done:
        out() << u"%1 (%2 pages)"_s.arg(path).arg(result.pages) << Qt::endl;
        return Done;
    case BookStatus::NoInspectionTime:
        err() << u"등록된 점검차수가 없습니다. \n점검차수 입력 후 사용하세요."_s << Qt::endl;
        return Refused;
    case BookStatus::NothingToPrint:
        err() << u"출력할 목록이 없습니다."_s << Qt::endl;
        return Refused;
    // These leave the switch for the shared message below, which carries result.reason.
    case BookStatus::Cancelled:
    case BookStatus::Failed:
        break;
    }
    err() << u"cannot write %1: %2"_s.arg(path, result.reason) << Qt::endl;
    return Error;
}

} // namespace

void addBookCommand(std::vector<Command>& list)
{
    list.push_back({u"book"_s,
                    u"book --facility F --insp T --out FILE.pdf [--db PATH | --server]"_s,
                    u"writes the inspection report book: cover, contents and every evaluation "
                    "table of the facility as one PDF file"_s,
                    {{u"db"_s, u"facility"_s, u"insp"_s, u"out"_s}, {u"server"_s}},
                    book,
                    /*drawsPages=*/true});
}

} // namespace tavo::cli
