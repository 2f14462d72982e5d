/*
 * Runs an Excel export from the window: it picks an unused path, calls exportEvaluation while a
 * cancellable progress dialog is up, and reports the outcome. The inspection time is checked
 * first, so a missing one ends the call before a folder or dialog is created. Only a finished
 * export returns a path.
 */
#include "export/ExcelExportUi.h"

#include "common/CancellableProgressUi.h"
#include "common/Messages.h"
#include "export/ExcelExport.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tavo {

QString excelExportFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(u"TAVO"_s);
}

QString exportWorkspaceToExcel(QWidget* parent, const QSqlDatabase& db, int facilityId,
                               int inspTimeId, const QString& damName,
                               const QString& inspectionName)
{
    if (inspTimeId < 0) {
        Messages::information(u"등록된 점검차수가 없습니다. \r\n점검차수 입력 후 사용하세요."_s);
        return {};
    }

    const QString folder = excelExportFolder();
    // The suffix starts at 2: a taken a.xlsx leads to a_2.xlsx, then a_3.xlsx, with the clock read
    // again on each try.
    QString path = QDir(folder).filePath(
        exportFileName(damName, inspectionName, QDateTime::currentDateTime()));
    // Two exports within one second get distinct names.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(
            exportFileName(damName, inspectionName, QDateTime::currentDateTime())
                .replace(u".xlsx"_s, u"_%1.xlsx"_s.arg(n)));

    CancellableProgress progress(parent, u"엑셀로 내보내기"_s, u"엑셀 파일을 만들고 있습니다..."_s,
                                 HelpChapter::ExcelExport);

    ExcelExportOptions options;
    options.outputPath = path;
    // The callback comes from progress, which therefore has to stay alive until exportEvaluation
    // returns.
    options.progress = progress.callback();
    ExcelExportResult result;
    if (QDir().mkpath(folder))
        result = exportEvaluation(db, facilityId, inspTimeId, options);
    else
        result.reason = u"폴더 %1을(를) 만들 수 없습니다"_s.arg(folder);
    // Closed before any message box appears, on success and failure alike.
    progress.close();

    // A cancel takes this branch too, since ok() holds for Done alone.
    if (!result.ok()) {
        if (!result.reason.isEmpty())
            qWarning("Excel export: %s", qPrintable(result.reason));
        Messages::error(result.templateRefused || result.outputRefused
                            ? excelExportAbortedMessage() + u"\r\n"_s + result.reason
                            : excelExportAbortedMessage());
        return {};
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    Messages::information(u"엑셀 파일을 저장했습니다.\r\n"_s + QDir::toNativeSeparators(path));
    return path;
}

} // namespace tavo
