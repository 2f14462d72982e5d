#include "evaluation/Step5PageWidget.h"

#include "common/GridWidget.h"
#include "common/Messages.h"
#include "db/DbError.h"
#include "evaluation/DecidingRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

QLabel* captionPanel(const QString& caption, int width)
{
    auto* label = new QLabel(caption);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    label->setFixedWidth(width);
    return label;
}

} // namespace

Step5PageWidget::Step5PageWidget(QWidget* parent) : EvalStepPage(parent)
{
    using namespace Step5Column;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildHeader(u"복합시설명"_s, u"4단계 표번호"_s));

    auto* toolbar = new QHBoxLayout;
    auto* saveButton = makeToolButton(this, u"저장"_s);
    saveButton->setObjectName(u"btn_Save_5"_s);
    auto* add = makeToolButton(this, u"추가"_s);
    add->setObjectName(u"btn_Add_5"_s);
    auto* del = makeToolButton(this, u"삭제"_s);
    del->setObjectName(u"btn_Delete_5"_s);
    toolbar->addWidget(saveButton);
    toolbar->addWidget(add);
    toolbar->addWidget(del);
    toolbar->addStretch();
    layout->addLayout(toolbar);

    const QString twoDecimals = u",0.00;-,0.00"_s;
    m_grid = new GridWidget(this);
    m_grid->setObjectName(u"ng_EVAL_5"_s);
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
    m_grid->setColumns({name, grade, ec, a, w, aw, eaw, id, manual});
    m_grid->setEditableColumns(step5EditableColumns(0));
    m_grid->setFooterVisible(true);
    m_grid->setRowIndicatorVisible(true);
    layout->addWidget(m_grid, 1);

    auto* remarkRow = new QHBoxLayout;
    remarkRow->addWidget(captionPanel(u"  평가자 의견"_s, 120));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(u"edt_REMARK_5"_s);
    remarkRow->addWidget(m_remark, 1);
    layout->addLayout(remarkRow);

    auto* e5Row = new QHBoxLayout;
    e5Row->addWidget(
        captionPanel(u"  1. 복합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) ="_s, 420));
    m_intermediate = makeReadOnlyField(this);
    m_intermediate->setObjectName(u"pnl_RESULT_5_1"_s);
    m_intermediate->setText(initialIntermediateText());
    m_e5 = makeReadOnlyField(this);
    m_e5->setObjectName(u"pnl_RESULT_5_2"_s);
    m_e5->setText(initialValueText());
    e5Row->addWidget(m_intermediate, 1);
    e5Row->addWidget(m_e5, 1);
    layout->addLayout(e5Row);

    auto* gradeRow = new QHBoxLayout;
    gradeRow->addWidget(captionPanel(u"  2. 복합시설 종합평가등급 ="_s, 420));
    m_grade = makeReadOnlyField(this);
    m_grade->setObjectName(u"pnl_RESULT_5_3"_s);
    m_grade->setText(initialGradeText());
    gradeRow->addWidget(m_grade, 1);
    layout->addLayout(gradeRow);

    connect(m_grid, &GridWidget::cellChanged, this, &Step5PageWidget::onCellChanged);
    connect(m_grid, &GridWidget::cellSelected, this, [this](int row, int) { onCellSelected(row); });
    connect(m_grid, &GridWidget::footerClicked, this, [this] { computeResults(); });
    connect(saveButton, &QToolButton::clicked, this, &EvalStepPage::saveRequested);
    connect(add, &QToolButton::clicked, this, &Step5PageWidget::addManualRow);
    connect(del, &QToolButton::clicked, this, &Step5PageWidget::deleteSelectedRow);
}

void Step5PageWidget::clearTable()
{
    m_grid->clear();
}

Step5Row Step5PageWidget::rowAt(int r) const
{
    using namespace Step5Column;
    Step5Row row;
    row.name = m_grid->cellText(r, Name);
    row.grade = m_grid->cellText(r, Grade);
    row.ec = m_grid->cellNumber(r, Ec);
    row.a = m_grid->cellNumber(r, A);
    row.w = m_grid->cellNumber(r, W);
    row.aw = m_grid->cellNumber(r, AW);
    row.eaw = m_grid->cellNumber(r, EAW);
    row.facilityId = int(m_grid->cellNumber(r, FacilityId));
    row.manual = int(m_grid->cellNumber(r, Manual));
    return row;
}

Step5Table Step5PageWidget::table() const
{
    Step5Table table;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        table.rows.push_back(rowAt(r));
    table.remark = m_remark->text();
    return table;
}

void Step5PageWidget::load(EvalSession& session)
{
    using namespace Step5Column;
    m_session = &session;
    if (!session.node)
        return clearTable();
    const Step5Table loaded = loadStep5(session.db, session.node->id, session.inspTimeId());
    m_grid->beginUpdate();
    m_grid->clear();
    m_grid->setRowCount(int(loaded.rows.size()));
    for (int r = 0; r < int(loaded.rows.size()); ++r) {
        const Step5Row& row = loaded.rows[size_t(r)];
        m_grid->setCellText(r, Name, row.name);
        m_grid->setCellText(r, Grade, row.grade);
        m_grid->setCellNumber(r, Ec, row.ec);
        m_grid->setCellNumber(r, A, row.a);
        m_grid->setCellNumber(r, W, row.w);
        m_grid->setCellNumber(r, AW, row.aw);
        m_grid->setCellNumber(r, EAW, row.eaw);
        m_grid->setCellNumber(r, FacilityId, row.facilityId);
        m_grid->setCellNumber(r, Manual, row.manual);
    }
    m_grid->endUpdate();
    m_remark->setText(loaded.remark);
    computeResults();
}

bool Step5PageWidget::save(EvalSession& session)
{
    m_session = &session;
    if (!session.node)
        return true;
    try {
        saveStep5(session.db, session.facilityId, *session.node, session.inspTimeId(), table(),
                  m_e5->text(), m_grade->text());
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return false;
    }
    return true;
}

void Step5PageWidget::addManualRow()
{
    using namespace Step5Column;
    // The columns stay as they are while the row comes in.
    m_adding = true;
    const int r = m_grid->addRow();
    m_grid->setCellNumber(r, Manual, 1);
    m_grid->setCellNumber(r, FacilityId, -1);
    m_grid->tintRow(r, Name, EAW);
    m_adding = false;
}

void Step5PageWidget::deleteSelectedRow()
{
    if (!m_session)
        return;
    Step5Table current = table();
    const int row = m_grid->selectedRow();
    if (deleteStep5Row(m_session->db, m_session->inspTimeId(), current, row))
        m_grid->removeRow(row);
}

void Step5PageWidget::onCellSelected(int row)
{
    if (m_adding || row < 0)
        return;
    m_grid->setEditableColumns(step5EditableColumns(rowAt(row).manual));
}

void Step5PageWidget::onCellChanged(int r, int column)
{
    using namespace Step5Column;
    if (column != Ec && column != A && column != W)
        return;
    Step5Row row = rowAt(r);
    applyStep5RowValues(row);
    m_grid->setCellNumber(r, AW, row.aw);
    m_grid->setCellNumber(r, EAW, row.eaw);
    computeResults();
}

void Step5PageWidget::computeResults()
{
    const std::vector<Step5Row> rows = table().rows;
    const WeightedMeanResult result = computeStep5Result(rows);
    m_grid->setEmphasizedRow(decidingRow(rows), decidingRowToolTip());
    m_intermediate->setText(result.intermediate);
    m_e5->setText(result.value);
    m_grade->setText(result.grade);
}

} // namespace tavo
