#pragma once

#include "common/GridWidget.h"

#include <QList>
#include <QString>

class QDialog;
class QFrame;
class QPushButton;

namespace tavo {

// Object names and captions of a catalogue window's list and its three row
// buttons; OK and Cancel are the same in every catalogue window.
struct CatalogueListNames
{
    QString panel;
    QString grid;
    QString newCaption;
    QString editCaption;
    QString deleteCaption;
};

// The controls a catalogue window wires to its own actions.
struct CatalogueList
{
    QFrame* panel = nullptr;
    GridWidget* grid = nullptr;
    QPushButton* add = nullptr;
    QPushButton* edit = nullptr;
    QPushButton* remove = nullptr;
};

// Lays out a catalogue window: a framed panel with the grid and the New, Edit
// and Delete buttons beside it, OK and Cancel below (they accept and reject
// the dialog). The grid gets the columns, a toggled check mark in markColumn
// and grid lines; the window keeps its own selection look and actions.
CatalogueList buildCatalogueList(QDialog& dialog, const CatalogueListNames& names,
                                 const QList<GridColumn>& columns, int markColumn);

} // namespace tavo
