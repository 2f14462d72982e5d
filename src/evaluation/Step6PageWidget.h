#pragma once

#include "evaluation/Step6Table.h"
#include "evaluation/WeightedMeanPageWidget.h"

namespace tavo {

// Step 6: the complex facilities of the whole facility; the facility index is
// computed on the page and not stored.
class Step6PageWidget : public WeightedMeanPageWidget
{
    Q_OBJECT
public:
    explicit Step6PageWidget(QWidget* parent = nullptr);

    // "삽입" and "삭제".
    void insertRow();
    void deleteSelectedRow();
    // The table as the grid and the remark box hold it.
    Step6Table table() const;

private:
    void loadTable(EvalSession& session) override;
    void storeTable(EvalSession& session) override;
    void computeResults() override;
    void onCellChanged(int row, int column) override;
    void onCellSelected(int row) override;
    Step6Row rowAt(int row) const;
    void writeRow(int row, const Step6Row& values);
};

} // namespace tavo
