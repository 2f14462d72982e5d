/*
 * Shows the inspection times of one facility in a grid and runs the new, edit and delete actions
 * on them. The grid is a copy of the table: reload() rebuilds it whole, and an action finds its
 * record through the identifier kept in a hidden column. New and edit share runDialog(), which
 * gives the dialog a callback that writes to the database and reloads the list once the dialog has
 * closed. Deletion goes straight to the database after a question and reloads on success.
 */
#include "reference/InspTimesViewForm.h"

#include "common/CatalogueListUi.h"
#include "common/CommonUtils.h"
#include "common/GridWidget.h"
#include "common/Messages.h"
#include "db/DbError.h"
#include "reference/InspTimes.h"
#include "reference/InspTimesNewForm.h"

#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;
using tavo::GridColumn;
using tavo::GridWidget;

TInspectionTimesViewForm::TInspectionTimesViewForm(const QSqlDatabase& db, int facilityId,
                                                   QWidget* parent)
    : QDialog(parent), m_db(db), m_facilityId(facilityId)
{
    setObjectName(u"InspectionTimesViewForm"_s);
    setWindowTitle(u"점검차수"_s);
    resize(581, 318);

    GridColumn mark{.caption = u"선택"_s, .kind = tavo::ColumnKind::Check, .width = 30};
    mark.alignment = Qt::AlignCenter;
    GridColumn name{.caption = u"점검차수명"_s, .width = 162};
    GridColumn type{.caption = u"점검종류"_s};
    type.alignment = Qt::AlignCenter;
    GridColumn start{.caption = u"시작일"_s, .width = 70};
    start.alignment = Qt::AlignCenter;
    GridColumn end = start;
    end.caption = u"종료일"_s;
    // The hidden column carries the database identifier, so a row can be traced to its record
    // whatever its position or texts.
    GridColumn id{.kind = tavo::ColumnKind::Number};
    id.hidden = true;
    // The columns must stand in the order of the Column enum, since cells are written and read by
    // those numbers.
    const tavo::CatalogueList list = tavo::buildCatalogueList(
        *this,
        {.panel = u"pnlInspTimes"_s,
         .grid = u"ngInspTimes"_s,
         .newCaption = u"등  록(&N)"_s,
         .editCaption = u"수  정(&E)"_s,
         .deleteCaption = u"삭  제(&D)"_s},
        {mark, name, type, start, end, id}, ColMark);
    m_grid = list.grid;
    // The check box is the only mark; no selection is painted.
    m_grid->view()->setSelectionMode(QAbstractItemView::NoSelection);
    connect(list.add, &QPushButton::clicked, this, &TInspectionTimesViewForm::newInspectionTime);
    connect(list.edit, &QPushButton::clicked, this, &TInspectionTimesViewForm::editInspectionTime);
    connect(list.remove, &QPushButton::clicked, this,
            &TInspectionTimesViewForm::deleteInspectionTime);

    // The first reading happens during construction, so a database error is reported before the
    // window is shown.
    reload();
}

void TInspectionTimesViewForm::setDialogRunner(DialogRunner runner)
{
    m_runner = std::move(runner);
}

// Rows are cleared and added anew, so a row number taken before a reload may stand for another
// record afterwards.
void TInspectionTimesViewForm::reload()
{
    std::optional<tavo::DbError> failure;
    const std::vector<InspectionTimeData> times =
        tavo::loadInspectionTimes(m_db, m_facilityId, &failure);
    m_grid->beginUpdate();
    m_grid->clear();
    for (const InspectionTimeData& time : times) {
        const int row = m_grid->addRow();
        // The two blanks are a margin for display. They cannot reach the database, because editing
        // reads the name from there and not from the grid.
        m_grid->setCellText(row, ColName, u"  "_s + time.name);
        m_grid->setCellText(row, ColType, time.typeName);
        m_grid->setCellText(row, ColStart, tavo::dateDisplay(time.startDate));
        m_grid->setCellText(row, ColEnd, tavo::dateDisplay(time.endDate));
        m_grid->setCellNumber(row, ColId, time.id);
    }
    // The update is closed before an error is reported, so the rows that were read are in place by
    // then.
    m_grid->endUpdate();
    // A list cut short is never shown as if it were all there is.
    if (failure)
        tavo::Messages::databaseError(*failure);
}

int TInspectionTimesViewForm::idOfRow(int row) const
{
    return int(m_grid->cellNumber(row, ColId));
}

void TInspectionTimesViewForm::runDialog(TInspectionTimesNewForm& dialog)
{
    // Stored by the dialog's OK, so that a failed store keeps what was typed.
    dialog.setStore([this, &dialog] {
        try {
            // The dialog's own test decides, not the mode alone: edit mode with a negative
            // identifier stores a new record.
            if (dialog.isEditMode()) {
                tavo::updateInspectionTime(m_db, dialog.inspTimeId(), m_facilityId,
                                           dialog.fields());
            } else {
                tavo::storeNewInspectionTime(m_db, m_facilityId, dialog.fields());
            }
            return true;
        } catch (const tavo::DbError& e) {
            tavo::Messages::databaseError(e, dialog.windowTitle());
            return false;
        }
    });
    // The runner's result is not needed here, as the callback has already stored the values by the
    // time the dialog closes with OK.
    if (m_runner)
        m_runner(dialog);
    else
        dialog.exec();
    // Reloading after a cancel too brings in what other users have changed meanwhile.
    reload();
}

void TInspectionTimesViewForm::newInspectionTime()
{
    TInspectionTimesNewForm dialog(m_db, m_facilityId, TInspectionTimesNewForm::Mode::New, -1,
                                   this);
    runDialog(dialog);
}

void TInspectionTimesViewForm::editInspectionTime()
{
    const int row = m_grid->markedRow();
    // A negative row means that no row is marked.
    if (row < 0)
        return;
    TInspectionTimesNewForm dialog(m_db, m_facilityId, TInspectionTimesNewForm::Mode::Edit,
                                   idOfRow(row), this);
    runDialog(dialog);
}

void TInspectionTimesViewForm::deleteInspectionTime()
{
    const int row = m_grid->markedRow();
    if (row < 0)
        return;
    if (!tavo::Messages::question(tavo::InspectionTimeDeleteTitle,
                                  tavo::InspectionTimeDeleteQuestion))
        return;
    try {
        tavo::deleteInspectionTime(m_db, m_facilityId, idOfRow(row));
    } catch (const tavo::DbError& e) {
        // Rolled back: the list still shows what the table holds.
        tavo::Messages::databaseError(e);
        // Leaving here skips the reload, so the rows and the mark stay as they were.
        return;
    }
    reload();
}
