#include "common/GridWidget.h"

#include "common/NumberFormat.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

struct Cell
{
    QString text;
    double number = 0;
    bool checked = false;
    QColor tint;
};

struct Row
{
    std::vector<Cell> cells;
    bool ownEditable = false;
    QList<int> editable;
    bool emphasized = false;
};

Qt::Alignment effectiveAlignment(const GridColumn& c)
{
    Qt::Alignment a = c.alignment;
    if (!(a & Qt::AlignHorizontal_Mask)) {
        switch (c.kind) {
        case ColumnKind::Number:
            a |= Qt::AlignRight;
            break;
        case ColumnKind::Check:
            a |= Qt::AlignHCenter;
            break;
        default:
            a |= Qt::AlignLeft;
        }
    }
    if (!(a & Qt::AlignVertical_Mask))
        a |= Qt::AlignVCenter;
    return a;
}

bool textMeansChecked(const QString& text)
{
    const QString t = text.trimmed();
    return t == u"1"_s || t.compare(u"Y"_s, Qt::CaseInsensitive) == 0 ||
           t.compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

// The cells, the column set-ups and the footer sums. Changes made by the
// program go through the plain setters; Qt's setData() is reached only from
// the editors and check boxes, that is from the user.
class GridModel : public QAbstractTableModel
{
public:
    explicit GridModel(GridWidget* grid) : QAbstractTableModel(grid), m_grid(grid) {}

    std::vector<GridColumn> columns;
    std::vector<Row> rows;
    int markColumn = -1;
    bool rowIndicator = false;
    int currentRow = -1;
    QString emphasisTip;

    bool validRow(int r) const { return r >= 0 && r < int(rows.size()); }
    bool validColumn(int c) const { return c >= 0 && c < int(columns.size()); }
    bool valid(int r, int c) const { return validRow(r) && validColumn(c); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(columns.size());
    }

    Row newRow() const
    {
        Row row;
        row.cells.resize(columns.size());
        return row;
    }

    // --- values ---

    QString text(int r, int c) const
    {
        const Cell& cell = rows[std::size_t(r)].cells[std::size_t(c)];
        switch (columns[std::size_t(c)].kind) {
        case ColumnKind::Number:
            return generalFormat(cell.number);
        case ColumnKind::Check:
            return cell.checked ? u"1"_s : u"0"_s;
        default:
            return cell.text;
        }
    }

    double number(int r, int c) const
    {
        const Cell& cell = rows[std::size_t(r)].cells[std::size_t(c)];
        switch (columns[std::size_t(c)].kind) {
        case ColumnKind::Number:
            return cell.number;
        case ColumnKind::Check:
            return cell.checked ? 1 : 0;
        default:
            return parseNumber(cell.text);
        }
    }

    QString display(int r, int c) const
    {
        const GridColumn& column = columns[std::size_t(c)];
        if (column.kind == ColumnKind::Number)
            return formatNumber(rows[std::size_t(r)].cells[std::size_t(c)].number, column.mask);
        if (column.kind == ColumnKind::Check)
            return {};
        return rows[std::size_t(r)].cells[std::size_t(c)].text;
    }

    // Stores a value given as text; true when the cell changed.
    bool storeText(int r, int c, const QString& value)
    {
        Cell& cell = rows[std::size_t(r)].cells[std::size_t(c)];
        switch (columns[std::size_t(c)].kind) {
        case ColumnKind::Number:
            return storeNumber(r, c, parseNumber(value));
        case ColumnKind::Check:
            return storeChecked(r, c, textMeansChecked(value));
        default:
            if (cell.text == value)
                return false;
            cell.text = value;
            return true;
        }
    }

    bool storeNumber(int r, int c, double value)
    {
        Cell& cell = rows[std::size_t(r)].cells[std::size_t(c)];
        switch (columns[std::size_t(c)].kind) {
        case ColumnKind::Number:
            // Compared bitwise so that 0 and -0 or a NaN still count as a change.
            if (std::memcmp(&cell.number, &value, sizeof value) == 0)
                return false;
            cell.number = value;
            return true;
        case ColumnKind::Check:
            return storeChecked(r, c, value != 0);
        default:
            return storeText(r, c, generalFormat(value));
        }
    }

    bool storeChecked(int r, int c, bool value)
    {
        Cell& cell = rows[std::size_t(r)].cells[std::size_t(c)];
        if (columns[std::size_t(c)].kind != ColumnKind::Check)
            return storeText(r, c, value ? u"1"_s : u"0"_s);
        if (cell.checked == value)
            return false;
        cell.checked = value;
        return true;
    }

    bool isEditable(int r, int c) const
    {
        const Row& row = rows[std::size_t(r)];
        if (row.ownEditable)
            return row.editable.contains(c);
        return columns[std::size_t(c)].editable;
    }

    // --- Qt model interface ---

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int r = index.row();
        const int c = index.column();
        const GridColumn& column = columns[std::size_t(c)];
        const Cell& cell = rows[std::size_t(r)].cells[std::size_t(c)];
        switch (role) {
        case Qt::DisplayRole:
            return column.kind == ColumnKind::Check ? QVariant() : QVariant(display(r, c));
        case Qt::EditRole:
            if (column.kind == ColumnKind::Check)
                return cell.checked;
            return text(r, c);
        case Qt::CheckStateRole:
            if (column.kind == ColumnKind::Check)
                return cell.checked ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::TextAlignmentRole:
            return int(effectiveAlignment(column));
        case Qt::FontRole:
            if (rows[std::size_t(r)].emphasized) {
                QFont bold = m_grid->font();
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ToolTipRole:
            return rows[std::size_t(r)].emphasized ? QVariant(emphasisTip) : QVariant();
        case Qt::BackgroundRole:
            if (cell.tint.isValid())
                return QBrush(cell.tint);
            if (column.shaded)
                return QBrush(GridWidget::shadeColor());
            return {};
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal) {
            if (role == Qt::DisplayRole && validColumn(section))
                return columns[std::size_t(section)].caption;
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignCenter);
            return {};
        }
        if (role == Qt::DisplayRole)
            return rowIndicator && section == currentRow ? u"\u25B8"_s : QString();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const ColumnKind kind = columns[std::size_t(index.column())].kind;
        // Check boxes have no editor: the delegate toggles them on a click.
        if (kind != ColumnKind::Check && isEditable(index.row(), index.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool userCanToggle(const QModelIndex& index) const
    {
        return index.isValid() && columns[std::size_t(index.column())].kind == ColumnKind::Check &&
               index.column() != markColumn && isEditable(index.row(), index.column());
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid())
            return false;
        const int r = index.row();
        const int c = index.column();
        bool changed = false;
        if (role == Qt::CheckStateRole) {
            if (!userCanToggle(index))
                return false;
            changed = storeChecked(r, c, value.value<Qt::CheckState>() == Qt::Checked);
        } else if (role == Qt::EditRole) {
            if (!isEditable(r, c) || columns[std::size_t(c)].kind == ColumnKind::Check)
                return false;
            changed = storeText(r, c, value.toString());
        } else {
            return false;
        }
        if (changed) {
            cellsChanged(r, c, r, c);
            emit m_grid->cellChanged(r, c);
        }
        return true;
    }

    // --- change notification, batched between beginUpdate and endUpdate ---

    int updating = 0;
    bool resetOpen = false;
    bool dataPending = false;

    // Before a change of the row count: true when the views are to be told
    // by the caller with begin/endInsertRows or begin/endRemoveRows.
    bool structureTold()
    {
        if (updating == 0)
            return true;
        if (!resetOpen) {
            beginResetModel();
            resetOpen = true;
        }
        return false;
    }

    void cellsChanged(int r1, int c1, int r2, int c2)
    {
        sumsDirty = true;
        if (updating > 0) {
            dataPending = true;
            return;
        }
        emit dataChanged(index(r1, c1), index(r2, c2));
    }

    void finishUpdate()
    {
        if (resetOpen) {
            resetOpen = false;
            dataPending = false;
            currentRow = -1;
            endResetModel();
        } else if (dataPending) {
            dataPending = false;
            if (!rows.empty() && !columns.empty())
                emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
        if (rowIndicator && !rows.empty())
            emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    }

    void insertRowsAt(int at, int count)
    {
        if (count <= 0)
            return;
        const bool tell = structureTold();
        if (tell)
            beginInsertRows({}, at, at + count - 1);
        rows.insert(rows.begin() + at, std::size_t(count), newRow());
        sumsDirty = true;
        if (tell)
            endInsertRows();
    }

    void removeRowsAt(int at, int count)
    {
        if (count <= 0)
            return;
        const bool tell = structureTold();
        if (tell)
            beginRemoveRows({}, at, at + count - 1);
        rows.erase(rows.begin() + at, rows.begin() + at + count);
        sumsDirty = true;
        if (tell)
            endRemoveRows();
    }

    void resetColumns(const QList<GridColumn>& set)
    {
        if (resetOpen) {
            columns.assign(set.begin(), set.end());
            rows.clear();
        } else {
            beginResetModel();
            columns.assign(set.begin(), set.end());
            rows.clear();
            endResetModel();
        }
        sumsDirty = true;
    }

    void setCurrentRow(int row)
    {
        const int old = currentRow;
        currentRow = row;
        if (!rowIndicator || updating > 0)
            return;
        if (validRow(old))
            emit headerDataChanged(Qt::Vertical, old, old);
        if (validRow(row))
            emit headerDataChanged(Qt::Vertical, row, row);
    }

    // --- footer sums ---

    mutable bool sumsDirty = true;
    mutable std::vector<double> sums;

    double sum(int c) const
    {
        if (sumsDirty) {
            sums.assign(columns.size(), 0.0);
            for (std::size_t col = 0; col < columns.size(); ++col) {
                if (!columns[col].footerSum)
                    continue;
                double total = 0;
                for (int r = 0; r < int(rows.size()); ++r)
                    total += number(r, int(col));
                sums[col] = total;
            }
            sumsDirty = false;
        }
        return sums[std::size_t(c)];
    }

private:
    GridWidget* m_grid;
};

namespace {

// Editors by column kind and check boxes drawn where the column aligns them.
class GridDelegate : public QStyledItemDelegate
{
public:
    GridDelegate(GridModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        const GridColumn& column = m_model->columns[std::size_t(index.column())];
        if (column.kind == ColumnKind::List) {
            auto* combo = new QComboBox(parent);
            combo->addItems(column.items);
            auto* self = const_cast<GridDelegate*>(this);
            // A choice ends the edit at once, as a drop-down cell does.
            QObject::connect(combo, &QComboBox::activated, combo, [self, combo] {
                emit self->commitData(combo);
                emit self->closeEditor(combo);
            });
            return combo;
        }
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (column.kind == ColumnKind::Number) {
            if (auto* line = qobject_cast<QLineEdit*>(editor)) {
                static const QRegularExpression number(
                    u"[-+]?[0-9,]*\\.?[0-9]*([eE][-+]?[0-9]*)?"_s);
                line->setValidator(new QRegularExpressionValidator(number, line));
                line->setAlignment(effectiveAlignment(column) & Qt::AlignHorizontal_Mask);
            }
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString()));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Closing the list without a choice keeps the cell as it was.
            if (combo->currentIndex() >= 0)
                model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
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
        const bool checked = opt.checkState == Qt::Checked;

        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        QStyleOptionViewItem box(opt);
        box.rect = QStyle::alignedRect(opt.direction, effectiveAlignment(column), indicator.size(),
                                       opt.rect);
        box.state = (opt.state & ~(QStyle::State_On | QStyle::State_Off | QStyle::State_HasFocus)) |
                    (checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (m_model->columns[std::size_t(index.column())].kind != ColumnKind::Check)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        if (!m_model->userCanToggle(index))
            return false;
        bool toggle = false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            toggle = mouse->button() == Qt::LeftButton &&
                     option.rect.contains(mouse->position().toPoint());
            break;
        }
        case QEvent::MouseButtonDblClick:
            return true; // the first click of the pair toggled already
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
            break;
        }
        default:
            return false;
        }
        if (!toggle)
            return false;
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    GridModel* m_model;
};

} // namespace

class GridView : public QTableView
{
public:
    using QTableView::QTableView;

    void commitOpenEditor()
    {
        if (state() != EditingState)
            return;
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

// The footer row: one cell under each visible column, kept in step with the
// columns' widths and the horizontal scroll position.
class GridFooter : public QWidget
{
public:
    GridFooter(GridWidget* grid, GridModel* model, QTableView* view)
        : QWidget(grid), m_grid(grid), m_model(model), m_view(view)
    {
        setFixedHeight(fontMetrics().height() + 8);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // x of the first column's left edge at scroll position 0, in footer coordinates.
    int cellsLeft() const
    {
        int x = m_view->geometry().left() + m_view->frameWidth();
        if (!m_view->verticalHeader()->isHidden())
            x += m_view->verticalHeader()->width();
        return x;
    }

    int columnAt(int x) const
    {
        const int left = cellsLeft();
        if (x < left || x >= m_view->geometry().right() - m_view->frameWidth())
            return -1;
        return m_view->horizontalHeader()->logicalIndexAt(x - left);
    }

protected:
    void paintEvent(QPaintEvent*) override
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
            const int x = left + header->sectionViewportPosition(c);
            const int w = header->sectionSize(c);
            if (x > right || x + w < left)
                continue;
            const QRect cell(x, 0, w, height() - 1);
            p.setPen(line);
            p.drawLine(cell.topRight(), cell.bottomRight());
            const GridColumn& column = m_model->columns[std::size_t(c)];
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

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            emit m_grid->footerClicked(columnAt(event->position().toPoint().x()));
    }

private:
    GridWidget* m_grid;
    GridModel* m_model;
    QTableView* m_view;
};

// ---------------------------------------------------------------------------

GridWidget::GridWidget(QWidget* parent) : QWidget(parent)
{
    m_model = new GridModel(this);
    m_view = new GridView(this);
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
    setFocusProxy(m_view);

    QScrollBar* own = m_view->horizontalScrollBar();
    // Queued: the range changes while the layout is placing the view, and
    // showing the bar from there would leave the layout's positions stale.
    connect(own, &QScrollBar::rangeChanged, this, &GridWidget::syncScrollBar, Qt::QueuedConnection);
    connect(own, &QScrollBar::valueChanged, m_scrollBar, &QScrollBar::setValue);
    connect(m_scrollBar, &QScrollBar::valueChanged, own, &QScrollBar::setValue);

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
        header->resizeSection(c, column.width >= 0 ? column.width : header->defaultSectionSize());
        m_view->setColumnHidden(c, column.hidden);
    }
    fitColumns(0, columnCount() - 1);
    m_footer->update();
}

void GridWidget::fitColumns(int first, int last)
{
    QHeaderView* header = m_view->horizontalHeader();
    const QFontMetrics metrics = m_footer->fontMetrics();
    for (int c = std::max(first, 0); c <= std::min(last, columnCount() - 1); ++c) {
        const GridColumn& column = m_model->columns[std::size_t(c)];
        if (column.hidden)
            continue;
        // The caption with the header's margins on both sides.
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        int need = header->fontMetrics().boundingRect(QRect(), Qt::AlignCenter, column.caption).width() +
                   4 * margin;
        need = std::max(need, static_cast<QAbstractItemView*>(m_view)->sizeHintForColumn(c));
        const QString footer = footerText(c);
        if (isFooterVisible() && !footer.isEmpty()) {
            // The footer cell's margins and icon, as it paints them.
            int footerNeed = metrics.horizontalAdvance(footer) + 8;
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
    static const GridColumn none;
    return m_model->validColumn(column) ? m_model->columns[std::size_t(column)] : none;
}

void GridWidget::setColumnCaption(int column, const QString& caption)
{
    if (!m_model->validColumn(column))
        return;
    m_model->columns[std::size_t(column)].caption = caption;
    emit m_model->headerDataChanged(Qt::Horizontal, column, column);
    fitColumns(column, column);
}

void GridWidget::setColumnWidth(int column, int width)
{
    if (!m_model->validColumn(column))
        return;
    m_model->columns[std::size_t(column)].width = width;
    QHeaderView* header = m_view->horizontalHeader();
    header->resizeSection(column, width >= 0 ? width : header->defaultSectionSize());
    fitColumns(column, column);
}

int GridWidget::columnWidth(int column) const
{
    return m_model->validColumn(column) ? m_view->columnWidth(column) : 0;
}

void GridWidget::setColumnAlignment(int column, Qt::Alignment alignment)
{
    if (!m_model->validColumn(column))
        return;
    m_model->columns[std::size_t(column)].alignment = alignment;
    m_view->viewport()->update();
    m_footer->update();
}

void GridWidget::setColumnHidden(int column, bool hidden)
{
    if (!m_model->validColumn(column))
        return;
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
    const int row = rowCount();
    m_model->insertRowsAt(row, 1);
    return row;
}

void GridWidget::insertRow(int row)
{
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
    rows = std::max(0, rows);
    if (rows > rowCount())
        m_model->insertRowsAt(rowCount(), rows - rowCount());
    else if (rows < rowCount())
        m_model->removeRowsAt(rows, rowCount() - rows);
}

void GridWidget::clear()
{
    m_model->removeRowsAt(0, rowCount());
}

// --- Editability per row -----------------------------------------------------

void GridWidget::setRowEditableColumns(int row, const QList<int>& columns)
{
    if (!m_model->validRow(row))
        return;
    Row& r = m_model->rows[std::size_t(row)];
    r.ownEditable = true;
    r.editable = columns;
}

void GridWidget::clearRowEditableColumns(int row)
{
    if (!m_model->validRow(row))
        return;
    Row& r = m_model->rows[std::size_t(row)];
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
    if (notify == Emit::Yes)
        Q_EMIT cellChanged(row, column);
}

void GridWidget::setCellText(int row, int column, const QString& text, Emit notify)
{
    if (!m_model->valid(row, column))
        return;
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
    firstColumn = std::max(0, firstColumn);
    lastColumn = std::min(columnCount() - 1, lastColumn);
    if (firstColumn > lastColumn)
        return;
    for (int c = firstColumn; c <= lastColumn; ++c)
        m_model->rows[std::size_t(row)].cells[std::size_t(c)].tint = color;
    m_model->cellsChanged(row, firstColumn, row, lastColumn);
}

void GridWidget::clearCellTint(int row, int column)
{
    setCellTint(row, column, QColor());
}

QColor GridWidget::cellBackground(int row, int column) const
{
    if (!m_model->valid(row, column))
        return {};
    const QBrush brush = m_model->index(row, column).data(Qt::BackgroundRole).value<QBrush>();
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

void GridWidget::setEmphasizedRow(int row, const QString& toolTip)
{
    m_model->emphasisTip = toolTip;
    for (int r = 0; r < rowCount(); ++r) {
        Row& each = m_model->rows[std::size_t(r)];
        const bool emphasized = r == row;
        if (each.emphasized != emphasized) {
            each.emphasized = emphasized;
            m_model->cellsChanged(r, 0, r, columnCount() - 1);
        }
    }
}

int GridWidget::emphasizedRow() const
{
    for (int r = 0; r < rowCount(); ++r) {
        if (m_model->rows[std::size_t(r)].emphasized)
            return r;
    }
    return -1;
}

// --- Footer ------------------------------------------------------------------

void GridWidget::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
    m_view->setHorizontalScrollBarPolicy(visible ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    syncScrollBar();
    if (visible)
        fitColumns(0, columnCount() - 1);
}

void GridWidget::syncScrollBar()
{
    const QScrollBar* own = m_view->horizontalScrollBar();
    m_scrollBar->setRange(own->minimum(), own->maximum());
    m_scrollBar->setPageStep(own->pageStep());
    m_scrollBar->setSingleStep(own->singleStep());
    m_scrollBar->setValue(own->value());
    m_scrollBar->setVisible(isFooterVisible() && own->maximum() > own->minimum());
}

bool GridWidget::isFooterVisible() const
{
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
    m_model->sumsDirty = true;
    m_footer->update();
}

QString GridWidget::footerText(int column) const
{
    if (!m_model->validColumn(column))
        return {};
    const GridColumn& c = m_model->columns[std::size_t(column)];
    return c.footerSum ? generalFormat(m_model->sum(column)) : c.footer;
}

// --- Marking -----------------------------------------------------------------

void GridWidget::setMarkColumn(int column, MarkMode mode)
{
    const bool valid = m_model->validColumn(column) && mode != MarkMode::None;
    m_markColumn = valid ? column : -1;
    m_markMode = valid ? mode : MarkMode::None;
    m_model->markColumn = m_markColumn;
}

int GridWidget::markedRow() const
{
    if (m_markColumn < 0)
        return -1;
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
    const bool mark = m_markMode == MarkMode::Select || !isChecked(row, m_markColumn);
    for (int r = 0; r < rowCount(); ++r)
        m_model->storeChecked(r, m_markColumn, mark && r == row);
    m_model->cellsChanged(0, m_markColumn, rowCount() - 1, m_markColumn);
    emit markChanged(mark ? row : -1);
}

// --- Selection -----------------------------------------------------------------

int GridWidget::selectedRow() const
{
    const QModelIndex current = m_view->currentIndex();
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
        selection->clear();
        return;
    }
    if (!m_model->validColumn(column))
        column = selectedColumn();
    if (!m_model->validColumn(column) || m_view->isColumnHidden(column)) {
        column = 0;
        while (column < columnCount() - 1 && m_view->isColumnHidden(column))
            ++column;
    }
    const QModelIndex index = m_model->index(row, column);
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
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
    m_footer->update();
}

// --- Painting ------------------------------------------------------------------

void GridWidget::beginUpdate()
{
    if (m_model->updating++ == 0)
        m_view->setUpdatesEnabled(false);
}

void GridWidget::endUpdate()
{
    if (m_model->updating == 0)
        return;
    if (--m_model->updating > 0)
        return;
    const bool hadCurrent = m_view->currentIndex().isValid();
    m_model->finishUpdate();
    // A reset drops the current cell without a word from the selection model.
    if (hadCurrent && !m_view->currentIndex().isValid())
        emit cellSelected(-1, -1);
    if (m_layoutPending)
        applyColumnLayout();
    else
        fitColumns(0, columnCount() - 1);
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
    return m_view;
}

QWidget* GridWidget::footerWidget() const
{
    return m_footer;
}

} // namespace tavo
