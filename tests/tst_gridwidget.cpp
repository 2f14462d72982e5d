/*
 * Drives a GridWidget through its public calls and through simulated mouse and key input, then
 * compares what the grid, its model and its signals report. Each test builds its own Fixture, so
 * no rows, marks or selection carry over from one test to the next. User edits go through
 * startEdit(), which selects the cell and presses F2, and then type(), which fills the open editor
 * and commits it. QSignalSpy objects record the signals, and changes() turns them into row and
 * column pairs. The last test sets up a separate grid, because it needs other captions and widths.
 */
#include "common/GridWidget.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;
using tavo::ColumnKind;
using tavo::GridColumn;
using tavo::GridWidget;

namespace {

// The values are the grid's column numbers, so their order is the order of the columns.
// ColumnCount sizes the list in columns() and also serves as the first invalid column number.
enum Col
{
    Mark,
    Name,
    Value,
    Weight,
    Grade,
    Id,
    ColumnCount
};

// A step-table-like layout: a mark, a text, two masked numbers with sums, a
// drop-down list and a hidden identifier.
QList<GridColumn> columns()
{
    // The list starts with default columns that are then filled by index. A new Col entry without
    // an assignment here would leave a default column in the grid.
    QList<GridColumn> c(ColumnCount);
    c[Mark] = {.caption = u"선택"_s, .kind = ColumnKind::Check, .width = 40};
    c[Name] = {.caption = u"이름"_s,
               .width = 120,
               .editable = true,
               .shaded = true,
               .footer = u"  (합계)"_s};
    // Value is editable and Weight is not, which the editability tests rely on. Their masks differ
    // too: 29.5 in Weight is shown as 30.
    c[Value] = {.caption = u"값"_s,
                .kind = ColumnKind::Number,
                .width = 90,
                .editable = true,
                .mask = u",0.00;-,0.00"_s,
                .footerSum = true};
    c[Weight] = {.caption = u"중요도"_s,
                 .kind = ColumnKind::Number,
                 .width = 90,
                 .mask = u",0.;-,0."_s,
                 .footerSum = true};
    c[Grade] = {.caption = u"등급"_s,
                .kind = ColumnKind::List,
                .width = 60,
                .editable = true,
                .items = {u"a"_s, u"b"_s, u"c"_s}};
    c[Id] = {.caption = u"id"_s, .kind = ColumnKind::Number, .hidden = true};
    return c;
}

// A shown grid with the layout above and helpers that act on it as a user would. Column and row
// settings can still be changed after construction.
struct Fixture
{
    GridWidget grid;
    // Columns come before rows, since the cell setters address them by column number. Row r gets
    // the name 행r and the identifier 100 + r; Value and Weight stay unset and read as 0.
    Fixture(int rows = 3)
    {
        grid.setColumns(columns());
        grid.setFooterVisible(true);
        grid.resize(600, 300);
        for (int r = 0; r < rows; ++r) {
            grid.addRow();
            grid.setCellText(r, Name, u"행%1"_s.arg(r));
            grid.setCellNumber(r, Id, 100 + r);
        }
        grid.show();
    }
    QTableView* view() const { return grid.view(); }
    QPoint cellCenter(int row, int column) const
    {
        // visualRect() answers in viewport coordinates, which is why click() sends its event to
        // the viewport and not to the view. The result follows scrolling, so it has to be asked
        // for again after each scroll.
        return view()->visualRect(view()->model()->index(row, column)).center();
    }
    void click(int row, int column)
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, cellCenter(row, column));
    }
    // The open editor; closed ones are hidden until deleted.
    template <typename T> T* editor() const
    {
        for (T* e : view()->viewport()->findChildren<T*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    QLineEdit* lineEditor() const { return editor<QLineEdit>(); }
    QComboBox* comboEditor() const { return editor<QComboBox>(); }
    // Starts editing the cell as the F2 key does; true when an editor opened.
    bool startEdit(int row, int column)
    {
        // Selecting comes first because it can emit cellSelected, and a connected slot may open or
        // close columns before F2 arrives. editabilityChangesAtAnyTime() depends on this order.
        grid.selectCell(row, column);
        QTest::keyClick(view(), Qt::Key_F2);
        return lineEditor() || comboEditor();
    }
    void type(const QString& text)
    {
        QLineEdit* editor = lineEditor();
        // On failure QVERIFY returns from this helper only; the calling test is marked as failed
        // but runs on.
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the commit is queued
    }
    QList<int> markedRows() const
    {
        // Reads the check cells one by one, independently of markedRow(), so that marking() can
        // compare the two.
        QList<int> rows;
        for (int r = 0; r < grid.rowCount(); ++r)
            if (grid.isChecked(r, Mark))
                rows << r;
        return rows;
    }
};

using Change = QPair<int, int>;

// Lets pending layout requests run, as the event loop would.
void settle()
{
    // Several passes are made because handling one event can post another, such as a layout
    // request after a resize.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QList<Change> changes(const QSignalSpy& spy)
{
    // Only the first two arguments, row and column, are kept, in the order the signals were
    // emitted.
    QList<Change> list;
    for (const QList<QVariant>& args : spy)
        list << Change(args.at(0).toInt(), args.at(1).toInt());
    return list;
}

} // namespace

// Each test slot runs against a fresh grid; a slot with a matching _data function runs once for
// each of its rows.
class TestGridWidget : public QObject
{
    Q_OBJECT

private slots:
    void numbersShowTheirMask_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("text");

        // "shown" is the masked display text, while "text" is the stored number in plain form:
        // 1234.5 is displayed as 1,234.50 but read back as 1234.5.
        QTest::newRow("two decimals") << int(Value) << 1234.5 << u"1,234.50"_s << u"1234.5"_s;
        // The double nearest to 2.675 lies slightly below it, so rounding its exact binary value
        // would give -2.67. The expected -2.68 needs rounding by the decimal digits.
        QTest::newRow("negative") << int(Value) << -2.675 << u"-2.68"_s << u"-2.675"_s;
        QTest::newRow("no decimals keeps the value") << int(Weight) << 29.5 << u"30"_s << u"29.5"_s;
        // 0.1 + 0.2 is 0.30000000000000004 as a double; the general form has to drop that tail.
        QTest::newRow("no mask shows the general form")
            << int(Id) << 0.1 + 0.2 << u"0.3"_s << u"0.3"_s;
    }
    void numbersShowTheirMask()
    {
        QFETCH(int, column);
        QFETCH(double, value);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        Fixture f(1);
        f.grid.setCellNumber(0, column, value);
        const QModelIndex index = f.view()->model()->index(0, column);
        QCOMPARE(index.data(Qt::DisplayRole).toString(), shown);
        QCOMPARE(f.grid.displayText(0, column), shown);
        QCOMPARE(f.grid.cellText(0, column), text);
        // QCOMPARE compares doubles with a relative tolerance, so this shows that the mask did not
        // round the value, not that every bit is the same.
        QCOMPARE(f.grid.cellNumber(0, column), value);
    }

    void valuesConvertBetweenKinds()
    {
        Fixture f(1);
        // Surrounding spaces and thousands separators are accepted in number text; text that is no
        // number, as below, stores 0 instead of keeping the old value.
        f.grid.setCellText(0, Value, u" 1,234.5 "_s);
        QCOMPARE(f.grid.cellNumber(0, Value), 1234.5);
        f.grid.setCellText(0, Value, u"abc"_s);
        QCOMPARE(f.grid.cellNumber(0, Value), 0.0);
        f.grid.setCellNumber(0, Name, 7);
        QCOMPARE(f.grid.cellText(0, Name), u"7"_s);
        // A check cell takes "Y" as checked but reads back as "1", so its text does not
        // round-trip.
        f.grid.setCellText(0, Mark, u"Y"_s);
        QVERIFY(f.grid.isChecked(0, Mark));
        QCOMPARE(f.grid.cellText(0, Mark), u"1"_s);
        QVERIFY(!f.grid.isChecked(0, Name)); // not a check column
        // Out of range is ignored, not a crash.
        f.grid.setCellText(5, Name, u"x"_s);
        // Row 5 does not exist in a one-row grid, and ColumnCount is one past the last column.
        // Writes there must neither add rows nor fail, and a read gives an empty string.
        f.grid.setCellText(0, ColumnCount, u"x"_s);
        QCOMPARE(f.grid.cellText(5, Name), QString());
        QCOMPARE(f.grid.rowCount(), 1);
    }

    void footerSumsFollowTheRows()
    {
        // Without rows a summed column shows 0, a column with footer text shows that text, and a
        // column with neither shows nothing.
        Fixture f(0);
        QCOMPARE(f.grid.footerText(Value), u"0"_s);
        QCOMPARE(f.grid.footerText(Name), u"  (합계)"_s);
        QCOMPARE(f.grid.footerText(Grade), QString());

        for (double v : {0.1, 0.2, 264.0}) {
            const int r = f.grid.addRow();
            f.grid.setCellNumber(r, Value, v);
            f.grid.setCellNumber(r, Weight, 30);
        }
        // The sum ignores the column's mask: 0.1 + 0.2 + 264 is expected as 264.3, not as 264.30,
        // and without a binary tail.
        QCOMPARE(f.grid.footerText(Value), u"264.3"_s);
        QCOMPARE(f.grid.footerText(Weight), u"90"_s);

        // A user's edit has to reach the sum as well: 264 becomes 630, so the total is 0.1 + 0.2 +
        // 630 = 630.3.
        QVERIFY(f.startEdit(2, Value));
        f.type(u"630"_s);
        QCOMPARE(f.grid.footerText(Value), u"630.3"_s);

        // The row holding 0.1 goes, leaving 0.2 + 630 = 630.2 and two weights of 30.
        f.grid.removeRow(0);
        QCOMPARE(f.grid.footerText(Value), u"630.2"_s);
        QCOMPARE(f.grid.footerText(Weight), u"60"_s);

        // Row 0 is now the one that held 0.2, so the sum is -630 + 630. It must print as a plain
        // 0.
        f.grid.setCellNumber(0, Value, -630);
        QCOMPARE(f.grid.footerText(Value), u"0"_s);

        f.grid.clear();
        QCOMPARE(f.grid.footerText(Weight), u"0"_s);
        QCOMPARE(f.grid.footerText(Name), u"  (합계)"_s);
    }

    // The footer cells lie under the columns, also with a hidden column and
    // after horizontal scrolling.
    void footerClickNamesTheColumnAbove()
    {
        Fixture f(2);
        // With Name hidden, a footer that counted hidden columns would report the wrong column for
        // everything to its right.
        f.grid.setColumnHidden(Name, true);
        // Positions are compared and clicked below, so the window has to be laid out and on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
        QWidget* footer = f.grid.footerWidget();
        QVERIFY(footer->isVisible());
        QVERIFY(footer->geometry().top() >= f.view()->geometry().bottom());
        QSignalSpy clicked(&f.grid, &GridWidget::footerClicked);
        // The visible columns are given 40 + 90 + 90 + 60 = 280 pixels in a grid 600 wide, so a
        // point 30 pixels from the right edge has no column above it.
        QTest::mouseClick(footer, Qt::LeftButton, {}, QPoint(footer->width() - 30, 3));
        QCOMPARE(clicked.takeLast().at(0).toInt(), -1); // right of the last column

        // At 250 pixels those 280 no longer fit, which brings up the horizontal scroll bar. The
        // new layout is only in place after settle().
        f.grid.resize(250, 200);
        settle();

        auto clickUnder = [&](int column) {
            // Maps the cell's centre from the viewport through the grid, their common ancestor,
            // into the footer. Only x matters; y is then set to the middle of the footer.
            QPoint p = footer->mapFrom(
                &f.grid, f.view()->viewport()->mapTo(&f.grid, f.cellCenter(0, column)));
            p.setY(footer->height() / 2);
            QTest::mouseClick(footer, Qt::LeftButton, {}, p);
            return clicked.takeLast().at(0).toInt();
        };
        QCOMPARE(clickUnder(Mark), int(Mark));
        QCOMPARE(clickUnder(Value), int(Value));

        // The view's own bar is replaced by one under the footer that drives it.
        QScrollBar* bar = nullptr;
        // findChildren() searches all levels and so also finds the view's own bars; the direct
        // parent tells the grid's bar apart.
        for (QScrollBar* b : f.grid.findChildren<QScrollBar*>())
            if (b->parentWidget() == &f.grid)
                bar = b;
        QVERIFY(bar && bar->isVisible());
        // Cells, footer, bar: stacked without gaps.
        QCOMPARE(footer->geometry().top(), f.view()->geometry().bottom() + 1);
        QCOMPARE(bar->geometry().top(), footer->geometry().bottom() + 1);
        QCOMPARE(bar->geometry().bottom(), f.grid.height() - 1);
        QVERIFY(bar->height() > 0);
        // The bar is moved and the view has to follow. clickUnder() then works out the cell
        // positions anew, so the footer must have scrolled by the same distance.
        bar->setValue(bar->maximum());
        QCOMPARE(f.view()->horizontalScrollBar()->value(), bar->maximum());
        QCOMPARE(clickUnder(Grade), int(Grade));
        QCOMPARE(clickUnder(Weight), int(Weight));
    }

    void userEditsFollowColumnAndRowEditability_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("editable");

        QTest::newRow("editable column") << 0 << int(Value) << true;
        QTest::newRow("read-only column") << 0 << int(Weight) << false;
        QTest::newRow("read-only row, editable column") << 1 << int(Value) << false;
        QTest::newRow("row's own columns open a closed one") << 2 << int(Weight) << true;
        QTest::newRow("row's own columns close the others") << 2 << int(Value) << false;
    }
    void userEditsFollowColumnAndRowEditability()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(bool, editable);
        Fixture f(3);
        // An empty list closes the whole row. A list with entries replaces the columns' own flags
        // for that row: row 2 opens Weight and closes Value, although the layout says the
        // opposite.
        f.grid.setRowEditableColumns(1, {});
        f.grid.setRowEditableColumns(2, {Name, Weight});
        QSignalSpy changed(&f.grid, &GridWidget::cellChanged);

        QCOMPARE(f.grid.isCellEditable(row, column), editable);
        // The query and the actual key press have to agree, for open and closed cells alike.
        QCOMPARE(f.startEdit(row, column), editable);
        if (editable) {
            f.type(u"2.8"_s);
            // In Weight, 2.8 would be displayed as 3, but the full value must be stored.
            QCOMPARE(f.grid.cellNumber(row, column), 2.8);
            QCOMPARE(changes(changed), QList<Change>{Change(row, column)});
        } else {
            QCOMPARE(f.grid.cellNumber(row, column), 0.0);
            QVERIFY(changed.isEmpty());
        }
    }

    void editabilityChangesAtAnyTime()
    {
        Fixture f(2);
        f.grid.setRowEditableColumns(0, {});
        // Opening columns whenever a cell is selected, as the step tables do.
        connect(&f.grid, &GridWidget::cellSelected, &f.grid, [&](int row, int) {
            // Each call replaces the whole set of editable columns, so Value is closed while row 1
            // is selected and Weight while row 0 is.
            f.grid.setEditableColumns(row == 1 ? QList<int>{Weight} : QList<int>{Value});
        });
        QVERIFY(f.startEdit(1, Weight));
        f.type(u"70"_s);
        QCOMPARE(f.grid.cellNumber(1, Weight), 70.0);
        QVERIFY(!f.startEdit(1, Value));
        QVERIFY(!f.startEdit(0, Value)); // the row's own empty list still wins
        // Removing the row's list makes the column flags count again, and the slot has opened
        // Value for row 0.
        f.grid.clearRowEditableColumns(0);
        QVERIFY(f.startEdit(0, Value));
    }

    void changeSignal()
    {
        Fixture f(2);
        QSignalSpy changed(&f.grid, &GridWidget::cellChanged);

        // Writes by the program and changes to the rows are silent by default; cellChanged is
        // emitted for a setter only when Emit::Yes is passed.
        f.grid.setCellNumber(0, Value, 5);
        f.grid.setCellText(0, Name, u"x"_s);
        f.grid.setChecked(0, Mark, true);
        f.grid.insertRow(0);
        f.grid.removeRow(0);
        f.grid.addRow();
        QVERIFY(changed.isEmpty());

        f.grid.setCellNumber(1, Weight, 3, GridWidget::Emit::Yes);
        f.grid.setCellText(1, Name, u"y"_s, GridWidget::Emit::Yes);
        QCOMPARE(changes(changed), (QList<Change>{{1, Weight}, {1, Name}}));
        changed.clear();

        // A slot writing other cells is not re-entered.
        int calls = 0;
        connect(&f.grid, &GridWidget::cellChanged, &f.grid, [&](int row, int column) {
            ++calls;
            // This write leaves out Emit::Yes, so it does not call the slot again: the edit to 7
            // gives one call and a Weight of 14.
            if (column == Value)
                f.grid.setCellNumber(row, Weight, f.grid.cellNumber(row, Value) * 2);
        });
        QVERIFY(f.startEdit(0, Value));
        f.type(u"7"_s);
        QCOMPARE(calls, 1);
        QCOMPARE(f.grid.cellNumber(0, Weight), 14.0);

        // Committing the same value again is no change.
        QVERIFY(f.startEdit(0, Value));
        f.type(u"7.00"_s);
        QCOMPARE(calls, 1);

        // A drop-down cell commits the chosen item.
        QVERIFY(f.startEdit(1, Grade));
        QComboBox* combo = f.comboEditor();
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->currentIndex(), -1);
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(f.grid.cellText(1, Grade), u"a"_s);
        QCOMPARE(changes(changed).last(), Change(1, Grade));

        // A check box toggled by a click is a user change.
        f.grid.setColumnEditable(Mark, true);
        changed.clear();
        f.click(1, Mark);
        QVERIFY(f.grid.isChecked(1, Mark));
        QCOMPARE(changes(changed), QList<Change>{Change(1, Mark)});
        f.click(1, Mark); // selected now: the click must not also open an editor
        QVERIFY(!f.grid.isChecked(1, Mark));
        QCOMPARE(changed.size(), 2);
    }

    void marking_data()
    {
        QTest::addColumn<GridWidget::MarkMode>("mode");
        QTest::addColumn<QList<Change>>("clicks");
        // One entry for each click, with -1 meaning that no row is marked afterwards.
        QTest::addColumn<QList<int>>("marked"); // the marked row after each click

        using M = GridWidget::MarkMode;
        // In Select mode the clicked row takes the mark, whichever of its cells was hit, the check
        // cell included.
        QTest::newRow("select moves the mark")
            << M::Select << QList<Change>{{0, Name}, {2, Value}, {1, Mark}} << QList<int>{0, 2, 1};
        QTest::newRow("select keeps a marked row marked")
            << M::Select << QList<Change>{{1, Name}, {1, Name}, {1, Mark}} << QList<int>{1, 1, 1};
        // The three clicks on row 1 mark it, clear it and mark it again; the column makes no
        // difference.
        QTest::newRow("toggle clears on a second click")
            << M::Toggle << QList<Change>{{1, Name}, {1, Weight}, {1, Mark}}
            << QList<int>{1, -1, 1};
        // Clicking another row moves the mark from 1 to 2 in one step, the repeated click on 2
        // clears it, and row 0 then starts afresh.
        QTest::newRow("toggle moves the mark")
            << M::Toggle << QList<Change>{{1, Mark}, {2, Name}, {2, Name}, {0, Value}}
            << QList<int>{1, 2, -1, 0};
        // Rows 0 and 2 are both marked before the click. Row 0 counts as already marked, so the
        // click clears it, and the mark on row 2 goes too.
        QTest::newRow("toggle on a row marked by the program clears every mark")
            << M::Toggle << QList<Change>{{0, Name}} << QList<int>{-1};
    }
    void marking()
    {
        QFETCH(GridWidget::MarkMode, mode);
        QFETCH(QList<Change>, clicks);
        QFETCH(QList<int>, marked);
        Fixture f(3);
        f.grid.setRowSelection(true);
        // All columns are closed to editing, so a click on Name or Value cannot open an editor.
        f.grid.setEditableColumns({});
        f.grid.setMarkColumn(Mark, mode);
        f.grid.setChecked(2, Mark, true); // a stale mark from the program
        f.grid.setChecked(0, Mark, true);
        QSignalSpy markChanged(&f.grid, &GridWidget::markChanged);
        QSignalSpy changed(&f.grid, &GridWidget::cellChanged);

        for (int i = 0; i < clicks.size(); ++i) {
            f.click(clicks[i].first, clicks[i].second);
            const QList<int> expected = marked[i] < 0 ? QList<int>{} : QList<int>{marked[i]};
            QCOMPARE(f.markedRows(), expected);
            QCOMPARE(f.grid.markedRow(), marked[i]);
            // One signal is taken for each click, also when the mark stays where it was, as in the
            // "select keeps a marked row marked" case.
            QCOMPARE(markChanged.takeFirst().at(0).toInt(), marked[i]);
            QCOMPARE(f.grid.selectedRow(), clicks[i].first);
        }
        // Marks set by clicking are reported through markChanged alone, never through cellChanged.
        QVERIFY(changed.isEmpty());
    }

    void noMarkingWithoutMarkColumn()
    {
        // A click selects the row, but marks nothing until setMarkColumn() has been called.
        Fixture f(2);
        f.click(1, Name);
        QCOMPARE(f.markedRows(), QList<int>{});
        QCOMPARE(f.grid.markedRow(), -1);
        QCOMPARE(f.grid.selectedRow(), 1);
    }

    void hiddenColumnsStayHiddenThroughReloads()
    {
        Fixture f(2);
        QVERIFY(f.view()->isColumnHidden(Id));
        f.grid.setColumnHidden(Weight, true);
        f.grid.setColumnWidth(Value, 77);

        // A reload replaces the rows only. Hidden flags and widths belong to the columns and have
        // to survive clear() and the refill.
        f.grid.beginUpdate();
        f.grid.clear();
        for (int r = 0; r < 4; ++r)
            f.grid.setCellNumber(f.grid.addRow(), Id, r);
        f.grid.endUpdate();

        QVERIFY(f.grid.isColumnHidden(Id));
        QVERIFY(f.view()->isColumnHidden(Weight));
        QCOMPARE(f.grid.columnWidth(Value), 77);
        QCOMPARE(f.grid.cellText(3, Id), u"3"_s); // hidden cells still hold values

        f.grid.setColumnHidden(Weight, false);
        QVERIFY(!f.view()->isColumnHidden(Weight));
    }

    void rowsKeepTheirCellsTintsAndEditability()
    {
        Fixture f(2);
        f.grid.setCellTint(1, Value);
        f.grid.setRowEditableColumns(1, {Weight});
        // The new row 0 pushes the old row 1 to 2, and its name, tint and editable list have to
        // move with it. Row 1 is now the old row 0, which has no list of its own.
        f.grid.insertRow(0);
        QCOMPARE(f.grid.rowCount(), 3);
        QCOMPARE(f.grid.cellText(0, Name), QString());
        QCOMPARE(f.grid.cellNumber(0, Value), 0.0);
        QCOMPARE(f.grid.cellText(2, Name), u"행1"_s);
        QCOMPARE(f.grid.cellBackground(2, Value), GridWidget::tintColor());
        QVERIFY(f.grid.isCellEditable(2, Weight));
        QVERIFY(!f.grid.isCellEditable(1, Weight));

        f.grid.removeRow(1);
        QCOMPARE(f.grid.cellText(1, Name), u"행1"_s);
        // Growing keeps the existing rows and adds new ones at the end; shrinking must reach the
        // model as well as the grid's own count.
        f.grid.setRowCount(5);
        QCOMPARE(f.grid.rowCount(), 5);
        QCOMPARE(f.grid.cellText(1, Name), u"행1"_s);
        f.grid.setRowCount(1);
        QCOMPARE(f.view()->model()->rowCount(), 1);
        f.grid.insertRow(7); // beyond the end: ignored
        QCOMPARE(f.grid.rowCount(), 1);
    }

    void shadingAndTints()
    {
        Fixture f(2);
        // The colours are written out here, so a changed shade or tint fails the test; the
        // comparison with tintColor() in the test above would follow the change.
        const QColor shade(240, 251, 255);
        const QColor tint(192, 220, 192);
        QCOMPARE(f.grid.cellBackground(0, Name), shade);
        QCOMPARE(f.grid.cellBackground(0, Value), QColor());

        // Both column bounds are inclusive: Mark, Name and Value are tinted, Weight is not. An
        // invalid QColor stands for a cell without a background.
        f.grid.tintRow(1, 0, Value);
        QCOMPARE(f.grid.cellBackground(1, Name), tint); // the tint covers the shading
        QCOMPARE(f.grid.cellBackground(1, Mark), tint);
        QCOMPARE(f.grid.cellBackground(1, Value), tint);
        QCOMPARE(f.grid.cellBackground(1, Weight), QColor());
        QCOMPARE(f.grid.cellBackground(0, Value), QColor());

        f.grid.clearCellTint(1, Name);
        QCOMPARE(f.grid.cellBackground(1, Name), shade);
        f.grid.setColumnShaded(Weight, true);
        QCOMPARE(f.grid.cellBackground(0, Weight), shade);
        // The colour must also reach the view, which asks the model for it as a brush.
        const QModelIndex index = f.view()->model()->index(0, Weight);
        QCOMPARE(index.data(Qt::BackgroundRole).value<QBrush>().color(), shade);
    }

    // Thousands of rows filled inside an update bracket reach the view once.
    void fillingInsideAnUpdate()
    {
        Fixture f(3);
        f.grid.selectCell(1, Name);
        // No rowsInserted signal may arrive for the 5000 rows, yet the view has to know them all
        // once the outer bracket closes.
        QSignalSpy inserted(f.view()->model(), &QAbstractItemModel::rowsInserted);
        f.grid.beginUpdate();
        f.grid.beginUpdate(); // nested
        f.grid.clear();
        for (int r = 0; r < 5000; ++r) {
            const int row = f.grid.addRow();
            f.grid.setCellNumber(row, Weight, 1);
        }
        // Reads inside the bracket already see the new rows and sums; only the view lags behind.
        QCOMPARE(f.grid.rowCount(), 5000);
        QCOMPARE(f.grid.footerText(Weight), u"5000"_s);
        // Brackets are counted: the first endUpdate() closes the inner one and the grid is still
        // updating.
        f.grid.endUpdate();
        QVERIFY(f.grid.isUpdating());
        f.grid.endUpdate();
        QVERIFY(!f.grid.isUpdating());

        QVERIFY(inserted.isEmpty());
        QCOMPARE(f.view()->verticalHeader()->count(), 5000);
        // The row selected before the refill is gone, so the selection must not land on a new row
        // with the same number.
        QCOMPARE(f.grid.selectedRow(), -1);
        QCOMPARE(f.view()->model()->index(4999, Weight).data().toString(), u"1"_s);
        f.grid.selectCell(4999);
        QCOMPARE(f.grid.selectedRow(), 4999);
    }

    void selection()
    {
        Fixture f(3);
        QSignalSpy selected(&f.grid, &GridWidget::cellSelected);
        QCOMPARE(f.grid.selectedRow(), -1);
        f.grid.selectCell(2, Value);
        QCOMPARE(f.grid.selectedRow(), 2);
        QCOMPARE(f.grid.selectedColumn(), int(Value));
        f.grid.selectCell(0); // keeps the column
        QCOMPARE(f.grid.selectedColumn(), int(Value));
        QCOMPARE(selected.last(), (QList<QVariant>{0, int(Value)}));
        // Losing the selection is announced too, with row -1, so listeners can drop what they show
        // for the old row.
        f.grid.clear();
        QCOMPARE(f.grid.selectedRow(), -1);
        QCOMPARE(selected.last().at(0).toInt(), -1);
    }

    // A column is never narrower than its caption, its footer sum or its cells,
    // and never narrowed below the width it was given.
    void columnsFitTheirContent()
    {
        tavo::GridWidget grid;
        QList<tavo::GridColumn> columns(3);
        columns[0] = {.caption = u"계산값 (E2 * A * W)"_s, .width = 40};
        columns[1] = {.caption = u"S"_s, .kind = tavo::ColumnKind::Number, .width = 30,
                      .footerSum = true};
        columns[2] = {.caption = u"ID"_s, .width = 200};
        grid.setColumns(columns);
        grid.setFooterVisible(true);
        grid.resize(900, 300);
        grid.show();
        const QFontMetrics metrics = grid.view()->horizontalHeader()->fontMetrics();
        // Strictly greater, because a column exactly as wide as its text would leave no room for
        // margins.
        QVERIFY(grid.columnWidth(0) > metrics.horizontalAdvance(columns[0].caption));
        QCOMPARE(grid.columnWidth(2), 200);

        grid.beginUpdate();
        grid.addRow();
        grid.setCellText(0, 2, u"짧음"_s);
        grid.endUpdate();
        // The short text needs far less than 200, but fitting only widens a column.
        QCOMPARE(grid.columnWidth(2), 200);
        const int before = grid.columnWidth(1);
        // Without a mask the number is shown with many digits, which outgrows both the 30 pixels
        // given and the caption. The footer sum of this single row is about as long and must fit
        // as well.
        grid.setCellNumber(0, 1, 603.08823529411768, tavo::GridWidget::Emit::Yes);
        QVERIFY(grid.columnWidth(1) > before);
        QVERIFY(grid.columnWidth(1) > metrics.horizontalAdvance(grid.footerText(1)));
        grid.setCellText(0, 0, QString(u'가').repeated(30), tavo::GridWidget::Emit::Yes);
        QVERIFY(grid.columnWidth(0) > metrics.horizontalAdvance(QString(u'가').repeated(30)));
    }
};

// The grid is a widget, so the tests need the full application object that this macro creates.
QTEST_MAIN(TestGridWidget)
#include "tst_gridwidget.moc"
