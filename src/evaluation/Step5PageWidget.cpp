/*
 * Shows the step-5 table in a grid and turns edits into row products, the E5 index and its grade.
 * The grid is the working store: loading fills it from the database, and saving, deleting and
 * computing read rows back out of it. Two hidden columns carry each row's identifier and manual
 * flag, which decide what may be edited, deleted or inserted. A change to Ec, A or W recalculates
 * that row first and then the results, because the results are built from the row products.
 */
#include "evaluation/Step5PageWidget.h"

#include "common/GridWidget.h"
#include "evaluation/DecidingRow.h"

using namespace Qt::StringLiterals;

namespace tavo {

Step5PageWidget::Step5PageWidget(QWidget* parent)
    : WeightedMeanPageWidget(
          {.step = 5,
           .nameCaption = u"복합시설명"_s,
           .sourceCaption = u"4단계 표번호"_s,
           .buttons = {{.caption = u"저장"_s, .objectName = u"btn_Save_5"_s},
                       {.caption = u"추가"_s, .objectName = u"btn_Add_5"_s},
                       {.caption = u"삭제"_s, .objectName = u"btn_Delete_5"_s}},
           .indexCaption = u"  1. 복합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) ="_s,
           .gradeCaption = u"  2. 복합시설 종합평가등급 ="_s},
          parent)
{
    const QString twoDecimals = u",0.00;-,0.00"_s;
    GridColumn name{u"개별시설명"_s, ColumnKind::Text};
    name.shaded = true;
    name.footer = u"  (합계)"_s;
    GridColumn grade{u"종합평가등급"_s, ColumnKind::List, -1, Qt::AlignCenter};
    grade.shaded = true;
    grade.items = {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s};
    GridColumn ec{u"평가지수 (Ec)"_s, ColumnKind::Number};
    ec.shaded = true;
    ec.mask = twoDecimals;
    GridColumn a{u"조정계수 (A)"_s, ColumnKind::Number};
    a.mask = u",0.;-,0."_s;
    GridColumn w{u"중요도 (W)"_s, ColumnKind::Number};
    w.mask = twoDecimals;
    w.footerSum = true;
    GridColumn aw{u"조정값 (A * W)"_s, ColumnKind::Number};
    aw.shaded = true;
    aw.mask = twoDecimals;
    aw.footerSum = true;
    GridColumn eaw{u"계산값 (Ec * A * W)"_s, ColumnKind::Number};
    eaw.shaded = true;
    eaw.mask = twoDecimals;
    eaw.footerSum = true;
    GridColumn id{u"indv_fclt_id"_s, ColumnKind::Number};
    id.hidden = true;
    GridColumn manual{u"manual_flag"_s, ColumnKind::Number};
    manual.hidden = true;
    // The order must match the Step5Column indexes, since cells are read and written by those
    // numbers.
    grid()->setColumns({name, grade, ec, a, w, aw, eaw, id, manual});
    // Manual flag 0 opens just A and W; selecting a row later sets the columns that fit it.
    grid()->setEditableColumns(step5EditableColumns(0));

    connect(toolButton(0), &QToolButton::clicked, this, &EvalStepPage::saveRequested);
    connect(toolButton(1), &QToolButton::clicked, this, &Step5PageWidget::addManualRow);
    connect(toolButton(2), &QToolButton::clicked, this, &Step5PageWidget::deleteSelectedRow);
}

Step5Row Step5PageWidget::rowAt(int r) const
{
    using namespace Step5Column;
    const GridWidget* g = grid();
    Step5Row row;
    row.name = g->cellText(r, Name);
    row.grade = g->cellText(r, Grade);
    row.ec = g->cellNumber(r, Ec);
    row.a = g->cellNumber(r, A);
    row.w = g->cellNumber(r, W);
    row.aw = g->cellNumber(r, AW);
    row.eaw = g->cellNumber(r, EAW);
    row.facilityId = int(g->cellNumber(r, FacilityId));
    row.manual = int(g->cellNumber(r, Manual));
    return row;
}

Step5Table Step5PageWidget::table() const
{
    return readTable<Step5Table>([this](int r) { return rowAt(r); });
}

void Step5PageWidget::loadTable(EvalSession& session)
{
    using namespace Step5Column;
    // A database error yields the rows read before it, not an exception. AW and EAW arrive
    // recomputed from Ec, A and W.
    const Step5Table loaded = loadStep5(session.db, session.node->id, session.inspTimeId());
    GridWidget* g = grid();
    fillGrid(loaded.rows, [g](int r, const Step5Row& row) {
        g->setCellText(r, Name, row.name);
        g->setCellText(r, Grade, row.grade);
        g->setCellNumber(r, Ec, row.ec);
        g->setCellNumber(r, A, row.a);
        g->setCellNumber(r, W, row.w);
        g->setCellNumber(r, AW, row.aw);
        g->setCellNumber(r, EAW, row.eaw);
        g->setCellNumber(r, FacilityId, row.facilityId);
        g->setCellNumber(r, Manual, row.manual);
    });
    // The remark is stored with each row and the last row read supplies it, so a table without
    // rows clears the field.
    remarkField()->setText(loaded.remark);
}

void Step5PageWidget::storeTable(EvalSession& session)
{
    // The result fields go in as displayed text: the stored E5 is read back from it, or is 0 when
    // it is no plain number.
    saveStep5(session.db, session.facilityId, *session.node, session.inspTimeId(), table(),
              e5Field()->text(), gradeField()->text());
}

void Step5PageWidget::addManualRow()
{
    using namespace Step5Column;
    // The columns stay as they are while the row comes in.
    m_adding = true;
    const int r = grid()->addRow();
    grid()->setCellNumber(r, Manual, 1);
    // The identifier -1 makes the save insert a new facility instead of updating one; a row whose
    // name is still empty is skipped there.
    grid()->setCellNumber(r, FacilityId, -1);
    grid()->tintRow(r, Name, EAW);
    m_adding = false;
}

void Step5PageWidget::deleteSelectedRow()
{
    if (!session())
        return;
    // This is a copy, so the row erased from it must also be removed from the grid. The same index
    // serves both, which requires them to have matching row order.
    Step5Table current = table();
    const int row = grid()->selectedRow();
    if (deleteStep5Row(session()->db, session()->inspTimeId(), current, row))
        grid()->removeRow(row);
}

void Step5PageWidget::onCellSelected(int row)
{
    if (m_adding || row < 0)
        return;
    grid()->setEditableColumns(step5EditableColumns(rowAt(row).manual));
}

void Step5PageWidget::onCellChanged(int r, int column)
{
    using namespace Step5Column;
    // Writing AW and EAW below cannot start another recalculation, as those columns return here.
    if (column != Ec && column != A && column != W)
        return;
    Step5Row row = rowAt(r);
    // With Ec 4, A 1 and W 0.5, AW becomes 0.5 and EAW 2.
    applyStep5RowValues(row);
    grid()->setCellNumber(r, AW, row.aw);
    grid()->setCellNumber(r, EAW, row.eaw);
    computeResults();
}

void Step5PageWidget::computeResults()
{
    // One snapshot feeds both calls, so the result and the deciding row rest on the same values.
    const std::vector<Step5Row> rows = table().rows;
    showResults(computeStep5Result(rows), decidingRow(rows));
}

} // namespace tavo
