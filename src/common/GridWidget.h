#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QScrollBar;
class QTableView;

namespace tavo {

class GridModel;
class GridView;
class GridFooter;

// What a column holds and how a user edits it.
enum class ColumnKind
{
    Text,   // free text; edited in a line editor
    Number, // a double, shown through the column's mask; edited as a number
    Check,  // a check box; a click on the cell toggles it
    List,   // text chosen from the column's fixed items in a drop-down list
};

// The set-up of one column, given to GridWidget::setColumns(). Every field can
// also be changed later through the matching setter.
struct GridColumn
{
    QString caption{}; // header text
    ColumnKind kind = ColumnKind::Text;
    int width = -1;               // pixels; -1 keeps the grid's default width
    Qt::Alignment alignment = {}; // {}: text and lists left, numbers right, checks centred
    bool hidden = false;
    bool editable = false;  // columns are read-only unless opened
    bool shaded = false;    // light blue background, GridWidget::shadeColor()
    QString mask{};         // Number: display mask of formatNumber(); "" general form
    QStringList items{};    // List: the items offered
    QString footer{};       // fixed text of the footer cell, e.g. "  (합계)"
    QIcon footerIcon{};     // shown before the footer text or sum
    bool footerSum = false; // the footer cell shows the column's sum
};

// The table of every window: typed columns, per-cell colours, per-row
// editability, an optional footer row with sums, and one-row marking for the
// catalogue lists. Rows and columns count from 0. Out-of-range rows or columns
// are ignored by setters and give empty values from getters.
//
// Values. Each cell holds a value of its column's kind. Text and List cells
// hold a text (List cells may hold a text that is not among the items). Number
// cells hold a double, 0 in a new row. Check cells hold a flag.
//   - cellText() is the value as text: a Number cell gives generalFormat() of
//     its value (not the masked display), a Check cell "1" or "0".
//   - cellNumber() is the value as a double: a Text or List cell is read with
//     parseNumber(), a Check cell gives 1 or 0.
//   - setCellText() on a Number cell stores parseNumber() of the text; on a
//     Check cell it checks for "1", "Y" or "true" (any case).
//   - displayText() is what the cell shows: the masked text for numbers.
//
// Change signal. cellChanged(row, column) is emitted when the user changes a
// value (an editor committed with a different value, a check box toggled by a
// click or the space key) and when a setter is called with Emit::Yes. Setters
// called with the default Emit::No, structural changes (rows added, inserted,
// removed, cleared) and marking do not emit it. A slot may call setters with
// Emit::No freely; it is not re-entered by them.
//
// Editability. A cell accepts typing when its column is editable, unless its
// row has its own list of editable columns (setRowEditableColumns()), which
// then decides alone. Both can be changed at any time, also from a slot of
// cellSelected(), which runs before an editor can open on the new cell.
//
// Footer. When visible, a row below the cells shows for each column its footer
// text (and icon) and, for footerSum columns, the sum of cellNumber() over all
// rows as text in generalFormat() ("0" with no rows). The sums are always
// current: footerText() computes them on demand after any change. A click on
// the footer emits footerClicked(column), column -1 outside the columns.
//
// Marking. setMarkColumn(column, mode) makes a Check column the row mark of a
// catalogue list. A click on any cell of a row then:
//   - MarkMode::Select: clears every mark and marks the clicked row;
//   - MarkMode::Toggle: flips the clicked row's mark and clears every other
//     one, so clicking the marked row again leaves no row marked.
// Either way at most one row is marked through clicks; markChanged(row) tells
// the marked row after each such click (-1 when none). The mark column itself
// cannot be toggled otherwise by the user; setChecked() still sets it.
//
// Filling. Between beginUpdate() and endUpdate() (they nest) painting is
// suspended and the views are told about the new rows once, at the end; use it
// around every load of more than a few rows. Getters work as usual meanwhile.
// The selection and the current cell are lost when rows are added or removed
// inside such a bracket (cellSelected(-1, -1) tells so at endUpdate()).
//
// A step table, for example:
//
//     QList<GridColumn> c(3);
//     c[0] = {.caption = u"개별부재명"_s, .width = 200, .shaded = true,
//             .footer = u"  (합계)"_s};
//     c[1] = {.caption = u"중요도 % (W)"_s, .kind = ColumnKind::Number, .width = 100,
//             .editable = true, .mask = u",0.;-,0."_s, .footerSum = true};
//     c[2] = {.caption = u"indv_section_id"_s, .kind = ColumnKind::Number, .hidden = true};
//     grid->setColumns(c);
//     grid->setFooterVisible(true);
//     grid->beginUpdate();
//     grid->clear();
//     for (const Item& item : items) {
//         const int r = grid->addRow();
//         grid->setCellText(r, 0, item.name);
//         grid->setCellNumber(r, 1, item.priority);
//         grid->setCellNumber(r, 2, item.id);
//     }
//     grid->endUpdate();
//     connect(grid, &GridWidget::cellChanged, this, &Page::onCellChanged);
//     const QString sumOfW = grid->footerText(1);
//
// A catalogue list: column 0 a Check column, setRowSelection(true),
// setMarkColumn(0, GridWidget::MarkMode::Toggle), then markedRow().
class GridWidget : public QWidget
{
    Q_OBJECT
public:
    enum class Emit
    {
        No,
        Yes
    };
    Q_ENUM(Emit)
    enum class MarkMode
    {
        None,
        Select,
        Toggle
    };
    Q_ENUM(MarkMode)

    explicit GridWidget(QWidget* parent = nullptr);
    ~GridWidget() override;

    // Light blue of read-only columns (red 240, green 251, blue 255).
    static QColor shadeColor();
    // Light green of rows added by hand (red 192, green 220, blue 192).
    static QColor tintColor();

    // --- Columns -------------------------------------------------------
    // Replaces the columns and removes every row.
    void setColumns(const QList<GridColumn>& columns);
    int columnCount() const;
    // The column's set-up as last set (the width as set, not as the user dragged it).
    const GridColumn& column(int column) const;

    void setColumnCaption(int column, const QString& caption);
    // Columns are at least as wide as their caption, their footer text and the
    // cells in view need, however narrow they were set.
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const; // the current width on screen
    void setColumnAlignment(int column, Qt::Alignment alignment);
    void setColumnHidden(int column, bool hidden);
    bool isColumnHidden(int column) const;
    void setColumnEditable(int column, bool editable);
    // Opens exactly the listed columns for typing and closes all others.
    void setEditableColumns(const QList<int>& columns);
    bool isColumnEditable(int column) const;
    void setColumnShaded(int column, bool shaded);
    void setColumnMask(int column, const QString& mask);
    void setColumnItems(int column, const QStringList& items);

    // --- Rows ----------------------------------------------------------
    int rowCount() const;
    // Appends an empty row and returns its index.
    int addRow();
    // Inserts an empty row before row (row == rowCount() appends).
    void insertRow(int row);
    void removeRow(int row);
    // Sets the number of rows: new rows are appended empty, surplus rows removed.
    void setRowCount(int rows);
    // Removes every row; columns, footer texts and options stay.
    void clear();

    // --- Editability per row ------------------------------------------
    // From now on exactly these columns of row accept typing, whatever the
    // columns say; an empty list makes the row read-only.
    void setRowEditableColumns(int row, const QList<int>& columns);
    // Lets the row follow the columns' editability again.
    void clearRowEditableColumns(int row);
    bool isCellEditable(int row, int column) const;

    // --- Cells ---------------------------------------------------------
    QString cellText(int row, int column) const;
    double cellNumber(int row, int column) const;
    bool isChecked(int row, int column) const;
    QString displayText(int row, int column) const;

    void setCellText(int row, int column, const QString& text, Emit notify = Emit::No);
    void setCellNumber(int row, int column, double value, Emit notify = Emit::No);
    void setChecked(int row, int column, bool checked, Emit notify = Emit::No);

    // Colours one cell; the tint covers the column's shading.
    void setCellTint(int row, int column, const QColor& color = tintColor());
    // Colours columns first to last of a row.
    void tintRow(int row, int firstColumn, int lastColumn, const QColor& color = tintColor());
    void clearCellTint(int row, int column);
    // The background the cell is painted with: its tint, else the shading of
    // its column, else an invalid colour (the view's base colour).
    QColor cellBackground(int row, int column) const;

    // Sets one row in bold type with a tooltip over its cells, the others in
    // regular type; -1 marks none. The mark stays with its row when rows are
    // inserted or removed above it.
    void setEmphasizedRow(int row, const QString& toolTip = {});
    int emphasizedRow() const; // -1 when none

    // --- Footer --------------------------------------------------------
    void setFooterVisible(bool visible);
    bool isFooterVisible() const;
    void setFooterCaption(int column, const QString& text, const QIcon& icon = {});
    void setFooterSum(int column, bool sum);
    // The footer sum of a footerSum column in generalFormat(), else its text.
    QString footerText(int column) const;

    // --- Marking -------------------------------------------------------
    void setMarkColumn(int column, MarkMode mode);
    // The first marked row from the top, -1 when none (or no mark column).
    int markedRow() const;

    // --- Selection -----------------------------------------------------
    // The row of the current cell, -1 when there is none.
    int selectedRow() const;
    int selectedColumn() const;
    // Makes (row, column) the current cell and selects it (its row when whole
    // rows are selected); column -1 keeps the current column or takes the
    // first visible one. A row out of range clears the current cell. Emits
    // cellSelected when the current cell changes.
    void selectCell(int row, int column = -1);
    // Whole rows (the lists) or single cells (the step tables, the default).
    void setRowSelection(bool wholeRows);
    // A narrow column left of the cells marking the current row.
    void setRowIndicatorVisible(bool visible);

    // Stores the value of an open editor and closes it, as leaving the cell
    // would (emitting cellChanged when the value changed).
    void commitEdit();

    // --- Painting ------------------------------------------------------
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const;

    // The table view inside, for view options (grid lines, focus, fonts) and
    // tests; its model belongs to the grid and must not be replaced.
    QTableView* view() const;
    // The footer row widget (a child of the view), for tests.
    QWidget* footerWidget() const;

signals:
    void cellChanged(int row, int column);
    // The current cell moved to (row, column); row -1 when there is none.
    void cellSelected(int row, int column);
    void cellDoubleClicked(int row, int column);
    void footerClicked(int column);
    void markChanged(int row);

private:
    friend class GridModel;
    void onClicked(int row, int column);
    void emitChange(int row, int column, Emit notify);
    void applyColumnLayout();
    // Widens the columns first to last that are narrower than their caption,
    // their footer or the cells in view; never narrows one.
    void fitColumns(int first, int last);
    void syncScrollBar();

    GridModel* m_model = nullptr;
    GridView* m_view = nullptr;
    GridFooter* m_footer = nullptr;
    QScrollBar* m_scrollBar = nullptr; // under the footer, stands in for the view's own
    bool m_layoutPending = false;
    int m_markColumn = -1;
    MarkMode m_markMode = MarkMode::None;
};

} // namespace tavo
