/*
 * Shows a member's evaluation items in a grid and keeps E1, the member's index E2 and its grade in
 * step with edits. showTable fills the grid from loadStep2, and from then on the grid is the only
 * copy of the items: every edit and every save reads them back through rows(). An edit goes
 * through onCellChanged, which applies the rule of the changed column, writes the values back and
 * refreshes the result fields. Hidden columns carry the fields the user does not see, so that a
 * row survives the way into the grid and back.
 */
#include "evaluation/Step2PageWidget.h"

#include "common/GridWidget.h"
#include "evaluation/DecidingRow.h"
#include "evaluation/ResultFields.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavo {

// Builds the header, the toolbar, the grid and the two result fields, and connects the signals
// last, when the widgets they use exist.
Step2PageWidget::Step2PageWidget(QWidget* parent) : EvalStepPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildHeader(u"개별부재명"_s, u"1단계 표번호"_s));

    auto* toolbar = new QHBoxLayout;
    auto* saveButton = makeToolButton(this, u"저장"_s, u"평가항목저장"_s);
    saveButton->setObjectName(u"btn_Save_2"_s);
    auto* recalc = makeToolButton(this, u"재계산"_s, u"평가항목초기화"_s);
    recalc->setObjectName(u"btn_Recalc_2"_s);
    // Kept in the layout but never shown.
    auto* reset = makeToolButton(this, u"초기화"_s);
    reset->setVisible(false);
    auto* addRow = makeToolButton(this, QString());
    addRow->setVisible(false);
    auto* delRow = makeToolButton(this, QString());
    delRow->setVisible(false);
    toolbar->addWidget(saveButton);
    toolbar->addWidget(recalc);
    toolbar->addWidget(reset);
    toolbar->addWidget(addRow);
    toolbar->addWidget(delRow);
    toolbar->addStretch();
    layout->addLayout(toolbar);

    m_grid = new GridWidget(this);
    m_grid->setObjectName(u"ng_EVAL_2"_s);
    // The columns are described in the order of the Column enum, whose values are used as grid
    // positions everywhere else. A column added or moved here must be moved in the enum too.
    GridColumn item{u"평가항목"_s, ColumnKind::Text, 200};
    item.shaded = true;
    GridColumn type{u"평가유형"_s, ColumnKind::Text, -1, Qt::AlignCenter};
    type.shaded = true;
    GridColumn grade{u"평가등급"_s, ColumnKind::Text, -1, Qt::AlignCenter};
    grade.shaded = true;
    GridColumn m{u"평가점수 (M)"_s, ColumnKind::Number};
    m.mask = u",0.0;-,0.0"_s;
    GridColumn f{u"영향계수 (F)"_s, ColumnKind::Number};
    f.mask = u",0.0;-,0.0"_s;
    GridColumn e1{u"평가지수 (E1 = M * F)"_s, ColumnKind::Number, 120};
    e1.mask = u",0.0;-,0.0"_s;
    e1.shaded = true;
    // The hidden columns from here on hold the row's flags, its loaded item name and its stored E1
    // for rows() to read back.
    GridColumn manual{u"manual_flag"_s, ColumnKind::Number};
    manual.hidden = true;
    GridColumn fromDb{u"from DB"_s, ColumnKind::Number};
    fromDb.hidden = true;
    GridColumn original{u"original 평가항목"_s};
    original.hidden = true;
    GridColumn stored{QString(), ColumnKind::Number};
    stored.hidden = true;
    m_grid->setColumns({item, type, grade, m, f, e1, manual, fromDb, original, stored});
    // The starting set, matching the unshaded visible columns. showTable sets it again while
    // loading.
    m_grid->setEditableColumns({M, F});
    m_grid->setRowIndicatorVisible(true);
    layout->addWidget(m_grid, 1);

    auto* results = new QVBoxLayout;
    m_e2 = addCaptionField(results, u"  1. 개별부재 상태평가지수 (E2) = 상태평가지수 (E1) 중 최소값 ="_s, 420);
    m_e2->setObjectName(u"pnl_RESULT_2_1"_s);
    m_grade = addCaptionField(results, u"  2. 개별부재 상태평가등급 = "_s, 420);
    m_grade->setObjectName(u"pnl_RESULT_2_2"_s);
    // Texts shown until a table is loaded; refreshResults then replaces both.
    m_e2->setText(u"최소값  "_s);
    m_grade->setText(initialGradeText());
    layout->addLayout(results);

    connect(m_grid, &GridWidget::cellChanged, this, &Step2PageWidget::onCellChanged);
    // The page only passes on the wish to save or recalculate through its base class; no database
    // work starts in this connection.
    connect(saveButton, &QToolButton::clicked, this, &EvalStepPage::saveRequested);
    connect(recalc, &QToolButton::clicked, this, &EvalStepPage::recalcRequested);
}

void Step2PageWidget::clearTable()
{
    m_grid->clear();
}

// Writes only the three numbers, so the type and grade cells the user may just have edited stay as
// they are.
void Step2PageWidget::writeValues(int row, const Step2Row& values)
{
    m_grid->setCellNumber(row, M, values.m);
    m_grid->setCellNumber(row, F, values.f);
    m_grid->setCellNumber(row, E1, values.e1);
}

std::vector<Step2Row> Step2PageWidget::rows() const
{
    // The position in the vector equals the grid row. onCellChanged relies on this to pick its
    // row, and saveStep2 stores the position as SORT_ORDER.
    std::vector<Step2Row> rows;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        Step2Row row;
        row.item = m_grid->cellText(r, Item);
        row.evalType = m_grid->cellText(r, EvalType);
        row.grade = m_grid->cellText(r, Grade);
        row.m = m_grid->cellNumber(r, M);
        row.f = m_grid->cellNumber(r, F);
        row.e1 = m_grid->cellNumber(r, E1);
        // The grid holds numbers as double, so the two flags are cast back to int.
        row.manual = int(m_grid->cellNumber(r, Manual));
        row.fromDb = int(m_grid->cellNumber(r, FromDb));
        row.originalItem = m_grid->cellText(r, OriginalItem);
        row.storedE1 = m_grid->cellNumber(r, StoredE1);
        rows.push_back(row);
    }
    return rows;
}

void Step2PageWidget::showTable(EvalSession& session)
{
    // Needs a session whose node is set. With the step-2 status clear, the loaded scores are
    // already computed from the session's grade factors.
    const auto loaded = loadStep2(session.db, session.node->id, session.inspTimeId(),
                                  session.status.step2, session.factors);
    m_grid->beginUpdate();
    m_grid->clear();
    m_grid->setRowCount(int(loaded.size()));
    for (int r = 0; r < int(loaded.size()); ++r) {
        const Step2Row& row = loaded[size_t(r)];
        m_grid->setCellText(r, Item, row.item);
        m_grid->setCellText(r, EvalType, row.evalType);
        m_grid->setCellText(r, Grade, row.grade);
        m_grid->setCellNumber(r, Manual, row.manual);
        // Editability belongs to the columns and is set again for every row,
        // so the last row loaded decides for the whole table.
        if (row.manual == 1) {
            m_grid->setEditableColumns({Item, EvalType, Grade, M, F});
            m_grid->tintRow(r, Item, E1);
        } else {
            m_grid->setEditableColumns({M, F});
        }
        m_grid->setCellNumber(r, FromDb, 1);
        // Keeps the name as loaded, while the Item cell itself can become editable.
        m_grid->setCellText(r, OriginalItem, row.item);
        // Kept apart from E1, which may have been computed afresh: a stored 3.0 stays here even if
        // M 4 and F 0.5 now give an E1 of 2.
        m_grid->setCellNumber(r, StoredE1, row.storedE1);
        writeValues(r, row);
    }
    m_grid->endUpdate();
    if (!loaded.empty())
        refreshResults();
}

void Step2PageWidget::storeTable(EvalSession& session)
{
    // Saves what the grid shows now, unsaved edits included. A DbError is not caught here and
    // reaches the caller.
    saveStep2(session.db, session.node->id, session.node->name, session.inspTimeId(), rows());
}

void Step2PageWidget::onCellChanged(int row, int column)
{
    // Only columns 1 to 4, from EvalType to F, have a rule. A changed item name or E1 needs no
    // computing.
    if (!session() || column < EvalType || column > F)
        return;
    // An edited M or F recomputes the row under the cursor, as the page always has.
    const int target = (column == M || column == F) && m_grid->selectedRow() >= 0
                           ? m_grid->selectedRow()
                           : row;
    Step2Row values = rows().at(size_t(target));
    // The grid column is passed on as a Step2Column value, which works because both number these
    // columns alike.
    applyItemRule(values, column, session()->factors);
    writeValues(target, values);
    refreshResults();
}

void Step2PageWidget::refreshResults()
{
    // One reading of the grid serves E2, its grade and the emphasized row, so the three cannot
    // disagree.
    const std::vector<Step2Row> items = rows();
    const double e2 = computeE2(items);
    m_e2->setText(e2FieldText(e2));
    m_grid->setEmphasizedRow(decidingRow(items), decidingRowToolTip());
    m_grade->setText(gradeFieldText(e2));
}

} // namespace tavo
