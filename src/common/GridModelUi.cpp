/*
 * Holds the grid's columns and rows and serves them to the view as a Qt table model. A column's
 * kind decides which field of a cell counts, and the text, number and store methods convert
 * between kinds. Changes are told at once or, while updating is above 0, gathered and told
 * together by finishUpdate. cellsChanged and the row and column changes also mark the sums stale,
 * and sum recomputes them when next asked. Cell access indexes the vectors unchecked, so row and
 * column numbers must be in range.
 */
#include "common/GridModelUi.h"

#include "common/NumberFormat.h"

#include <QBrush>
#include <QFont>

#include <cstring>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Ignores case and outer blanks, so " y " counts as checked; other text, such as "yes", does not.
bool textMeansChecked(const QString& text)
{
    const QString t = text.trimmed();
    return t == u"1"_s || t.compare(u"Y"_s, Qt::CaseInsensitive) == 0 ||
           t.compare(u"true"_s, Qt::CaseInsensitive) == 0;
}

} // namespace

// Fills in only the half that is missing: a number column set to AlignTop alone becomes right and
// top, while a horizontal choice of its own is kept.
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

// Gives one cell per column; the other methods index cells by column number and rely on it.
GridRow GridModel::newRow() const
{
    GridRow row;
    row.cells.resize(columns.size());
    return row;
}

QString GridModel::text(int r, int c) const
{
    const GridCell& cell = rows[std::size_t(r)].cells[std::size_t(c)];
    switch (columns[std::size_t(c)].kind) {
    case ColumnKind::Number:
        return generalFormat(cell.number);
    case ColumnKind::Check:
        return cell.checked ? u"1"_s : u"0"_s;
    default:
        return cell.text;
    }
}

// A check box counts as 1 or 0, so the sum of a check column is the number of ticked rows.
double GridModel::number(int r, int c) const
{
    const GridCell& cell = rows[std::size_t(r)].cells[std::size_t(c)];
    switch (columns[std::size_t(c)].kind) {
    case ColumnKind::Number:
        return cell.number;
    case ColumnKind::Check:
        return cell.checked ? 1 : 0;
    default:
        return parseNumber(cell.text);
    }
}

QString GridModel::display(int r, int c) const
{
    const GridColumn& column = columns[std::size_t(c)];
    if (column.kind == ColumnKind::Number)
        return formatNumber(rows[std::size_t(r)].cells[std::size_t(c)].number, column.mask);
    if (column.kind == ColumnKind::Check)
        return {};
    return rows[std::size_t(r)].cells[std::size_t(c)].text;
}

// The store methods write the cell and return whether it changed; they check no edit right and
// send no signal. The caller has to call cellsChanged, as setData does, or views and sums stay
// old.
bool GridModel::storeText(int r, int c, const QString& value)
{
    GridCell& cell = rows[std::size_t(r)].cells[std::size_t(c)];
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

// A value for another kind is passed on to the method of that kind. A text column gets
// generalFormat's text, and the chain ends there because each method writes its own kind itself.
bool GridModel::storeNumber(int r, int c, double value)
{
    GridCell& cell = rows[std::size_t(r)].cells[std::size_t(c)];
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

// On a number column true travels as "1" through storeText and parseNumber to storeNumber.
bool GridModel::storeChecked(int r, int c, bool value)
{
    GridCell& cell = rows[std::size_t(r)].cells[std::size_t(c)];
    if (columns[std::size_t(c)].kind != ColumnKind::Check)
        return storeText(r, c, value ? u"1"_s : u"0"_s);
    if (cell.checked == value)
        return false;
    cell.checked = value;
    return true;
}

// A row with ownEditable uses its own set in place of the column flags, so an empty set locks the
// whole row even where the columns are editable.
bool GridModel::isEditable(int r, int c) const
{
    const GridRow& row = rows[std::size_t(r)];
    if (row.ownEditable)
        return row.editable.contains(c);
    return columns[std::size_t(c)].editable;
}

bool GridModel::userCanToggle(const QModelIndex& index) const
{
    return index.isValid() && columns[std::size_t(index.column())].kind == ColumnKind::Check &&
           index.column() != markColumn && isEditable(index.row(), index.column());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row();
    const int c = index.column();
    const GridColumn& column = columns[std::size_t(c)];
    const GridCell& cell = rows[std::size_t(r)].cells[std::size_t(c)];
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

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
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

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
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

// The way in for user edits: it checks the edit right, which the store methods do not. It returns
// true also when the value was the same, and then sends no signal.
bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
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
        // Told first, so that a receiver of cellChanged reading a sum gets the new one.
        cellsChanged(r, c, r, c);
        emit m_grid->cellChanged(r, c);
    }
    return true;
}

// True asks the caller to send its own begin and end signals. During an update it returns false
// and opens one model reset that covers the later changes too: three inserts give a single
// beginResetModel, closed by finishUpdate.
bool GridModel::structureTold()
{
    if (updating == 0)
        return true;
    if (!m_resetOpen) {
        beginResetModel();
        m_resetOpen = true;
    }
    return false;
}

void GridModel::cellsChanged(int r1, int c1, int r2, int c2)
{
    sumsDirty = true;
    if (updating > 0) {
        m_dataPending = true;
        return;
    }
    emit dataChanged(index(r1, c1), index(r2, c2));
}

void GridModel::finishUpdate()
{
    // A reset makes the views read everything again, so pending cell changes need no signal of
    // their own. The flag is cleared before endResetModel, whose receivers may call resetColumns.
    if (m_resetOpen) {
        m_resetOpen = false;
        m_dataPending = false;
        currentRow = -1;
        endResetModel();
    } else if (m_dataPending) {
        m_dataPending = false;
        if (!rows.empty() && !columns.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    // setCurrentRow sends nothing during an update, so the row marks are refreshed here.
    if (rowIndicator && !rows.empty())
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

// at runs from 0 to the row count, the latter appending. With at 2 and count 3 the new rows are 2
// to 4, as Qt expects the last row inclusively.
void GridModel::insertRowsAt(int at, int count)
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

void GridModel::removeRowsAt(int at, int count)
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

// The rows go with the old columns, since their cells were sized for them. With a reset already
// open, a second beginResetModel must not be nested in it.
void GridModel::resetColumns(const QList<GridColumn>& set)
{
    if (m_resetOpen) {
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

void GridModel::setCurrentRow(int row)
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

// Recomputes the sums of all footer columns together when they are stale and otherwise answers
// from the cache. A column without footerSum gives 0.
double GridModel::sum(int c) const
{
    if (sumsDirty) {
        m_sums.assign(columns.size(), 0.0);
        for (std::size_t col = 0; col < columns.size(); ++col) {
            if (!columns[col].footerSum)
                continue;
            double total = 0;
            for (int r = 0; r < int(rows.size()); ++r)
                total += number(r, int(col));
            m_sums[col] = total;
        }
        sumsDirty = false;
    }
    return m_sums[std::size_t(c)];
}

} // namespace tavo
