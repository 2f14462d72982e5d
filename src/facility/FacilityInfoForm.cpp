/*
 * Lets the user edit one stored facility, showing either its master data or its member tree
 * depending on the page given to the constructor. The data is loaded once during construction;
 * after that, edits live only in the window: in the property list, in the records of the tree
 * nodes and in the list of deletions. inputNode and editNode start from the tree's selection and
 * copy it into m_current, while deleteNode acts on m_current, which follows clicks and selection
 * changes. OK goes through accept and storeResults and closes the window only on success; Cancel
 * drops the edits.
 */
#include "facility/FacilityInfoForm.h"

#include "common/FacilityRecord.h"
#include "common/FacilityTree.h"
#include "common/FacilityTreeWidget.h"
#include "common/Messages.h"
#include "db/DbError.h"
#include "facility/DateMask.h"
#include "facility/FacilityStore.h"
#include "facility/PropertyListWidget.h"
#include "facility/SectionAddForm.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using tavo::Messages::error;

namespace {

// Qt input mask syntax: a 0 before the semicolon permits a digit without demanding one, and the 0
// after it is the character for blank positions. The layout must match the one in DateMask.cpp, or
// storedFromMask would refuse the edited text.
const QString dateMask = u"0000-00-00 00:00:00;0"_s;

// True when the selected node itself becomes the parent; otherwise the new node goes under the
// selected node's parent. NoPlace also gives false, so inputNode has to refuse it beforehand.
bool isChildPlace(TFacilityInfoForm::Place place)
{
    return place == TFacilityInfoForm::ChildLast || place == TFacilityInfoForm::ChildFirst;
}

} // namespace

// The order of the calls matters: loadFacility fills widgets that buildUi creates. Both pages are
// loaded whichever one is shown.
TFacilityInfoForm::TFacilityInfoForm(const QSqlDatabase& db, int facilityId, Page page,
                                     QWidget* parent)
    : QDialog(parent, Qt::Tool), m_db(db), m_facilityId(facilityId), m_page(page)
{
    setObjectName(u"FacilityInfoForm"_s);
    setFixedSize(583, 303);
    buildUi();
    loadFacility();
    showPage(page);
}

// Adds the pages in the order showPage relies on: index 0 is the facility information, index 1 the
// member list.
void TFacilityInfoForm::buildUi()
{
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"pgcFacilityInfo"_s);

    // Facility information page.
    auto* infoPage = new QWidget(m_pages);
    infoPage->setObjectName(u"tsFacilityInfo"_s);
    m_infoList = new PropertyListWidget(infoPage);
    m_infoList->setObjectName(u"plFacilityInfo"_s);
    m_infoList->setSplitter(180);
    auto* infoLayout = new QVBoxLayout(infoPage);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->addWidget(m_infoList);
    m_pages->addWidget(infoPage);

    // Member list page.
    auto* memberPage = new QWidget(m_pages);
    memberPage->setObjectName(u"tsSectionList"_s);
    m_tree = new FacilityTreeWidget(memberPage);
    m_tree->setObjectName(u"tvElementList"_s);
    // Needed beside the selection signal: clicking the node that is already selected changes no
    // selection, yet it must become current again after inputNode has reset m_current.
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { onNodeClicked(item); });
    // Moving the selection with the keyboard counts as a click, so that the
    // node drawn as selected is the one the buttons act on.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        // An emptied selection leaves m_current as it was, and a node that is already current is
        // not shown again.
        if (QTreeWidgetItem* item = selectedNode(); item && item != m_current)
            onNodeClicked(item);
    });

    auto* panel = new QFrame(memberPage);
    panel->setObjectName(u"pnlSection"_s);
    panel->setFrameShape(QFrame::StyledPanel);
    m_position = new QComboBox(panel);
    m_position->setObjectName(u"cbPosition"_s);
    // The index is cast straight to Place, so the items must keep the order of the enum: index 2
    // is SiblingBefore, index 3 ChildLast.
    m_position->addItems({u"같은 노드 마지막"_s, u"같은 노드 맨 앞"_s, u"바로 위 삽입"_s,
                          u"자식노드로 삽입"_s, u"자식노느 첫번째로 삽입"_s});
    m_position->setPlaceholderText(u"선택"_s);
    // Filling an empty combo box selects its first item; going back to -1 brings up the
    // placeholder and forces a deliberate choice. The signal is connected only afterwards, but
    // m_place already starts as NoPlace, which is also -1.
    m_position->setCurrentIndex(-1);
    connect(m_position, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_place = Place(index); });
    m_input = new QPushButton(u"입력"_s, panel);
    m_input->setObjectName(u"btnInput"_s);
    m_edit = new QPushButton(u"수정"_s, panel);
    m_edit->setObjectName(u"btnEdit"_s);
    m_delete = new QPushButton(u"삭제"_s, panel);
    m_delete->setObjectName(u"btnDelete"_s);
    connect(m_input, &QPushButton::clicked, this, &TFacilityInfoForm::inputNode);
    connect(m_edit, &QPushButton::clicked, this, &TFacilityInfoForm::editNode);
    connect(m_delete, &QPushButton::clicked, this, &TFacilityInfoForm::deleteNode);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_input);
    buttonRow->addWidget(m_edit);
    buttonRow->addWidget(m_delete);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(m_position);
    panelLayout->addLayout(buttonRow);

    m_memberPanel = new PropertyListWidget(memberPage);
    m_memberPanel->setObjectName(u"plSectionInfo"_s);
    m_memberPanel->setReadOnly(true);
    m_memberPanel->setSplitter(130);

    auto* right = new QVBoxLayout;
    right->addWidget(panel);
    right->addWidget(m_memberPanel, 1);
    auto* memberLayout = new QHBoxLayout(memberPage);
    memberLayout->setContentsMargins(0, 0, 0, 0);
    memberLayout->addWidget(m_tree, 1);
    memberLayout->addLayout(right, 1);
    m_pages->addWidget(memberPage);

    m_ok = new QPushButton(u"확 인(&O)"_s, this);
    m_ok->setObjectName(u"btnOK"_s);
    m_cancel = new QPushButton(u"취 소(&C)"_s, this);
    m_cancel->setObjectName(u"btnCancel"_s);
    // Push buttons in a dialog are auto-default, so pressing Enter while editing could otherwise
    // click one of them.
    for (QPushButton* button : {m_input, m_edit, m_delete, m_ok, m_cancel})
        button->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &TFacilityInfoForm::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TFacilityInfoForm::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
}

// The facility record has to be read before the tree, because its name becomes the caption of the
// root node.
void TFacilityInfoForm::loadFacility()
{
    tavo::loadFacilityRecord(m_db, m_facilityId, m_record);

    FacilityMasterData master;
    tavo::loadFacilityMaster(m_db, m_facilityId, master);
    m_infoList->clearItems();
    m_infoList->setHeading(u"시설물 정보"_s);
    // editedMaster reads the items back by index, so they must be added in the order of InfoItem.
    // The completion date, for example, is the sixth item added and ItemCompletionDate is 5.
    m_infoList->addItem(u"시설물명"_s, PropertyListWidget::Kind::Text, master.name);
    m_infoList->addItem(u"시설물종류"_s, PropertyListWidget::Kind::Text, master.typeName);
    m_infoList->addItem(u"시설물타입"_s, PropertyListWidget::Kind::MultiLineText, master.damType);
    m_infoList->addItem(u"주용도"_s, PropertyListWidget::Kind::Text, master.mainUse);
    m_infoList->addItem(u"종별"_s, PropertyListWidget::Kind::Text, master.classification);
    m_infoList->addItem(u"준공년월"_s, PropertyListWidget::Kind::Masked,
                        tavo::maskFromStored(master.completionDate), dateMask);
    m_infoList->addItem(u"관리주체"_s, PropertyListWidget::Kind::Text, master.manageAuthority);
    m_infoList->addItem(u"주소"_s, PropertyListWidget::Kind::Text, master.address);
    m_infoList->addItem(u"위치"_s, PropertyListWidget::Kind::Text, master.location);

    m_tree->loadFacility(m_db, m_facilityId, m_record.name);
    QTreeWidgetItem* root = m_tree->rootItem();
    m_tree->setCurrentItem(root);
    m_current = root;
    refreshMemberPanel();

    m_deletions.clear();
    for (QPushButton* button : {m_input, m_edit, m_delete}) {
        button->show();
        button->setEnabled(true);
    }
}

// Besides switching the view, this sets m_page, which decides what storeResults writes on OK.
void TFacilityInfoForm::showPage(Page page)
{
    m_page = page;
    m_pages->setCurrentIndex(page == Page::FacilityInfo ? 0 : 1);
    setWindowTitle(page == Page::FacilityInfo ? u"시설물 정보"_s : u"부재 리스트"_s);
}

void TFacilityInfoForm::setSectionDialogRunner(SectionDialogRunner runner)
{
    m_runner = std::move(runner);
}

// The callers keep the dialog on their stack and read its fields right after this returns. A
// runner must therefore have its answer ready on return and must not hold on to the reference.
bool TFacilityInfoForm::runSectionDialog(TSectionAddForm& dialog)
{
    if (m_runner)
        return m_runner(dialog);
    return dialog.exec() == QDialog::Accepted;
}

QTreeWidgetItem* TFacilityInfoForm::selectedNode() const
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TFacilityInfoForm::onNodeClicked(QTreeWidgetItem* item)
{
    m_current = item;
    refreshMemberPanel();
}

// The three rows stay even when there is no node data: the name is then empty and the dates show
// only the separators of the mask.
void TFacilityInfoForm::refreshMemberPanel()
{
    const DamElementData* data = FacilityTreeWidget::nodeData(m_current);
    m_memberPanel->clearItems();
    m_memberPanel->setHeading(u"부재정보"_s);
    m_memberPanel->addItem(u"부재명"_s, PropertyListWidget::Kind::Text,
                           data ? data->name : QString());
    m_memberPanel->addItem(u"등록일"_s, PropertyListWidget::Kind::Text,
                           tavo::maskFromStored(data ? data->regDate : QString()));
    m_memberPanel->addItem(u"수정일"_s, PropertyListWidget::Kind::Text,
                           tavo::maskFromStored(data ? data->modDate : QString()));
}

// Adds a member to the tree in memory; the database sees it only when storeMemberList runs. The
// place, the selection and the level limit are checked before the dialog opens, so the user
// doesn't fill it in for nothing in those cases.
void TFacilityInfoForm::inputNode()
{
    QTreeWidgetItem* selected = selectedNode();
    m_current = selected;
    if (m_place == NoPlace) {
        error(u"\r\n입력될 부재의 위치를 선택하세요."_s);
        return;
    }
    if (!selected) {
        error(u"\r\n부재를 선택하세요."_s);
        return;
    }
    const DamElementData* selectedData = FacilityTreeWidget::nodeData(selected);
    const bool child = isChildPlace(m_place);
    if (child && selectedData->level == Level::IndividualMember) {
        error(u"개별부재는 하위부재를 가질 수 없습니다."_s);
        return;
    }

    // The level given to the dialog is the one the node gets below from its parent. With a
    // selected node of level 2, a child place gives 2 + 1 = 3 here and again from the parent,
    // which is the selected node; a sibling place gives 2 here and 1 + 1 = 2 there.
    TSectionAddForm dialog(TSectionAddForm::Mode::Add,
                           child ? selectedData->level + 1 : selectedData->level, this);
    if (!runSectionDialog(dialog))
        return;

    QTreeWidgetItem* parent = child ? selected : selected->parent();
    // The facility is the only node without a parent: nothing stands beside it.
    if (!parent)
        return;
    int position = 0;
    // The position is the index the new node takes among the children. If the selected node is at
    // index 1 of 3, SiblingBefore gives 1 and pushes it to 2, while SiblingLast gives 3, just past
    // the end.
    switch (m_place) {
    case SiblingLast:
    case ChildLast:
        position = parent->childCount();
        break;
    case SiblingBefore:
        position = parent->indexOfChild(selected);
        break;
    case SiblingFirst:
    case ChildFirst:
    case NoPlace:
        position = 0;
        break;
    }

    // The identifier -1 together with isNew marks a node that has no database row yet; editNode
    // and deleteNode both have to cope with such nodes.
    DamElementData data;
    data.id = -1;
    data.level = FacilityTreeWidget::nodeData(parent)->level + 1;
    data.name = dialog.name();
    data.isNew = 1;
    data.manual = dialog.manual() ? 1 : 0;
    const bool member = data.level == Level::IndividualMember;
    QTreeWidgetItem* item = m_tree->addNode(
        parent, data, member ? tavo::TreeImage::Member : tavo::TreeImage::Upper,
        member ? tavo::TreeImage::Member : tavo::TreeImage::UpperSelected, position);
    DamElementData* record = FacilityTreeWidget::nodeData(item);
    record->index = parent->childCount() - 1;
    record->absoluteIndex = m_tree->absolutePosition(item);
    parent->setExpanded(true);
    // No node is current after an insertion, so deleteNode refuses until the user picks one again.
    m_current = nullptr;
}

void TFacilityInfoForm::editNode()
{
    QTreeWidgetItem* selected = selectedNode();
    m_current = selected;
    if (!selected) {
        error(u"\r\n수정하실 부재를 선택하세요."_s);
        return;
    }
    if (selected == m_tree->rootItem()) {
        error(u"\r\n시설물명은 수정하실 수 없습니다."_s);
        return;
    }
    DamElementData* data = FacilityTreeWidget::nodeData(selected);
    TSectionAddForm dialog(TSectionAddForm::Mode::Edit, data->level, this);
    dialog.setName(data->name);
    dialog.setManual(data->manual != 0);
    if (!runSectionDialog(dialog))
        return;
    FacilityTreeWidget::rename(selected, dialog.name());
    data->manual = dialog.manual() ? 1 : 0;
    // A new node is stored as new anyway, so only one that already exists in the database is
    // flagged as modified.
    if (!data->isNew)
        data->isModified = 1;
    refreshMemberPanel();
}

// Removes only leaves, so a branch has to be taken down from the bottom up. As a result
// m_deletions lists children before their parents.
void TFacilityInfoForm::deleteNode()
{
    if (!m_current) {
        error(u"\r\n삭제하실 부재를 선택하세요."_s);
        return;
    }
    if (m_current == m_tree->rootItem()) {
        error(u"\r\n시설물은 삭제하실 수 없습니다."_s);
        return;
    }
    if (m_current->childCount() > 0) {
        error(u"\r\n하위 부재가 있으므로 삭제하실 수 없습니다."_s);
        return;
    }
    if (!tavo::Messages::question(u"부재 삭제"_s, u"부재를 삭제하시겠습니까?"_s))
        return;

    // The entry has to be built while the node still exists. A member with identifier 57 at level
    // 4 is recorded as "57^4".
    const DamElementData* data = FacilityTreeWidget::nodeData(m_current);
    // A node never stored goes in as -1, which deletes nothing.
    m_deletions << u"%1^%2"_s.arg(data->id).arg(data->level);
    // Fetched first, because the item can't be asked for its parent once it is deleted.
    QTreeWidgetItem* parent = m_current->parent();
    delete m_current;
    m_current = parent;
    // Selecting the parent keeps the highlighted node and m_current the same, so the next button
    // press acts on what the user sees.
    m_tree->setCurrentItem(parent);
    refreshMemberPanel();
}

FacilityMasterData TFacilityInfoForm::editedMaster() const
{
    FacilityMasterData master;
    master.name = m_infoList->value(ItemName);
    master.typeName = m_infoList->value(ItemTypeName);
    master.damType = m_infoList->value(ItemDamType);
    master.mainUse = m_infoList->value(ItemMainUse);
    master.classification = m_infoList->value(ItemClassification);
    master.completionDate = m_infoList->value(ItemCompletionDate);
    master.manageAuthority = m_infoList->value(ItemManageAuthority);
    master.address = m_infoList->value(ItemAddress);
    master.location = m_infoList->value(ItemLocation);
    return master;
}

void TFacilityInfoForm::accept()
{
    if (storeResults())
        QDialog::accept();
}

// Only the page on view is stored.
bool TFacilityInfoForm::storeResults()
{
    if (m_page == Page::FacilityInfo)
        return storeFacilityInfo();
    return storeMemberList();
}

// Turns the masked date back into its stored form before writing: "2007-03-15 00:00:00" becomes
// "20070315000000", whereas "2007-02-30 00:00:00" is refused because there is no such day.
bool TFacilityInfoForm::storeFacilityInfo()
{
    FacilityMasterData master = editedMaster();
    QString completionDate;
    if (!tavo::storedFromMask(master.completionDate, completionDate)) {
        // Stored as it stands it would be lost; the user corrects it or cancels.
        error(u"준공년월이 올바른 날짜가 아닙니다.\r\n년-월-일 시:분:초 (예: 2007-03-15 00:00:00)로 "
              "입력하세요."_s,
              windowTitle());
        m_infoList->focusItem(ItemCompletionDate);
        return false;
    }
    master.completionDate = completionDate;
    try {
        // The tavo:: prefix is required: without it the name would resolve to this class's own
        // method, which takes no arguments.
        tavo::storeFacilityInfo(m_db, m_facilityId, master);
        return true;
    } catch (const tavo::DbError& e) {
        tavo::Messages::databaseError(e, windowTitle());
        return false;
    }
}

// Hands over the whole tree along with the deletions. Neither is changed here on failure, so the
// user can press OK again.
bool TFacilityInfoForm::storeMemberList()
{
    try {
        tavo::storeMemberChanges(m_db, m_facilityId, m_tree->elementTree(), m_deletions);
        return true;
    } catch (const tavo::DbError& e) {
        tavo::Messages::databaseError(e, windowTitle());
        return false;
    }
}
