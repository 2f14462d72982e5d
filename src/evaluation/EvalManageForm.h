#pragma once

#include "evaluation/EvalSession.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTreeWidgetItem;
class FacilityTreeWidget;

namespace tavo {
class EvalStepPage;
class Step1PageWidget;
class Step2PageWidget;
class Step3PageWidget;
class Step4PageWidget;
class Step5PageWidget;
class Step6PageWidget;
} // namespace tavo

// The evaluation workspace of one facility: the header with the facility and
// the inspection time, the member tree and the table of the current node.
class TEvalManageForm : public QWidget
{
    Q_OBJECT
public:
    // Reads the facility's record into *facilityRecord (when given), the tree,
    // the grade factors, the inspection times and the defect types.
    TEvalManageForm(const QSqlDatabase& db, int facilityId, FacilityInfoData* facilityRecord,
                    QWidget* parent = nullptr);
    ~TEvalManageForm() override;

    tavo::EvalSession& session() { return m_session; }
    FacilityTreeWidget* tree() const { return m_tree; }
    QComboBox* inspectionBox() const { return m_inspection; }
    QPushButton* batchButton() const { return m_batch; }
    QPushButton* printButton() const { return m_print; }
    QPushButton* historyButton() const { return m_history; }
    QTabWidget* memberTabs() const { return m_memberTabs; }
    QStackedWidget* levelPages() const { return m_levels; }
    tavo::Step1PageWidget* step1Page() const { return m_step1; }
    tavo::Step2PageWidget* step2Page() const { return m_step2; }
    tavo::Step3PageWidget* step3Page() const { return m_step3; }
    tavo::Step4PageWidget* step4Page() const { return m_step4; }
    tavo::Step5PageWidget* step5Page() const { return m_step5; }
    tavo::Step6PageWidget* step6Page() const { return m_step6; }
    // The page of the current node's table (the active tab on level page 1).
    tavo::EvalStepPage* shownPage() const;

    // Shows the current node again: level page, header, table, "Batch Calc.".
    void showCurrentNode();
    // Saves the table that is shown, as its "저장" would; false when the
    // database refused it (its message has been shown).
    bool saveShownTable();
    void runBatch();
    void runRecalc();
    // "상태 이력" of the current node; "부재를 선택하십시오." without one.
    void showHistory();

signals:
    // "Print Report" was pressed.
    void printRequested();
    // Another inspection time was selected.
    void inspectionChanged();
    // The window is closing: the facility is no longer open.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void loadInspectionTimes();
    void onInspectionChanged(int index);
    void onTreeSelectionChanged(QTreeWidgetItem* current);
    void onTreeClicked(QTreeWidgetItem* item);
    void onMemberTabChanged(int index);
    bool warnNoInspection();
    void refreshStepStatus();
    tavo::EvalStepPage* pageOfLevel(int level) const;
    bool savePage(tavo::EvalStepPage* page);

    tavo::EvalSession m_session;
    bool m_selectionChanged = false;
    int m_activeMemberTab = 0;

    QLineEdit* m_damName = nullptr;
    QLineEdit* m_damType = nullptr;
    QLineEdit* m_classification = nullptr;
    QLineEdit* m_mainUse = nullptr;
    QLineEdit* m_completion = nullptr;
    QLineEdit* m_authority = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_location = nullptr;
    QComboBox* m_inspection = nullptr;
    QLineEdit* m_inspType = nullptr;
    QLineEdit* m_inspStart = nullptr;
    QLineEdit* m_inspEnd = nullptr;
    QPushButton* m_batch = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_history = nullptr;
    QList<QLabel*> m_statusFields;

    FacilityTreeWidget* m_tree = nullptr;
    QStackedWidget* m_levels = nullptr;
    QTabWidget* m_memberTabs = nullptr;
    QList<QTabWidget*> m_levelTabs; // level pages 2..5
    tavo::Step1PageWidget* m_step1 = nullptr;
    tavo::Step2PageWidget* m_step2 = nullptr;
    tavo::Step3PageWidget* m_step3 = nullptr;
    tavo::Step4PageWidget* m_step4 = nullptr;
    tavo::Step5PageWidget* m_step5 = nullptr;
    tavo::Step6PageWidget* m_step6 = nullptr;
    QList<tavo::EvalStepPage*> m_upperPages; // steps 3..6
};
