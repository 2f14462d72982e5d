#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

class QTableView;

namespace tavo {

class GridModel;
class GridWidget;

// Draws the cells: as the style does, but a check box where its column
// aligns it rather than at the cell's left edge.
class GridCellPainter : public QStyledItemDelegate
{
public:
    GridCellPainter(GridModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model)
    {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    GridModel* m_model;
};

// The footer row: one cell under each visible column, kept in step with the
// columns' widths and the horizontal scroll position. A click on it is the
// grid's footerClicked().
class GridFooter : public QWidget
{
public:
    GridFooter(GridWidget* grid, GridModel* model, QTableView* view);

    // x of the first column's left edge at scroll position 0, in footer coordinates.
    int cellsLeft() const;
    int columnAt(int x) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    GridWidget* m_grid;
    GridModel* m_model;
    QTableView* m_view;
};

} // namespace tavo
