#pragma once

#include "evaluation/EvalPageUi.h"
#include "evaluation/Step5Table.h"

namespace tavo {

class GridWidget;

// Step 5: the individual facilities of a complex facility, hand-entered ones
// included.
class Step5PageWidget : public EvalStepPage
{
    Q_OBJECT
public:
    explicit Step5PageWidget(QWidget* parent = nullptr);

    void load(EvalSession& session) override;
    bool save(EvalSession& session) override;
    void clearTable() override;

    GridWidget* grid() const { return m_grid; }
    QLineEdit* remarkField() const { return m_remark; }
    QLineEdit* intermediateField() const { return m_intermediate; }
    QLineEdit* e5Field() const { return m_e5; }
    QLineEdit* gradeField() const { return m_grade; }

    // "추가" and "삭제".
    void addManualRow();
    void deleteSelectedRow();
    // The table as the grid and the remark box hold it.
    Step5Table table() const;

private:
    Step5Row rowAt(int row) const;
    void onCellChanged(int row, int column);
    void onCellSelected(int row);
    void computeResults();

    GridWidget* m_grid = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_intermediate = nullptr;
    QLineEdit* m_e5 = nullptr;
    QLineEdit* m_grade = nullptr;
    EvalSession* m_session = nullptr;
    bool m_adding = false;
};

} // namespace tavo
