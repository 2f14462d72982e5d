/*
 * Lays out the three tabs of step 4 and carries edits in the grids through to the result fields.
 * Edited cells are read back into rows, the functions of Step4Table compute the texts, and
 * showCondition, showStability and showComprehensive put them on the page. The comprehensive
 * result is computed from the texts of the E4 and Es fields, so showComprehensive has to run after
 * whichever of the other two has changed its field. Saving collects both grids, both remarks and
 * the displayed comprehensive result.
 */
#include "evaluation/Step4PageWidget.h"

#include "common/GridWidget.h"
#include "evaluation/DecidingRow.h"
#include "evaluation/ResultFields.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// One fixed width for the captions makes the fields of successive result rows start at the same
// place.
constexpr int captionWidth = 470;

// The label is created without a parent; it gets one when the row holding it is added to the
// layout of a tab, and the tab then owns it.
QLabel* captionPanel(const QString& caption, int width = captionWidth)
{
    auto* label = new QLabel(caption);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    label->setFixedWidth(width);
    return label;
}

// A caption followed by a read-only field; with withIntermediate a second
// field between them for the formula with numbers ("중간계산값" at first).
QLineEdit* resultRow(QVBoxLayout* layout, const QString& caption,
                     QLineEdit** intermediate = nullptr, const QString& valueLabel = QString())
{
    // The row's widgets have no parent yet. addLayout below hands them to the widget that owns the
    // outer layout, so that layout must already be installed on a tab.
    auto* row = new QHBoxLayout;
    row->addWidget(captionPanel(caption));
    if (intermediate) {
        *intermediate = makeReadOnlyField(nullptr);
        (*intermediate)->setText(initialIntermediateText());
        // The formula text is longer than a single value, so its field gets two parts of the free
        // width and the result one.
        row->addWidget(*intermediate, 2);
    }
    if (!valueLabel.isEmpty())
        row->addWidget(new QLabel(valueLabel));
    auto* field = makeReadOnlyField(nullptr);
    row->addWidget(field, 1);
    layout->addLayout(row);
    return field;
}

// The remark is typed by the user, so this is an ordinary editable field, unlike the read-only
// ones of resultRow. The caption is narrower to leave more room for the text.
QLineEdit* remarkRow(QVBoxLayout* layout, const QString& objectName)
{
    auto* row = new QHBoxLayout;
    row->addWidget(captionPanel(u"  평가자 의견"_s, 120));
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    row->addWidget(field, 1);
    layout->addLayout(row);
    return field;
}

} // namespace

Step4PageWidget::Step4PageWidget(QWidget* parent) : EvalStepPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildHeader(u"개별시설명"_s, u"3단계 표번호"_s));

    // One bar of buttons per tab, left to right as the tab wants them.
    m_toolbars = new QStackedWidget(this);
    auto* conditionBar = new QWidget(m_toolbars);
    auto* conditionButtons = new QHBoxLayout(conditionBar);
    conditionButtons->setContentsMargins(0, 0, 0, 0);
    auto* saveCondition = makeToolButton(conditionBar, u"저장"_s);
    saveCondition->setObjectName(u"btn_Save_4"_s);
    auto* recalc = makeToolButton(conditionBar, u"재계산"_s);
    recalc->setObjectName(u"btn_Recalc_4"_s);
    conditionButtons->addWidget(saveCondition);
    conditionButtons->addWidget(recalc);
    conditionButtons->addStretch();
    auto* stabilityBar = new QWidget(m_toolbars);
    auto* stabilityButtons = new QHBoxLayout(stabilityBar);
    stabilityButtons->setContentsMargins(0, 0, 0, 0);
    auto* addRow = makeToolButton(stabilityBar, QString());
    addRow->setObjectName(u"btn_AddRow_4"_s);
    addRow->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    // The add and delete buttons carry an icon and no caption, so they may be narrower than a
    // button with text.
    addRow->setMinimumWidth(0);
    auto* deleteRow = makeToolButton(stabilityBar, QString());
    deleteRow->setObjectName(u"btn_DeleteRow_4"_s);
    deleteRow->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    deleteRow->setMinimumWidth(0);
    auto* saveStability = makeToolButton(stabilityBar, u"저장"_s);
    saveStability->setObjectName(u"btn_SaveStbt_4"_s);
    stabilityButtons->addWidget(addRow);
    stabilityButtons->addWidget(deleteRow);
    stabilityButtons->addWidget(saveStability);
    stabilityButtons->addStretch();
    // The comprehensive tab has nothing to save or edit, but it still needs a page here: the stack
    // is switched by tab index, and index 2 would otherwise have no page.
    auto* emptyBar = new QWidget(m_toolbars);
    m_toolbars->addWidget(conditionBar);
    m_toolbars->addWidget(stabilityBar);
    m_toolbars->addWidget(emptyBar);
    // The height is taken from a bar that already has its buttons and then fixed, so the tabs
    // below do not jump when the bar changes, not even for the empty one.
    m_toolbars->setFixedHeight(conditionBar->sizeHint().height());
    layout->addWidget(m_toolbars);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"pc_STEP_4"_s);
    // The tabs are added in the order of the Tab enum and of the bars above. All three builders
    // have to run before a cell changes, because the slots connected by the first two also write
    // the fields created by the third.
    m_tabs->addTab(buildConditionTab(), u"상태평가"_s);
    m_tabs->addTab(buildStabilityTab(), u"안전성평가"_s);
    m_tabs->addTab(buildComprehensiveTab(), u"종합평가"_s);
    layout->addWidget(m_tabs, 1);

    // Tab and bar share one index. Both start at 0, since the first page added becomes the current
    // one, so nothing has to be synchronised by hand here.
    connect(m_tabs, &QTabWidget::currentChanged, m_toolbars, &QStackedWidget::setCurrentIndex);
    // Both save buttons raise the same signal. storeTable makes no difference between the tabs and
    // writes the conditions and the stability items together.
    connect(saveCondition, &QToolButton::clicked, this, &EvalStepPage::saveRequested);
    connect(saveStability, &QToolButton::clicked, this, &EvalStepPage::saveRequested);
    connect(recalc, &QToolButton::clicked, this, &EvalStepPage::recalcRequested);
    connect(addRow, &QToolButton::clicked, this, &Step4PageWidget::addStabilityRow);
    connect(deleteRow, &QToolButton::clicked, this, &Step4PageWidget::deleteStabilityRow);
}

QWidget* Step4PageWidget::buildConditionTab()
{
    using namespace Step4Column;
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    m_condition = new GridWidget(tab);
    m_condition->setObjectName(u"ng_EVAL_4"_s);
    GridColumn name{u"복합부재명"_s, ColumnKind::Text};
    name.shaded = true;
    name.footer = u"  (합계)"_s;
    GridColumn grade{u"상태평가등급"_s, ColumnKind::Text, -1, Qt::AlignRight | Qt::AlignVCenter};
    grade.shaded = true;
    GridColumn e3{u"상태평가지수 (E3)"_s, ColumnKind::Number};
    e3.shaded = true;
    e3.mask = u",0.00;-,0.00"_s;
    GridColumn length{u"길이 m (S)"_s, ColumnKind::Number};
    length.mask = u",0.00;-,0.00"_s;
    length.editable = true;
    // The footers of S and E3 * S show the two sums that V2 is made of.
    length.footerSum = true;
    GridColumn e3s{u"계산값 (E3 * S)"_s, ColumnKind::Number};
    e3s.shaded = true;
    e3s.mask = u",0.00;-,0.00"_s;
    e3s.footerSum = true;
    // Hidden, but needed for saving: saveStep4 finds the record to update by this identifier, and
    // the rows it gets are read from the grid.
    GridColumn id{u"cmpx_section_id"_s, ColumnKind::Number};
    id.hidden = true;
    // The order must match the indexes in Step4Column, by which cells are read and written
    // elsewhere.
    m_condition->setColumns({name, grade, e3, length, e3s, id});
    m_condition->setFooterVisible(true);
    m_condition->setRowIndicatorVisible(true);
    layout->addWidget(m_condition, 1);

    m_conditionRemark = remarkRow(layout, u"edt_REMARK_4"_s);
    m_max = resultRow(layout, u"  1. 평가지수 (E3) 최대값 (Max. Value) = "_s);
    m_min = resultRow(layout, u"  2. 평가지수 (E3) 최소값 (Min. Value) = "_s);
    // V1, V2 and E4 get a second field that shows the formula with its numbers filled in;
    // resultRow returns the result field and hands the formula field back through the pointer.
    m_v1 = resultRow(layout, u"  3. V1 = 0.3 * (Max - Min) = "_s, &m_v1Formula);
    m_v2 = resultRow(layout, u"  4. V2 = SUM(E3 * S) / (5 * SUM(S)) ="_s, &m_v2Formula);
    m_e4 = resultRow(layout, u"  5. 개별시설 상태평가지수 (E4) = Min + V1 * V2 = "_s, &m_e4Formula);
    m_e4Grade = resultRow(layout, u"  6. 개별시설 상태평가 등급 = "_s);

    connect(m_condition, &GridWidget::cellChanged, this, &Step4PageWidget::onConditionChanged);
    // A click on the footer repeats the calculation from the cells as they stand. The order is
    // fixed: showComprehensive reads the E4 field that showCondition has just written.
    connect(m_condition, &GridWidget::footerClicked, this, [this] {
        showCondition();
        showComprehensive();
    });
    return tab;
}

QWidget* Step4PageWidget::buildStabilityTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stability = new GridWidget(tab);
    m_stability->setObjectName(u"ng_STBT_4"_s);
    GridColumn name{u"평가항목"_s, ColumnKind::Text};
    name.editable = true;
    GridColumn grade{u"평가등급"_s, ColumnKind::List, -1, Qt::AlignCenter};
    grade.editable = true;
    // Choosing a grade from the list also sets the score, see onStabilityChanged. The score stays
    // editable, so it can afterwards differ from the grade's own.
    grade.items = {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s};
    GridColumn score{u"평가점수"_s, ColumnKind::Number};
    score.editable = true;
    // The order must match the indexes in StabilityColumn.
    m_stability->setColumns({name, grade, score});
    m_stability->setRowIndicatorVisible(true);
    layout->addWidget(m_stability, 1);

    m_stabilityRemark = remarkRow(layout, u"edt_REMARK_STBT_4"_s);
    m_n = resultRow(layout, u"  1. 안전성평가 수행항목수(N)에 따라 Es 수식 선택"_s);
    // The text N, Min and Max fields stand beside the three formulas for Es, which depend on N:
    // one for a single item, one for two, one for more.
    m_stabilityMin =
        resultRow(layout, u"     1.1) N=1이면 Es = Min, N=2이면 Es = Min + 0.3 * (Max - Min)"_s,
                  nullptr, u"Min =    "_s);
    m_stabilityMax = resultRow(
        layout, u"     1.2) N>2이면 Es = Min + 0.3 * (Max - Min) * SUM(M) / (5 * (N - 2))"_s,
        nullptr, u"Max =    "_s);
    layout->addWidget(new QLabel(
        u"         (Max, Min = 평가점수 최대, 최소값 : M = 최대, 최소값을 제외한 나머지 중간값)"_s));
    m_es = resultRow(layout, u"  2. 개별시설 안전성평가지수 (Es) = "_s);
    m_esGrade = resultRow(layout, u"  3. 개별시설 안전성평가등급 = "_s);

    connect(m_stability, &GridWidget::cellChanged, this, &Step4PageWidget::onStabilityChanged);
    return tab;
}

QWidget* Step4PageWidget::buildComprehensiveTab()
{
    auto* tab = new QWidget;
    auto* layout = new QVBoxLayout(tab);
    auto* title = new QLabel(u"  종합평가"_s, tab);
    title->setFrameShape(QFrame::Panel);
    title->setFrameShadow(QFrame::Raised);
    layout->addWidget(title);
    // This tab has no input of its own; both fields are filled by showComprehensive from the
    // results of the other two tabs.
    m_ec = resultRow(layout, u"  1. 개별시설 종합평가지수 (Ec) = Min (E4, Es) = "_s);
    m_ecGrade = resultRow(layout, u"  2. 개별시설 종합평가등급 ="_s);
    layout->addStretch();
    return tab;
}

void Step4PageWidget::showFirstTab()
{
    // If this changes the tab, the connection made in the constructor brings back the matching
    // button bar too.
    m_tabs->setCurrentIndex(ConditionTab);
}

void Step4PageWidget::clearTable()
{
    m_condition->clear();
    m_stability->clear();
}

Step4Row Step4PageWidget::conditionRow(int r) const
{
    using namespace Step4Column;
    Step4Row row;
    row.name = m_condition->cellText(r, Name);
    row.grade = m_condition->cellText(r, Grade);
    row.e3 = m_condition->cellNumber(r, E3);
    row.length = m_condition->cellNumber(r, Length);
    row.e3s = m_condition->cellNumber(r, E3S);
    // The number cell holds the identifier that showTable put there, cast back to int for the
    // database.
    row.complexMemberId = int(m_condition->cellNumber(r, ComplexMemberId));
    return row;
}

StabilityRow Step4PageWidget::stabilityRow(int r) const
{
    using namespace StabilityColumn;
    // The fields are filled by position, so name, grade and score have to keep this order in
    // StabilityRow.
    return {m_stability->cellText(r, Name), m_stability->cellText(r, Grade),
            m_stability->cellNumber(r, Score)};
}

Step4Table Step4PageWidget::table() const
{
    Step4Table table;
    // Both grids are read in full, including stability rows without a name; saveStep4 sorts those
    // out. The remarks are taken as typed and trimmed when they are saved.
    for (int r = 0; r < m_condition->rowCount(); ++r)
        table.rows.push_back(conditionRow(r));
    for (int r = 0; r < m_stability->rowCount(); ++r)
        table.items.push_back(stabilityRow(r));
    table.conditionRemark = m_conditionRemark->text();
    table.stabilityRemark = m_stabilityRemark->text();
    return table;
}

void Step4PageWidget::showTable(EvalSession& session)
{
    // The call also refills the session's complex member records from the same read.
    const Step4Table loaded = loadStep4(session.db, session.node->id, session.inspTimeId(),
                                        session.records.complexMembers);
    // The rows are replaced between beginUpdate and endUpdate, so both calls have to stay paired
    // around the loop.
    m_condition->beginUpdate();
    m_condition->clear();
    m_condition->setRowCount(int(loaded.rows.size()));
    for (int r = 0; r < int(loaded.rows.size()); ++r) {
        using namespace Step4Column;
        const Step4Row& row = loaded.rows[size_t(r)];
        m_condition->setCellText(r, Name, row.name);
        m_condition->setCellText(r, Grade, row.grade);
        m_condition->setCellNumber(r, E3, row.e3);
        m_condition->setCellNumber(r, Length, row.length);
        m_condition->setCellNumber(r, E3S, row.e3s);
        m_condition->setCellNumber(r, ComplexMemberId, row.complexMemberId);
    }
    m_condition->endUpdate();
    m_conditionRemark->setText(loaded.conditionRemark);

    m_stability->beginUpdate();
    m_stability->clear();
    m_stability->setRowCount(int(loaded.items.size()));
    for (int r = 0; r < int(loaded.items.size()); ++r) {
        using namespace StabilityColumn;
        const StabilityRow& item = loaded.items[size_t(r)];
        m_stability->setCellText(r, Name, item.name);
        m_stability->setCellText(r, Grade, item.grade);
        m_stability->setCellNumber(r, Score, item.score);
    }
    m_stability->endUpdate();
    m_stabilityRemark->setText(loaded.stabilityRemark);

    // The result fields are computed afresh from the filled grids. The comprehensive result comes
    // last because it reads the E4 and Es fields that the first two calls write.
    showCondition();
    showStability();
    showComprehensive();
}

void Step4PageWidget::storeTable(EvalSession& session)
{
    // Ec and its grade are passed as the text on the page, so what is stored is what the user
    // sees. The facility's name is needed for the table number if its step 5 row has to be
    // created.
    saveStep4(session.db, session.node->id, session.node->name, session.inspTimeId(), table(),
              m_ec->text(), m_ecGrade->text());
}

void Step4PageWidget::addStabilityRow()
{
    // The new row takes part in neither N nor a save until it has a name, so adding it needs no
    // recalculation here.
    const int row = m_stability->addRow();
    m_stability->tintRow(row, StabilityColumn::Name, StabilityColumn::Score);
}

void Step4PageWidget::deleteStabilityRow()
{
    const int row = m_stability->selectedRow();
    // A negative index means that no row is selected, and the click then does nothing.
    if (row >= 0)
        m_stability->removeRow(row);
}

void Step4PageWidget::onConditionChanged(int r, int column)
{
    // Only E3 and S enter the product. Returning for the other columns also means that writing E3S
    // below cannot start another round, should the grid report that cell as changed.
    if (column != Step4Column::E3 && column != Step4Column::Length)
        return;
    Step4Row row = conditionRow(r);
    // With E3 = 2.40 and S = 50 the product becomes 120, which then goes into the grid because the
    // sums are taken from there.
    applyRowValue(row);
    m_condition->setCellNumber(r, Step4Column::E3S, row.e3s);
    showCondition();
    showComprehensive();
}

void Step4PageWidget::onStabilityChanged(int r, int column)
{
    // Only a new grade overwrites the score. A score typed by hand goes straight to the
    // calculation and is kept.
    if (column == StabilityColumn::Grade) {
        StabilityRow item = stabilityRow(r);
        applyStabilityGrade(item);
        m_stability->setCellNumber(r, StabilityColumn::Score, item.score);
    }
    // A name matters here as well as a grade or score, since only named items count towards N; so
    // the results are renewed for every column.
    showStability();
    showComprehensive();
}

void Step4PageWidget::showCondition()
{
    // The rows come from the grid and not from the last load, so unsaved edits are included.
    std::vector<Step4Row> rows;
    for (int r = 0; r < m_condition->rowCount(); ++r)
        rows.push_back(conditionRow(r));
    const ConditionResult result = computeCondition(rows);
    // The emphasised row is chosen from the same rows as the results, so the mark and the numbers
    // stay in agreement after an edit.
    m_condition->setEmphasizedRow(decidingRow(rows), decidingRowToolTip());
    m_max->setText(result.max);
    m_min->setText(result.min);
    m_v1Formula->setText(result.v1Formula);
    m_v1->setText(result.v1);
    m_v2Formula->setText(result.v2Formula);
    m_v2->setText(result.v2);
    m_e4Formula->setText(result.e4Formula);
    // This text is the input of showComprehensive, which callers therefore run afterwards.
    m_e4->setText(result.e4);
    m_e4Grade->setText(result.grade);
}

void Step4PageWidget::showStability()
{
    std::vector<StabilityRow> items;
    for (int r = 0; r < m_stability->rowCount(); ++r)
        items.push_back(stabilityRow(r));
    // computeStability returns finished texts, including the one for a result that cannot be
    // computed, so the fields need no special case here.
    const StabilityResult result = computeStability(items);
    m_stability->setEmphasizedRow(decidingRow(items), decidingRowToolTip());
    m_n->setText(result.n);
    m_stabilityMin->setText(result.min);
    m_stabilityMax->setText(result.max);
    // Like the E4 field, this one is read back by showComprehensive.
    m_es->setText(result.esText);
    m_esGrade->setText(result.grade);
}

void Step4PageWidget::showComprehensive()
{
    // Ec follows the two fields as they are shown.
    const ComprehensiveResult result = computeComprehensive(m_e4->text(), m_es->text());
    // Both texts are also what storeTable saves, so they have to be current before a save.
    m_ec->setText(result.ec);
    m_ecGrade->setText(result.grade);
}

} // namespace tavo
