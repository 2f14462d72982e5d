/*
 * Lists the stored facilities in a grid and lets the user open or delete the marked one. The
 * choice lives only in the grid: its mark column tells which row is meant, and a hidden column
 * holds that row's facility identifier. Opening just accepts the dialog, and selectedFacilityId
 * then gives the choice; deleting happens here and is followed by a reload.
 */
#include "facility/FacilityListForm.h"

#include "common/CommonUtils.h"
#include "common/GridWidget.h"
#include "common/Messages.h"
#include "db/DbError.h"
#include "facility/FacilityStore.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using tavo::GridColumn;
using tavo::GridWidget;

TFacilityListForm::TFacilityListForm(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(u"FacilityListForm"_s);
    setWindowTitle(u"시설물 목록"_s);
    setFixedSize(620, 304);

    auto* panel = new QFrame(this);
    panel->setObjectName(u"pnlList"_s);
    panel->setFrameShape(QFrame::StyledPanel);

    m_grid = new GridWidget(panel);
    m_grid->setObjectName(u"ngFacilityList"_s);
    GridColumn mark{.caption = u"선택"_s, .kind = tavo::ColumnKind::Check, .width = 42};
    mark.alignment = Qt::AlignCenter;
    GridColumn name{.caption = u"시설물명"_s, .width = 191};
    GridColumn type{.caption = u"시설물 종류"_s, .width = 98};
    type.alignment = Qt::AlignCenter;
    GridColumn regDate{.caption = u"등록일자"_s, .width = 113};
    regDate.alignment = Qt::AlignCenter;
    GridColumn id{.caption = u"시설물ID"_s, .kind = tavo::ColumnKind::Number};
    id.hidden = true;
    // The order must agree with the Col constants used to fill and read the cells. The identifier
    // column is hidden from the user but is the only link from a row back to its facility.
    m_grid->setColumns({mark, name, type, regDate, id});
    m_grid->setRowSelection(true);
    m_grid->setMarkColumn(ColMark, GridWidget::MarkMode::Select);
    connect(m_grid, &GridWidget::cellDoubleClicked, this, &TFacilityListForm::openSelected);

    m_open = new QPushButton(u"열 기(&O)"_s, panel);
    m_open->setObjectName(u"btnOpen"_s);
    m_delete = new QPushButton(u"삭 제(&D)"_s, panel);
    m_delete->setObjectName(u"btnDelete"_s);
    m_ok = new QPushButton(u"확 인(&O)"_s, this);
    m_ok->setObjectName(u"btnOK"_s);
    m_cancel = new QPushButton(u"취 소(&C)"_s, this);
    m_cancel->setObjectName(u"btnCancel"_s);
    for (QPushButton* button : {m_open, m_delete, m_ok, m_cancel})
        button->setAutoDefault(false);
    // Open, OK and a double-click in the grid all do the same thing.
    connect(m_open, &QPushButton::clicked, this, &TFacilityListForm::openSelected);
    connect(m_ok, &QPushButton::clicked, this, &TFacilityListForm::openSelected);
    connect(m_delete, &QPushButton::clicked, this, &TFacilityListForm::deleteSelected);
    connect(m_cancel, &QPushButton::clicked, this, &TFacilityListForm::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(m_open);
    side->addWidget(m_delete);
    side->addStretch();
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(m_grid, 1);
    panelLayout->addLayout(side);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);

    // Runs while the dialog is still being built, so a database error is reported before the
    // window appears.
    reload();
}

// Rebuilds the grid from the database. Rows read before a failure are still shown, and the error
// is reported only after endUpdate, so the grid is already filled while the message is up.
void TFacilityListForm::reload()
{
    std::optional<tavo::DbError> failure;
    const std::vector<tavo::FacilityListRow> rows = tavo::loadFacilityList(m_db, &failure);
    m_grid->beginUpdate();
    m_grid->clear();
    for (const tavo::FacilityListRow& facility : rows) {
        const int row = m_grid->addRow();
        // The two leading blanks are only padding for display, so this cell's text is not the
        // exact facility name.
        m_grid->setCellText(row, ColName, u"  "_s + facility.name);
        m_grid->setCellText(row, ColType, facility.typeName);
        m_grid->setCellText(row, ColRegDate, tavo::dateDisplay(facility.regDate));
        m_grid->setCellNumber(row, ColId, facility.id);
    }
    m_grid->endUpdate();
    // A list cut short (a lost server, a damaged table) is never shown as
    // if it were all there is.
    if (failure)
        tavo::Messages::databaseError(*failure);
}

// Gives -1 when no row is marked, so callers that need a real facility check with
// refuseWithoutMark first.
int TFacilityListForm::selectedFacilityId() const
{
    // A click selects and marks its row together; when the keyboard has moved
    // the selection since, the checked row is still the one the user chose.
    const int row = m_grid->markedRow();
    return row >= 0 ? int(m_grid->cellNumber(row, ColId)) : -1;
}

// Returns true when the action must stop, after telling the user to choose a facility.
bool TFacilityListForm::refuseWithoutMark() const
{
    if (m_grid->markedRow() >= 0)
        return false;
    tavo::Messages::information(u"시설물을 선택하세요."_s, u"시설물 선택"_s);
    return true;
}

// Accepting leaves the mark in the grid, so the identifier can still be read once the dialog has
// closed.
void TFacilityListForm::openSelected()
{
    if (!refuseWithoutMark())
        accept();
}

// The mark is checked before the question, so the user is never asked to confirm a deletion
// without a target and the -1 of selectedFacilityId doesn't reach deleteFacility. The list is
// reloaded after a success and after a database error alike.
void TFacilityListForm::deleteSelected()
{
    if (refuseWithoutMark())
        return;
    if (!tavo::Messages::question(u"시설물 삭제"_s, u"\r\n시설물을 삭제하시겠습니까?.\r\n"_s))
        return;
    try {
        tavo::deleteFacility(m_db, selectedFacilityId());
    } catch (const tavo::DbError& e) {
        // Rolled back: the reloaded list still shows the facility.
        tavo::Messages::databaseError(e);
    }
    reload();
}
