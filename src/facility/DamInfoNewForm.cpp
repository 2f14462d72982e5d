/*
 * Runs a two-page dialog that registers a dam facility: basic data first, then a tree of its
 * sub-facilities and members. Nodes live in the tree's own records, and nothing reaches the
 * database until finish() hands the whole tree to registerFacility. The grid holds rows waiting
 * for multiInput, which turns them into children of m_current. onNodeClicked keeps m_current in
 * step with the selection and empties the grid, while inputNode and editNode read the selection
 * itself. m_editMode is on between editNode and saveNode, or until another node is clicked.
 */
#include "facility/DamInfoNewForm.h"

#include "common/FacilityTreeWidget.h"
#include "common/GridWidget.h"
#include "common/Messages.h"
#include "common/TextLimits.h"
#include "db/DbError.h"
#include "db/FailureText.h"
#include "facility/FacilityStore.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using tavo::GridColumn;
using tavo::GridWidget;
using tavo::Messages::error;

namespace {

// Levels count from the root facility at 0, and a new node gets its parent's level plus one. Level
// 4 is the deepest, because inputNode and multiInput refuse to add below it.
constexpr int MemberDepth = 4;
// Children of a node at this level land on MemberDepth. The grid shows its drawing column for such
// a parent and hides it for other levels.
constexpr int ComplexMemberDepth = 3;

// An individual member: a slab of concrete, lighter when it is the spare.
QPixmap drawMemberImage(bool light)
{
    // A new pixmap has undefined content, so it is filled with transparency before anything is
    // drawn.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(50, 70, 110), 1));
    p.setBrush(light ? QColor(190, 210, 240) : QColor(120, 150, 200));
    // The half coordinates put the one-pixel outline on whole pixels, so antialiasing does not
    // blur its straight edges.
    p.drawRoundedRect(QRectF(2.5, 5.5, 11, 6), 1, 1);
    p.setPen(QPen(QColor(250, 250, 250, 180), 1));
    p.drawLine(QPointF(4, 7.5), QPointF(12, 7.5));
    return pixmap;
}

// An upper-level node: the cross-section of a dam with its reservoir,
// brighter when selected.
QPixmap drawUpperImage(bool selected)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(selected ? QColor(90, 170, 255) : QColor(60, 120, 200));
    // The water goes first and reaches x = 7, one pixel past the upstream face at x = 6, so the
    // dam body drawn over it leaves no gap between them.
    p.drawRect(QRectF(1, 6, 6, 8));
    // A vertical upstream face at x = 6, a crest three pixels wide and a downstream slope running
    // out to x = 14.5.
    QPainterPath body;
    body.moveTo(6, 2.5);
    body.lineTo(9, 2.5);
    body.lineTo(14.5, 14);
    body.lineTo(6, 14);
    body.closeSubpath();
    p.setPen(QPen(QColor(80, 80, 70), 1));
    p.setBrush(selected ? QColor(235, 225, 170) : QColor(190, 185, 165));
    p.drawPath(body);
    return pixmap;
}

// Both signs share the horizontal stroke; plus adds the vertical one and turns the colour from red
// to green.
QIcon drawSignIcon(bool plus)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(
        QPen(plus ? QColor(30, 130, 50) : QColor(180, 40, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
    if (plus)
        p.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
    return QIcon(pixmap);
}

// The label keeps a pointer to its buddy, so the field has to be created before its label. The
// parent owns the label.
QLabel* fieldLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// The tree refers to these pictures by index, so their order belongs together with the Image
// constants passed to addNode. Reordering one without the other gives nodes the wrong picture.
QList<QPixmap> TDamInfoNewForm::images()
{
    return {drawMemberImage(false), drawMemberImage(true), drawUpperImage(false),
            drawUpperImage(true)};
}

// The depth is that of the parent, not of the new node: below the root (0) comes a 복합시설, below a
// node of level 3 a 개별부재. A depth outside the list gives an empty text.
QString TDamInfoNewForm::newKindLabel(int depth)
{
    static const QStringList labels{u"복합시설"_s, u"개별시설"_s, u"복합부재"_s, u"개별부재"_s};
    return labels.value(depth);
}

// Names the kind of the node at this depth itself, so the list is newKindLabel's shifted by one:
// depth 2 is a 개별시설 here, while its children are 복합부재.
QString TDamInfoNewForm::parentKindLabel(int depth)
{
    static const QStringList labels{u"시설물"_s, u"복합시설"_s, u"개별시설"_s, u"복합부재"_s};
    return labels.value(depth);
}

TDamInfoNewForm::TDamInfoNewForm(const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(u"DamInfoNewForm"_s);
    setWindowTitle(u"시설물 등록"_s);
    setFixedSize(621, 328);
    // The widgets must exist before the starting state below is set on them.
    buildUi();

    m_pages->setCurrentIndex(0);
    m_prev->setEnabled(false);
    // Next stays off until a facility name is typed; the textChanged handler in buildBasicPage
    // switches it on.
    m_next->setEnabled(false);
    m_cancel->setEnabled(true);
    m_grid->setColumnHidden(ColDrawing, true);
    m_completionDate->setDate(QDate::currentDate());
    // Save shares its place with the edit button and appears only while a node is being edited.
    m_save->hide();
    m_editMode = false;
    m_damName->setFocus();
}

void TDamInfoNewForm::buildUi()
{
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(u"pgcDamInfo"_s);
    // The order of these two calls fixes the page numbers: nextPage and previousPage address the
    // basic data as 0 and the member list as 1.
    m_pages->addWidget(buildBasicPage());
    m_pages->addWidget(buildMemberPage());

    m_prev = new QPushButton(u"이 전(&P)"_s, this);
    m_prev->setObjectName(u"btnPrev"_s);
    m_next = new QPushButton(u"다 음(&N)"_s, this);
    m_next->setObjectName(u"btnNext"_s);
    m_cancel = new QPushButton(u"취 소(&C)"_s, this);
    m_cancel->setObjectName(u"btnCancel"_s);
    connect(m_prev, &QPushButton::clicked, this, &TDamInfoNewForm::previousPage);
    connect(m_next, &QPushButton::clicked, this, &TDamInfoNewForm::nextPage);
    connect(m_cancel, &QPushButton::clicked, this, &TDamInfoNewForm::reject);
    // Return in a field must not step the wizard on.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_prev);
    buttons->addWidget(m_next);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
}

QWidget* TDamInfoNewForm::buildBasicPage()
{
    auto* page = new QGroupBox(u"기본정보입력"_s, m_pages);
    page->setObjectName(u"tsBasicInfo"_s);
    auto line = [page](const QString& name) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(name);
        edit->setMaxLength(tavo::TextLimits::Name);
        return edit;
    };
    m_damName = line(u"edtDamName"_s);
    m_fcltType = line(u"edtFcltType"_s);
    m_damType = line(u"edtDamType"_s);
    m_mainUse = line(u"edtMainUse"_s);
    m_classification = line(u"edtClassification"_s);
    m_classification->setFixedWidth(120);
    m_completionDate = new QDateEdit(page);
    m_completionDate->setObjectName(u"dtpCompletionDate"_s);
    m_completionDate->setCalendarPopup(true);
    m_completionDate->setDisplayFormat(u"yyyy-MM-dd"_s);
    m_manageAuthority = line(u"edtManageAuthority"_s);
    m_address = line(u"edtAddress"_s);
    m_location = line(u"edtLocation"_s);
    // The button follows the name alone. The facility type is also required, but nextPage checks
    // it when the button is pressed.
    connect(m_damName, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_next->setEnabled(!text.isEmpty()); });

    auto* grid = new QGridLayout(page);
    grid->setVerticalSpacing(4);
    int row = 0;
    // Puts a caption in column 0 and lets its field span columns 1 to 3, then moves to the next
    // row. The shared counter makes the order of the calls the order on screen.
    auto addRow = [&](const QString& caption, QLineEdit* edit) {
        grid->addWidget(fieldLabel(caption, edit, page), row, 0);
        grid->addWidget(edit, row, 1, 1, 3);
        ++row;
    };
    addRow(u"시 설 물  명  : "_s, m_damName);
    addRow(u"시설물종류  : "_s, m_fcltType);
    addRow(u"시설물타입  : "_s, m_damType);
    addRow(u"주    용    도  :"_s, m_mainUse);
    // Two short fields share this row, so it is laid out by hand and the counter moves on once for
    // both.
    grid->addWidget(fieldLabel(u"종            별  :"_s, m_classification, page), row, 0);
    grid->addWidget(m_classification, row, 1);
    grid->addWidget(fieldLabel(u"준공년월   :"_s, m_completionDate, page), row, 2, Qt::AlignRight);
    grid->addWidget(m_completionDate, row, 3);
    ++row;
    addRow(u"관 리  주 체  :"_s, m_manageAuthority);
    addRow(u"주            소  :"_s, m_address);
    addRow(u"위            치  :"_s, m_location);
    grid->setColumnStretch(3, 1);
    // By now row is 8, one past the last field. This empty row takes the spare height and keeps
    // the fields together at the top.
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* TDamInfoNewForm::buildMemberPage()
{
    auto* page = new QGroupBox(u"부재목록입력"_s, m_pages);
    page->setObjectName(u"tsSectionList"_s);

    m_tree = new FacilityTreeWidget(page);
    m_tree->setObjectName(u"tvElementList"_s);
    m_tree->setImages(images());
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { onNodeClicked(item); });
    // Moving the selection with the keyboard counts as a click, so that the
    // node drawn as selected is the one the buttons act on.
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (QTreeWidgetItem* item = selectedNode(); item && item != m_current)
            onNodeClicked(item);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { showNodeRecord(item); });

    m_sectionName = new QLineEdit(page);
    m_sectionName->setObjectName(u"edtSectionName"_s);
    m_sectionName->setMaxLength(tavo::TextLimits::Name);
    auto* nameLabel = fieldLabel(u"부 재 이 름"_s, m_sectionName, page);
    m_manual = new QCheckBox(u"수동입력"_s, page);
    m_manual->setObjectName(u"chkManual"_s);

    auto button = [page](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, page);
        b->setObjectName(name);
        return b;
    };
    m_input = button(u"입력"_s, u"btnInput"_s);
    m_edit = button(u"수정"_s, u"btnEdit"_s);
    m_save = button(u"저장"_s, u"btnSave"_s);
    m_delete = button(u"삭제"_s, u"btnDelete"_s);
    m_multiInput = button(u"다중 입력"_s, u"btnMultiInput"_s);
    m_addRow = button(QString(), u"btnAddRow"_s);
    m_addRow->setIcon(drawSignIcon(true));
    m_removeRow = button(QString(), u"btnRemoveRow"_s);
    m_removeRow->setIcon(drawSignIcon(false));
    connect(m_input, &QPushButton::clicked, this, &TDamInfoNewForm::inputNode);
    connect(m_edit, &QPushButton::clicked, this, &TDamInfoNewForm::editNode);
    connect(m_save, &QPushButton::clicked, this, &TDamInfoNewForm::saveNode);
    connect(m_delete, &QPushButton::clicked, this, &TDamInfoNewForm::deleteNode);
    connect(m_multiInput, &QPushButton::clicked, this, &TDamInfoNewForm::multiInput);
    connect(m_addRow, &QPushButton::clicked, this, &TDamInfoNewForm::addRow);
    connect(m_removeRow, &QPushButton::clicked, this, &TDamInfoNewForm::removeRow);

    m_grid = new GridWidget(page);
    m_grid->setObjectName(u"ngSectionList"_s);
    GridColumn name{.caption = u"부재명"_s, .width = 96};
    name.editable = true;
    // This column and the next stay read-only for the user: addRow fills them from the depth of
    // the current node.
    GridColumn kind{.caption = u"부재종류"_s, .width = 60};
    GridColumn parentKind{.caption = u"상위부재"_s, .width = 60};
    GridColumn manual{.caption = u"수동입력"_s, .kind = tavo::ColumnKind::Check, .width = 52};
    manual.editable = true;
    GridColumn drawing{.caption = u"도면"_s, .width = 60};
    drawing.editable = true;
    // The order here must match ColName, ColKind, ColParentKind, ColManual and ColDrawing, by
    // which the other methods address the cells.
    m_grid->setColumns({name, kind, parentKind, manual, drawing});

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_sectionName, 1);
    nameRow->addWidget(m_manual);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_input);
    buttonRow->addWidget(m_edit); // edit and save take turns in one place
    buttonRow->addWidget(m_save);
    buttonRow->addWidget(m_delete);
    auto* gridButtons = new QHBoxLayout;
    gridButtons->addStretch();
    gridButtons->addWidget(m_multiInput);
    gridButtons->addWidget(m_addRow);
    gridButtons->addWidget(m_removeRow);
    auto* right = new QVBoxLayout;
    right->addLayout(nameRow);
    right->addLayout(buttonRow);
    right->addWidget(m_grid, 1);
    right->addLayout(gridButtons);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(m_tree, 2);
    layout->addLayout(right, 3);
    return page;
}

// Collects the first page as typed, without trimming.
FacilityMasterData TDamInfoNewForm::master() const
{
    FacilityMasterData master;
    master.name = m_damName->text();
    master.typeName = m_fcltType->text();
    master.damType = m_damType->text();
    master.mainUse = m_mainUse->text();
    master.classification = m_classification->text();
    master.manageAuthority = m_manageAuthority->text();
    master.address = m_address->text();
    master.location = m_location->text();
    // The date is stored as a 14-digit text with the time at midnight: 2024-03-05 becomes
    // 20240305000000.
    master.completionDate =
        QDateTime(m_completionDate->date(), QTime(0, 0)).toString(u"yyyyMMddhhmmss"_s);
    return master;
}

int TDamInfoNewForm::pageIndex() const
{
    return m_pages->currentIndex();
}

// One button serves both pages: it checks the basic data and moves on from page 0, and finishes
// the registration on page 1.
void TDamInfoNewForm::nextPage()
{
    if (m_pages->currentIndex() == 1) {
        finish();
        return;
    }
    if (m_damName->text().isEmpty()) {
        error(u"시설물명을 입력하세요."_s);
        m_damName->setFocus();
        return;
    }
    if (m_fcltType->text().isEmpty()) {
        error(u"시설물종류를 입력하세요."_s);
        m_fcltType->setFocus();
        return;
    }
    m_pages->setCurrentIndex(1);
    m_prev->setEnabled(true);
    m_next->setEnabled(true);
    m_next->setText(u"마 침"_s);
    // Coming back from the first page keeps the members already entered; only the root takes over
    // a name that may have changed.
    if (QTreeWidgetItem* root = m_tree->rootItem()) {
        FacilityTreeWidget::rename(root, m_damName->text());
    } else {
        DamElementData data;
        data.level = 0;
        data.index = 0;
        // The root has no parent, which -1 marks, and it is the first node in the tree's order,
        // hence absolute index 0.
        data.parent = -1;
        data.absoluteIndex = 0;
        data.name = m_damName->text();
        m_tree->addNode(nullptr, data, ImageUpper, ImageUpperSelected);
    }
}

void TDamInfoNewForm::previousPage()
{
    m_pages->setCurrentIndex(0);
    m_prev->setEnabled(false);
    // Next can be enabled without looking at the name, because nextPage lets nobody reach the
    // second page with an empty one.
    m_next->setEnabled(true);
    m_next->setText(u"다 음(&N)"_s);
}

// Walks the whole tree, root included, and stops at the first empty name.
bool TDamInfoNewForm::hasUnnamedNode() const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        if (FacilityTreeWidget::nodeData(*it)->name.isEmpty())
            return true;
    }
    return false;
}

// Asks first and checks names afterwards. A refusal, an unnamed node or a database failure leaves
// the dialog open; only a stored facility closes it as accepted.
void TDamInfoNewForm::finish()
{
    if (!tavo::Messages::question(u"시설물 등록"_s, u"시설물을 등록하시겠습니까?"_s))
        return;
    if (hasUnnamedNode()) {
        error(u"부재이름이 없는 부재가 존재합니다.\r\n확인한 후 저장하세요."_s);
        return;
    }
    try {
        // m_facilityId is assigned only when the call returns; if it throws, the member keeps its
        // earlier value.
        m_facilityId = tavo::registerFacility(
            m_db, master(), QDateTime::currentDateTime().toString(u"yyyyMMddhhmmss"_s),
            m_tree->elementTree());
    } catch (const tavo::DbError& e) {
        // Rolled back: nothing of the facility was stored. The wizard stays
        // open with everything typed, so the user can try again or cancel.
        const tavo::FailureText cause = tavo::describeDbFailure(e);
        // An in-use failure is shown with its own text alone; other failures get a general
        // sentence about the registration in front of the cause.
        tavo::Messages::failure({e.inUse() ? cause.text
                                           : u"시설물 등록 중 오류가 발생했습니다.\r\n"_s + cause.text,
                                 cause.detail},
                                u"시설물 등록"_s);
        return;
    }
    accept();
}

QTreeWidgetItem* TDamInfoNewForm::selectedNode() const
{
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// The edit and save buttons are left out because they swap by being shown and hidden. The tree
// stays usable too, so clicking another node can end an edit.
void TDamInfoNewForm::setEditControlsEnabled(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_input, m_delete, m_multiInput,
                                                            m_addRow, m_removeRow, m_grid})
        control->setEnabled(enabled);
}

// A mouse click that changes the selection can arrive here twice, from the selection signal and
// from the click signal, so a repeated call for the same node must do no harm.
void TDamInfoNewForm::onNodeClicked(QTreeWidgetItem* item)
{
    if (m_editMode && item != m_current) {
        // Clicking elsewhere gives up the edit.
        m_current = item;
        m_sectionName->clear();
        m_edit->show();
        m_save->hide();
        setEditControlsEnabled(true);
        m_editMode = false;
    } else {
        m_current = item;
    }
    if (!m_current)
        return;
    // Delete stays off while a member is being edited.
    if (m_current != m_tree->rootItem() && !m_editMode)
        m_delete->setEnabled(true);
    // Waiting rows carry labels made for the previous parent's depth. Dropping them keeps them
    // from being added under another node; clicking the same node again drops them as well.
    m_grid->clear();
    m_grid->setColumnHidden(ColDrawing,
                            FacilityTreeWidget::nodeData(m_current)->level != ComplexMemberDepth);
}

QTreeWidgetItem* TDamInfoNewForm::addChild(QTreeWidgetItem* parent, DamElementData data)
{
    // Members keep one picture whether selected or not; upper nodes switch to a brighter one.
    const bool member = data.level >= MemberDepth;
    QTreeWidgetItem* item = m_tree->addNode(parent, data, member ? ImageMember : ImageUpper,
                                            member ? ImageMember : ImageUpperSelected);
    // The position can be worked out only once the item is in the tree, so it is filled in after
    // addNode.
    FacilityTreeWidget::nodeData(item)->absoluteIndex = m_tree->absolutePosition(item);
    return item;
}

// Adds one child under the selected node straight from the name field, without the grid. Rows
// waiting in the grid are dropped even when the input is then refused.
void TDamInfoNewForm::inputNode()
{
    m_grid->clear();
    QTreeWidgetItem* selected = selectedNode();
    if (!selected) {
        error(u"부재를 선택하세요."_s);
        return;
    }
    const int depth = FacilityTreeWidget::nodeData(selected)->level;
    if (depth >= MemberDepth) {
        error(u"개별부재에 하위부재를 등록할 수 없습니다."_s);
        return;
    }
    if (m_sectionName->text().isEmpty()) {
        error(u"부재이름을 입력하세요."_s);
        m_sectionName->setFocus();
        return;
    }
    DamElementData data;
    data.level = depth + 1;
    // Taken before the child is added, so indexes start at 0: under a node with two children the
    // new one gets 2.
    data.index = selected->childCount();
    data.name = m_sectionName->text();
    data.manual = m_manual->isChecked() ? 1 : 0;
    addChild(selected, data);
    selected->setExpanded(true);
    // The fields are emptied while the parent stays selected, ready for its next child.
    m_sectionName->clear();
    m_manual->setChecked(false);
}

void TDamInfoNewForm::editNode()
{
    m_grid->clear();
    QTreeWidgetItem* selected = selectedNode();
    if (!selected) {
        error(u"수정하실 부재를 선택하세요."_s);
        return;
    }
    // The root's name belongs to the first page, and nextPage would overwrite a change made here.
    if (selected == m_tree->rootItem()) {
        error(u"시설물을 수정하실 수는 없습니다."_s);
        return;
    }
    const DamElementData* data = FacilityTreeWidget::nodeData(selected);
    // After a deletion the tree may show a selection while m_current is still null. saveNode
    // writes to m_current, so it is set to the selected node here.
    m_current = selected;
    m_editMode = true;
    setEditControlsEnabled(false);
    m_sectionName->setText(data->name);
    m_manual->setChecked(data->manual != 0);
    m_edit->hide();
    m_save->show();
}

// Writes the name and the manual flag into the node in the tree, not to the database, then leaves
// edit mode. An empty name is refused and the edit goes on.
void TDamInfoNewForm::saveNode()
{
    if (m_sectionName->text().isEmpty()) {
        error(u"부재이름을 입력하세요."_s);
        m_sectionName->setFocus();
        return;
    }
    if (m_current) {
        FacilityTreeWidget::rename(m_current, m_sectionName->text());
        FacilityTreeWidget::nodeData(m_current)->manual = m_manual->isChecked() ? 1 : 0;
    }
    m_sectionName->clear();
    m_manual->setChecked(false);
    m_save->hide();
    m_edit->show();
    setEditControlsEnabled(true);
    m_editMode = false;
}

void TDamInfoNewForm::deleteNode()
{
    m_grid->clear();
    if (!m_current) {
        error(u"삭제하실 부재를 선택하세요."_s);
        return;
    }
    if (m_current == m_tree->rootItem()) {
        error(u"시설물은 삭제하실 수 없습니다.."_s);
        return;
    }
    if (!tavo::Messages::question(u"부재 삭제"_s,
                                  u"부재를 삭제하시겠습니까?\r\n하위 부재도 삭제됩니다."_s))
        return;
    // Deleting the item takes its children along and can move the selection, which calls
    // onNodeClicked during the delete. m_current is therefore cleared first, so that it does not
    // point to a node being destroyed.
    QTreeWidgetItem* doomed = m_current;
    m_current = nullptr;
    delete doomed;
    // Whatever the tree selected meanwhile, no node is current until the next click.
    m_current = nullptr;
}

// Appends a waiting row for a child of the current node; the tree changes only in multiInput. With
// a 복합시설 (level 1) as current node, the row reads 개별시설 under 복합시설.
void TDamInfoNewForm::addRow()
{
    m_sectionName->clear();
    if (!m_current) {
        error(u"상위부재를 선택하세요."_s);
        return;
    }
    const int depth = FacilityTreeWidget::nodeData(m_current)->level;
    // A node of level 4 also gets a row, with an empty kind and parent kind; multiInput then
    // refuses it and clears the grid.
    const int row = m_grid->addRow();
    m_grid->setCellText(row, ColKind, newKindLabel(depth));
    m_grid->setCellText(row, ColParentKind, parentKindLabel(depth));
    m_grid->tintRow(row, ColName, ColManual);
}

// Takes away the last row, whichever one is selected, and does nothing on an empty grid.
void TDamInfoNewForm::removeRow()
{
    if (m_grid->rowCount() > 0)
        m_grid->removeRow(m_grid->rowCount() - 1);
}

// Turns the waiting rows into children of the current node. All checks come before the first
// addChild, so a refused input adds no node at all.
void TDamInfoNewForm::multiInput()
{
    if (!m_current) {
        error(u"부재를 선택하세요."_s);
        return;
    }
    if (m_grid->rowCount() == 0) {
        error(u"등록할 부재를 입력하세요."_s);
        return;
    }
    const int depth = FacilityTreeWidget::nodeData(m_current)->level;
    if (depth >= MemberDepth) {
        error(u"개별부재에 하위부재를 등록할 수 없습니다."_s);
        m_grid->clear();
        return;
    }
    // One missing name stops the whole input, but the rows stay in the grid so that the user can
    // complete them.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        if (m_grid->cellText(row, ColName).isEmpty()) {
            error(u"부재이름을 입력하세요."_s);
            return;
        }
    }
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        DamElementData data;
        data.level = depth + 1;
        data.index = row; // the row number, whatever children the node has already
        data.name = m_grid->cellText(row, ColName);
        data.drawing = m_grid->cellText(row, ColDrawing);
        data.manual = m_grid->isChecked(row, ColManual) ? 1 : 0;
        addChild(m_current, data);
    }
    m_current->setExpanded(true);
    m_grid->clear();
    // Children added in the middle push back every node behind them, so the whole tree is numbered
    // anew, each parent before its children. With root 0, A 1 and B 2, two children under A take 2
    // and 3, and B becomes 4.
    int position = 0;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        FacilityTreeWidget::nodeData(*it)->absoluteIndex = position++;
}

// Lists the stored absolute index (abindex) beside the one computed now from the tree (abindex2),
// so a difference between them shows. An item without a record gives an empty text.
QString TDamInfoNewForm::describeNode(QTreeWidgetItem* item) const
{
    const DamElementData* data = FacilityTreeWidget::nodeData(item);
    if (!data)
        return QString();
    return QStringList{u"depth: %1"_s.arg(data->level),
                       u"index: %1"_s.arg(data->index),
                       u"parent: %1"_s.arg(data->parent),
                       u"abindex: %1"_s.arg(data->absoluteIndex),
                       u"abindex2: %1"_s.arg(m_tree->absolutePosition(item)),
                       u"name: "_s + data->name,
                       u"drawing: "_s + data->drawing,
                       u"ManualChecked: "_s + (data->manual ? u"True"_s : u"False"_s)}
        .join(u"\r\n"_s);
}

void TDamInfoNewForm::showNodeRecord(QTreeWidgetItem* item)
{
    if (item)
        tavo::Messages::plain(describeNode(item));
}
