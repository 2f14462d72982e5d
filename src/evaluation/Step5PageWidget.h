#pragma once

#include "evaluation/Step5Table.h"
#include "evaluation/WeightedMeanPageWidget.h"

namespace tavo {

// Step 5: the individual facilities of a complex facility, hand-entered ones
// included.
class Step5PageWidget : public WeightedMeanPageWidget
{
    Q_OBJECT
public:
    explicit Step5PageWidget(QWidget* parent = nullptr);

    QLineEdit* e5Field() const { return indexField(); }

    // "추가" and "삭제".
    void addManualRow();
    void deleteSelectedRow();
    // The table as the grid and the remark box hold it.
    Step5Table table() const;

private:
    void loadTable(EvalSession& session) override;
    void storeTable(EvalSession& session) override;
    void computeResults() override;
    void onCellChanged(int row, int column) override;
    void onCellSelected(int row) override;
    Step5Row rowAt(int row) const;

    bool m_adding = false;
};

} // namespace tavo
