/*
 * Builds the controls shared by catalogue windows and returns those the caller still has to
 * connect. Widgets are created first, which fixes the tab order, and arranged afterwards. Qt's
 * parent chain makes the dialog their owner, so the returned pointers hold only while the dialog
 * lives.
 */
#include "common/CatalogueListUi.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

QPushButton* button(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // Enter in the grid must not press a button behind the user's back.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The dialog must not have a layout yet, as Qt refuses a second one.
CatalogueList buildCatalogueList(QDialog& dialog, const CatalogueListNames& names,
                                 const QList<GridColumn>& columns, int markColumn)
{
    CatalogueList list;
    list.panel = new QFrame(&dialog);
    list.panel->setObjectName(names.panel);
    list.panel->setFrameShape(QFrame::StyledPanel);

    list.grid = new GridWidget(list.panel);
    list.grid->setObjectName(names.grid);
    list.grid->setColumns(columns);
    list.grid->setMarkColumn(markColumn, GridWidget::MarkMode::Toggle);
    list.grid->view()->setShowGrid(true);

    // Created in tab order: the row buttons, then OK and Cancel.
    list.add = button(names.newCaption, u"btnNew"_s, list.panel);
    list.edit = button(names.editCaption, u"btnEdit"_s, list.panel);
    list.remove = button(names.deleteCaption, u"btnDelete"_s, list.panel);
    // OK and Cancel belong to the dialog instead of the panel and are connected here, so they are
    // not part of the returned list.
    QPushButton* ok = button(u"확 인(&O)"_s, u"btnOK"_s, &dialog);
    QPushButton* cancel = button(u"취 소(&C)"_s, u"btnCancel"_s, &dialog);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    auto* side = new QVBoxLayout;
    side->addWidget(list.add);
    side->addWidget(list.edit);
    side->addWidget(list.remove);
    // Takes the spare height, keeping the three buttons at the top.
    side->addStretch();
    auto* panelLayout = new QHBoxLayout(list.panel);
    // The stretch of 1 gives extra width to the grid, while the buttons keep theirs.
    panelLayout->addWidget(list.grid, 1);
    panelLayout->addLayout(side);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list.panel, 1);
    layout->addLayout(buttons);
    return list;
}

} // namespace tavo
