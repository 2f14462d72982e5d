#pragma once

#include "evaluation/EvalPageUi.h"
#include "evaluation/Step6Table.h"

namespace tavo {

class GridWidget;

// Step 6: the complex facilities of the whole facility; the facility index is
// computed on the page and not stored.
class Step6PageWidget : public EvalStepPage
{
    Q_OBJECT
public:
    explicit Step6PageWidget(QWidget* parent = nullptr);

    void load(EvalSession& session) override;
    bool save(EvalSession& session) override;
    void clearTable() override;

    GridWidget* grid() const { return m_grid; }
    QLineEdit* remarkField() const { return m_remark; }
    QLineEdit* intermediateField() const { return m_intermediate; }
    QLineEdit* indexField() const { return m_index; }
    QLineEdit* gradeField() const { return m_grade; }

    // "삽입" and "삭제".
    void insertRow();
    void deleteSelectedRow();
    // The table as the grid and the remark box hold it.
    Step6Table table() const;

private:
    Step6Row rowAt(int row) const;
    void writeRow(int row, const Step6Row& values);
    void onCellChanged(int row, int column);
    void onCellSelected(int row);
    void computeResults();

    GridWidget* m_grid = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_intermediate = nullptr;
    QLineEdit* m_index = nullptr;
    QLineEdit* m_grade = nullptr;
    EvalSession* m_session = nullptr;
};

} // namespace tavo
