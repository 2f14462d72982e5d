#pragma once

#include "evaluation/EvalPageUi.h"
#include "evaluation/Step4Table.h"

class QStackedWidget;
class QTabWidget;

namespace tavo {

class GridWidget;

// Step 4: an individual facility, on three inner tabs: its complex members
// (상태평가), its stability items (안전성평가) and the comprehensive result
// (종합평가). The buttons above the tabs follow the active tab.
class Step4PageWidget : public EvalStepPage
{
    Q_OBJECT
public:
    enum Tab
    {
        ConditionTab,
        StabilityTab,
        ComprehensiveTab
    };

    explicit Step4PageWidget(QWidget* parent = nullptr);

    void clearTable() override;

    // The page opens on the condition tab whenever an individual facility is shown.
    void showFirstTab();

    QTabWidget* tabs() const { return m_tabs; }
    // The button bar of each tab, stacked; only the active tab's is shown.
    QStackedWidget* toolbars() const { return m_toolbars; }
    GridWidget* conditionGrid() const { return m_condition; }
    GridWidget* stabilityGrid() const { return m_stability; }
    QLineEdit* conditionRemarkField() const { return m_conditionRemark; }
    QLineEdit* stabilityRemarkField() const { return m_stabilityRemark; }
    // Rows 1 to 6 of the condition tab.
    QLineEdit* maxField() const { return m_max; }
    QLineEdit* minField() const { return m_min; }
    QLineEdit* v1FormulaField() const { return m_v1Formula; }
    QLineEdit* v1Field() const { return m_v1; }
    QLineEdit* v2FormulaField() const { return m_v2Formula; }
    QLineEdit* v2Field() const { return m_v2; }
    QLineEdit* e4FormulaField() const { return m_e4Formula; }
    QLineEdit* e4Field() const { return m_e4; }
    QLineEdit* e4GradeField() const { return m_e4Grade; }
    // The stability tab.
    QLineEdit* nField() const { return m_n; }
    QLineEdit* stabilityMinField() const { return m_stabilityMin; }
    QLineEdit* stabilityMaxField() const { return m_stabilityMax; }
    QLineEdit* esField() const { return m_es; }
    QLineEdit* esGradeField() const { return m_esGrade; }
    // The comprehensive tab.
    QLineEdit* ecField() const { return m_ec; }
    QLineEdit* ecGradeField() const { return m_ecGrade; }

    void addStabilityRow();
    void deleteStabilityRow();
    // The table as the grids and remark boxes hold it.
    Step4Table table() const;

private:
    void showTable(EvalSession& session) override;
    void storeTable(EvalSession& session) override;
    QWidget* buildConditionTab();
    QWidget* buildStabilityTab();
    QWidget* buildComprehensiveTab();
    Step4Row conditionRow(int row) const;
    StabilityRow stabilityRow(int row) const;
    void onConditionChanged(int row, int column);
    void onStabilityChanged(int row, int column);
    void showCondition();
    void showStability();
    void showComprehensive();

    QStackedWidget* m_toolbars = nullptr;
    QTabWidget* m_tabs = nullptr;
    GridWidget* m_condition = nullptr;
    GridWidget* m_stability = nullptr;
    QLineEdit* m_conditionRemark = nullptr;
    QLineEdit* m_stabilityRemark = nullptr;
    QLineEdit* m_max = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_v1Formula = nullptr;
    QLineEdit* m_v1 = nullptr;
    QLineEdit* m_v2Formula = nullptr;
    QLineEdit* m_v2 = nullptr;
    QLineEdit* m_e4Formula = nullptr;
    QLineEdit* m_e4 = nullptr;
    QLineEdit* m_e4Grade = nullptr;
    QLineEdit* m_n = nullptr;
    QLineEdit* m_stabilityMin = nullptr;
    QLineEdit* m_stabilityMax = nullptr;
    QLineEdit* m_es = nullptr;
    QLineEdit* m_esGrade = nullptr;
    QLineEdit* m_ec = nullptr;
    QLineEdit* m_ecGrade = nullptr;
};

} // namespace tavo
