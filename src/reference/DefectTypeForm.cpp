/*
 * Lists the defect types in a grid and changes them through a dialog or a delete question, reading
 * the list again after each such action. New and edit share one path: a local dialog is given a
 * store function, is run, and calls that function from its own OK. Edit and delete take the marked
 * row and turn it into an identifier through the last grid column. Database errors are caught here
 * and shown as messages.
 */
#include "reference/DefectTypeForm.h"

#include "common/CatalogueListUi.h"
#include "common/DefectTypeGridUi.h"
#include "common/GridWidget.h"
#include "common/Messages.h"
#include "db/DbError.h"
#include "reference/DefectTypeNewForm.h"
#include "reference/DefectTypes.h"

#include <QPushButton>

using namespace Qt::StringLiterals;
using tavo::GridColumn;
using tavo::GridWidget;

TDefectTypeForm::TDefectTypeForm(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(u"DefectTypeForm"_s);
    setWindowTitle(u"손상 타입"_s);
    setFixedSize(539, 311);

    GridColumn mark{.caption = u"선택"_s, .kind = tavo::ColumnKind::Check, .width = 40};
    mark.alignment = Qt::AlignCenter;
    GridColumn name{.caption = u"손상명"_s, .width = 178};
    GridColumn unit{.caption = u"단위"_s};
    unit.alignment = Qt::AlignCenter;
    // Copied after the alignment was set, so this column and the identifier column are centred
    // too.
    GridColumn evalType = unit;
    evalType.caption = u"평가유형"_s;
    GridColumn id = unit;
    id.caption = u"DEFECT_TYPE_ID"_s;
    // The columns have to stand in the order of the Column enum: the identifier is fifth, index 4,
    // which is where ColId makes idOfRow() look.
    const tavo::CatalogueList list = tavo::buildCatalogueList(
        *this,
        {.panel = u"pnlDefectTypes"_s,
         .grid = u"ngDefectType"_s,
         .newCaption = u"새 손상(&N)"_s,
         .editCaption = u"수 정(&E)"_s,
         .deleteCaption = u"삭 제(&D)"_s},
        {mark, name, unit, evalType, id}, ColMark);
    m_grid = list.grid;
    m_grid->setRowSelection(true);
    connect(list.add, &QPushButton::clicked, this, &TDefectTypeForm::newDefectType);
    connect(list.edit, &QPushButton::clicked, this, &TDefectTypeForm::editDefectType);
    connect(list.remove, &QPushButton::clicked, this, &TDefectTypeForm::deleteDefectType);

    reload();
}

void TDefectTypeForm::setDialogRunner(DialogRunner runner)
{
    m_runner = std::move(runner);
}

void TDefectTypeForm::reload()
{
    std::optional<tavo::DbError> failure;
    tavo::fillDefectTypeGrid(*m_grid, m_db, &failure);
    // A list cut short (a lost server, a damaged table) is never shown as
    // if it were all there is.
    if (failure)
        tavo::Messages::databaseError(*failure);
}

// The grid text is the only place a row's identifier is kept; text that is not a number would give
// 0.
int TDefectTypeForm::idOfRow(int row) const
{
    return m_grid->cellText(row, ColId).toInt();
}

bool TDefectTypeForm::runDialog(TDefectTypeNewForm& dialog)
{
    return m_runner ? m_runner(dialog) : dialog.exec() == QDialog::Accepted;
}

// The function holds the dialog by reference, which works because the dialog itself keeps the
// function and both callers keep the dialog alive while it runs. The exception has to end inside
// it, since it is called from a button's signal and must not pass through Qt's event loop; false
// tells the dialog to stay open.
void TDefectTypeForm::storeOnOk(TDefectTypeNewForm& dialog)
{
    // Stored by the dialog's OK, so that a failed store keeps what was typed;
    // the identifier is allocated only then, so a cancelled dialog takes none.
    dialog.setStore([this, &dialog] {
        try {
            if (dialog.isEditMode())
                tavo::updateDefectType(m_db, dialog.defectTypeId(), dialog.fields());
            else
                tavo::storeNewDefectType(m_db, dialog.fields());
            return true;
        } catch (const tavo::DbError& e) {
            tavo::Messages::databaseError(e, dialog.windowTitle());
            return false;
        }
    });
}

void TDefectTypeForm::newDefectType()
{
    TDefectTypeNewForm dialog(m_db, TDefectTypeNewForm::Mode::New, -1, this);
    storeOnOk(dialog);
    // The result is not needed, as the dialog's OK has already stored the fields. The list is read
    // again after a cancel as well.
    runDialog(dialog);
    reload();
}

void TDefectTypeForm::editDefectType()
{
    const int row = m_grid->markedRow();
    if (row < 0)
        return;
    // The identifier is taken before the dialog runs; the row number is not used after the reload,
    // when it could mean another defect type.
    TDefectTypeNewForm dialog(m_db, TDefectTypeNewForm::Mode::Edit, idOfRow(row), this);
    storeOnOk(dialog);
    runDialog(dialog);
    reload();
}

// A defect type in use comes back as a result, not as an exception, and gets its own message. The
// list is read again even when the question is declined or the deletion fails.
void TDefectTypeForm::deleteDefectType()
{
    const int row = m_grid->markedRow();
    if (row < 0)
        return;
    if (tavo::Messages::question(tavo::DefectTypeDeleteTitle, tavo::DefectTypeDeleteQuestion)) {
        try {
            if (tavo::deleteDefectType(m_db, idOfRow(row)) == tavo::DefectTypeDeletion::InUse)
                tavo::Messages::error(tavo::DefectTypeInUseMessage, tavo::DefectTypeDeleteTitle);
        } catch (const tavo::DbError& e) {
            tavo::Messages::databaseError(e);
        }
    }
    reload();
}
