#include "evaluation/Step6PageWidget.h"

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

Step6PageWidget::Step6PageWidget(QWidget* parent) : EvalStepPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildHeader(u"통합시설명"_s, u"5단계 표번호"_s));

    auto* toolbar = new QHBoxLayout;
    auto* insert = makeToolButton(this, u"삽입"_s);
    insert->setObjectName(u"btn_Insert_6"_s);
    auto* del = makeToolButton(this, u"삭제"_s);
    del->setObjectName(u"btn_Delete_6"_s);
    auto* saveButton = makeToolButton(this, u"저장"_s);
    saveButton->setObjectName(u"btn_Save_6"_s);
    toolbar->addWidget(insert);
    toolbar->addWidget(del);
    toolbar->addWidget(saveButton);
    toolbar->addStretch();
    layout->addLayout(toolbar);

    m_grid = new GridWidget(this);
    m_grid->setObjectName(u"ng_EVAL_6"_s);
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
    m_grid->setColumns({name, grade, ec, a, w, aw, eaw, manual, fromDb, id, loadedName});
    m_grid->setEditableColumns(step6EditableColumns(0));
    m_grid->setFooterVisible(true);
    m_grid->setRowIndicatorVisible(true);
    layout->addWidget(m_grid, 1);

    auto* remarkRow = new QHBoxLayout;
    remarkRow->addWidget(captionPanel(u"  평가자 의견"_s, 120));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(u"edt_REMARK_6"_s);
    remarkRow->addWidget(m_remark, 1);
    layout->addLayout(remarkRow);

    auto* indexRow = new QHBoxLayout;
    indexRow->addWidget(
        captionPanel(u"  1. 복합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) ="_s, 420));
    m_intermediate = makeReadOnlyField(this);
    m_intermediate->setObjectName(u"pnl_RESULT_6_1"_s);
    m_intermediate->setText(initialIntermediateText());
    m_index = makeReadOnlyField(this);
    m_index->setObjectName(u"pnl_RESULT_6_2"_s);
    m_index->setText(initialValueText());
    indexRow->addWidget(m_intermediate, 1);
    indexRow->addWidget(m_index, 1);
    layout->addLayout(indexRow);

    auto* gradeRow = new QHBoxLayout;
    gradeRow->addWidget(captionPanel(u"  2. 통합시설 종합평가등급 ="_s, 420));
    m_grade = makeReadOnlyField(this);
    m_grade->setObjectName(u"pnl_RESULT_6_3"_s);
    m_grade->setText(initialGradeText());
    gradeRow->addWidget(m_grade, 1);
    layout->addLayout(gradeRow);

    connect(m_grid, &GridWidget::cellChanged, this, &Step6PageWidget::onCellChanged);
    connect(m_grid, &GridWidget::cellSelected, this, [this](int row, int) { onCellSelected(row); });
    connect(m_grid, &GridWidget::footerClicked, this, [this] { computeResults(); });
    connect(insert, &QToolButton::clicked, this, &Step6PageWidget::insertRow);
    connect(del, &QToolButton::clicked, this, &Step6PageWidget::deleteSelectedRow);
    connect(saveButton, &QToolButton::clicked, this, &EvalStepPage::saveRequested);
}

void Step6PageWidget::clearTable()
{
    m_grid->clear();
}

Step6Row Step6PageWidget::rowAt(int r) const
{
    using namespace Step6Column;
    Step6Row row;
    row.name = m_grid->cellText(r, Name);
    row.grade = m_grid->cellText(r, Grade);
    row.ec = m_grid->cellNumber(r, Ec);
    row.a = m_grid->cellNumber(r, A);
    row.w = m_grid->cellNumber(r, W);
    row.aw = m_grid->cellNumber(r, AW);
    row.eaw = m_grid->cellNumber(r, EAW);
    row.manual = int(m_grid->cellNumber(r, Manual));
    row.fromDb = int(m_grid->cellNumber(r, FromDb));
    bool ok = false;
    const int id = m_grid->cellText(r, ComplexFacilityId).toInt(&ok);
    if (ok)
        row.complexFacilityId = id;
    row.loadedName = m_grid->cellText(r, LoadedName);
    return row;
}

void Step6PageWidget::writeRow(int r, const Step6Row& row)
{
    using namespace Step6Column;
    m_grid->setCellText(r, Name, row.name);
    m_grid->setCellText(r, Grade, row.grade);
    m_grid->setCellNumber(r, Ec, row.ec);
    m_grid->setCellNumber(r, A, row.a);
    m_grid->setCellNumber(r, W, row.w);
    m_grid->setCellNumber(r, AW, row.aw);
    m_grid->setCellNumber(r, EAW, row.eaw);
    m_grid->setCellNumber(r, Manual, row.manual);
    if (row.fromDb)
        m_grid->setCellNumber(r, FromDb, row.fromDb);
    if (row.complexFacilityId)
        m_grid->setCellText(r, ComplexFacilityId, QString::number(*row.complexFacilityId));
    m_grid->setCellText(r, LoadedName, row.loadedName);
    if (row.manual != 0)
        m_grid->tintRow(r, Name, EAW);
}

Step6Table Step6PageWidget::table() const
{
    Step6Table table;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        table.rows.push_back(rowAt(r));
    table.remark = m_remark->text();
    return table;
}

void Step6PageWidget::load(EvalSession& session)
{
    m_session = &session;
    if (!session.node)
        return clearTable();
    const Step6Table loaded = loadStep6(session.db, session.facilityId, session.inspTimeId());
    m_grid->beginUpdate();
    m_grid->clear();
    m_grid->setRowCount(int(loaded.rows.size()));
    for (int r = 0; r < int(loaded.rows.size()); ++r)
        writeRow(r, loaded.rows[size_t(r)]);
    m_grid->endUpdate();
    // Until a cell is selected the columns follow the last row loaded.
    if (!loaded.rows.empty())
        m_grid->setEditableColumns(step6EditableColumns(loaded.rows.back().manual));
    m_remark->setText(loaded.remark);
    computeResults();
}

bool Step6PageWidget::save(EvalSession& session)
{
    m_session = &session;
    if (!session.node)
        return true;
    try {
        saveStep6(session.db, session.facilityId, session.inspTimeId(), table());
    } catch (const DbError& e) {
        Messages::databaseError(e);
        return false;
    }
    return true;
}

void Step6PageWidget::insertRow()
{
    Step6Table current = table();
    const int at = insertStep6Row(current, m_grid->selectedRow());
    m_grid->insertRow(at);
    writeRow(at, current.rows[size_t(at)]);
    m_grid->selectCell(at, Step6Column::Name);
}

void Step6PageWidget::deleteSelectedRow()
{
    if (!m_session)
        return;
    Step6Table current = table();
    const int row = m_grid->selectedRow();
    const auto next =
        deleteStep6Row(m_session->db, m_session->facilityId, m_session->inspTimeId(), current, row);
    if (!next)
        return;
    m_grid->removeRow(row);
    if (*next >= 0)
        m_grid->selectCell(*next);
}

void Step6PageWidget::onCellSelected(int row)
{
    if (row >= 0)
        m_grid->setEditableColumns(step6EditableColumns(rowAt(row).manual));
}

void Step6PageWidget::onCellChanged(int r, int column)
{
    using namespace Step6Column;
    if (!step6ChangeRecomputes(column))
        return;
    Step6Row row = rowAt(r);
    applyStep6RowValues(row);
    m_grid->setCellNumber(r, AW, row.aw);
    m_grid->setCellNumber(r, EAW, row.eaw);
    computeResults();
}

void Step6PageWidget::computeResults()
{
    const std::vector<Step6Row> rows = table().rows;
    const WeightedMeanResult result = computeStep6Result(rows);
    m_grid->setEmphasizedRow(decidingRow(rows), decidingRowToolTip());
    m_intermediate->setText(result.intermediate);
    m_index->setText(result.value);
    m_grade->setText(result.grade);
}

} // namespace tavo
