#pragma once

#include "common/GridWidget.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>

#include <vector>

namespace tavo {

struct GridCell
{
    QString text;
    double number = 0;
    bool checked = false;
    QColor tint;
};

struct GridRow
{
    std::vector<GridCell> cells;
    bool ownEditable = false;
    QList<int> editable;
    bool emphasized = false;
};

// The column's alignment with the defaults of its kind filled in: text and
// lists left, numbers right, checks centred, all vertically centred.
Qt::Alignment effectiveAlignment(const GridColumn& column);

// The cells, the column set-ups and the footer sums of a GridWidget. Changes
// made by the program go through the plain setters; Qt's setData() is reached
// only from the editors and check boxes, that is from the user.
class GridModel : public QAbstractTableModel
{
public:
    explicit GridModel(GridWidget* grid) : QAbstractTableModel(grid), m_grid(grid) {}

    std::vector<GridColumn> columns;
    std::vector<GridRow> rows;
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

    // --- values ---
    QString text(int r, int c) const;
    double number(int r, int c) const;
    QString display(int r, int c) const;
    // Store a value; true when the cell changed.
    bool storeText(int r, int c, const QString& value);
    bool storeNumber(int r, int c, double value);
    bool storeChecked(int r, int c, bool value);
    bool isEditable(int r, int c) const;
    // A check box the user may click: not the mark column, and editable.
    bool userCanToggle(const QModelIndex& index) const;

    // --- Qt model interface ---
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // --- change notification, batched between beginUpdate and endUpdate ---
    int updating = 0;
    void cellsChanged(int r1, int c1, int r2, int c2);
    // Tells the views at the end of an update bracket what changed inside it.
    void finishUpdate();
    void insertRowsAt(int at, int count);
    void removeRowsAt(int at, int count);
    void resetColumns(const QList<GridColumn>& set);
    void setCurrentRow(int row);

    // --- footer sums ---
    mutable bool sumsDirty = true;
    // The sum of column c over all rows, computed again after any change.
    double sum(int c) const;

private:
    GridRow newRow() const;
    // Before a change of the row count: true when the views are to be told
    // by the caller with begin/endInsertRows or begin/endRemoveRows.
    bool structureTold();

    GridWidget* m_grid;
    bool m_resetOpen = false;
    bool m_dataPending = false;
    mutable std::vector<double> m_sums;
};

} // namespace tavo
