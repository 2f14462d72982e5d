/*
 * Shows the defects of an inspection time in an editable grid, with the photos of the selected one
 * beside it. The grid itself holds the unsaved edits: rows() reads it into DefectRow values and
 * fill() writes them back, and adding or deleting a row makes that round trip. Hidden columns
 * carry the identifiers and the row tint carries the added flag, so neither may get lost on the
 * way. Deleting reaches the database at once when there is a session, while other edits wait for
 * storeTable.
 */
#include "evaluation/Step1PageWidget.h"

#include "common/GridWidget.h"
#include "common/Messages.h"
#include "db/DbError.h"
#include "evaluation/DefectPhotoPanelWidget.h"
#include "evaluation/Workspace.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavo {

Step1PageWidget::Step1PageWidget(QWidget* parent) : EvalStepPage(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildHeader(u"개별부재명"_s, QString()));

    auto* toolbar = new QHBoxLayout;
    auto* add = makeToolButton(this, u"추가"_s, u"손상추가"_s);
    add->setObjectName(u"btn_Add_1"_s);
    auto* del = makeToolButton(this, u"삭제"_s, u"손상삭제"_s);
    del->setObjectName(u"btn_Delete_1"_s);
    auto* saveButton = makeToolButton(this, u"저장"_s, u"손상목록저장"_s);
    saveButton->setObjectName(u"btn_Save_1"_s);
    toolbar->addWidget(add);
    toolbar->addWidget(del);
    toolbar->addWidget(saveButton);
    toolbar->addStretch();
    layout->addLayout(toolbar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    m_grid = new GridWidget(split);
    m_grid->setObjectName(u"ng_EVAL_1"_s);
    GridColumn no{u"No."_s, ColumnKind::Text, 30, Qt::AlignCenter};
    no.shaded = true;
    GridColumn type{u"손상(결함)종류"_s, ColumnKind::List, 120};
    type.editable = true;
    GridColumn desc{u"손상(결함)내용"_s, ColumnKind::Text, 200};
    desc.editable = true;
    GridColumn unit{u"단위"_s, ColumnKind::Text, -1, Qt::AlignCenter};
    // Shaded and not made editable, because onCellChanged fills the unit from the chosen type.
    unit.shaded = true;
    GridColumn width{u"가로(M)/폭(mm)"_s, ColumnKind::Number, 100, Qt::AlignCenter};
    width.editable = true;
    GridColumn height{u"세로(M)/길이(M)"_s, ColumnKind::Number, 100};
    height.editable = true;
    GridColumn degree{u"평가등급"_s, ColumnKind::List, 56, Qt::AlignCenter};
    degree.editable = true;
    degree.items = {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
    // Hidden but kept, as is insp_time_id, because rows() rebuilds each DefectRow from the grid
    // alone.
    GridColumn id{u"defect_id"_s};
    id.hidden = true;
    GridColumn fixed{u"보수여부"_s, ColumnKind::List, 56, Qt::AlignCenter};
    fixed.editable = true;
    fixed.items = {u"N"_s, u"Y"_s};
    GridColumn insp{u"insp_time_id"_s};
    insp.hidden = true;
    // This order must match the column constants by which fill() and rows() address the cells.
    m_grid->setColumns({no, type, desc, unit, width, height, degree, id, fixed, insp});
    m_grid->setRowIndicatorVisible(true);
    m_photos = new DefectPhotoPanelWidget(split);
    split->addWidget(m_grid);
    split->addWidget(m_photos);
    // Extra width is shared three to one between the grid and the photos.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    connect(m_grid, &GridWidget::cellSelected, this, [this](int row, int) { showPhotosOf(row); });

    connect(m_grid, &GridWidget::cellChanged, this, &Step1PageWidget::onCellChanged);
    // Without a session the button does nothing, since a new row needs the session's inspection
    // time.
    connect(add, &QToolButton::clicked, this, [this] {
        if (session())
            addDefect(*session());
    });
    connect(del, &QToolButton::clicked, this, &Step1PageWidget::deleteDefect);
    // The button only passes the request on; the writing is done in storeTable.
    connect(saveButton, &QToolButton::clicked, this, &EvalStepPage::saveRequested);
}

void Step1PageWidget::setDefectTypeNames(const QStringList& names)
{
    // The type names come from the caller, unlike the degree and repair lists, which are fixed in
    // the constructor.
    m_grid->setColumnItems(Type, names);
}

void Step1PageWidget::clearTable()
{
    m_grid->clear();
    // -1 stands for no row, so the photo panel is emptied together with the grid.
    showPhotosOf(-1);
}

void Step1PageWidget::showPhotosOf(int row)
{
    // Emptying the panel here keeps it from showing photos of a defect that is no longer selected.
    if (!session() || row < 0 || row >= m_grid->rowCount()) {
        m_photos->setDefect({}, {}, false);
        return;
    }
    // Goes through rows() because the added flag is not a cell of its own but is derived there
    // from the tint.
    const std::vector<DefectRow> all = rows();
    const DefectRow& d = all[size_t(row)];
    // A row added since the last save has no stored defect to hang photos on.
    m_photos->setDefect(session()->db, d.defectId, !d.added);
}

void Step1PageWidget::fill(const std::vector<DefectRow>& rows)
{
    m_grid->beginUpdate();
    m_grid->clear();
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const DefectRow& d = rows[size_t(r)];
        m_grid->setCellText(r, No, d.number);
        m_grid->setCellText(r, Type, d.typeName);
        m_grid->setCellText(r, Desc, d.description);
        // Written after Type, so the row's own unit has the last word even if setting the type
        // makes onCellChanged fill one in.
        m_grid->setCellText(r, Unit, d.unit);
        m_grid->setCellNumber(r, Width, d.width);
        m_grid->setCellNumber(r, Height, d.height);
        m_grid->setCellText(r, Degree, d.degree);
        m_grid->setCellText(r, DefectId, d.defectId);
        m_grid->setCellText(r, Fixed, d.fixed);
        m_grid->setCellText(r, InspTime, QString::number(d.inspTimeId));
        // More than decoration: rows() recognises an added row by this tint on its Type cell, so
        // the tinted range must include Type.
        if (d.added)
            m_grid->tintRow(r, No, Fixed);
    }
    m_grid->endUpdate();
}

std::vector<DefectRow> Step1PageWidget::rows() const
{
    std::vector<DefectRow> rows;
    rows.reserve(size_t(m_grid->rowCount()));
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        DefectRow d;
        d.number = m_grid->cellText(r, No);
        d.typeName = m_grid->cellText(r, Type);
        d.description = m_grid->cellText(r, Desc);
        d.unit = m_grid->cellText(r, Unit);
        d.width = m_grid->cellNumber(r, Width);
        d.height = m_grid->cellNumber(r, Height);
        d.degree = m_grid->cellText(r, Degree);
        d.defectId = m_grid->cellText(r, DefectId);
        d.fixed = m_grid->cellText(r, Fixed);
        bool ok = false;
        // toInt gives 0 on failure, which could pass for an identifier, so a text that is no
        // number becomes -1 instead.
        d.inspTimeId = m_grid->cellText(r, InspTime).toInt(&ok);
        if (!ok)
            d.inspTimeId = -1;
        // Any other use of the tint colour on a Type cell would turn a stored row into an added
        // one, and its photos would no longer be offered.
        d.added = m_grid->cellBackground(r, Type) == GridWidget::tintColor();
        rows.push_back(d);
    }
    return rows;
}

void Step1PageWidget::showTable(EvalSession& session)
{
    // Replaces the whole grid with the stored list, so edits not yet saved are dropped.
    fill(loadDefectList(session.db, session.node->id, session.inspTimeId()));
    // The rows have just been replaced, so the panel is set again from the current selection.
    showPhotosOf(m_grid->selectedRow());
}

void Step1PageWidget::storeTable(EvalSession& session)
{
    // Writes the grid as it stands, unsaved edits and added rows included. The grid is not
    // refilled here, so the tints of added rows stay until the list is loaded again.
    saveDefectList(session.db, session.node->id, session.inspTimeId(), rows(),
                   session.defectTypes);
}

void Step1PageWidget::addDefect(const EvalSession& session)
{
    // Starts from the grid and not from the database, so that edits in the other rows survive the
    // addition.
    std::vector<DefectRow> current = rows();
    addDefectRow(current, session.inspTimeId(), QDateTime::currentDateTime());
    fill(current);
    m_grid->selectCell(0, Type);
}

void Step1PageWidget::deleteDefect()
{
    if (m_grid->rowCount() == 0) {
        Messages::information(u"삭제할 행이 없습니다."_s);
        return;
    }
    const int row = m_grid->selectedRow();
    if (row < 0) {
        Messages::information(u"삭제할 행을 선택하세요."_s);
        return;
    }
    if (!Messages::question(Messages::defaultTitle(), u"선택된 정보를 삭제하시겠습니까?"_s))
        return;
    if (session()) {
        try {
            // The tavo:: qualifier is needed to reach the free function, which this method of the
            // same name would otherwise hide.
            tavo::deleteDefect(session()->db, m_grid->cellText(row, DefectId));
        } catch (const DbError& e) {
            // The row stays so that nothing looks deleted that is not.
            Messages::databaseError(e);
            return;
        }
    }
    // Reached once the database has deleted the defect, or directly when there is no session. The
    // remaining rows come from the grid and keep their unsaved edits.
    std::vector<DefectRow> current = rows();
    current.erase(current.begin() + row);
    // Runs after the erase so that only the remaining rows are numbered.
    numberDefectRows(current);
    fill(current);
}

void Step1PageWidget::onCellChanged(int row, int column)
{
    // Setting the unit below changes a cell too; if that is signalled, the call arrives with
    // column Unit and ends here, so there is no loop.
    if (column != Type || !session())
        return;
    const QString name = m_grid->cellText(row, Type);
    // Clearing the type leaves the previous unit in place.
    if (!name.isEmpty())
        m_grid->setCellText(row, Unit, defectTypeUnit(session()->defectTypes, name));
}

} // namespace tavo
