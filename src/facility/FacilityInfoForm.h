#pragma once

#include "common/CommonData.h"
#include "common/ElementTree.h"

#include <QDialog>
#include <QSqlDatabase>
#include <QStringList>
#include <functional>

class FacilityTreeWidget;
class PropertyListWidget;
class QComboBox;
class QPushButton;
class QStackedWidget;
class QTreeWidgetItem;
class TSectionAddForm;

// Edits a stored facility: its master data on one page, its member tree on
// the other. The window records the changes and stores them on OK; a store
// that fails says why and keeps the window open with everything in it.
class TFacilityInfoForm : public QDialog
{
    Q_OBJECT
public:
    enum class Page
    {
        FacilityInfo,
        SectionList
    };

    // Where a new member goes, relative to the selected node; the items of the
    // position box in this order.
    enum Place
    {
        NoPlace = -1,
        SiblingLast = 0,
        SiblingFirst,
        SiblingBefore,
        ChildLast,
        ChildFirst,
    };

    // The items of the facility information list.
    enum InfoItem
    {
        ItemName = 0,
        ItemTypeName,
        ItemDamType,
        ItemMainUse,
        ItemClassification,
        ItemCompletionDate,
        ItemManageAuthority,
        ItemAddress,
        ItemLocation,
    };

    // Runs the member dialog and tells whether it ended with OK. The window
    // sets up the dialog (caption, level, name and mark when editing) first.
    using SectionDialogRunner = std::function<bool(TSectionAddForm&)>;

    TFacilityInfoForm(const QSqlDatabase& db, int facilityId, Page page, QWidget* parent = nullptr);

    Page page() const { return m_page; }
    int facilityId() const { return m_facilityId; }
    const FacilityInfoData& facilityRecord() const { return m_record; }

    // Replaces the modal run of the member dialog (tests answer it here).
    void setSectionDialogRunner(SectionDialogRunner runner);

    // The facility information items as they stand; completionDate is the
    // text of item 6 in its edit mask.
    FacilityMasterData editedMaster() const;
    // The deletion list: "identifier^level" per deleted node, in order.
    const QStringList& deletionList() const { return m_deletions; }
    Place place() const { return m_place; }
    QTreeWidgetItem* currentNode() const { return m_current; }

    // What OK does before the window closes: stores what the shown page
    // changed. The facility information page updates FCLT_INFO (an unreadable
    // completion date is named and gets the focus, and nothing is stored); the
    // member list page stores the tree and the deletions in one transaction.
    // A database error is shown and leaves the database as it was. True when
    // everything was stored.
    bool storeResults();
    bool storeFacilityInfo();
    bool storeMemberList();

    // Stores, and closes the window only when that succeeded.
    void accept() override;

    FacilityTreeWidget* tree() const { return m_tree; }
    PropertyListWidget* infoList() const { return m_infoList; }
    PropertyListWidget* memberPanel() const { return m_memberPanel; }
    QComboBox* positionBox() const { return m_position; }

public slots:
    void inputNode();
    void editNode();
    void deleteNode();

private:
    void buildUi();
    void loadFacility();
    void showPage(Page page);
    void onNodeClicked(QTreeWidgetItem* item);
    void refreshMemberPanel();
    QTreeWidgetItem* selectedNode() const;
    bool runSectionDialog(TSectionAddForm& dialog);

    QSqlDatabase m_db;
    int m_facilityId;
    Page m_page;
    FacilityInfoData m_record;
    QTreeWidgetItem* m_current = nullptr;
    Place m_place = NoPlace;
    QStringList m_deletions;
    SectionDialogRunner m_runner;

    QStackedWidget* m_pages = nullptr;
    PropertyListWidget* m_infoList = nullptr;
    FacilityTreeWidget* m_tree = nullptr;
    QComboBox* m_position = nullptr;
    QPushButton* m_input = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    PropertyListWidget* m_memberPanel = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
