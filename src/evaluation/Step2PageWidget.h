/*
 * Declares the step-2 page, whose grid holds the items while rows() turns them back into Step2Row
 * values.
 */
#pragma once

#include "evaluation/EvalPageUi.h"
#include "evaluation/Step2Table.h"

namespace tavo {

class GridWidget;

// Step 2: the evaluation items of an individual member.
class Step2PageWidget : public EvalStepPage
{
    Q_OBJECT
public:
    // The order is that of the grid's columns. Item to E1 must also keep the values 0 to 5 of
    // Step2Column, since applyItemRule receives these numbers unchanged.
    enum Column { Item, EvalType, Grade, M, F, E1, Manual, FromDb, OriginalItem, StoredE1 };

    explicit Step2PageWidget(QWidget* parent = nullptr);

    void clearTable() override;

    GridWidget* grid() const { return m_grid; }
    QLineEdit* e2Field() const { return m_e2; }
    QLineEdit* gradeField() const { return m_grade; }
    std::vector<Step2Row> rows() const;

private:
    void showTable(EvalSession& session) override;
    void storeTable(EvalSession& session) override;
    void onCellChanged(int row, int column);
    void writeValues(int row, const Step2Row& values);
    void refreshResults();

    GridWidget* m_grid = nullptr;
    QLineEdit* m_e2 = nullptr;
    QLineEdit* m_grade = nullptr;
};

} // namespace tavo
