#include "evaluation/Step3PageWidget.h"

#include "common/GridWidget.h"
#include "common/Messages.h"
#include "db/DbError.h"
#include "evaluation/DecidingRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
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

Step3PageWidget::Step3PageWidget(QWidget* parent) : EvalStepPage(parent)
{
    using namespace Step3Column;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildHeader(u"복합부재명"_s, u"2단계 표번호"_s));

    auto* toolbar = new QHBoxLayout;
    auto* saveButton = makeToolButton(this, u"저장"_s);
    saveButton->setObjectName(u"btn_Save_3"_s);
    auto* recalc = makeToolButton(this, u"재계산"_s, u"평가항목초기화"_s);
    recalc->setObjectName(u"btn_Recalc_3"_s);
    toolbar->addWidget(saveButton);
    toolbar->addWidget(recalc);
    // Two more buttons belong to the layout but are never shown.
    for (int i = 0; i < 2; ++i) {
        auto* hidden = makeToolButton(this, QString());
        hidden->setVisible(false);
        toolbar->addWidget(hidden);
    }
    toolbar->addStretch();
    layout->addLayout(toolbar);

    const QIcon sumIcon = style()->standardIcon(QStyle::SP_ArrowRight);
    m_grid = new GridWidget(this);
    m_grid->setObjectName(u"ng_EVAL_3"_s);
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
    GridColumn id{u"indv_section_id"_s, ColumnKind::Number};
    id.hidden = true;
    m_grid->setColumns({name, grade, e2, a, w, aw, eaw, id});
    m_grid->setFooterVisible(true);
    m_grid->setRowIndicatorVisible(true);
    layout->addWidget(m_grid, 1);

    auto* remarkRow = new QHBoxLayout;
    remarkRow->addWidget(captionPanel(u"  평가자 의견"_s, 120));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(u"edt_REMARK_3"_s);
    remarkRow->addWidget(m_remark, 1);
    layout->addLayout(remarkRow);

    auto* e3Row = new QHBoxLayout;
    e3Row->addWidget(
        captionPanel(u"  1. 복합부재 평가지수 (E3) = SUM(E2 * A * W) / SUM(A * W) ="_s, 420));
    m_intermediate = makeReadOnlyField(this);
    m_intermediate->setObjectName(u"pnl_RESULT_3_1"_s);
    m_intermediate->setText(initialIntermediateText());
    m_e3 = makeReadOnlyField(this);
    m_e3->setObjectName(u"pnl_RESULT_3_2"_s);
    m_e3->setText(initialValueText());
    e3Row->addWidget(m_intermediate, 1);
    e3Row->addWidget(m_e3, 1);
    layout->addLayout(e3Row);

    auto* gradeRow = new QHBoxLayout;
    gradeRow->addWidget(captionPanel(u"  2. 복합부재 상태평가등급 ="_s, 420));
    m_grade = makeReadOnlyField(this);
    m_grade->setObjectName(u"pnl_RESULT_3_3"_s);
    m_grade->setText(initialGradeText());
    gradeRow->addWidget(m_grade, 1);
    layout->addLayout(gradeRow);

    connect(m_grid, &GridWidget::cellChanged, this, &Step3PageWidget::onCellChanged);
    connect(m_grid, &GridWidget::footerClicked, this, [this] { computeResults(); });
    connect(saveButton, &QToolButton::clicked, this, &EvalStepPage::saveRequested);
    connect(recalc, &QToolButton::clicked, this, &EvalStepPage::recalcRequested);
}

void Step3PageWidget::clearTable()
{
    m_grid->clear();
}

Step3Row Step3PageWidget::rowAt(int r) const
{
    using namespace Step3Column;
    Step3Row row;
    row.name = m_grid->cellText(r, Name);
    row.grade = m_grid->cellText(r, Grade);
    row.e2 = m_grid->cellNumber(r, E2);
    row.a = m_grid->cellNumber(r, A);
    row.w = m_grid->cellNumber(r, W);
    row.aw = m_grid->cellNumber(r, AW);
    row.eaw = m_grid->cellNumber(r, EAW);
    row.memberId = int(m_grid->cellNumber(r, MemberId));
    return row;
}

Step3Table Step3PageWidget::table() const
{
    Step3Table table;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        table.rows.push_back(rowAt(r));
    table.remark = m_remark->text();
    return table;
}

void Step3PageWidget::load(EvalSession& session)
{
    using namespace Step3Column;
    m_session = &session;
    if (!session.node)
        return clearTable();
    const Step3Table loaded = loadStep3(session.db, session.node->id, session.inspTimeId(),
                                        session.records.individualMembers);
    m_grid->beginUpdate();
    m_grid->clear();
    m_grid->setRowCount(int(loaded.rows.size()));
    for (int r = 0; r < int(loaded.rows.size()); ++r) {
        const Step3Row& row = loaded.rows[size_t(r)];
        m_grid->setCellText(r, Name, row.name);
        m_grid->setCellText(r, Grade, row.grade);
        m_grid->setCellNumber(r, E2, row.e2);
        m_grid->setCellNumber(r, A, row.a);
        m_grid->setCellNumber(r, W, row.w);
        m_grid->setCellNumber(r, AW, row.aw);
        m_grid->setCellNumber(r, EAW, row.eaw);
        m_grid->setCellNumber(r, MemberId, row.memberId);
    }
    m_grid->endUpdate();
    m_remark->setText(loaded.remark);
    computeResults();
}

bool Step3PageWidget::save(EvalSession& session)
{
    m_session = &session;
    if (!session.node)
        return true;
    try {
        saveStep3(session.db, session.inspTimeId(), table());
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return false;
    }
    return true;
}

void Step3PageWidget::onCellChanged(int r, int column)
{
    using namespace Step3Column;
    Step3Row row = rowAt(r);
    const bool results = applyStep3Change(row, column);
    m_grid->setCellNumber(r, A, row.a);
    m_grid->setCellNumber(r, AW, row.aw);
    m_grid->setCellNumber(r, EAW, row.eaw);
    if (results)
        computeResults();
}

void Step3PageWidget::computeResults()
{
    const std::vector<Step3Row> rows = table().rows;
    const WeightedMeanResult result = computeStep3Result(rows);
    m_grid->setEmphasizedRow(decidingRow(rows), decidingRowToolTip());
    m_intermediate->setText(result.intermediate);
    m_e3->setText(result.value);
    m_grade->setText(result.grade);
}

} // namespace tavo
