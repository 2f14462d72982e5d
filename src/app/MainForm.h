#pragma once

#include "app/ManualViewer.h"
#include "app/PasswordPromptUi.h"
#include "app/ProgramOptions.h"
#include "common/CommonData.h"
#include "common/Settings.h"
#include "reports/BookUi.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QSqlDatabase>
#include <functional>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class TMdbDataModule;
class THelpForm;
namespace tavo {
class PathLabel;
}

namespace tavo {
enum class ActionIcon;
}

// What the main window takes from its surroundings. The program runs with the
// defaults; tests give their own settings file, database and manual viewer.
struct MainFormEnvironment
{
    std::function<std::unique_ptr<QSettings>()> openSettings = tavo::openSettingsStore;
    // The command line: --server or --db PATH override the stored choice for this run.
    tavo::ProgramOptions options;
    tavo::ManualViewer manual;
    // Shows a modal window and returns its result; tests answer it instead.
    std::function<int(QDialog&)> runDialog = [](QDialog& dialog) { return dialog.exec(); };
    // Asks where the report book goes; tests answer it instead.
    tavo::SaveFileQuestion askBookFile = tavo::askBookFile;
    // Asks for the server's password when libpq finds none; tests answer it.
    std::function<std::optional<QString>(QWidget* parent, const ServerSettings& server, bool refused)>
        askPassword = tavo::askServerPassword;
};

// The frame of the program: it loads the settings and opens the database at
// start, holds the open facility, offers every action through its menus and
// toolbar, and hosts the evaluation workspace as its only child window.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(MainFormEnvironment environment = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Loads the settings and connects to the database. When the database
    // cannot be opened it says so, writes the settings back and returns false:
    // the program must then end without showing the window.
    bool start();

    // The FCLT_ID of the open facility, -1 when none is open.
    int currentFacility() const { return m_currentFacility; }
    void setCurrentFacility(int facilityId) { m_currentFacility = facilityId; }
    FacilityInfoData& currentFacilityRecord() { return m_facilityRecord; }
    const FacilityInfoData& currentFacilityRecord() const { return m_facilityRecord; }
    // Reads the current facility's row into the current facility record.
    void loadCurrentFacilityRecord();

    // Enables the actions of one of the two states: facility open or not.
    void setActionState(bool facilityOpen);
    bool isFacilityOpen() const { return m_facilityOpen; }
    // Releases the current facility record and sets the current facility to -1.
    void closeFacilityData();
    // Closes the active child window, if there is one; false when it stayed
    // open (its page could not be saved and the user kept it).
    bool closeActiveChild();

    // The one connection every window runs its statements on.
    QSqlDatabase sharedConnection() const;
    TMdbDataModule* dataModule() const { return m_dataModule; }
    // What the status bar says about the database in use.
    QString databaseStatusText() const;
    QMdiArea* mdiArea() const { return m_mdiArea; }
    // The help window while it is open, nullptr otherwise.
    THelpForm* helpWindow() const;
    // Shows the help window, at the chapter of that title when one is given.
    // Over a modal dialog the window belongs to the dialog, so that it can be
    // used there; it comes back to the frame when the dialog is done.
    void showHelp(const QString& chapterTitle = {});

    // Creates the evaluation workspace for the current facility as the only
    // child window, maximised. Closing it closes the facility.
    QMdiSubWindow* createWorkspace();
    // The workspace while it is open, nullptr otherwise.
    QMdiSubWindow* workspace() const;

    // Makes facilityId the current facility, enters the facility-open state and
    // shows its workspace: what opening a facility from the list does.
    void openFacility(int facilityId);

    // Closes the workspace while keeping the current facility, runs body (a
    // modal window that works on the facility), then creates the workspace
    // again from fresh data and enters the facility-open state.
    void runWithWorkspaceClosed(const std::function<void()>& body);

protected:
    void closeEvent(QCloseEvent* event) override;
    // F1 in any window of the program: the help at that window's chapter.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // No context menu that would hide the toolbar.
    QMenu* createPopupMenu() override { return nullptr; }

private slots:
    void onFileNew();
    void onFileOpen();
    void onFileClose();
    void onFileExcelExport();
    void onFileExit();
    void onToolFcltInfo();
    void onToolSectionList();
    void onToolInspTimes();
    void onToolDefectType();
    void onToolPortfolio();
    void onToolReportBook();
    void onToolDbSettings();
    void onHelpHelp();
    void onHelpInfo();
    void returnHelpToFrame();

private:
    QAction* makeAction(const QString& name, const QString& text, const QString& iconText,
                        const QString& hint, tavo::ActionIcon icon, const QKeySequence& shortcut,
                        void (TMainForm::*slot)());
    void createActions();
    void createMenus();
    void createToolBar();
    void shutDown();
    // The stored choice of database with the command line's override.
    tavo::DatabaseChoice databaseChoice(QSettings& store) const;
    tavo::PasswordPrompt passwordPrompt();
    void showDatabaseInUse();
    // A server connection found lost: says so once and offers to connect again.
    void onConnectionLost(const QString& text);
    // The facility information window on one of its pages, around a closed workspace.
    void showFacilityInfo(int page);
    // The chapter of the window from belongs to; from the frame itself (its
    // bars, the empty area), that of the child window in use.
    QString helpChapterFor(QWidget* from) const;
    // The report book needs an open facility and a selected inspection time.
    void updateReportBookAction();

    MainFormEnvironment m_environment;
    std::unique_ptr<QSettings> m_store;
    TavoSettings m_settings;
    TMdbDataModule* m_dataModule = nullptr;

    int m_currentFacility = -1;
    FacilityInfoData m_facilityRecord;
    bool m_facilityOpen = false;

    QMdiArea* m_mdiArea = nullptr;
    tavo::PathLabel* m_databaseLabel = nullptr;
    QPointer<THelpForm> m_help;
    QPointer<QMdiSubWindow> m_workspace;

    QAction* actFileNew = nullptr;
    QAction* actFileOpen = nullptr;
    QAction* actFileClose = nullptr;
    QAction* actFileExcelExport = nullptr;
    QAction* actFileExit = nullptr;
    QAction* actToolFcltInfo = nullptr;
    QAction* actToolSectionList = nullptr;
    QAction* actToolInspTimes = nullptr;
    QAction* actToolDefectType = nullptr;
    QAction* actToolPortfolio = nullptr;
    QAction* actToolReportBook = nullptr;
    QAction* actToolDbSettings = nullptr;
    QAction* actHelpHelp = nullptr;
    QAction* actHelpInfo = nullptr;

    bool m_askingReconnect = false;
    bool m_exitConfirmed = false; // the exit action has asked already
    bool m_shutDown = false;
};

// Runs the program's window until it closes and returns the program's exit
// status: 1 when the database cannot be opened (the window then only says
// why), otherwise the event loop's. `notice`, when not empty, is shown once
// the window is up.
int runMainWindow(MainFormEnvironment environment, const QString& notice = {});
