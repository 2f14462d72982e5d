#pragma once

#include "common/GridPaintUi.h"

#include <QTableView>

namespace tavo {

// The editors of the cells by column kind: a line editor (numbers checked as
// typed), a drop-down list that ends the edit on a choice, and check boxes
// toggled by a click or the space key.
class GridDelegate : public GridCellPainter
{
public:
    using GridCellPainter::GridCellPainter;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

// The grid's table view, which can store and close an open editor on demand.
class GridView : public QTableView
{
public:
    using QTableView::QTableView;

    void commitOpenEditor();
};

} // namespace tavo
