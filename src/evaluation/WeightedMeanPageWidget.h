#pragma once

#include "evaluation/EvalPageUi.h"
#include "evaluation/ResultFields.h"

#include <QList>

#include <vector>

namespace tavo {

class GridWidget;

// A step table that rolls up to a weighted mean (steps 3, 5 and 6): the
// header, a tool bar, the grid with footer sums and a row indicator, the
// evaluator's remark and the three result fields below. The load, the save
// and the showing of results run here; a page adds its columns, its rows and
// its rules.
class WeightedMeanPageWidget : public EvalStepPage
{
    Q_OBJECT
public:
    void clearTable() final;

    GridWidget* grid() const { return m_grid; }
    QLineEdit* remarkField() const { return m_remark; }
    QLineEdit* intermediateField() const { return m_intermediate; }
    QLineEdit* indexField() const { return m_index; }
    QLineEdit* gradeField() const { return m_grade; }

protected:
    // A button of the tool bar; a hidden one only holds its place.
    struct ToolButton
    {
        QString caption{};
        QString objectName{};
        QString hint{};
        bool hidden = false;
    };
    struct Layout
    {
        int step = 0; // the number the object names end in
        QString nameCaption{};
        QString sourceCaption{};
        QList<ToolButton> buttons{};
        QString indexCaption{}; // before the intermediate text and the index
        QString gradeCaption{};
    };
    WeightedMeanPageWidget(const Layout& layout, QWidget* parent);

    // Loads the table, then computes its results.
    void showTable(EvalSession& session) final;

    // The tool bar's buttons in the order of the layout.
    QToolButton* toolButton(int index) const { return m_buttons.at(index); }
    // Fills the grid and the remark with the current node's table.
    virtual void loadTable(EvalSession& session) = 0;
    // Computes the results from the grid and shows them (showResults()).
    virtual void computeResults() = 0;
    // A cell's value changed by the user.
    virtual void onCellChanged(int row, int column) = 0;
    // The current cell moved to row (-1: none).
    virtual void onCellSelected(int row) { Q_UNUSED(row); }

    void showResults(const WeightedMeanResult& result, int decidingRow);

    // Replaces the grid's rows with rows, each written by write(row, values).
    template <class Row, class Write>
    void fillGrid(const std::vector<Row>& rows, Write write)
    {
        beginFill(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r)
            write(r, rows[size_t(r)]);
        endFill();
    }

    // The table as the grid and the remark hold it, each row read by rowAt(row).
    template <class Table, class RowAt>
    Table readTable(RowAt rowAt) const
    {
        Table table;
        for (int r = 0; r < rowCount(); ++r)
            table.rows.push_back(rowAt(r));
        table.remark = m_remark->text();
        return table;
    }

private:
    void beginFill(int rows);
    void endFill();
    int rowCount() const;

    GridWidget* m_grid = nullptr;
    QList<QToolButton*> m_buttons;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_intermediate = nullptr;
    QLineEdit* m_index = nullptr;
    QLineEdit* m_grade = nullptr;
};

} // namespace tavo
