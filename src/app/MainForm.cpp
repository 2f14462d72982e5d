/*
 * Builds the frame of the program and moves it between two states: no facility open, or one
 * facility open in an evaluation workspace. The constructor starts the connection and makes the
 * actions; start() takes the connection over and must succeed before the window is shown. Opening
 * sets the current facility and creates the workspace, whose closed signal clears the facility and
 * switches the actions back. Dialogs that change the facility run between a closing and a new
 * creation of the workspace. closeEvent, a failed start and the destructor all end in shutDown(),
 * which deletes the windows, then the connection, then saves the settings.
 */
#include "app/MainForm.h"

#include "app/AboutForm.h"
#include "app/Artwork.h"
#include "app/DatabaseSettingsForm.h"
#include "app/HelpForm.h"
#include "app/PathLabelUi.h"
#include "evaluation/EvalManageForm.h"
#include "export/ExcelExportUi.h"
#include "facility/DamInfoNewForm.h"
#include "facility/FacilityInfoForm.h"
#include "facility/FacilityListForm.h"
#include "facility/PortfolioForm.h"
#include "reference/DefectTypeForm.h"
#include "reference/InspTimesViewForm.h"
#include "common/FacilityRecord.h"
#include "common/HelpChapters.h"
#include "common/Messages.h"
#include "db/FailureText.h"
#include "db/MdbDataModule.h"
#include "db/ServerWait.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;
using tavo::ActionIcon;
namespace Messages = tavo::Messages;

namespace {

// Shared by the two places that can ask about leaving: closeEvent() and onFileExit().
const QString exitTitle = u"시스템 종료"_s;

} // namespace

// The order counts here: the menus, the toolbar and setActionState() dereference the action
// pointers, so createActions() comes before all of them.
TMainForm::TMainForm(MainFormEnvironment environment, QWidget* parent)
    : QMainWindow(parent), m_environment(std::move(environment))
{
    setObjectName(u"MainForm"_s);
    setWindowTitle(u"BRANEK TAVO-댐 상태평가"_s);
    setWindowIcon(tavo::programIcon());

    // The database opens on a worker thread while the window is built; start()
    // takes the connection, or says why there is none, before anything shows.
    m_dataModule = new TMdbDataModule(this);
    // The store is opened for this one call, since m_store stays null until start(). The temporary
    // lives to the end of the statement, long enough for databaseChoice() to read it.
    m_dataModule->connectInBackground(databaseChoice(*m_environment.openSettings()));

    // The restored size; the program shows the window maximised.
    const QSize restored(1024, 768);
    // Centred on the area left free by the desktop's bars: with 1920 x 1040 available from the
    // origin, the frame's top left corner lands at (448, 136). Without a primary screen only the
    // size is set.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, restored,
                                        screen->availableGeometry()));
    else
        resize(restored);

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(u"mdiArea"_s);
    m_mdiArea->setBackground(palette().brush(QPalette::Dark));
    setCentralWidget(m_mdiArea);

    createActions();
    createMenus();
    createToolBar();

    // A permanent widget, so that the actions' hints never cover it.
    // A long path gives way in its middle; the whole of it is the tooltip.
    m_databaseLabel = new tavo::PathLabel(this);
    m_databaseLabel->setObjectName(u"lblDatabase"_s);
    statusBar()->addPermanentWidget(m_databaseLabel);

    // Needs the actions to exist already. It also settles the report book action, which stays
    // disabled because there is no workspace yet.
    setActionState(false);
    // F1 reaches no shortcut of the frame while a modal dialog runs, so the
    // key is looked for in every window's events.
    qApp->installEventFilter(this);
}

TMainForm::~TMainForm()
{
    // The filter goes first, so that events sent while shutDown() deletes windows no longer pass
    // through a frame being destroyed. shutDown() does nothing here when closeEvent() or a failed
    // start has already run it.
    qApp->removeEventFilter(this);
    shutDown();
}

// Creates one action owned by the frame. text goes to the menus and iconText under the toolbar
// buttons, which is why the mnemonic appears only in text. With an empty hint Qt's default tooltip
// remains and the status bar shows nothing; an empty shortcut sets none.
QAction* TMainForm::makeAction(const QString& name, const QString& text, const QString& iconText,
                               const QString& hint, ActionIcon icon, const QKeySequence& shortcut,
                               void (TMainForm::*slot)())
{
    auto* action = new QAction(tavo::actionIcon(icon), text, this);
    action->setObjectName(name);
    action->setIconText(iconText);
    if (!hint.isEmpty()) {
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void TMainForm::createActions()
{
    actFileNew = makeAction(u"actFileNew"_s, u"새시설물(&F)"_s, u"새시설물"_s, u"새 시설물"_s,
                            ActionIcon::NewFacility, QKeySequence(Qt::CTRL | Qt::Key_N),
                            &TMainForm::onFileNew);
    actFileOpen =
        makeAction(u"actFileOpen"_s, u"열기(&O)..."_s, u"열기"_s, u"시설물 열기"_s,
                   ActionIcon::Open, QKeySequence(Qt::CTRL | Qt::Key_O), &TMainForm::onFileOpen);
    // The menu shows the close action with its mnemonic, the toolbar without.
    actFileClose = makeAction(u"actFileClose"_s, u"닫기(&C)"_s, u"닫기"_s, u"시설물 닫기"_s,
                              ActionIcon::Close, {}, &TMainForm::onFileClose);
    actFileExcelExport =
        makeAction(u"actFileExcelExport"_s, u"엑셀로 내보내기"_s, u"엑셀로 내보내기"_s,
                   u"엑셀로 출력"_s, ActionIcon::ExcelExport, {}, &TMainForm::onFileExcelExport);
    actFileExit =
        makeAction(u"actFileExit"_s, u"끝내기(&X)"_s, u"끝내기"_s, u"나가기"_s, ActionIcon::Exit,
                   QKeySequence(Qt::CTRL | Qt::Key_X), &TMainForm::onFileExit);
    actToolFcltInfo =
        makeAction(u"actToolFcltInfo"_s, u"시설물정보"_s, u"시설물정보"_s, u"시설물 정보"_s,
                   ActionIcon::FacilityInfo, {}, &TMainForm::onToolFcltInfo);
    actToolSectionList =
        makeAction(u"actToolSectionList"_s, u"부재 리스트"_s, u"부재 리스트"_s, u"부재리스트"_s,
                   ActionIcon::MemberList, {}, &TMainForm::onToolSectionList);
    actToolInspTimes =
        makeAction(u"actToolInspTimes"_s, u"점검차수"_s, u"점검차수"_s, u"점검차수 관리"_s,
                   ActionIcon::InspectionTimes, {}, &TMainForm::onToolInspTimes);
    actToolDefectType =
        makeAction(u"actToolDefectType"_s, u"손상종류"_s, u"손상종류"_s, u"손상종류"_s,
                   ActionIcon::DefectTypes, {}, &TMainForm::onToolDefectType);
    // Made by hand rather than through makeAction(): this action and the database settings have no
    // icon and appear only in the menu.
    actToolPortfolio = new QAction(u"시설물 현황"_s, this);
    actToolPortfolio->setObjectName(u"actToolPortfolio"_s);
    actToolPortfolio->setStatusTip(
        u"모든 시설물의 최근 평가와 법정 점검·진단 기한을 한눈에 봅니다"_s);
    connect(actToolPortfolio, &QAction::triggered, this, &TMainForm::onToolPortfolio);
    actToolDbSettings = new QAction(u"데이터베이스 설정..."_s, this);
    actToolDbSettings->setObjectName(u"actToolDbSettings"_s);
    actToolDbSettings->setStatusTip(u"사용할 데이터베이스(파일 또는 서버)를 고릅니다"_s);
    connect(actToolDbSettings, &QAction::triggered, this, &TMainForm::onToolDbSettings);
    actToolReportBook =
        makeAction(u"actToolReportBook"_s, u"평가보고서 출력"_s, u"평가보고서 출력"_s,
                   u"평가보고서 출력"_s, ActionIcon::ReportBook, {}, &TMainForm::onToolReportBook);
    actHelpHelp = makeAction(u"actHelpHelp"_s, u"도움말(&H)"_s, u"도움말"_s, u"도움말"_s,
                             ActionIcon::Help, {}, &TMainForm::onHelpHelp);
    actHelpInfo = makeAction(u"actHelpInfo"_s, u"TAVO 정보"_s, u"TAVO 정보"_s, {},
                             ActionIcon::About, {}, &TMainForm::onHelpInfo);
}

void TMainForm::createMenus()
{
    QMenuBar* bar = menuBar();
    bar->setContextMenuPolicy(Qt::PreventContextMenu);

    QMenu* file = bar->addMenu(u"파일(&F)"_s);
    file->setObjectName(u"mnuFile"_s);
    file->addActions({actFileNew, actFileOpen, actFileClose});
    file->addSeparator();
    file->addAction(actFileExcelExport);
    file->addSeparator();
    file->addAction(actFileExit);

    QMenu* tools = bar->addMenu(u"도구(&T)"_s);
    tools->setObjectName(u"mnuTool"_s);
    tools->addActions({actToolFcltInfo, actToolSectionList, actToolInspTimes});
    tools->addSeparator();
    tools->addAction(actToolDefectType);
    tools->addAction(actToolPortfolio);
    tools->addSeparator();
    tools->addAction(actToolReportBook);
    tools->addSeparator();
    tools->addAction(actToolDbSettings);

    QMenu* help = bar->addMenu(u"도움말(&H)"_s);
    help->setObjectName(u"mnuHelp"_s);
    help->addActions({actHelpHelp, actHelpInfo});
}

void TMainForm::createToolBar()
{
    QToolBar* bar = addToolBar(u"도구 모음"_s);
    bar->setObjectName(u"tbMain"_s);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // The toolbar's own show/hide action is disabled, so that the bar cannot be switched off
    // through it.
    bar->toggleViewAction()->setEnabled(false);
    bar->setIconSize(QSize(24, 24));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    bar->addActions({actFileNew, actFileOpen, actFileClose});
    bar->addSeparator();
    bar->addActions({actFileExcelExport, actToolFcltInfo, actToolSectionList, actToolInspTimes});
    bar->addSeparator();
    bar->addAction(actToolDefectType);
    bar->addSeparator();
    bar->addAction(actFileExit);
    bar->addSeparator();
    bar->addAction(actHelpHelp);
}

bool TMainForm::start()
{
    // Kept for the life of the frame: reconnecting reads the choice of database from it, and
    // shutDown() writes the settings back to it.
    m_store = m_environment.openSettings();
    m_settings = tavo::loadSettings(*m_store);

    if (!m_dataModule)
        m_dataModule = new TMdbDataModule(this);
    // Uses the same stored choice and command line override as the background opening in the
    // constructor, but now with a way to ask for the password.
    if (!m_dataModule->switchTo(databaseChoice(*m_store), passwordPrompt())) {
        Messages::failure(tavo::MessageKind::Information,
                          {tavo::connectionFailedText(m_dataModule->lastError()),
                           m_dataModule->lastErrorDetail()});
        // Deleted and cleared only after its error texts have been read. With the pointer null,
        // shutDown() skips disconnecting and goes on to save the settings.
        delete m_dataModule;
        m_dataModule = nullptr;
        // The window closes without ever being shown; its closing writes the settings.
        shutDown();
        return false;
    }

    m_currentFacility = -1;
    setActionState(false);
    showDatabaseInUse();
    // An older database was brought up to date on opening: say so once.
    if (const QString notice = m_dataModule->lastUpgradeNotice(); !notice.isEmpty())
        Messages::information(notice);
    // Statements that find the server gone say so here, whichever window ran them.
    tavo::setConnectionLostHandler([this](const QString& text) {
        // Queued because the report comes from within a statement some window is still running.
        // That code can return first, before onConnectionLost() asks its question and perhaps
        // closes the very window that called.
        QMetaObject::invokeMethod(this, [this, text] { onConnectionLost(text); }, Qt::QueuedConnection);
    });
    // A damaged file is found while the user starts working, once the window
    // has shown: reading a large file through takes a while.
    QTimer::singleShot(1000, this, [this] {
        // Within that second the program may have been closed, and shutDown() leaves the pointer
        // null.
        if (m_dataModule)
            m_dataModule->checkIntegrityInBackground([](const QString& message) { Messages::error(message); });
    });
    return true;
}

// Several statements may report the same loss. The question runs its own event loop, in which the
// calls queued meanwhile arrive; m_askingReconnect makes them return at once, so the user sees one
// question. Nothing between setting and clearing the flag may return early, or later losses would
// go unreported.
void TMainForm::onConnectionLost(const QString& text)
{
    if (m_askingReconnect || !m_dataModule || m_shutDown)
        return;
    m_askingReconnect = true;
    if (Messages::question(u"서버 연결"_s, text + u"\r\n\r\n서버에 다시 연결하시겠습니까?"_s)) {
        // The workspace holds the lost connection; it goes first.
        if (!workspace() || closeActiveChild()) {
            // Reached only when no workspace is open or the open one agreed to close. If its page
            // stays open, the connection is left as it is.
            if (m_dataModule->switchTo(databaseChoice(*m_store), passwordPrompt()))
                Messages::information(u"서버에 다시 연결했습니다."_s);
            else
                Messages::information(tavo::connectionFailedText(m_dataModule->lastError()));
            showDatabaseInUse();
        }
    }
    m_askingReconnect = false;
}

// The options are applied after the stored values, so the command line wins. Only the local copy
// changes here; the store is not written.
tavo::DatabaseChoice TMainForm::databaseChoice(QSettings& store) const
{
    tavo::DatabaseChoice choice = tavo::loadDatabaseChoice(store);
    m_environment.options.applyTo(choice);
    return choice;
}

// The returned function captures the frame, both as the parent of the question and for its
// environment, so it must not be called after the frame is gone.
tavo::PasswordPrompt TMainForm::passwordPrompt()
{
    return [this](const ServerSettings& server, bool refused) {
        return m_environment.askPassword(this, server, refused);
    };
}

QString TMainForm::databaseStatusText() const
{
    return m_databaseLabel->text();
}

void TMainForm::showDatabaseInUse()
{
    m_databaseLabel->setText(m_dataModule ? m_dataModule->description() : QString());
}

// Runs once, however many of its callers get here. The order is fixed: windows, connection, data
// module, settings.
void TMainForm::shutDown()
{
    if (m_shutDown)
        return;
    // Set before the work starts, so that a call arriving while windows are being deleted returns
    // at once, and a queued onConnectionLost() does nothing.
    m_shutDown = true;
    // The handler captures this frame and must not outlive it.
    tavo::setConnectionLostHandler({});
    // The windows hold the connection; they go before it is closed, closed
    // ones waiting for their deferred deletion included.
    qDeleteAll(m_mdiArea->findChildren<QMdiSubWindow*>());
    // Already null after a failed start, which deletes the module itself.
    if (m_dataModule && m_dataModule->connected()) {
        m_dataModule->Disconnect(m_dataModule->sharedKind());
        m_dataModule->setConnected(false);
    }
    delete m_dataModule;
    m_dataModule = nullptr;
    // Without a store start() never ran, and m_settings holds only defaults that were never
    // loaded.
    if (m_store)
        tavo::saveSettings(*m_store, m_settings);
}

// The close passes two gates, the question to the user and the workspace's own closing, and either
// one can refuse by ignoring the event. Nothing is torn down until both have agreed, so a refused
// close leaves the program usable.
void TMainForm::closeEvent(QCloseEvent* event)
{
    // The exit action has asked its own question; a failed start asks nothing.
    if (!m_shutDown && !m_exitConfirmed &&
        !Messages::question(exitTitle, u"\r\n시스템을 종료하시겠습니까?\r\n"_s)) {
        event->ignore();
        return;
    }
    // The workspace saves its shown page as it closes, and may keep the
    // program open when that fails.
    if (!closeActiveChild()) {
        event->ignore();
        return;
    }
    shutDown();
    event->accept();
}

void TMainForm::loadCurrentFacilityRecord()
{
    tavo::loadFacilityRecord(sharedConnection(), m_currentFacility, m_facilityRecord);
}

void TMainForm::setActionState(bool facilityOpen)
{
    // Stored first, because updateReportBookAction() below reads it.
    m_facilityOpen = facilityOpen;
    actFileNew->setEnabled(!facilityOpen);
    actFileOpen->setEnabled(!facilityOpen);
    actFileClose->setEnabled(facilityOpen);
    actFileExcelExport->setEnabled(facilityOpen);
    actToolFcltInfo->setEnabled(facilityOpen);
    actToolSectionList->setEnabled(facilityOpen);
    actToolInspTimes->setEnabled(facilityOpen);
    // Defect types and the choice of database are open only while no facility is. The portfolio
    // action is not touched here and stays enabled in both states, so onToolPortfolio() has to
    // deal with an open workspace itself.
    actToolDefectType->setEnabled(!facilityOpen);
    updateReportBookAction();
    actToolDbSettings->setEnabled(!facilityOpen);
    actFileExit->setEnabled(true);
    actHelpHelp->setEnabled(true);
    actHelpInfo->setEnabled(true);
}

// The record is emptied in place, so the address given to the workspace in createWorkspace() stays
// valid.
void TMainForm::closeFacilityData()
{
    m_facilityRecord = FacilityInfoData();
    m_currentFacility = -1;
}

// Having no child counts as success. A successful close of the workspace also resets the current
// facility through its closed signal, so a caller that still needs the id must save it beforehand.
bool TMainForm::closeActiveChild()
{
    // The current child rather than the active one: it stays current while the
    // program itself is not the active application.
    if (QMdiSubWindow* child = m_mdiArea->currentSubWindow())
        return child->close();
    return true;
}

// Before the module exists or after shutDown() this is a default QSqlDatabase, which is not valid.
QSqlDatabase TMainForm::sharedConnection() const
{
    return m_dataModule ? m_dataModule->sharedConnection() : QSqlDatabase();
}

QMdiSubWindow* TMainForm::workspace() const
{
    // A closed workspace lingers hidden until its deferred deletion.
    return m_workspace && !m_workspace->isHidden() ? m_workspace.data() : nullptr;
}

// Returns the open workspace unchanged if there is one, whatever m_currentFacility says by then.
// To show another facility, close the old workspace first.
QMdiSubWindow* TMainForm::createWorkspace()
{
    if (QMdiSubWindow* open = workspace())
        return open;
    // The form gets a pointer to the frame's own record, not a copy. The record therefore has to
    // outlive the form, which shutDown() ensures by deleting the child windows first.
    auto* content = new TEvalManageForm(sharedConnection(), m_currentFacility, &m_facilityRecord);
    // Every way of closing the workspace ends here, so the menu, the window's own button and the
    // program's closing all leave the same state.
    connect(content, &TEvalManageForm::closed, this, [this] {
        closeFacilityData();
        setActionState(false);
    });
    connect(content, &TEvalManageForm::inspectionChanged, this,
            &TMainForm::updateReportBookAction);
    QMdiSubWindow* child = m_mdiArea->addSubWindow(content);
    child->setObjectName(u"Workspace"_s);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->showMaximized();
    m_mdiArea->setActiveSubWindow(child);
    m_workspace = child;
    // Has to follow the assignment to m_workspace, through which the check finds the form. When
    // openFacility() called setActionState(true) there was no workspace yet, so the report book
    // action was left disabled then.
    updateReportBookAction();
    return child;
}

// Expects the previous workspace to be closed. If facility 7 were still shown and 12 opened,
// createWorkspace() would return the window of 7 while m_currentFacility said 12. The open action
// is disabled while a facility is open, and onToolPortfolio() closes the workspace first.
void TMainForm::openFacility(int facilityId)
{
    if (m_currentFacility != -1)
        closeFacilityData();
    m_currentFacility = facilityId;
    setActionState(true);
    createWorkspace();
}

void TMainForm::runWithWorkspaceClosed(const std::function<void()>& body)
{
    // Saved because closing resets it. With facility 12 open, the closed signal sets
    // m_currentFacility to -1; the 12 is put back below, before body and createWorkspace() read
    // it.
    const int facility = m_currentFacility;
    // When the page refuses to close, body does not run and the facility stays open as it was.
    if (!closeActiveChild())
        return;
    m_currentFacility = facility;
    body();
    createWorkspace();
    // The closed signal switched the actions to the state without a facility; this switches them
    // back.
    setActionState(true);
}

void TMainForm::onFileNew()
{
    TDamInfoNewForm wizard(sharedConnection(), this);
    if (m_environment.runDialog(wizard) == QDialog::Accepted)
        Messages::information(u"새 댐 정보가 등록되었습니다."_s, u"시설물 등록"_s);
}

void TMainForm::onFileOpen()
{
    TFacilityListForm list(sharedConnection(), this);
    if (m_environment.runDialog(list) == QDialog::Accepted)
        openFacility(list.selectedFacilityId());
}

// The result can be ignored: a refusal changes nothing, and a successful close resets the state
// through the closed signal.
void TMainForm::onFileClose()
{
    closeActiveChild();
}

void TMainForm::onFileExcelExport()
{
    if (m_mdiArea->subWindowList().size() != 1)
        return;
    auto* form = qobject_cast<TEvalManageForm*>(m_mdiArea->subWindowList().first()->widget());
    if (!form)
        return;
    const tavo::EvalSession& session = form->session();
    // selectedInspection is an index into inspectionTimes and is used only after hasInspection().
    // Without a selection the name stays empty and the export still goes ahead.
    const QString inspection = session.hasInspection()
                                   ? session.inspectionTimes.at(size_t(session.selectedInspection)).name
                                   : QString();
    tavo::exportWorkspaceToExcel(this, session.db, session.facilityId, session.inspTimeId(),
                                 m_facilityRecord.name, inspection);
}

void TMainForm::onFileExit()
{
    if (!Messages::question(exitTitle, u"\r\n시스템을 종료하시겠습니까?.\r\n"_s))
        return;
    // Keeps closeEvent() from asking a second time. It is taken back when the close is refused, so
    // that a later click on the window's close button asks again.
    m_exitConfirmed = true;
    if (!close())
        m_exitConfirmed = false;
}

void TMainForm::onToolFcltInfo()
{
    showFacilityInfo(int(TFacilityInfoForm::Page::FacilityInfo));
}

void TMainForm::onToolSectionList()
{
    showFacilityInfo(int(TFacilityInfoForm::Page::SectionList));
}

// The page travels as an int because the header does not know TFacilityInfoForm; it is cast back
// here. The dialog's result is ignored, since the workspace is created anew either way.
void TMainForm::showFacilityInfo(int page)
{
    runWithWorkspaceClosed([this, page] {
        // The window stores on its own OK and stays open when that fails.
        TFacilityInfoForm info(sharedConnection(), m_currentFacility,
                               static_cast<TFacilityInfoForm::Page>(page), this);
        m_environment.runDialog(info);
    });
}

void TMainForm::onToolInspTimes()
{
    runWithWorkspaceClosed([this] {
        TInspectionTimesViewForm times(sharedConnection(), m_currentFacility, this);
        m_environment.runDialog(times);
    });
}

// Runs without closing a workspace, because its action is enabled only while no facility is open.
void TMainForm::onToolDefectType()
{
    TDefectTypeForm types(sharedConnection(), this);
    m_environment.runDialog(types);
}

void TMainForm::onToolPortfolio()
{
    if (!m_store)
        return;
    TPortfolioForm portfolio(sharedConnection(), *m_store, QDate::currentDate(), this);
    // An accepted dialog may still carry no choice, which a negative id tells. The open workspace
    // is left alone until a facility has really been chosen.
    if (m_environment.runDialog(portfolio) != QDialog::Accepted ||
        portfolio.selectedFacilityId() < 0)
        return;
    // The facility double-clicked replaces the one open, if its page lets go.
    if (!closeActiveChild())
        return;
    openFacility(portfolio.selectedFacilityId());
}

void TMainForm::onToolDbSettings()
{
    if (!m_dataModule || !m_store)
        return;
    TDatabaseSettingsForm settings(m_dataModule, *m_store, passwordPrompt(), this);
    m_environment.runDialog(settings);
    // A transfer or a reconnect may have happened whatever the answer.
    showDatabaseInUse();
}

// Called whenever one of its conditions may have changed: by setActionState(), after the workspace
// is created, and on the form's inspectionChanged signal.
void TMainForm::updateReportBookAction()
{
    QMdiSubWindow* child = workspace();
    auto* form = child ? qobject_cast<TEvalManageForm*>(child->widget()) : nullptr;
    actToolReportBook->setEnabled(m_facilityOpen && form && form->session().hasInspection());
}

void TMainForm::onToolReportBook()
{
    const QMdiSubWindow* child = workspace();
    auto* form = child ? qobject_cast<TEvalManageForm*>(child->widget()) : nullptr;
    if (!form)
        return;
    const tavo::EvalSession& session = form->session();
    const QString inspection =
        session.hasInspection()
            ? session.inspectionTimes.at(size_t(session.selectedInspection)).name
            : QString();
    tavo::printEvaluationBook(this, session.db, session.facilityId, session.inspTimeId(),
                              m_facilityRecord.name, inspection, m_environment.askBookFile);
}

// m_help is a QPointer, so it turns null by itself once the closed window has been deleted.
THelpForm* TMainForm::helpWindow() const
{
    return m_help;
}

void TMainForm::onHelpHelp()
{
    showHelp();
}

void TMainForm::showHelp(const QString& chapterTitle)
{
    // A modal dialog blocks the windows outside it but not its own children. Asked from the
    // facility list, the manual becomes a child of that dialog and can be scrolled while the list
    // is open; otherwise the frame is its parent.
    QWidget* modal = QApplication::activeModalWidget();
    QWidget* host = modal && modal != m_help ? modal : this;
    // The program's own window shows the manual, so no PDF reader is needed;
    // one window, brought forward when asked again.
    if (!m_help) {
        auto* help = new THelpForm(host);
        help->setAttribute(Qt::WA_DeleteOnClose);
        if (!help->loadManual(tavo::manualMarkdownPath(m_environment.manual))) {
            // m_help has not been set yet, so the next request tries to load the manual again.
            delete help;
            // Without the text the desktop may still show the printable manual.
            if (!tavo::showManual(m_environment.manual))
                Messages::error(u"도움말 파일을 찾을 수 없습니다: %1\r\n프로그램을 다시 설치하세요."_s
                                    .arg(QDir::toNativeSeparators(
                                        tavo::manualMarkdownPath(m_environment.manual))),
                                u"도움말"_s);
            return;
        }
        m_help = help;
    } else if (m_help->parentWidget() != host) {
        // setParent() hides a window and loses its place, so the geometry is carried over by hand.
        // Passing the flags keeps it a window of its own instead of embedding it in the host;
        // show() below brings it back.
        const QRect where = m_help->geometry();
        m_help->setParent(host, m_help->windowFlags());
        m_help->setGeometry(where);
    }
    // A dialog deletes its children with itself, so the help must leave when the dialog finishes.
    // The unique connection keeps repeated requests over one dialog from connecting again. The
    // frame is no QDialog and is skipped.
    if (auto* dialog = qobject_cast<QDialog*>(host))
        connect(dialog, &QDialog::finished, this, &TMainForm::returnHelpToFrame,
                Qt::UniqueConnection);
    m_help->show();
    // Once shown, so that the heading can come to the top of the laid-out text.
    if (!chapterTitle.isEmpty())
        m_help->showChapter(chapterTitle);
    m_help->raise();
    m_help->activateWindow();
}

void TMainForm::returnHelpToFrame()
{
    if (!m_help || m_help->parentWidget() == this)
        return;
    // Read before setParent(), which hides the window.
    const bool shown = m_help->isVisible();
    const QRect where = m_help->geometry();
    m_help->setParent(this, m_help->windowFlags());
    m_help->setGeometry(where);
    if (shown)
        m_help->show();
}

// from must not be null. A widget inside a child window or a dialog is looked up as it is. For the
// frame's own parts, such as the menu bar, the search starts instead at the widget last focused in
// the current child, or at its content when none was.
QString TMainForm::helpChapterFor(QWidget* from) const
{
    bool inChild = false;
    // Climbs the parents until it meets a child window or runs out of them.
    for (const QWidget* w = from; w && !inChild; w = w->parentWidget())
        inChild = qobject_cast<const QMdiSubWindow*>(w) != nullptr;
    const QObject* start = from;
    if (from->window() == this && !inChild) {
        if (const QMdiSubWindow* child = m_mdiArea->currentSubWindow(); child && child->widget()) {
            QWidget* content = child->widget();
            start = content->focusWidget() ? content->focusWidget() : content;
        }
    }
    const auto chapter = tavo::helpChapterOf(start);
    return chapter ? tavo::helpChapterTitle(*chapter) : QString();
}

// Installed on the application, so it sees the events of all its objects; the cheap type test
// comes first. Key presses also reach window objects that are not widgets, and the isWidgetType()
// test leaves those out, which makes the cast below valid.
bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::HelpContents)) {
        auto* from = static_cast<QWidget*>(watched);
        const QString chapter = helpChapterFor(from);
        // A window without a chapter opens the manual at its start.
        showHelp(chapter.isEmpty() ? tavo::helpChapterTitle(tavo::HelpChapter::Start) : chapter);
        // Consumed here. Passed on, an unhandled key would travel to the parent widgets and open
        // the help again for each of them.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::onHelpInfo()
{
    TAboutForm about(this);
    about.exec();
}

// The frame lives on this stack, so it is destroyed only after the event loop has ended. When
// start() fails, the loop is never entered.
int runMainWindow(MainFormEnvironment environment, const QString& notice)
{
    TMainForm mainForm(std::move(environment));
    if (!mainForm.start())
        return 1;
    mainForm.showMaximized();
    if (!notice.isEmpty())
        Messages::information(notice);
    return QApplication::exec();
}
