/*
 * Writes the evaluation book of one inspection as a PDF and turns the outcome into one message and
 * an exit code. openInspectionOutput fills module and request first; the book is then drawn over
 * that module's shared connection.
 */
#include "cli/Commands.h"
#include "cli/pages/PageCommands.h"

#include "db/MdbDataModule.h"
#include "reports/EvaluationBook.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

int runBook(const CliOptions& options)
{
    TMdbDataModule module;
    InspectionOutput request;
    // Zero means go on; anything else is already the exit code to return.
    if (const int refused = openInspectionOutput(options, u"FILE.pdf"_s, module, request))
        return refused;
    BookOptions bookOptions;
    bookOptions.outputPath = request.out;
    const BookResult result = writeEvaluationBook(module.sharedConnection(), request.facility,
                                                  request.insp, bookOptions);
    switch (result.status) {
    case BookStatus::Done:
        out() << u"%1 (%2 pages)"_s.arg(request.out).arg(result.pages) << Qt::endl;
        return Done;
    case BookStatus::NoInspectionTime:
        err() << u"등록된 점검차수가 없습니다. \n점검차수 입력 후 사용하세요."_s << Qt::endl;
        return Refused;
    case BookStatus::NothingToPrint:
        err() << u"출력할 목록이 없습니다."_s << Qt::endl;
        return Refused;
    // Both leave the switch for the message below, which adds result.reason and ends in Error
    // instead of Refused.
    case BookStatus::Cancelled:
    case BookStatus::Failed:
        break;
    }
    err() << u"%1에 쓸 수 없습니다: %2"_s.arg(request.out, result.reason) << Qt::endl;
    return Error;
}

} // namespace tavo::cli
