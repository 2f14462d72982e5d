/*
 * Shows the rows of step 3 in a grid and keeps the grid, the database and the E3 result fields in
 * step. loadTable fills the grid from loadStep3, an edited cell passes through onCellChanged to
 * the row rules of Step3Table and back into the grid, and storeTable saves what the grid then
 * holds. The grid is the working copy: results and saves rebuild their rows from it through rowAt,
 * so a value that has no column there cannot be saved.
 */
#include "evaluation/Step3PageWidget.h"

#include "common/GridWidget.h"
#include "evaluation/DecidingRow.h"

#include <QStyle>

using namespace Qt::StringLiterals;

namespace tavo {

Step3PageWidget::Step3PageWidget(QWidget* parent)
    : WeightedMeanPageWidget(
          {.step = 3,
           .nameCaption = u"복합부재명"_s,
           .sourceCaption = u"2단계 표번호"_s,
           // Two more buttons belong to the layout but are never shown.
           .buttons = {{.caption = u"저장"_s, .objectName = u"btn_Save_3"_s},
                       {.caption = u"재계산"_s,
                        .objectName = u"btn_Recalc_3"_s,
                        .hint = u"평가항목초기화"_s},
                       {.hidden = true},
                       {.hidden = true}},
           .indexCaption = u"  1. 복합부재 평가지수 (E3) = SUM(E2 * A * W) / SUM(A * W) ="_s,
           .gradeCaption = u"  2. 복합부재 상태평가등급 ="_s},
          parent)
{
    const QIcon sumIcon = style()->standardIcon(QStyle::SP_ArrowRight);
    GridColumn name{u"개별부재명"_s, ColumnKind::Text, 200};
    name.shaded = true;
    name.footer = u"  (합계)"_s;
    name.footerIcon = sumIcon;
    GridColumn grade{u"평가등급"_s, ColumnKind::Text, -1, Qt::AlignCenter};
    grade.shaded = true;
    GridColumn e2{u"평가지수 (E2)"_s, ColumnKind::Number};
    e2.shaded = true;
    e2.mask = u",0.00;-,0.00"_s;
    GridColumn a{u"조정계수 (A)"_s, ColumnKind::Number};
    a.mask = u",0.00;-,0.00"_s;
    a.editable = true;
    GridColumn w{u"중요도 % (W)"_s, ColumnKind::Number, 100};
    w.mask = u",0.;-,0."_s;
    w.editable = true;
    // W, A * W and E2 * A * W are summed in the footer; the last two sums are the divisor and the
    // dividend of the E3 formula in the caption.
    w.footerSum = true;
    w.footerIcon = sumIcon;
    GridColumn aw{u"계산값 (A * W)"_s, ColumnKind::Number, 100};
    aw.shaded = true;
    aw.mask = u",0.00;-,0.00"_s;
    aw.footerSum = true;
    aw.footerIcon = sumIcon;
    GridColumn eaw{u"계산값 (E2 * A * W)"_s, ColumnKind::Number, 100};
    eaw.shaded = true;
    eaw.mask = u",0.00;-,0.00"_s;
    eaw.footerSum = true;
    eaw.footerIcon = sumIcon;
    // The identifier travels in a hidden column because rows are rebuilt from the grid; without it
    // saveStep3 could not tell which record a row updates.
    GridColumn id{u"indv_section_id"_s, ColumnKind::Number};
    id.hidden = true;
    // The position in this list is the column index, so a moved or inserted column needs the same
    // change in Step3Column.
    grid()->setColumns({name, grade, e2, a, w, aw, eaw, id});

    // Buttons are addressed by their position in the list given to the base class: 0 saves, 1
    // recalculates.
    connect(toolButton(0), &QToolButton::clicked, this, &EvalStepPage::saveRequested);
    connect(toolButton(1), &QToolButton::clicked, this, &EvalStepPage::recalcRequested);
}

Step3Row Step3PageWidget::rowAt(int r) const
{
    using namespace Step3Column;
    const GridWidget* g = grid();
    Step3Row row;
    row.name = g->cellText(r, Name);
    row.grade = g->cellText(r, Grade);
    row.e2 = g->cellNumber(r, E2);
    row.a = g->cellNumber(r, A);
    row.w = g->cellNumber(r, W);
    row.aw = g->cellNumber(r, AW);
    row.eaw = g->cellNumber(r, EAW);
    // The identifier sits in a number cell like the other values and is cast back to int.
    row.memberId = int(g->cellNumber(r, MemberId));
    return row;
}

Step3Table Step3PageWidget::table() const
{
    return readTable<Step3Table>([this](int r) { return rowAt(r); });
}

void Step3PageWidget::loadTable(EvalSession& session)
{
    using namespace Step3Column;
    // Besides returning the table, this call refills the session's individual member records, so
    // both come from the same read.
    const Step3Table loaded = loadStep3(session.db, session.node->id, session.inspTimeId(),
                                        session.records.individualMembers);
    GridWidget* g = grid();
    fillGrid(loaded.rows, [g](int r, const Step3Row& row) {
        g->setCellText(r, Name, row.name);
        g->setCellText(r, Grade, row.grade);
        g->setCellNumber(r, E2, row.e2);
        g->setCellNumber(r, A, row.a);
        g->setCellNumber(r, W, row.w);
        g->setCellNumber(r, AW, row.aw);
        g->setCellNumber(r, EAW, row.eaw);
        g->setCellNumber(r, MemberId, row.memberId);
    });
    remarkField()->setText(loaded.remark);
}

void Step3PageWidget::storeTable(EvalSession& session)
{
    saveStep3(session.db, session.inspTimeId(), table());
}

void Step3PageWidget::onCellChanged(int r, int column)
{
    using namespace Step3Column;
    Step3Row row = rowAt(r);
    // The rule changes only this copy of the row, so A and the two products have to be written
    // back to the grid.
    const bool results = applyStep3Change(row, column);
    grid()->setCellNumber(r, A, row.a);
    grid()->setCellNumber(r, AW, row.aw);
    grid()->setCellNumber(r, EAW, row.eaw);
    // A change that leaves the products alone cannot move E3, so the result fields are then left
    // as they are.
    if (results)
        computeResults();
}

void Step3PageWidget::computeResults()
{
    const std::vector<Step3Row> rows = table().rows;
    showResults(computeStep3Result(rows), decidingRow(rows));
}

} // namespace tavo
