#pragma once

#include "evaluation/Step3Table.h"
#include "evaluation/WeightedMeanPageWidget.h"

namespace tavo {

// Step 3: the individual members of a complex member.
class Step3PageWidget : public WeightedMeanPageWidget
{
    Q_OBJECT
public:
    explicit Step3PageWidget(QWidget* parent = nullptr);

    QLineEdit* e3Field() const { return indexField(); }
    // The table as the grid and the remark field hold it.
    Step3Table table() const;

private:
    void loadTable(EvalSession& session) override;
    void storeTable(EvalSession& session) override;
    void computeResults() override;
    void onCellChanged(int row, int column) override;
    Step3Row rowAt(int row) const;
};

} // namespace tavo
