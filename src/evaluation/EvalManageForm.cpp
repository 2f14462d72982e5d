/*
 * Runs the evaluation window of one facility: a choice of inspection time and tree node decides
 * which step table is loaded, and leaving a table saves it first. All handlers share m_session,
 * which holds the connection, the current node, the inspection time and the step flags, and which
 * the pages get on load and save. The usual path is saveShownTable, then a change of the session's
 * node, then showCurrentNode; saving after the change would pair the old table with the new node.
 * A refused save puts the former selection back, so that the typed values stay on screen.
 */
#include "evaluation/EvalManageForm.h"

#include "common/BackgroundWorkUi.h"
#include "common/CommonUtils.h"
#include "common/FacilityRecord.h"
#include "common/FacilityTreeWidget.h"
#include "common/GridWidget.h"
#include "common/Messages.h"
#include "db/DbError.h"
#include "evaluation/ConditionHistoryForm.h"
#include "evaluation/Step1PageWidget.h"
#include "evaluation/Step2PageWidget.h"
#include "evaluation/Step3PageWidget.h"
#include "evaluation/Step4PageWidget.h"
#include "evaluation/Step5PageWidget.h"
#include "evaluation/Step6PageWidget.h"
#include "evaluation/Workspace.h"
#include "reference/DefectTypes.h"
#include "reference/InspTimes.h"
#include "reports/PrintPreviewUi.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace tavo;

namespace {

const QString noInspectionMessage =
    u"등록된 점검차수가 없습니다. \r\n점검차수 입력 후 사용하세요."_s;

} // namespace

// Builds the widgets first because the later steps fill them. Only the grade factors and the step
// status recount are guarded by a catch here; a DbError thrown by another direct load leaves the
// constructor.
TEvalManageForm::TEvalManageForm(const QSqlDatabase& db, int facilityId,
                                 FacilityInfoData* facilityRecord, QWidget* parent)
    : QWidget(parent)
{
    m_session.db = db;
    m_session.facilityId = facilityId;
    buildUi();

    // 1. The facility record, whose name the tree's root takes.
    FacilityInfoData record;
    // The load works on a local copy that starts from the caller's values and is copied back
    // afterwards, so a load that throws leaves the caller's record as it was.
    if (facilityRecord)
        record = *facilityRecord;
    loadFacilityRecord(db, facilityId, record);
    if (facilityRecord)
        *facilityRecord = record;
    // 2. The member tree.
    m_tree->loadFacility(db, facilityId, record.name);
    // 3. All step flags clear.
    m_session.status = StepStatus{};
    // 4. Grade factors; an error is reported and the rest still loads.
    try {
        m_session.factors = loadGradeFactors(db, facilityId);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    // 5. The header's facility fields.
    const FacilityHeader header = loadFacilityHeader(db, facilityId);
    m_damName->setText(header.name);
    m_damType->setText(header.typeName);
    m_classification->setText(header.classification);
    m_mainUse->setText(header.mainUse);
    m_completion->setText(header.completionDate);
    m_authority->setText(header.manageAuthority);
    m_address->setText(header.address);
    m_location->setText(header.location);
    // 6., 7., 8. Inspection times, defect types and the defect type list.
    m_session.defectTypes = tavo::loadDefectTypes(db);
    QStringList names;
    // The step-1 page gets the names in the same order as the session's defect types.
    for (const DftTypeData& type : m_session.defectTypes)
        names << type.name;
    m_step1->setDefectTypeNames(names);
    // 9. Level page 1 on the step-1 tab.
    m_levels->setCurrentIndex(0);
    m_memberTabs->setCurrentIndex(0);
    // Set by hand because setCurrentIndex emits no signal when the tab is already in front.
    m_activeMemberTab = 0;
    // 10., 11. The inspection times, the first selected.
    loadInspectionTimes();
    // 12.
    m_selectionChanged = false;
}

TEvalManageForm::~TEvalManageForm() = default;

// Creates the whole widget tree and connects the signals last. The order matters: a QTabWidget
// emits currentChanged when its first tab is added, which would otherwise reach onMemberTabChanged
// while pages are still missing.
void TEvalManageForm::buildUi()
{
    setWindowTitle(u"상태평가"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    // Header: the facility on the left, the inspection time on the right.
    auto* header = new QWidget(this);
    header->setFixedHeight(169);
    auto* headerLayout = new QHBoxLayout(header);
    auto* left = new QGridLayout;
    auto* leftA = new QVBoxLayout;
    auto* leftB = new QVBoxLayout;
    m_damName = addCaptionField(leftA, u"댐  이  름"_s, 80, true);
    m_damType = addCaptionField(leftA, u"댐  종  류"_s, 80);
    m_classification = addCaptionField(leftA, u"종        별"_s, 80);
    m_mainUse = addCaptionField(leftA, u"주  용  도"_s, 80);
    m_completion = addCaptionField(leftB, u"준공년월"_s, 80);
    m_authority = addCaptionField(leftB, u"관리주체"_s, 80);
    m_address = addCaptionField(leftB, u"주        소"_s, 80);
    m_location = addCaptionField(leftB, u"위        치"_s, 80);
    left->addLayout(leftA, 0, 0);
    left->addLayout(leftB, 0, 1);
    headerLayout->addLayout(left, 3);

    auto* box = new QFrame(header);
    // A child widget does not paint its palette's Window colour by itself; without this the white
    // captions would stand on the parent's background.
    box->setAutoFillBackground(true);
    QPalette black = box->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    box->setPalette(black);
    auto* boxLayout = new QVBoxLayout(box);
    auto* inspRow = new QHBoxLayout;
    auto* inspCaption = new QLabel(u"점검차수명"_s, box);
    m_inspection = new QComboBox(box);
    m_inspection->setObjectName(u"cb_INSP_TIME"_s);
    m_inspection->setEditable(false);
    inspRow->addWidget(inspCaption);
    inspRow->addWidget(m_inspection, 1);
    boxLayout->addLayout(inspRow);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(u"점검종류"_s, box));
    m_inspType = makeReadOnlyField(box);
    typeRow->addWidget(m_inspType, 1);
    boxLayout->addLayout(typeRow);
    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(new QLabel(u"점검기간"_s, box));
    m_inspStart = makeReadOnlyField(box);
    m_inspEnd = makeReadOnlyField(box);
    periodRow->addWidget(m_inspStart, 1);
    periodRow->addWidget(new QLabel(u"~"_s, box));
    periodRow->addWidget(m_inspEnd, 1);
    boxLayout->addLayout(periodRow);
    // The step-status display stays hidden; the flags govern the buttons.
    auto* statusRow = new QHBoxLayout;
    // The fields are appended in step order, so step 2 is at index 0 and step 6 at index 4;
    // refreshStepStatus relies on this.
    for (int step = 2; step <= 6; ++step) {
        auto* caption = new QLabel(u"%1 단계 :"_s.arg(step), box);
        auto* field = new QLabel(stepStatusText(false), box);
        caption->setVisible(false);
        field->setVisible(false);
        statusRow->addWidget(caption);
        statusRow->addWidget(field);
        m_statusFields << field;
    }
    boxLayout->addLayout(statusRow);
    auto* right = new QVBoxLayout;
    right->addWidget(box);
    auto* buttons = new QHBoxLayout;
    m_batch = new QPushButton(u"Batch Calc."_s, header);
    m_batch->setObjectName(u"btnBatchCalc"_s);
    // Stays off until showCurrentNode has a node to judge by.
    m_batch->setEnabled(false);
    m_print = new QPushButton(u"Print Report"_s, header);
    m_print->setObjectName(u"btnPrintReport"_s);
    m_history = new QPushButton(u"상태 이력"_s, header);
    m_history->setObjectName(u"btnHistory"_s);
    buttons->addWidget(m_batch);
    buttons->addWidget(m_print);
    buttons->addWidget(m_history);
    right->addLayout(buttons);
    headerLayout->addLayout(right, 2);
    layout->addWidget(header);

    auto* splitter = new QSplitter(this);
    m_tree = new FacilityTreeWidget(splitter);
    m_tree->setObjectName(u"tvElementList"_s);
    m_tree->setIndentation(19);
    m_tree->setMinimumWidth(150);
    // The order in which pages are added is fixed: index 0 holds the two member tabs and 1 to 4
    // hold steps 3 to 6. showCurrentNode computes the index from the node's level.
    m_levels = new QStackedWidget(splitter);

    m_memberTabs = new QTabWidget(m_levels);
    m_step1 = new Step1PageWidget(m_memberTabs);
    m_step2 = new Step2PageWidget(m_memberTabs);
    m_memberTabs->addTab(m_step1, stepTableCaption(1));
    m_memberTabs->addTab(m_step2, stepTableCaption(2));
    m_levels->addWidget(m_memberTabs);

    // Created without a parent; addTab below takes them into the widget tree, which then owns
    // them.
    m_step3 = new Step3PageWidget;
    m_step4 = new Step4PageWidget;
    m_step5 = new Step5PageWidget;
    m_step6 = new Step6PageWidget;
    // This order sets both the stack index and the position in m_upperPages, which pageOfLevel
    // addresses by number.
    const QList<std::pair<EvalStepPage*, QString>> upper = {
        {m_step3, stepTableCaption(3)},
        {m_step4, stepTableCaption(4)},
        {m_step5, stepTableCaption(5)},
        {m_step6, stepTableCaption(6)},
    };
    for (const auto& [page, tab] : upper) {
        auto* tabs = new QTabWidget(m_levels);
        tabs->addTab(page, tab);
        m_levels->addWidget(tabs);
        m_levelTabs << tabs;
        m_upperPages << page;
    }
    splitter->addWidget(m_tree);
    splitter->addWidget(m_levels);
    // The two widths add up to 1024 pixels. The stretch factor below gives extra width to the
    // tables rather than to the tree.
    splitter->setSizes({247, 777});
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    connect(m_inspection, &QComboBox::currentIndexChanged, this,
            &TEvalManageForm::onInspectionChanged);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onTreeSelectionChanged(current); });
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { onTreeClicked(item); });
    connect(m_memberTabs, &QTabWidget::currentChanged, this, &TEvalManageForm::onMemberTabChanged);
    connect(m_batch, &QPushButton::clicked, this, &TEvalManageForm::runBatch);
    connect(m_print, &QPushButton::clicked, this, &TEvalManageForm::printRequested);
    // The button only emits printRequested; the form itself answers the signal, so emitting it
    // from elsewhere prints as well.
    connect(this, &TEvalManageForm::printRequested, this, [this] { tavo::printReport(*this); });
    connect(m_history, &QPushButton::clicked, this, &TEvalManageForm::showHistory);
    QList<EvalStepPage*> pages = {m_step1, m_step2};
    pages << m_upperPages;
    // All six pages share the same two handlers. These act on the shown page and the session, not
    // on the page that sent the signal.
    for (EvalStepPage* page : pages) {
        connect(page, &EvalStepPage::saveRequested, this, [this] {
            // A failed save keeps the page as typed, to save again later.
            if (saveShownTable())
                showCurrentNode();
        });
        connect(page, &EvalStepPage::recalcRequested, this, &TEvalManageForm::runRecalc);
    }
}

void TEvalManageForm::loadInspectionTimes()
{
    // Qualified because the plain name would find this member function instead of the free one.
    m_session.inspectionTimes = tavo::loadInspectionTimes(m_session.db, m_session.facilityId);
    // Filling an empty combo box selects its first entry and signals it. With signals blocked, the
    // handler runs just once, through the direct call below, when the list is complete.
    const QSignalBlocker blocker(m_inspection);
    m_inspection->clear();
    for (const InspectionTimeData& time : m_session.inspectionTimes)
        m_inspection->addItem(time.name);
    if (!m_session.inspectionTimes.empty()) {
        m_inspection->setCurrentIndex(0);
        onInspectionChanged(0);
    }
}

// Also receives -1, which a combo box reports when nothing is selected; that and an index past the
// list change nothing.
void TEvalManageForm::onInspectionChanged(int index)
{
    if (index < 0 || index >= int(m_session.inspectionTimes.size()))
        return;
    // Set before the signal and the reload below, so that both meet the new inspection time in the
    // session.
    m_session.selectedInspection = index;
    const InspectionTimeData& time = m_session.inspectionTimes.at(size_t(index));
    m_inspType->setText(time.typeName);
    m_inspStart->setText(dateDisplay(time.startDate.trimmed()));
    m_inspEnd->setText(dateDisplay(time.endDate.trimmed()));
    try {
        m_session.status = recountStepStatus(m_session.db, m_session.facilityId, time.id);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    refreshStepStatus();
    // Listeners run before the current node's table is reloaded for the new inspection time.
    emit inspectionChanged();
    // Edits not yet saved are discarded by this reload.
    if (m_session.node)
        showCurrentNode();
}

void TEvalManageForm::refreshStepStatus()
{
    for (int step = 2; step <= 6; ++step)
        m_statusFields.at(step - 2)->setText(stepStatusText(m_session.status.flag(step)));
}

// True means that the warning was shown and the caller must stop.
bool TEvalManageForm::warnNoInspection()
{
    if (!m_session.inspectionTimes.empty())
        return false;
    Messages::information(noInspectionMessage);
    return true;
}

namespace {

// Puts the tree's selection back on node without telling anyone: the page of
// node failed to save and keeps what was typed.
void reselect(QTreeWidget* tree, const DamElementData& node)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const DamElementData* data = FacilityTreeWidget::nodeData(*it);
        // Both id and level must match, so an equal id on another level is not mistaken for the
        // node. Without a match the selection stays where it is.
        if (data && data->id == node.id && data->level == node.level) {
            // Without the blocker, currentItemChanged would start onTreeSelectionChanged again and
            // try to save the failed page a second time.
            const QSignalBlocker blocker(tree);
            tree->setCurrentItem(*it);
            return;
        }
    }
}

} // namespace

// Saves the old node's table while the session still points to that node, then moves on. An item
// without node data leaves the session and the shown table alone.
void TEvalManageForm::onTreeSelectionChanged(QTreeWidgetItem* current)
{
    if (warnNoInspection())
        return;
    const DamElementData* data = FacilityTreeWidget::nodeData(current);
    if (!data)
        return;
    if (!saveShownTable()) {
        // The failed page stays, as typed, so that it can be saved again.
        if (m_session.node)
            reselect(m_tree, *m_session.node);
        m_selectionChanged = true; // the click that follows saves nothing more
        return;
    }
    m_session.node = *data;
    m_selectionChanged = true;
    showCurrentNode();
}

// Clicking another node fires currentItemChanged first and itemClicked after it. Going from A to
// B, the first handler saves A, shows B and sets the flag, and this one only clears it. A further
// click on B finds the flag clear, so it saves B and loads it again.
void TEvalManageForm::onTreeClicked(QTreeWidgetItem*)
{
    if (warnNoInspection())
        return;
    if (m_selectionChanged) {
        m_selectionChanged = false;
        return;
    }
    if (saveShownTable())
        showCurrentNode();
}

void TEvalManageForm::onMemberTabChanged(int index)
{
    // The tab widget has already switched when this runs, so the tab being left is known only from
    // m_activeMemberTab.
    const int left = m_activeMemberTab;
    m_activeMemberTab = index;
    if (!m_session.node)
        return;
    // Chosen from the remembered index, since pageOfLevel would by now return the newly opened
    // tab's page.
    EvalStepPage* page = left == 0 ? static_cast<EvalStepPage*>(m_step1) : m_step2;
    // On the other levels the member tabs do not hold the shown table, so nothing is saved for
    // them.
    if (m_session.node->level == Level::IndividualMember && !savePage(page)) {
        // The failed page stays in front, as typed.
        const QSignalBlocker blocker(m_memberTabs);
        m_memberTabs->setCurrentIndex(left);
        m_activeMemberTab = left;
        return;
    }
    showCurrentNode();
}

void TEvalManageForm::showHistory()
{
    if (!m_session.node) {
        Messages::information(u"부재를 선택하십시오."_s);
        return;
    }
    // Lives on the stack and runs modally: this window waits in exec until the history is closed.
    TConditionHistoryForm history(m_session.db, m_session.facilityId, *m_session.node, this);
    history.exec();
}

// Maps a node's level to its page, and gives null for an unknown level. A new level needs a case
// here, a page in the stack and a number that fits the arithmetic in showCurrentNode.
EvalStepPage* TEvalManageForm::pageOfLevel(int level) const
{
    switch (level) {
    case Level::IndividualMember:
        // The cast gives both branches a common type, since the two pages are of different
        // classes.
        return m_activeMemberTab == 0 ? static_cast<EvalStepPage*>(m_step1) : m_step2;
    case Level::ComplexMember:
        return m_upperPages.at(0);
    case Level::IndividualFacility:
        return m_upperPages.at(1);
    case Level::ComplexFacility:
        return m_upperPages.at(2);
    case Level::Facility:
        return m_upperPages.at(3);
    }
    return nullptr;
}

EvalStepPage* TEvalManageForm::shownPage() const
{
    return m_session.node ? pageOfLevel(m_session.node->level) : nullptr;
}

// Expects the session to still hold the node and inspection time the page was loaded for.
bool TEvalManageForm::savePage(EvalStepPage* page)
{
    // A value still in a cell's editor belongs to the table being saved.
    for (GridWidget* grid : page->findChildren<GridWidget*>())
        grid->commitEdit();
    return page->save(m_session);
}

bool TEvalManageForm::saveShownTable()
{
    EvalStepPage* page = shownPage();
    // With no node chosen there is nothing to save, which counts as success, so callers can go on.
    return !page || savePage(page);
}

// Loads the node's table afresh, replacing what the page holds; callers that must keep typed
// values save first. It also runs after batches and recalculations, to show what they stored.
void TEvalManageForm::showCurrentNode()
{
    m_session.records.complexMembers.clear();
    if (!m_session.node)
        return;
    const DamElementData& node = *m_session.node;
    const int level = node.level;
    // The facility has level -1, so its step is 5 - (-1) = 6. A complex member has level 2, which
    // gives step 3.
    const int step = 5 - level; // the step of the node's own table: 6 at the facility
    const int insp = m_session.inspTimeId();

    if (level == Level::IndividualFacility)
        m_step4->showFirstTab();
    if (level == Level::IndividualMember) {
        m_levels->setCurrentIndex(0);
        // Both tabs get their headers although only the active one is loaded below; a tab change
        // comes back here and loads the other. Step 2 names the step-1 table as its source.
        m_step1->setHeader(node.name, tableNumber(1, node.name, node.id), QString());
        m_step2->setHeader(node.name, tableNumber(2, node.name, node.id),
                           tableNumber(1, node.name, node.id));
    } else {
        // Level 2 gives stack page 1 (step 3) and the facility's -1 gives page 4 (step 6).
        m_levels->setCurrentIndex(3 - level);
        QString sources;
        try {
            sources = sourceTableNumbers(m_session.db, level, node.id, insp);
        } catch (const DbError& e) {
            // The table is not loaded when its sources cannot be read.
            Messages::databaseError(e);
            return;
        }
        pageOfLevel(level)->setHeader(node.name, tableNumber(step, node.name, node.id), sources);
    }
    // Judged again at each display, because the answer depends on the level, on whether the step-2
    // tab is active and on the flags, which a batch or another inspection time may have changed.
    m_batch->setEnabled(batchEnabled(level, m_activeMemberTab == 1, m_session.status));
    if (EvalStepPage* page = pageOfLevel(level))
        page->load(m_session);
}

void TEvalManageForm::runBatch()
{
    // Worked on a thread of its own: the window stays alive while the batch
    // waits for another user's lock or a slow server, and can be cancelled.
    const EvalContext context = m_session.context();
    const GradeFactors factors = m_session.factors;
    StepStatus status = m_session.status;
    std::optional<BatchOutcome> outcome;
    const auto run = tavo::BackgroundWork::run(
        this, m_session.db, u"일괄 계산"_s, u"일괄 계산 중입니다..."_s,
        [&](const QSqlDatabase& db, tavo::BackgroundWork::Progress& progress) {
            // Uses the connection handed to the work, not the session's own: a QSqlDatabase
            // connection may be used only in the thread that made it.
            outcome = runBatchCalculation(db, context, factors, status,
                                          [&progress](int rows) { progress.rowsWritten(rows); });
        });
    if (run == tavo::BackgroundWork::Outcome::Cancelled)
        Messages::information(u"일괄 계산을 취소했습니다. 저장된 것은 없습니다."_s);
    // The outcome stays empty when the calculation was cancelled or threw before returning, and
    // the session then keeps its old flags. Any returned outcome takes the new flags over, not
    // just Done.
    if (outcome)
        m_session.status = status;
    refreshStepStatus();
    if (m_session.node)
        showCurrentNode();
}

// Unlike the batch, this runs directly on the session's connection in the window's own thread, so
// the window waits until it returns.
void TEvalManageForm::runRecalc()
{
    runRecalculation(m_session.db, m_session.context(), m_session.factors, m_session.status);
    if (m_session.node)
        showCurrentNode();
}

void TEvalManageForm::closeEvent(QCloseEvent* event)
{
    // Closing leaves the shown page as moving to another node does: saved.
    if (!saveShownTable() &&
        !Messages::question(u"평가표 닫기"_s,
                            u"평가표를 저장하지 못했습니다.\r\n저장하지 않고 닫으시겠습니까?"_s)) {
        event->ignore();
        return;
    }
    // Emptied before closed is emitted, so listeners find no records left in the session.
    m_session.records = {};
    emit closed();
    QWidget::closeEvent(event);
}
