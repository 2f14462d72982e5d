/*
 * Collects what the workspace shows into a ReportRequest, has it turned into opened reports and
 * shows them in a modal preview. printReport drives the whole path: workspaceReportRequest reads
 * the form once, prepareReports runs the queries, and showPrintPreview then answers each paint
 * request of the dialog by generating the pages from those same reports. The preview only borrows
 * the reports; they belong to the PreparedReports object in printReport, which lives until the
 * dialog has closed.
 */
#include "reports/PrintPreviewUi.h"

#include "common/GridWidget.h"
#include "common/Messages.h"
#include "common/OutputPath.h"
#include "db/DbError.h"
#include "evaluation/EvalManageForm.h"
#include "evaluation/Step1PageWidget.h"
#include "evaluation/Step2PageWidget.h"
#include "evaluation/Step3PageWidget.h"
#include "evaluation/Step4PageWidget.h"
#include "evaluation/Step5PageWidget.h"
#include "evaluation/Step6PageWidget.h"

#include <QDir>
#include <QPageLayout>
#include <QPaintEngine>
#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Accepts a null field and gives empty text for it, so the cases below need no checks of their
// own.
QString textOf(const QLineEdit* field)
{
    return field ? field->text() : QString();
}

} // namespace

ReportRequest workspaceReportRequest(TEvalManageForm& form)
{
    const EvalSession& session = form.session();
    ReportRequest request;
    request.node = session.node;
    request.facilityId = session.facilityId;
    request.inspTimeId = session.inspTimeId();
    // Any index but 1 counts as the first tab, including the -1 of a tab widget without a current
    // page.
    request.memberTab = form.memberTabs()->currentIndex() == 1 ? 1 : 0;
    if (!session.node)
        return request;
    const int step = reportStep(session.node->level, request.memberTab);
    EvalStepPage* page = form.shownPage();
    // gridRows stays 0 here. For step 0 prepareReports stops silently before it looks at the
    // count; for a missing page the 0 leads to its message that there is nothing to print.
    if (step == 0 || !page)
        return request;

    ReportPageTexts& t = request.texts;
    t.name = textOf(page->nameField());
    t.tableNo = textOf(page->tableNoField());
    t.sourceNo = textOf(page->sourceNoField());
    // Name and table numbers came from the shown page, the rest comes from the page of the
    // computed step; the two agree only while the form shows the page that belongs to the node and
    // tab.
    switch (step) {
    case 1:
        request.gridRows = form.step1Page()->grid()->rowCount();
        break;
    case 2: {
        const Step2PageWidget* p = form.step2Page();
        request.gridRows = p->grid()->rowCount();
        t.result = textOf(p->e2Field());
        t.grade = textOf(p->gradeField());
        break;
    }
    case 3: {
        const Step3PageWidget* p = form.step3Page();
        request.gridRows = p->grid()->rowCount();
        t.result = textOf(p->e3Field());
        t.intermediate = textOf(p->intermediateField());
        t.grade = textOf(p->gradeField());
        t.remark = textOf(p->remarkField());
        break;
    }
    case 4: {
        const Step4PageWidget* p = form.step4Page();
        // Only the condition grid is counted, although this request also fills the stability
        // report.
        request.gridRows = p->conditionGrid()->rowCount();
        // Positions carry the meaning here: they must stay Max, Min, V1, V2, E4, as
        // loadedPageRequest fills them, because a swap still compiles and prints values in each
        // other's places.
        t.conditionResults = {textOf(p->maxField()), textOf(p->minField()), textOf(p->v1Field()),
                              textOf(p->v2Field()), textOf(p->e4Field())};
        t.conditionIntermediates = {textOf(p->v1FormulaField()), textOf(p->v2FormulaField()),
                                    textOf(p->e4FormulaField())};
        t.grade = textOf(p->e4GradeField());
        t.remark = textOf(p->conditionRemarkField());
        t.stabilityResults = {textOf(p->nField()), textOf(p->stabilityMinField()),
                              textOf(p->stabilityMaxField()), textOf(p->esField())};
        t.stabilityGrade = textOf(p->esGradeField());
        t.stabilityRemark = textOf(p->stabilityRemarkField());
        t.overallResult = textOf(p->ecField());
        t.overallGrade = textOf(p->ecGradeField());
        break;
    }
    case 5: {
        const Step5PageWidget* p = form.step5Page();
        request.gridRows = p->grid()->rowCount();
        t.result = textOf(p->e5Field());
        t.intermediate = textOf(p->intermediateField());
        t.grade = textOf(p->gradeField());
        t.remark = textOf(p->remarkField());
        break;
    }
    case 6: {
        const Step6PageWidget* p = form.step6Page();
        request.gridRows = p->grid()->rowCount();
        t.result = textOf(p->indexField());
        t.intermediate = textOf(p->intermediateField());
        t.grade = textOf(p->gradeField());
        t.remark = textOf(p->remarkField());
        break;
    }
    }
    return request;
}

void showPrintPreview(const std::vector<Report*>& reports, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(ReportPage::Margin, ReportPage::Margin, ReportPage::Margin, ReportPage::Margin),
        QPageLayout::Millimeter));
    // The dialog keeps a pointer to printer, which is declared first so that it is destroyed last.
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(u"인쇄 미리보기"_s);
    // Capturing reports by reference works because exec() below blocks until the dialog closes; a
    // dialog shown without blocking would outlive the reference.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&reports](QPrinter* target) {
                         // A file named in the print dialog that is not the
                         // output's to replace is refused with its reason.
                         if (target->outputFormat() == QPrinter::PdfFormat &&
                             !target->outputFileName().isEmpty() && target->paintEngine() &&
                             target->paintEngine()->type() == QPaintEngine::Pdf) {
                             // Reached under the same conditions by which printReports chooses to
                             // write a PDF file, so painting the preview or a real printer never
                             // comes here. Change both tests together.
                             const OutputCheck check = checkOutputPath(target->outputFileName());
                             if (!check.ok()) {
                                 Messages::error(check.message);
                                 return;
                             }
                         }
                         QString error;
                         // printReports hands the error pointer to the file route alone, so the
                         // message can speak of a file that was not saved. The reason itself goes
                         // to the log, the path to the user.
                         if (!printReports(reports, *target, &error) && !error.isEmpty()) {
                             qWarning("%s", qPrintable(error));
                             Messages::error(u"파일을 저장할 수 없습니다.\r\n"_s +
                                             QDir::toNativeSeparators(target->outputFileName()));
                         }
                     });
    // Opened maximised at the page's width, so a page reads at once.
    // Through the dialog's own action, so that its tool bar shows the mode.
    if (auto* fitWidth = preview.findChild<QAction*>(u"fitWidthAction"_s))
        fitWidth->trigger();
    else if (auto* view = preview.findChild<QPrintPreviewWidget*>())
        view->setZoomMode(QPrintPreviewWidget::FitToWidth);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
}

void printReport(TEvalManageForm& form)
{
    // Declared outside the try block so that the reports survive it and stay alive while the
    // preview borrows them.
    PreparedReports prepared;
    try {
        prepared = prepareReports(form.session().db, workspaceReportRequest(form));
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return;
    }
    // Empty after a refusal, which prepareReports has already explained to the user, and for a
    // node level that has no report.
    if (!prepared.empty())
        showPrintPreview(prepared.list(), &form);
}

} // namespace tavo
