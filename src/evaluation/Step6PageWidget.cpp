/*
 * Shows the step-6 table in a grid and lets the functions of Step6Table do the work on it. The
 * grid is the only store of the rows: hidden columns keep each row's origin and identifier, and
 * table() rebuilds a Step6Table from the cells whenever one is needed. An insertion or deletion is
 * carried out on such a copy and then repeated on the grid, so both have to use the same row
 * position. Typing an Ec, A or W updates the products of that row first and the result fields
 * after it. The save button only emits saveRequested(); storeTable() does the writing.
 */
#include "evaluation/Step6PageWidget.h"

#include "common/GridWidget.h"
#include "evaluation/DecidingRow.h"

using namespace Qt::StringLiterals;

namespace tavo {

Step6PageWidget::Step6PageWidget(QWidget* parent)
    : WeightedMeanPageWidget(
          {.step = 6,
           .nameCaption = u"통합시설명"_s,
           .sourceCaption = u"5단계 표번호"_s,
           .buttons = {{.caption = u"삽입"_s, .objectName = u"btn_Insert_6"_s},
                       {.caption = u"삭제"_s, .objectName = u"btn_Delete_6"_s},
                       {.caption = u"저장"_s, .objectName = u"btn_Save_6"_s}},
           .indexCaption = u"  1. 복합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) ="_s,
           .gradeCaption = u"  2. 통합시설 종합평가등급 ="_s},
          parent)
{
    GridColumn name{u"복합시설명"_s, ColumnKind::Text};
    name.footer = u"  (합계)"_s;
    GridColumn grade{u"종합평가등급"_s, ColumnKind::Text};
    GridColumn ec{u"평가지수 (Ec)"_s, ColumnKind::Number};
    GridColumn a{u"조정계수 (A)"_s, ColumnKind::Number};
    GridColumn w{u"중요도 (W)"_s, ColumnKind::Number};
    w.mask = u",0.00;-,0.00"_s;
    w.footerSum = true;
    GridColumn aw{u"조정값 (A * W)"_s, ColumnKind::Number};
    aw.footerSum = true;
    GridColumn eaw{u"계산값 (Ec * A * W)"_s, ColumnKind::Number};
    eaw.footerSum = true;
    GridColumn manual{u"manual flag"_s, ColumnKind::Number};
    manual.hidden = true;
    GridColumn fromDb{u"from DB"_s, ColumnKind::Number};
    fromDb.hidden = true;
    // Text, so that a row inserted since the last load has no identifier at all.
    GridColumn id{u"cmpx_fclt_id"_s, ColumnKind::Text};
    id.hidden = true;
    GridColumn loadedName{u"cmpx_fclt_name"_s, ColumnKind::Text};
    loadedName.hidden = true;
    // The order has to match the Step6Column constants, because rowAt() and writeRow() address the
    // cells by those positions.
    grid()->setColumns({name, grade, ec, a, w, aw, eaw, manual, fromDb, id, loadedName});
    grid()->setEditableColumns(step6EditableColumns(0));

    // The indices follow the button list given to the base class: 0 inserts, 1 deletes, 2 saves.
    connect(toolButton(0), &QToolButton::clicked, this, &Step6PageWidget::insertRow);
    connect(toolButton(1), &QToolButton::clicked, this, &Step6PageWidget::deleteSelectedRow);
    connect(toolButton(2), &QToolButton::clicked, this, &EvalStepPage::saveRequested);
}

Step6Row Step6PageWidget::rowAt(int r) const
{
    using namespace Step6Column;
    const GridWidget* g = grid();
    Step6Row row;
    row.name = g->cellText(r, Name);
    row.grade = g->cellText(r, Grade);
    row.ec = g->cellNumber(r, Ec);
    row.a = g->cellNumber(r, A);
    row.w = g->cellNumber(r, W);
    row.aw = g->cellNumber(r, AW);
    row.eaw = g->cellNumber(r, EAW);
    row.manual = int(g->cellNumber(r, Manual));
    row.fromDb = int(g->cellNumber(r, FromDb));
    // Empty text fails to parse and leaves the identifier unset, which marks a row inserted since
    // the load. The text "-1" parses, so a stored hand-entered row stays distinguishable from a
    // new one.
    bool ok = false;
    const int id = g->cellText(r, ComplexFacilityId).toInt(&ok);
    if (ok)
        row.complexFacilityId = id;
    row.loadedName = g->cellText(r, LoadedName);
    return row;
}

void Step6PageWidget::writeRow(int r, const Step6Row& row)
{
    using namespace Step6Column;
    GridWidget* g = grid();
    g->setCellText(r, Name, row.name);
    g->setCellText(r, Grade, row.grade);
    g->setCellNumber(r, Ec, row.ec);
    g->setCellNumber(r, A, row.a);
    g->setCellNumber(r, W, row.w);
    g->setCellNumber(r, AW, row.aw);
    g->setCellNumber(r, EAW, row.eaw);
    g->setCellNumber(r, Manual, row.manual);
    // The origin and identifier cells are written only when there is something to write, so the
    // target row has to be a fresh one: values left from an earlier row would not be erased.
    if (row.fromDb)
        g->setCellNumber(r, FromDb, row.fromDb);
    if (row.complexFacilityId)
        g->setCellText(r, ComplexFacilityId, QString::number(*row.complexFacilityId));
    g->setCellText(r, LoadedName, row.loadedName);
    if (row.manual != 0)
        g->tintRow(r, Name, EAW);
}

Step6Table Step6PageWidget::table() const
{
    return readTable<Step6Table>([this](int r) { return rowAt(r); });
}

void Step6PageWidget::loadTable(EvalSession& session)
{
    const Step6Table loaded = loadStep6(session.db, session.facilityId, session.inspTimeId());
    // The results are not computed here; showTable() does that once this returns.
    fillGrid(loaded.rows, [this](int r, const Step6Row& row) { writeRow(r, row); });
    // Until a cell is selected the columns follow the last row loaded.
    if (!loaded.rows.empty())
        grid()->setEditableColumns(step6EditableColumns(loaded.rows.back().manual));
    remarkField()->setText(loaded.remark);
}

void Step6PageWidget::storeTable(EvalSession& session)
{
    saveStep6(session.db, session.facilityId, session.inspTimeId(), table());
}

void Step6PageWidget::insertRow()
{
    Step6Table current = table();
    // The position is chosen on the copy and reused for the grid. With row 2 of 5 selected, the
    // new row becomes row 2 and the old one moves to 3.
    const int at = insertStep6Row(current, grid()->selectedRow());
    grid()->insertRow(at);
    writeRow(at, current.rows[size_t(at)]);
    grid()->selectCell(at, Step6Column::Name);
}

void Step6PageWidget::deleteSelectedRow()
{
    EvalSession* s = session();
    if (!s)
        return;
    Step6Table current = table();
    const int row = grid()->selectedRow();
    // Only the copy and the database are changed by this call. The grid row is removed afterwards,
    // and stays when the deletion was refused, declined or failed.
    const auto next = deleteStep6Row(s->db, s->facilityId, s->inspTimeId(), current, row);
    if (!next)
        return;
    grid()->removeRow(row);
    // -1 means that the table is now empty and there is no row to select.
    if (*next >= 0)
        grid()->selectCell(*next);
}

void Step6PageWidget::onCellSelected(int row)
{
    if (row >= 0)
        grid()->setEditableColumns(step6EditableColumns(rowAt(row).manual));
}

void Step6PageWidget::onCellChanged(int r, int column)
{
    using namespace Step6Column;
    // The two product columns are not among those that recompute, so writing them below cannot
    // start another round.
    if (!step6ChangeRecomputes(column))
        return;
    Step6Row row = rowAt(r);
    applyStep6RowValues(row);
    grid()->setCellNumber(r, AW, row.aw);
    grid()->setCellNumber(r, EAW, row.eaw);
    computeResults();
}

void Step6PageWidget::computeResults()
{
    // The rows are read from the grid, so edits not yet saved count in the result.
    const std::vector<Step6Row> rows = table().rows;
    showResults(computeStep6Result(rows), decidingRow(rows));
}

} // namespace tavo
