/*
 * Paints the grid's check box cells and its footer row. Cells outside check columns go to the
 * standard delegate; for check columns the style draws an empty cell first and the box is laid
 * over it at the column's alignment. The footer holds no positions of its own: painting and hit
 * testing both ask the view's header, so widths, hidden columns and scrolling agree with the cells
 * above.
 */
#include "common/GridPaintUi.h"

#include "common/GridModelUi.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace tavo {

void GridCellPainter::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const GridColumn& column = m_model->columns[std::size_t(index.column())];
    if (column.kind != ColumnKind::Check) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect indicator =
        style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
    // The tick is read from the option once and handed to the box drawn separately below.
    const bool checked = opt.checkState == Qt::Checked;

    // Without this the style would draw its own box at the cell's edge as well; what remains is
    // the background, selection and focus.
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QStyleOptionViewItem box(opt);
    box.rect =
        QStyle::alignedRect(opt.direction, effectiveAlignment(column), indicator.size(), opt.rect);
    // The item's on/off bits are replaced by the tick, and focus is dropped because the cell
    // itself has already shown it.
    box.state = (opt.state & ~(QStyle::State_On | QStyle::State_Off | QStyle::State_HasFocus)) |
                (checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

GridFooter::GridFooter(GridWidget* grid, GridModel* model, QTableView* view)
    : QWidget(grid), m_grid(grid), m_model(model), m_view(view)
{
    setFixedHeight(fontMetrics().height() + 8);
    // Qt no longer clears the background with this attribute, so paintEvent() must fill the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int GridFooter::cellsLeft() const
{
    int x = m_view->geometry().left() + m_view->frameWidth();
    if (!m_view->verticalHeader()->isHidden())
        x += m_view->verticalHeader()->width();
    return x;
}

int GridFooter::columnAt(int x) const
{
    const int left = cellsLeft();
    // Clicks over the row header or the frame belong to no column.
    if (x < left || x >= m_view->geometry().right() - m_view->frameWidth())
        return -1;
    return m_view->horizontalHeader()->logicalIndexAt(x - left);
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    const QColor line = palette().color(QPalette::Mid);
    p.setPen(line);
    p.drawLine(0, height() - 1, width(), height() - 1);

    const int left = cellsLeft();
    const int right = m_view->geometry().right() - m_view->frameWidth();
    p.setClipRect(QRect(left, 0, std::max(0, right - left + 1), height()));
    QHeaderView* header = m_view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (header->isSectionHidden(c))
            continue;
        // The viewport position already includes the scroll offset and is negative for a column
        // scrolled partly out to the left.
        const int x = left + header->sectionViewportPosition(c);
        const int w = header->sectionSize(c);
        if (x > right || x + w < left)
            continue;
        const QRect cell(x, 0, w, height() - 1);
        p.setPen(line);
        p.drawLine(cell.topRight(), cell.bottomRight());
        const GridColumn& column = m_model->columns[std::size_t(c)];
        // GridWidget::fitColumns() reserves room for these margins and the icon; change them
        // together.
        QRect textRect = cell.adjusted(3, 0, -4, 0);
        if (!column.footerIcon.isNull()) {
            const int size = height() - 8;
            const QRect icon(textRect.left(), (height() - size) / 2, size, size);
            column.footerIcon.paint(&p, icon);
            textRect.setLeft(icon.right() + 3);
        }
        p.setPen(palette().color(QPalette::ButtonText));
        const QString text = m_grid->footerText(c);
        p.drawText(textRect, int(effectiveAlignment(column)),
                   fontMetrics().elidedText(text, Qt::ElideRight, textRect.width()));
    }
}

void GridFooter::mousePressEvent(QMouseEvent* event)
{
    // A click outside the columns is reported too, with -1.
    if (event->button() == Qt::LeftButton)
        emit m_grid->footerClicked(columnAt(event->position().toPoint().x()));
}

} // namespace tavo
