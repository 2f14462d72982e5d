/*
 * Joins a table view, a footer row and a substitute scroll bar into one grid, and keeps the
 * model's data and the view in step. Setters check their indexes, write into the model and then
 * notify or repaint; bad indexes are ignored, and reading them gives an empty or neutral value.
 * Between beginUpdate() and endUpdate() column layout and fitting are put off, and the outermost
 * endUpdate() catches up on both. User clicks and moves of the current cell come back through the
 * view's signals and leave as the grid's own.
 */
#include "common/GridWidget.h"

#include "common/GridEditorsUi.h"
#include "common/GridModelUi.h"
#include "common/GridPaintUi.h"
#include "common/NumberFormat.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace tavo {

GridWidget::GridWidget(QWidget* parent) : QWidget(parent)
{
    m_model = new GridModel(this);
    m_view = new GridView(this);
    // The model must be set before the selection model is connected below, because setModel()
    // gives the view a new selection model.
    m_view->setModel(m_model);
    m_view->setItemDelegate(new GridDelegate(m_model, m_view));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_view->setWordWrap(false);
    m_view->setTabKeyNavigation(true);
    m_view->horizontalHeader()->setSectionsMovable(false);
    m_view->horizontalHeader()->setHighlightSections(false);
    // Uniform fixed rows keep the views fast with thousands of rows.
    QHeaderView* rowsHeader = m_view->verticalHeader();
    // Rows do not follow their contents: each has the font's height plus 6, so a 16 pixel font
    // gives rows of 22 pixels.
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setDefaultSectionSize(fontMetrics().height() + 6);
    rowsHeader->setFixedWidth(14);
    rowsHeader->setVisible(false);

    m_footer = new GridFooter(this, m_model, m_view);
    m_footer->setVisible(false);
    // With a footer the view's own horizontal scroll bar would sit between
    // the cells and their sums; a bar under the footer takes its place.
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    layout->addWidget(m_scrollBar);
    // Giving the grid the focus puts it on the table, so the keyboard works at once.
    setFocusProxy(m_view);

    QScrollBar* own = m_view->horizontalScrollBar();
    // Queued: the range changes while the layout is placing the view, and
    // showing the bar from there would leave the layout's positions stale.
    connect(own, &QScrollBar::rangeChanged, this, &GridWidget::syncScrollBar, Qt::QueuedConnection);
    // The two bars drive each other without a loop, since a scroll bar emits valueChanged only
    // when its value really changes.
    connect(own, &QScrollBar::valueChanged, m_scrollBar, &QScrollBar::setValue);
    connect(m_scrollBar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);

    // Shared by the signals below that can move or alter what the footer shows; while the footer
    // is not on screen the request is dropped.
    auto repaintFooter = [this] {
        if (m_footer->isVisible())
            m_footer->update();
    };
    QHeaderView* header = m_view->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, m_footer, repaintFooter);
    connect(header, &QHeaderView::geometriesChanged, m_footer, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, repaintFooter);
    connect(m_model, &QAbstractItemModel::dataChanged, m_footer, repaintFooter);
    // A changed value may need a wider column, for its cell or its footer sum.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // Inside an update bracket the fitting is left to endUpdate(), which does it once
                // for all columns instead of once per change.
                if (!isUpdating())
                    fitColumns(topLeft.column(), bottomRight.column());
            });
    connect(m_model, &QAbstractItemModel::rowsInserted, m_footer, repaintFooter);
    connect(m_model, &QAbstractItemModel::rowsRemoved, m_footer, repaintFooter);
    connect(m_model, &QAbstractItemModel::modelReset, m_footer, repaintFooter);

    connect(m_view, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { onClicked(index.row(), index.column()); });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        emit cellDoubleClicked(index.row(), index.column());
    });
    // The model learns of the new row before the signal goes out, so a listener already finds it
    // up to date. No current cell is reported as -1, -1.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                m_model->setCurrentRow(current.isValid() ? current.row() : -1);
                emit cellSelected(current.isValid() ? current.row() : -1,
                                  current.isValid() ? current.column() : -1);
            });
}

GridWidget::~GridWidget() = default;

QColor GridWidget::shadeColor()
{
    return QColor(240, 251, 255);
}

QColor GridWidget::tintColor()
{
    return QColor(192, 220, 192);
}

// --- Columns -----------------------------------------------------------------

void GridWidget::setColumns(const QList<GridColumn>& columns)
{
    // The new columns must be in place first, as the mark column is checked against them. With
    // mark column 4 and three new columns marking is switched off; a mark column still in range is
    // kept.
    m_model->resetColumns(columns);
    if (m_markColumn >= int(columns.size()))
        setMarkColumn(-1, MarkMode::None);
    // Inside an update bracket the header learns of the new columns only at its end.
    if (isUpdating())
        m_layoutPending = true;
    else
        applyColumnLayout();
}

void GridWidget::applyColumnLayout()
{
    m_layoutPending = false;
    QHeaderView* header = m_view->horizontalHeader();
    for (int c = 0; c < columnCount(); ++c) {
        const GridColumn& column = m_model->columns[std::size_t(c)];
        // A negative width stands for the header's default size. This is only the starting width,
        // which the fitting below may enlarge.
        header->resizeSection(c, column.width >= 0 ? column.width : header->defaultSectionSize());
        m_view->setColumnHidden(c, column.hidden);
    }
    fitColumns(0, columnCount() - 1);
    m_footer->update();
}

// Widens the columns first to last to the largest of caption, cell contents and footer text. It
// never narrows one, so a column keeps its width after a long value is replaced by a short one.
void GridWidget::fitColumns(int first, int last)
{
    QHeaderView* header = m_view->horizontalHeader();
    const QFontMetrics metrics = m_footer->fontMetrics();
    // The range is clamped here, so callers may pass 0 and columnCount() - 1 even without columns:
    // the last index is then -1 and the loop does not run.
    for (int c = std::max(first, 0); c <= std::min(last, columnCount() - 1); ++c) {
        const GridColumn& column = m_model->columns[std::size_t(c)];
        if (column.hidden)
            continue;
        // The caption with the header's margins on both sides.
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        // This overload measures a caption with line breaks by its widest line, where
        // horizontalAdvance() would treat it as a single line.
        int need = header->fontMetrics().boundingRect(QRect(), Qt::AlignCenter, column.caption).width() +
                   4 * margin;
        // Called through the base class because QTableView makes sizeHintForColumn() protected
        // while QAbstractItemView has it public.
        need = std::max(need, static_cast<QAbstractItemView*>(m_view)->sizeHintForColumn(c));
        const QString footer = footerText(c);
        if (isFooterVisible() && !footer.isEmpty()) {
            // The footer cell's margins and icon, as it paints them.
            int footerNeed = metrics.horizontalAdvance(footer) + 8;
            // The icon is the footer's height less 8, plus 3 for the gap. With a footer 24 pixels
            // high and a text of 40, the column needs 40 + 8 + 19 = 67.
            if (!column.footerIcon.isNull())
                footerNeed += m_footer->height() - 5;
            need = std::max(need, footerNeed);
        }
        if (need > header->sectionSize(c))
            header->resizeSection(c, need);
    }
}

int GridWidget::columnCount() const
{
    return int(m_model->columns.size());
}

const GridColumn& GridWidget::column(int column) const
{
    // An invalid index needs something to refer to that outlives the call, hence the static
    // default column.
    static const GridColumn none;
    return m_model->validColumn(column) ? m_model->columns[std::size_t(column)] : none;
}

void GridWidget::setColumnCaption(int column, const QString& caption)
{
    if (!m_model->validColumn(column))
        return;
    m_model->columns[std::size_t(column)].caption = caption;
    emit m_model->headerDataChanged(Qt::Horizontal, column, column);
    // Only a longer caption has an effect here; a shorter one leaves the width as it is.
    fitColumns(column, column);
}

void GridWidget::setColumnWidth(int column, int width)
{
    if (!m_model->validColumn(column))
        return;
    // The requested width is stored unchanged, so applyColumnLayout() starts from it again,
    // whatever the fitting makes of it now.
    m_model->columns[std::size_t(column)].width = width;
    QHeaderView* header = m_view->horizontalHeader();
    header->resizeSection(column, width >= 0 ? width : header->defaultSectionSize());
    // The requested width is thus a lower limit: asking for 20 where the caption needs 60 results
    // in 60.
    fitColumns(column, column);
}

int GridWidget::columnWidth(int column) const
{
    // This is the width on screen, which can exceed the one asked for and is 0 for a hidden
    // column.
    return m_model->validColumn(column) ? m_view->columnWidth(column) : 0;
}

void GridWidget::setColumnAlignment(int column, Qt::Alignment alignment)
{
    if (!m_model->validColumn(column))
        return;
    m_model->columns[std::size_t(column)].alignment = alignment;
    // Alignment changes no cell value, so a repaint is enough and the dataChanged handlers with
    // their fitting are not run.
    m_view->viewport()->update();
    m_footer->update();
}

void GridWidget::setColumnHidden(int column, bool hidden)
{
    if (!m_model->validColumn(column))
        return;
    // The flag is kept in the column as well as in the view, because applyColumnLayout() sets the
    // view's hidden columns from it.
    m_model->columns[std::size_t(column)].hidden = hidden;
    m_view->setColumnHidden(column, hidden);
    m_footer->update();
}

bool GridWidget::isColumnHidden(int column) const
{
    return m_model->validColumn(column) && m_view->isColumnHidden(column);
}

void GridWidget::setColumnEditable(int column, bool editable)
{
    if (m_model->validColumn(column))
        m_model->columns[std::size_t(column)].editable = editable;
}

void GridWidget::setEditableColumns(const QList<int>& columns)
{
    // The list replaces the earlier setting as a whole: with five columns, {1, 3} also makes 0, 2
    // and 4 not editable. Indexes without a column have no effect.
    for (int c = 0; c < columnCount(); ++c)
        m_model->columns[std::size_t(c)].editable = columns.contains(c);
}

bool GridWidget::isColumnEditable(int column) const
{
    return m_model->validColumn(column) && m_model->columns[std::size_t(column)].editable;
}

void GridWidget::setColumnShaded(int column, bool shaded)
{
    if (!m_model->validColumn(column))
        return;
    m_model->columns[std::size_t(column)].shaded = shaded;
    m_view->viewport()->update();
}

void GridWidget::setColumnMask(int column, const QString& mask)
{
    if (!m_model->validColumn(column))
        return;
    m_model->columns[std::size_t(column)].mask = mask;
    m_view->viewport()->update();
}

void GridWidget::setColumnItems(int column, const QStringList& items)
{
    if (m_model->validColumn(column))
        m_model->columns[std::size_t(column)].items = items;
}

// --- Rows --------------------------------------------------------------------

int GridWidget::rowCount() const
{
    return int(m_model->rows.size());
}

int GridWidget::addRow()
{
    // Taken before the insertion, the old row count is the index of the new last row.
    const int row = rowCount();
    m_model->insertRowsAt(row, 1);
    return row;
}

void GridWidget::insertRow(int row)
{
    // A row equal to the count is allowed and appends.
    if (row >= 0 && row <= rowCount())
        m_model->insertRowsAt(row, 1);
}

void GridWidget::removeRow(int row)
{
    if (m_model->validRow(row))
        m_model->removeRowsAt(row, 1);
}

void GridWidget::setRowCount(int rows)
{
    // Negative counts are treated as 0. Rows are added or removed at the end, so those that stay
    // keep their index and contents.
    rows = std::max(0, rows);
    if (rows > rowCount())
        m_model->insertRowsAt(rowCount(), rows - rowCount());
    else if (rows < rowCount())
        m_model->removeRowsAt(rows, rowCount() - rows);
}

void GridWidget::clear()
{
    // Only the rows go; the columns and their set-up remain.
    m_model->removeRowsAt(0, rowCount());
}

// --- Editability per row -----------------------------------------------------

void GridWidget::setRowEditableColumns(int row, const QList<int>& columns)
{
    if (!m_model->validRow(row))
        return;
    GridRow& r = m_model->rows[std::size_t(row)];
    // The flag, not the list's contents, records that the row has its own setting, so an empty
    // list differs from having none.
    r.ownEditable = true;
    r.editable = columns;
}

void GridWidget::clearRowEditableColumns(int row)
{
    if (!m_model->validRow(row))
        return;
    GridRow& r = m_model->rows[std::size_t(row)];
    r.ownEditable = false;
    r.editable.clear();
}

bool GridWidget::isCellEditable(int row, int column) const
{
    return m_model->valid(row, column) && m_model->isEditable(row, column);
}

// --- Cells -------------------------------------------------------------------

QString GridWidget::cellText(int row, int column) const
{
    return m_model->valid(row, column) ? m_model->text(row, column) : QString();
}

double GridWidget::cellNumber(int row, int column) const
{
    return m_model->valid(row, column) ? m_model->number(row, column) : 0.0;
}

bool GridWidget::isChecked(int row, int column) const
{
    // The kind is tested too, so a cell in a column of another kind never counts as checked.
    return m_model->valid(row, column) &&
           m_model->columns[std::size_t(column)].kind == ColumnKind::Check &&
           m_model->rows[std::size_t(row)].cells[std::size_t(column)].checked;
}

QString GridWidget::displayText(int row, int column) const
{
    return m_model->valid(row, column) ? m_model->display(row, column) : QString();
}

void GridWidget::emitChange(int row, int column, Emit notify)
{
    // The signal depends only on the caller's wish, not on whether the value differed. The setters
    // call this after storing, so a listener reads the new value.
    if (notify == Emit::Yes)
        Q_EMIT cellChanged(row, column);
}

void GridWidget::setCellText(int row, int column, const QString& text, Emit notify)
{
    if (!m_model->valid(row, column))
        return;
    // The views are told only of a real change, which spares repainting and fitting when the same
    // text is set again.
    if (m_model->storeText(row, column, text))
        m_model->cellsChanged(row, column, row, column);
    emitChange(row, column, notify);
}

void GridWidget::setCellNumber(int row, int column, double value, Emit notify)
{
    if (!m_model->valid(row, column))
        return;
    if (m_model->storeNumber(row, column, value))
        m_model->cellsChanged(row, column, row, column);
    emitChange(row, column, notify);
}

void GridWidget::setChecked(int row, int column, bool checked, Emit notify)
{
    if (!m_model->valid(row, column))
        return;
    if (m_model->storeChecked(row, column, checked))
        m_model->cellsChanged(row, column, row, column);
    emitChange(row, column, notify);
}

void GridWidget::setCellTint(int row, int column, const QColor& color)
{
    if (!m_model->valid(row, column))
        return;
    m_model->rows[std::size_t(row)].cells[std::size_t(column)].tint = color;
    m_model->cellsChanged(row, column, row, column);
}

void GridWidget::tintRow(int row, int firstColumn, int lastColumn, const QColor& color)
{
    if (!m_model->validRow(row))
        return;
    // Columns are clamped to the grid: -1 to 99 with five columns tints 0 to 4. The range is empty
    // when it lies outside or there are no columns, and then nothing is told to the views.
    firstColumn = std::max(0, firstColumn);
    lastColumn = std::min(columnCount() - 1, lastColumn);
    if (firstColumn > lastColumn)
        return;
    for (int c = firstColumn; c <= lastColumn; ++c)
        m_model->rows[std::size_t(row)].cells[std::size_t(c)].tint = color;
    // One notification covers the whole stretch rather than one for each cell.
    m_model->cellsChanged(row, firstColumn, row, lastColumn);
}

void GridWidget::clearCellTint(int row, int column)
{
    // An invalid colour is what stands for no tint.
    setCellTint(row, column, QColor());
}

QColor GridWidget::cellBackground(int row, int column) const
{
    if (!m_model->valid(row, column))
        return {};
    // Asking through the model's background role gives the colour the view is offered for the
    // cell, not just the stored tint. Where the model names no brush, the result is an invalid
    // colour.
    const QBrush brush = m_model->index(row, column).data(Qt::BackgroundRole).value<QBrush>();
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

void GridWidget::setEmphasizedRow(int row, const QString& toolTip)
{
    // There is one tip for the grid, replaced even when the emphasized row stays the same.
    m_model->emphasisTip = toolTip;
    for (int r = 0; r < rowCount(); ++r) {
        GridRow& each = m_model->rows[std::size_t(r)];
        // At most one row ends up emphasized, and a row outside the grid, such as -1, clears it.
        // Moving from row 2 to row 5 notifies just these two.
        const bool emphasized = r == row;
        if (each.emphasized != emphasized) {
            each.emphasized = emphasized;
            m_model->cellsChanged(r, 0, r, columnCount() - 1);
        }
    }
}

int GridWidget::emphasizedRow() const
{
    // The flag is part of the row's data, so the row is looked up here instead of being remembered
    // by an index that insertions could make stale.
    for (int r = 0; r < rowCount(); ++r) {
        if (m_model->rows[std::size_t(r)].emphasized)
            return r;
    }
    return -1;
}

// --- Footer ------------------------------------------------------------------

void GridWidget::setFooterVisible(bool visible)
{
    // The footer's state must change before syncScrollBar(), which decides from it whether to show
    // the substitute bar.
    m_footer->setVisible(visible);
    m_view->setHorizontalScrollBarPolicy(visible ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    syncScrollBar();
    // Footer texts count towards column widths only while the footer is shown, so they are first
    // taken into account now.
    if (visible)
        fitColumns(0, columnCount() - 1);
}

void GridWidget::syncScrollBar()
{
    const QScrollBar* own = m_view->horizontalScrollBar();
    // The range has to come before the value, as setValue() would clamp to the old range.
    m_scrollBar->setRange(own->minimum(), own->maximum());
    m_scrollBar->setPageStep(own->pageStep());
    m_scrollBar->setSingleStep(own->singleStep());
    m_scrollBar->setValue(own->value());
    m_scrollBar->setVisible(isFooterVisible() && own->maximum() > own->minimum());
}

bool GridWidget::isFooterVisible() const
{
    // Tests the hidden flag rather than isVisible(), which is false until the window is shown;
    // fitting must count the footer before that.
    return !m_footer->isHidden();
}

void GridWidget::setFooterCaption(int column, const QString& text, const QIcon& icon)
{
    if (!m_model->validColumn(column))
        return;
    m_model->columns[std::size_t(column)].footer = text;
    m_model->columns[std::size_t(column)].footerIcon = icon;
    m_footer->update();
}

void GridWidget::setFooterSum(int column, bool sum)
{
    if (!m_model->validColumn(column))
        return;
    m_model->columns[std::size_t(column)].footerSum = sum;
    // Sums are computed on demand, so it is enough to mark them out of date and let the next
    // footerText() fetch a new one.
    m_model->sumsDirty = true;
    m_footer->update();
}

QString GridWidget::footerText(int column) const
{
    if (!m_model->validColumn(column))
        return {};
    const GridColumn& c = m_model->columns[std::size_t(column)];
    // A sum takes precedence over the caption, which stays stored and reappears when the sum is
    // switched off.
    return c.footerSum ? generalFormat(m_model->sum(column)) : c.footer;
}

// --- Marking -----------------------------------------------------------------

void GridWidget::setMarkColumn(int column, MarkMode mode)
{
    // Column and mode are set or cleared together, so a mode other than None implies a column that
    // was valid. onClicked() relies on this. Ticks already in the cells are left alone.
    const bool valid = m_model->validColumn(column) && mode != MarkMode::None;
    m_markColumn = valid ? column : -1;
    m_markMode = valid ? mode : MarkMode::None;
    m_model->markColumn = m_markColumn;
}

int GridWidget::markedRow() const
{
    if (m_markColumn < 0)
        return -1;
    // With several rows ticked by the program, the topmost is returned.
    for (int r = 0; r < rowCount(); ++r) {
        if (isChecked(r, m_markColumn))
            return r;
    }
    return -1;
}

void GridWidget::onClicked(int row, int column)
{
    Q_UNUSED(column);
    if (m_markMode == MarkMode::None || !m_model->validRow(row))
        return;
    // Must be read before the loop overwrites the ticks. In Select mode a click always marks its
    // row; otherwise a click on a ticked row removes its tick, so clicking ticked row 3 leaves
    // none and reports -1.
    const bool mark = m_markMode == MarkMode::Select || !isChecked(row, m_markColumn);
    // Every row is written so that no earlier tick survives; the views then hear of the column
    // once.
    for (int r = 0; r < rowCount(); ++r)
        m_model->storeChecked(r, m_markColumn, mark && r == row);
    m_model->cellsChanged(0, m_markColumn, rowCount() - 1, m_markColumn);
    emit markChanged(mark ? row : -1);
}

// --- Selection -----------------------------------------------------------------

int GridWidget::selectedRow() const
{
    const QModelIndex current = m_view->currentIndex();
    // The row is checked against the model too, because within an update bracket the view may
    // still hold a current cell whose row has already been removed.
    return current.isValid() && m_model->validRow(current.row()) ? current.row() : -1;
}

int GridWidget::selectedColumn() const
{
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() && m_model->validColumn(current.column()) ? current.column() : -1;
}

void GridWidget::selectCell(int row, int column)
{
    QItemSelectionModel* selection = m_view->selectionModel();
    if (!m_model->validRow(row) || columnCount() == 0) {
        // Clears the current cell along with the selection, so a row such as -1 deselects
        // everything.
        selection->clear();
        return;
    }
    // An invalid column keeps the current one: with cell (2, 3) current, selecting (4, -1) goes to
    // (4, 3). Without a usable current column the first visible one is taken.
    if (!m_model->validColumn(column))
        column = selectedColumn();
    if (!m_model->validColumn(column) || m_view->isColumnHidden(column)) {
        column = 0;
        // The search stops at the last column even if that is hidden too, so the index stays
        // valid.
        while (column < columnCount() - 1 && m_view->isColumnHidden(column))
            ++column;
    }
    const QModelIndex index = m_model->index(row, column);
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    // The selection model knows nothing of the view's selection behaviour, so whole rows have to
    // be requested explicitly.
    if (m_view->selectionBehavior() == QAbstractItemView::SelectRows)
        flags |= QItemSelectionModel::Rows;
    selection->setCurrentIndex(index, flags);
    m_view->scrollTo(index);
}

void GridWidget::setRowSelection(bool wholeRows)
{
    m_view->setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows
                                           : QAbstractItemView::SelectItems);
}

void GridWidget::setRowIndicatorVisible(bool visible)
{
    m_model->rowIndicator = visible;
    m_view->verticalHeader()->setVisible(visible);
    // The row header shifts the cells sideways, and the footer takes its left edge from it.
    m_footer->update();
}

// --- Painting ------------------------------------------------------------------

void GridWidget::beginUpdate()
{
    // Brackets may be nested; only the outermost turns painting off.
    if (m_model->updating++ == 0)
        m_view->setUpdatesEnabled(false);
}

void GridWidget::endUpdate()
{
    // An unmatched call is ignored, which keeps the counter from going negative.
    if (m_model->updating == 0)
        return;
    // For two nested brackets the counter goes 2, 1, 0, and only the last call carries on. It is
    // then already 0, so isUpdating() is false during the work below.
    if (--m_model->updating > 0)
        return;
    // Has to be noted before finishUpdate(), which may reset the model.
    const bool hadCurrent = m_view->currentIndex().isValid();
    m_model->finishUpdate();
    // A reset drops the current cell without a word from the selection model.
    if (hadCurrent && !m_view->currentIndex().isValid())
        emit cellSelected(-1, -1);
    // Applying the layout includes the fitting, so just one of the two is needed.
    if (m_layoutPending)
        applyColumnLayout();
    else
        fitColumns(0, columnCount() - 1);
    // Painting resumes only after the widths are settled, so no intermediate state appears.
    m_view->setUpdatesEnabled(true);
    m_footer->update();
}

bool GridWidget::isUpdating() const
{
    return m_model->updating > 0;
}

void GridWidget::commitEdit()
{
    m_view->commitOpenEditor();
}

QTableView* GridWidget::view() const
{
    // The view remains a child of the grid, so callers must not delete it.
    return m_view;
}

QWidget* GridWidget::footerWidget() const
{
    return m_footer;
}

} // namespace tavo
