#pragma once

#include "evaluation/EvalPageUi.h"
#include "evaluation/Step3Table.h"

namespace tavo {

class GridWidget;

// Step 3: the individual members of a complex member.
class Step3PageWidget : public EvalStepPage
{
    Q_OBJECT
public:
    explicit Step3PageWidget(QWidget* parent = nullptr);

    void load(EvalSession& session) override;
    bool save(EvalSession& session) override;
    void clearTable() override;

    GridWidget* grid() const { return m_grid; }
    QLineEdit* remarkField() const { return m_remark; }
    QLineEdit* intermediateField() const { return m_intermediate; }
    QLineEdit* e3Field() const { return m_e3; }
    QLineEdit* gradeField() const { return m_grade; }
    // The table as the grid and the remark field hold it.
    Step3Table table() const;

private:
    Step3Row rowAt(int row) const;
    void onCellChanged(int row, int column);
    void computeResults();

    GridWidget* m_grid = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_intermediate = nullptr;
    QLineEdit* m_e3 = nullptr;
    QLineEdit* m_grade = nullptr;
    EvalSession* m_session = nullptr;
};

} // namespace tavo
