/*
 * Builds the frame shared by the weighted-mean pages and passes the grid's signals on to the
 * functions each page overrides. Showing a table runs loadTable() and then computeResults(), whose
 * outcome the page hands to showResults(). A click on the footer computes the results again
 * without loading.
 */
#include "evaluation/WeightedMeanPageWidget.h"

#include "common/GridWidget.h"
#include "evaluation/DecidingRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

QLabel* captionPanel(const QString& caption, int width)
{
    // Created without a parent; the label gets one when the row layout holding it is added to the
    // page's layout.
    auto* label = new QLabel(caption);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    label->setFixedWidth(width);
    return label;
}

QLineEdit* resultField(QWidget* parent, int step, int field, const QString& text)
{
    QLineEdit* edit = makeReadOnlyField(parent);
    // Step 6 and field 2 give "pnl_RESULT_6_2".
    edit->setObjectName(u"pnl_RESULT_%1_%2"_s.arg(step).arg(field));
    edit->setText(text);
    return edit;
}

} // namespace

WeightedMeanPageWidget::WeightedMeanPageWidget(const Layout& page, QWidget* parent)
    : EvalStepPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildHeader(page.nameCaption, page.sourceCaption));

    auto* toolbar = new QHBoxLayout;
    for (const ToolButton& tool : page.buttons) {
        QToolButton* button = makeToolButton(this, tool.caption, tool.hint);
        if (!tool.objectName.isEmpty())
            button->setObjectName(tool.objectName);
        if (tool.hidden)
            button->setVisible(false);
        toolbar->addWidget(button);
        // Hidden buttons are appended too, so that toolButton() finds each button at its index in
        // the layout's list.
        m_buttons.append(button);
    }
    toolbar->addStretch();
    layout->addLayout(toolbar);

    // The page sets the columns; the footer and the row indicator are shared.
    m_grid = new GridWidget(this);
    m_grid->setObjectName(u"ng_EVAL_%1"_s.arg(page.step));
    m_grid->setFooterVisible(true);
    m_grid->setRowIndicatorVisible(true);
    layout->addWidget(m_grid, 1);

    auto* remarkRow = new QHBoxLayout;
    remarkRow->addWidget(captionPanel(u"  평가자 의견"_s, 120));
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(u"edt_REMARK_%1"_s.arg(page.step));
    remarkRow->addWidget(m_remark, 1);
    layout->addLayout(remarkRow);

    auto* indexRow = new QHBoxLayout;
    indexRow->addWidget(captionPanel(page.indexCaption, 420));
    m_intermediate = resultField(this, page.step, 1, initialIntermediateText());
    m_index = resultField(this, page.step, 2, initialValueText());
    indexRow->addWidget(m_intermediate, 1);
    indexRow->addWidget(m_index, 1);
    layout->addLayout(indexRow);

    auto* gradeRow = new QHBoxLayout;
    gradeRow->addWidget(captionPanel(page.gradeCaption, 420));
    m_grade = resultField(this, page.step, 3, initialGradeText());
    gradeRow->addWidget(m_grade, 1);
    layout->addLayout(gradeRow);

    // The lambdas call virtual functions when a signal arrives. The constructor must not call them
    // itself, because the derived page does not exist yet.
    connect(m_grid, &GridWidget::cellChanged, this,
            [this](int row, int column) { onCellChanged(row, column); });
    connect(m_grid, &GridWidget::cellSelected, this, [this](int row, int) { onCellSelected(row); });
    connect(m_grid, &GridWidget::footerClicked, this, [this] { computeResults(); });
}

void WeightedMeanPageWidget::clearTable()
{
    // Only the grid is cleared; the remark and the result fields keep their text until they are
    // next set.
    m_grid->clear();
}

void WeightedMeanPageWidget::showTable(EvalSession& session)
{
    // The table has to be loaded first, since the results are computed from what the grid holds.
    loadTable(session);
    computeResults();
}

void WeightedMeanPageWidget::showResults(const WeightedMeanResult& result, int decidingRow)
{
    m_grid->setEmphasizedRow(decidingRow, decidingRowToolTip());
    m_intermediate->setText(result.intermediate);
    m_index->setText(result.value);
    m_grade->setText(result.grade);
}

void WeightedMeanPageWidget::beginFill(int rows)
{
    // Opens an update that endFill() has to close; fillGrid() pairs the two around its writes.
    m_grid->beginUpdate();
    // Clearing before the rows are created keeps old values out of cells that a page leaves
    // unwritten.
    m_grid->clear();
    m_grid->setRowCount(rows);
}

void WeightedMeanPageWidget::endFill()
{
    m_grid->endUpdate();
}

int WeightedMeanPageWidget::rowCount() const
{
    return m_grid->rowCount();
}

} // namespace tavo
