#pragma once

#include "evaluation/EvalPageUi.h"
#include "evaluation/Step1Table.h"

namespace tavo {

class DefectPhotoPanelWidget;
class GridWidget;

// Step 1: the defect list of an individual member.
class Step1PageWidget : public EvalStepPage
{
    Q_OBJECT
public:
    // Grid columns.
    enum Column { No, Type, Desc, Unit, Width, Height, Degree, DefectId, Fixed, InspTime };

    explicit Step1PageWidget(QWidget* parent = nullptr);

    void clearTable() override;

    // Fills the drop-down list of the defect type column.
    void setDefectTypeNames(const QStringList& names);

    // "추가" and "삭제" as the buttons run them.
    void addDefect(const EvalSession& session);
    void deleteDefect();

    GridWidget* grid() const { return m_grid; }
    DefectPhotoPanelWidget* photoPanel() const { return m_photos; }
    std::vector<DefectRow> rows() const;

private:
    void showTable(EvalSession& session) override;
    void storeTable(EvalSession& session) override;
    void fill(const std::vector<DefectRow>& rows);
    void onCellChanged(int row, int column);
    // Shows the photos of the defect in the row (none for -1).
    void showPhotosOf(int row);

    GridWidget* m_grid = nullptr;
    DefectPhotoPanelWidget* m_photos = nullptr;
};

} // namespace tavo
