#pragma once

#include "common/ElementTree.h"

#include <QDialog>
#include <QPixmap>
#include <QSqlDatabase>

class FacilityTreeWidget;
class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidgetItem;

namespace tavo {
class GridWidget;
}

// The new-facility wizard: the master data on the first page, the member
// hierarchy as a tree on the second; finishing registers both in one
// transaction. The nodes' level fields hold their depth below the facility
// (0 the facility .. 4 an individual member).
class TDamInfoNewForm : public QDialog
{
    Q_OBJECT
public:
    // The columns of the multi-entry grid.
    enum Column
    {
        ColName = 0,
        ColKind,
        ColParentKind,
        ColManual,
        ColDrawing
    };

    // The wizard's own node images: upper-level nodes use 2 and 3 (selected),
    // individual members 0.
    enum Image
    {
        ImageMember = 0,
        ImageMemberSpare = 1,
        ImageUpper = 2,
        ImageUpperSelected = 3
    };
    static QList<QPixmap> images();

    // The labels of the grid's kind columns for a current node of this depth:
    // the new member's kind and its parent's kind; empty below the members.
    static QString newKindLabel(int depth);
    static QString parentKindLabel(int depth);

    explicit TDamInfoNewForm(const QSqlDatabase& db, QWidget* parent = nullptr);

    // The facility's master data as the first page holds it (completion date
    // at midnight of the picked day, 14 digits).
    FacilityMasterData master() const;
    int pageIndex() const;
    bool isEditMode() const { return m_editMode; }
    QTreeWidgetItem* currentNode() const { return m_current; }
    // The identifier given to the facility by the last successful store, -1
    // before.
    int facilityId() const { return m_facilityId; }

    FacilityTreeWidget* tree() const { return m_tree; }
    tavo::GridWidget* grid() const { return m_grid; }

    // The diagnostic text of a node's record (what a double-click shows).
    QString describeNode(QTreeWidgetItem* item) const;

public slots:
    void nextPage();
    void previousPage();
    void inputNode();
    void editNode();
    void saveNode();
    void deleteNode();
    void addRow();
    void removeRow();
    void multiInput();

private:
    void buildUi();
    QWidget* buildBasicPage();
    QWidget* buildMemberPage();
    void onNodeClicked(QTreeWidgetItem* item);
    void showNodeRecord(QTreeWidgetItem* item);
    void setEditControlsEnabled(bool enabled);
    QTreeWidgetItem* selectedNode() const;
    QTreeWidgetItem* addChild(QTreeWidgetItem* parent, DamElementData data);
    bool hasUnnamedNode() const;
    void finish();

    QSqlDatabase m_db;
    QTreeWidgetItem* m_current = nullptr;
    bool m_editMode = false;
    int m_facilityId = -1;

    QStackedWidget* m_pages = nullptr;
    QLineEdit* m_damName = nullptr;
    QLineEdit* m_fcltType = nullptr;
    QLineEdit* m_damType = nullptr;
    QLineEdit* m_mainUse = nullptr;
    QLineEdit* m_classification = nullptr;
    QDateEdit* m_completionDate = nullptr;
    QLineEdit* m_manageAuthority = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_location = nullptr;

    FacilityTreeWidget* m_tree = nullptr;
    QLineEdit* m_sectionName = nullptr;
    QCheckBox* m_manual = nullptr;
    QPushButton* m_input = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
    tavo::GridWidget* m_grid = nullptr;
    QPushButton* m_multiInput = nullptr;
    QPushButton* m_addRow = nullptr;
    QPushButton* m_removeRow = nullptr;

    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_cancel = nullptr;
};
