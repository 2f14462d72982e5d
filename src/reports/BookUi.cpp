/*
 * Leads the user through printing the evaluation book: choosing the file, checking it, drawing
 * with a progress window and reporting the outcome. Whatever can be refused beforehand is refused
 * before the drawing starts. The file question is passed in as a function, so the flow does not
 * depend on a particular dialog. A path is returned for a finished book, and an empty string in
 * all other cases.
 */
#include "reports/BookUi.h"

#include "common/CancellableProgressUi.h"
#include "common/HelpChapters.h"
#include "common/Messages.h"
#include "common/OutputPath.h"
#include "reports/EvaluationBook.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tavo {

QString askBookFile(QWidget* parent, const QString& suggested)
{
    QFileDialog dialog(parent, u"평가보고서 출력"_s, suggested, u"PDF 파일 (*.pdf)"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    declareHelpChapter(&dialog, HelpChapter::ReportBook);
    // value(0) gives an empty string for an empty selection, which the caller takes as a cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString printEvaluationBook(QWidget* parent, const QSqlDatabase& db, int facilityId,
                            int inspTimeId, const QString& damName,
                            const QString& inspectionName, const SaveFileQuestion& askFile)
{
    if (inspTimeId < 0) {
        Messages::information(u"등록된 점검차수가 없습니다. \r\n점검차수 입력 후 사용하세요."_s);
        return {};
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = askFile(parent, QDir(documents).filePath(bookFileName(damName, inspectionName)));
    if (path.isEmpty())
        return {};
    // The ending is added here because the file question may return any name: "book" becomes
    // "book.pdf", while "BOOK.PDF" stays.
    if (!path.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        path += u".pdf"_s;
    // The check follows the ending, so that it tests the very path that will be written.
    if (const OutputCheck check = checkOutputPath(path); !check.ok()) {
        Messages::error(check.message);
        return {};
    }

    CancellableProgress progress(parent, u"평가보고서 출력"_s, u"평가보고서를 만들고 있습니다..."_s,
                                 HelpChapter::ReportBook);

    BookOptions options;
    options.outputPath = path;
    // The writer calls this after each table in both of its passes, planning and drawing, and
    // stops when it returns false.
    options.progress = progress.callback();
    const BookResult result = writeEvaluationBook(db, facilityId, inspTimeId, options);
    // The progress window goes before the result is told, so it does not stand beside the message.
    progress.close();

    switch (result.status) {
    case BookStatus::Done:
        Messages::information(u"평가보고서를 저장했습니다.\r\n"_s + QDir::toNativeSeparators(path));
        return path;
    // An identifier that passed the first test can still end here, when its row has been deleted
    // since or cannot be read.
    case BookStatus::NoInspectionTime:
        Messages::information(u"등록된 점검차수가 없습니다. \r\n점검차수 입력 후 사용하세요."_s);
        break;
    case BookStatus::NothingToPrint:
        Messages::information(u"출력할 목록이 없습니다."_s);
        break;
    // The user asked for this end, so no message follows.
    case BookStatus::Cancelled:
        break;
    case BookStatus::Failed:
        Messages::error(u"평가보고서를 출력하지 못했습니다.\r\n"_s + result.reason);
        break;
    }
    return {};
}

} // namespace tavo
