/*
 * Drives the main window as a user would, by triggering actions, closing windows and pressing
 * keys, and then reads the window's state, the messages shown and the database. init() gives each
 * test a temporary folder, and environment() points the settings and the manual into it.
 * startedForm() adds a scratch database and a window connected to it. Dialogs would block a test
 * in their event loop, so they are answered through the environment's runDialog function or by a
 * timer set beforehand. Windows closed by a test are deleted later, so flushDeletions() comes
 * before checks that they are gone.
 */
#include "app/AboutForm.h"
#include "app/HelpForm.h"
#include "app/MainForm.h"
#include "app/PathLabelUi.h"
#include "common/HelpChapters.h"
#include "common/FacilityTreeWidget.h"
#include "common/KoreanLocale.h"
#include "evaluation/EvalManageForm.h"
#include "evaluation/Step4PageWidget.h"
#include "evaluation/Step4Table.h"
#include "support/Fixtures.h"
#include "common/GridWidget.h"
#include "facility/FacilityListForm.h"
#include "facility/PortfolioForm.h"
#include "db/DbError.h"
#include "db/FailureText.h"
#include "db/SqlStatement.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QLineEdit>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

using namespace Qt::StringLiterals;
using tavo::test::ScriptedMessages;

namespace {

// The actions whose enabled state is checked with and without an open facility. A name found in
// neither list of expected actions, such as actToolReportBook, must be disabled in both states. A
// new action has to be added here to be checked.
const QStringList allActions = {
    u"actFileNew"_s,        u"actFileOpen"_s,     u"actFileClose"_s,       u"actFileExcelExport"_s,
    u"actFileExit"_s,       u"actToolFcltInfo"_s, u"actToolSectionList"_s, u"actToolInspTimes"_s,
    u"actToolDefectType"_s, u"actToolDbSettings"_s, u"actHelpHelp"_s, u"actHelpInfo"_s,
    u"actToolReportBook"_s, u"actToolPortfolio"_s,
};

// Ends the process when the name is unknown, so that callers can trigger the result without a null
// check.
QAction* action(const TMainForm& form, const QString& name)
{
    auto* found = form.findChild<QAction*>(name);
    if (!found)
        qFatal("no action %s", qPrintable(name));
    return found;
}

// "caption, caption | caption": the entries of a menu or toolbar in order.
QString describe(const QList<QAction*>& actions)
{
    // Actions A and B, a separator and C give " A", " A, B", " A, B |" and " A, B | C"; the
    // leading blank is trimmed at the end. No comma follows a bar, so the groups stay visible in
    // the text.
    QString text;
    for (const QAction* a : actions) {
        if (a->isSeparator())
            text += u" |"_s;
        else
            text += (text.isEmpty() || text.endsWith(u'|') ? u" "_s : u", "_s) + a->text();
    }
    return text.trimmed();
}

// Objects given to deleteLater() go when an event loop gets to them, and a test function has none
// running at its own level. This delivers the waiting deletions at once, for whatever object they
// are meant.
void flushDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Adds the facility row alone, without members or inspection times. Tests that need a page with a
// table to edit use insertSampleFacility() instead.
void insertFacility(const QSqlDatabase& db, int id, const QString& name)
{
    tavo::SqlStatement(db, u"INSERT INTO FCLT_INFO (FCLT_ID, FCLT_NAME, FCLT_TYPE_NAME, REG_DATE) "
                           "VALUES (:FCLT_ID, :FCLT_NAME, :FCLT_TYPE_NAME, :REG_DATE)"_s)
        .bind(u":FCLT_ID"_s, id)
        .bind(u":FCLT_NAME"_s, name)
        .bind(u":FCLT_TYPE_NAME"_s, u"중력식 콘크리트댐"_s)
        .bind(u":REG_DATE"_s, u"20070315143000"_s)
        .exec();
}

} // namespace

class TestMainForm : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Null until a test needs a database. startedForm() makes one with a single facility; tests
    // that need other data or the server make their own.
    std::unique_ptr<tavo::test::ScratchDb> m_db;

    QString iniPath() const { return m_dir->filePath(u"TAVO.ini"_s); }

    // Settings in a file of the test's own; no manual reader unless a test says so.
    MainFormEnvironment environment(const QString& databasePath) const
    {
        MainFormEnvironment env;
        const QString ini = iniPath();
        // The path is copied into the function, which is called after this one has returned. Each
        // call opens the same file anew.
        env.openSettings = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
        // With an empty path the database options stay as they are by default; this is enough for
        // tests that do not start the window, and the server test sets its own kind.
        if (!databasePath.isEmpty()) {
            env.options.databaseKind = 0;
            env.options.databasePath = databasePath;
        }
        env.manual.path = m_dir->filePath(u"Help/Manual.pdf"_s);
        env.manual.markdownPath = m_dir->filePath(u"Help/Manual.md"_s);
        // By default no reader is available and opening fails, so that a test cannot start a
        // program on the desktop by accident. The help test replaces both functions.
        env.manual.readerAvailable = [] { return false; };
        env.manual.open = [](const QUrl&) { return false; };
        return env;
    }

    // A main window started on a scratch database holding facility 7.
    std::unique_ptr<TMainForm> startedForm(const std::function<void(MainFormEnvironment&)>& adjust = {})
    {
        m_db = std::make_unique<tavo::test::ScratchDb>(u"sqlite"_s);
        // The blanks around the name are deliberate: facilityWorkspace() expects the open
        // facility's name without them.
        insertFacility(m_db->db(), 7, u"  가람댐 "_s);
        MainFormEnvironment env = environment(m_db->sqlitePath());
        // Runs after the defaults are set and before the window takes the environment over;
        // changes made later would not reach the window.
        if (adjust)
            adjust(env);
        auto form = std::make_unique<TMainForm>(std::move(env));
        if (!form->start())
            qFatal("the main window did not start on a scratch database");
        form->show();
        return form;
    }

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        // The order matters: windows still waiting for deletion may hold the connection, so they
        // go before the database, and the folder with the settings file goes last.
        flushDeletions();
        m_db.reset();
        m_dir.reset();
    }

    void menusAndToolbarInOrder()
    {
        // The window is only constructed, not started: menus and toolbar have to be complete
        // without a database.
        TMainForm form(environment({}));
        QStringList menus;
        for (QAction* entry : form.menuBar()->actions())
            menus << entry->text() + u": "_s + describe(entry->menu()->actions());
        QCOMPARE(
            menus,
            QStringList({
                u"파일(&F): 새시설물(&F), 열기(&O)..., 닫기(&C) | 엑셀로 내보내기 | 끝내기(&X)"_s,
                u"도구(&T): 시설물정보, 부재 리스트, 점검차수 | 손상종류, 시설물 현황 | "
                "평가보고서 출력 | 데이터베이스 설정..."_s,
                u"도움말(&H): 도움말(&H), TAVO 정보"_s,
            }));

        const QList<QToolBar*> bars = form.findChildren<QToolBar*>();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(describe(bars.first()->actions()),
                 u"새시설물(&F), 열기(&O)..., 닫기(&C) | 엑셀로 내보내기, 시설물정보, 부재 리스트, "
                 "점검차수 | 손상종류 | 끝내기(&X) | 도움말(&H)"_s);
        // Not customisable: fixed in place and no menu to hide it.
        QVERIFY(!bars.first()->isMovable());
        QVERIFY(!bars.first()->isFloatable());
        // Called through QMainWindow, so that the virtual call reaches the window's own version
        // whatever access it has there. Null means that a right click offers no menu for hiding
        // the toolbar.
        QCOMPARE(static_cast<QMainWindow&>(form).createPopupMenu(), nullptr);
    }

    void actionEnablement_data()
    {
        QTest::addColumn<bool>("facilityOpen");
        QTest::addColumn<QStringList>("enabled");
        // Enabled in both rows. The rows add their own names, and whatever is in neither part is
        // expected to be disabled.
        const QStringList always = {u"actFileExit"_s, u"actHelpHelp"_s, u"actHelpInfo"_s,
                                    u"actToolPortfolio"_s};
        QTest::newRow("no facility open")
            << false
            << always + QStringList{u"actFileNew"_s, u"actFileOpen"_s, u"actToolDefectType"_s,
                                    u"actToolDbSettings"_s};
        QTest::newRow("facility open")
            << true
            << always + QStringList{u"actFileClose"_s, u"actFileExcelExport"_s,
                                    u"actToolFcltInfo"_s, u"actToolSectionList"_s,
                                    u"actToolInspTimes"_s};
    }
    void actionEnablement()
    {
        QFETCH(bool, facilityOpen);
        QFETCH(QStringList, enabled);
        TMainForm form(environment({}));
        // From the other state, so that every action has to change.
        form.setActionState(!facilityOpen);
        form.setActionState(facilityOpen);
        QCOMPARE(form.isFacilityOpen(), facilityOpen);
        // Compares for equality rather than checking only the expected names, so an action that is
        // wrongly enabled fails as well as one that is wrongly disabled.
        for (const QString& name : allActions)
            QVERIFY2(action(form, name)->isEnabled() == enabled.contains(name), qPrintable(name));
    }

    void startWithoutDatabase()
    {
        {
            // Values that loading replaces by defaults, so that a written-back file differs.
            QSettings seed(iniPath(), QSettings::IniFormat);
            seed.setValue(u"Program/gridtype"_s, u"x"_s);
            seed.setValue(u"Program/font/bold"_s, u"yes"_s);
        }
        const QString previous = QDir::currentPath();
        // The default database path is tried from the empty temporary folder, where no database
        // file can be found. The former folder is set again before the first check that may
        // return, as the current folder belongs to the whole process and would follow into later
        // tests.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        ScriptedMessages messages;
        {
            TMainForm form(environment(TMdbDataModule::defaultDatabasePath()));
            const bool started = form.start();
            QDir::setCurrent(previous);
            QVERIFY(!started);
            // A failed start must leave no data module behind, which is also why closing the
            // window has nothing to ask.
            QCOMPARE(form.dataModule(), nullptr);
            // Closing what never started asks nothing (an unscripted question fails).
            form.close();
        }
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().first().kind, tavo::MessageKind::Information);
        // The message names the cause on a line of its own.
        QVERIFY(messages.lastText().startsWith(u"데이터베이스에 연결할 수 없습니다.\n"_s));
        QVERIFY2(messages.lastText().contains(u"데이터베이스 파일이 없습니다: "_s)
                     && messages.lastText().contains(u"TAVODB.db"_s),
                 qPrintable(messages.lastText()));
        for (QWidget* widget : QApplication::topLevelWidgets())
            QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));

        QSettings written(iniPath(), QSettings::IniFormat);
        // Only two keys were seeded, so 16 show that the full set was written although the start
        // failed. The two unusable values have become the defaults: "x" turned into 2 and "yes"
        // into N.
        QCOMPARE(written.allKeys().size(), 16);
        QCOMPARE(written.value(u"Program/gridtype"_s).toString(), u"2"_s);
        QCOMPARE(written.value(u"Program/font/bold"_s).toString(), u"N"_s);

        // The program then ends with a failure status and shows nothing more.
        QVERIFY(QDir::setCurrent(m_dir->path()));
        const int status = runMainWindow(environment(TMdbDataModule::defaultDatabasePath()),
                                         u"사용자 폴더를 만들었습니다."_s);
        QDir::setCurrent(previous);
        QCOMPARE(status, 1);
        // One message more than before, the failed connection. The notice handed to
        // runMainWindow() would have made it three.
        QCOMPARE(messages.shown().size(), 2);
        QVERIFY(messages.lastText().startsWith(u"데이터베이스에 연결할 수 없습니다.\n"_s));
    }

    void startWithDatabase()
    {
        ScriptedMessages messages;
        auto form = startedForm();
        QVERIFY(messages.shown().isEmpty());
        // -1 stands for no open facility; closing a workspace brings this value back.
        QCOMPARE(form->currentFacility(), -1);
        QVERIFY(!form->isFacilityOpen());
        QVERIFY(action(*form, u"actFileOpen"_s)->isEnabled());
        QVERIFY(form->sharedConnection().isOpen());
        QVERIFY(form->dataModule()->connected());
    }

    // The server drops the program's connection (restarted, or its session
    // ended): the first statement that finds it gone makes the window say so
    // and offer to connect again, which opens a working connection.
    void lostServerConnectionOffersReconnect()
    {
        if (!tavo::test::serverConfigured())
            QSKIP("no test server (TAVO_TEST_PG_PORT)");
        m_db = std::make_unique<tavo::test::ScratchDb>(u"psql"_s);
        tavo::test::serverConfigEnvironment(m_dir->path());
        // The helper writes the server settings to BRANEK/TAVO.ini below the folder, while
        // environment() opens the file at iniPath(), so the file is moved there before the window
        // starts.
        QFile::rename(m_dir->filePath(u"BRANEK/TAVO.ini"_s), iniPath());
        MainFormEnvironment env = environment({});
        env.options.databaseKind = 1;
        TMainForm form(env);
        ScriptedMessages messages;
        QVERIFY(form.start());
        QSqlQuery pid(form.sharedConnection());
        // The process id is asked for over the window's own connection, and the other connection
        // then ends exactly that session. The scratch database's session stays usable.
        QVERIFY(pid.exec(u"SELECT pg_backend_pid()"_s) && pid.next());
        QSqlQuery end(m_db->db());
        QVERIFY(end.exec(u"SELECT pg_terminate_backend(%1)"_s.arg(pid.value(0).toInt())));

        // Scripted before the statement runs, since the offer to connect again comes without
        // further action by the test.
        messages.answer(true);
        // The statement that finds the connection gone still fails with an exception; connecting
        // again does not repeat it. Its caller has to handle the error as before.
        QVERIFY_THROWS_EXCEPTION(tavo::DbError,
                                 tavo::SqlStatement(form.sharedConnection(), u"SELECT COUNT(*) FROM FCLT_INFO"_s).exec());
        // The question and the notice come through the event loop after the exception, so the test
        // waits for both instead of checking at once.
        QTRY_COMPARE(messages.shown().size(), 2);
        QVERIFY(messages.shown().at(0).question);
        QVERIFY2(messages.shown().at(0).text.startsWith(u"서버와의 연결이 끊어졌습니다."_s),
                 qPrintable(messages.shown().at(0).text));
        QCOMPARE(messages.lastText(), u"서버에 다시 연결했습니다."_s);
        // Takes the connection from the window again, after the reconnect, and runs the statement
        // that failed before.
        QSqlQuery again(form.sharedConnection());
        QVERIFY(again.exec(u"SELECT COUNT(*) FROM FCLT_INFO"_s) && again.next());
    }

    void exitAsksOnce_data()
    {
        QTest::addColumn<bool>("byAction");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        // The two questions differ by one full stop after the question mark. The comparison is
        // exact, so it also shows which of the two ways of closing has asked.
        const QString viaAction = u"\r\n시스템을 종료하시겠습니까?.\r\n"_s;
        const QString viaFrame = u"\r\n시스템을 종료하시겠습니까?\r\n"_s;
        QTest::newRow("exit action, No") << true << false << viaAction;
        QTest::newRow("exit action, Yes") << true << true << viaAction;
        QTest::newRow("close control, No") << false << false << viaFrame;
        QTest::newRow("close control, Yes") << false << true << viaFrame;
    }
    void exitAsksOnce()
    {
        QFETCH(bool, byAction);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        ScriptedMessages messages;
        auto form = startedForm();
        messages.answer(yes);
        if (byAction)
            action(*form, u"actFileExit"_s)->trigger();
        else
            form->windowHandle()->close();

        QCOMPARE(messages.shown().size(), 1);
        QVERIFY(messages.shown().first().question);
        QCOMPARE(messages.shown().first().title, u"시스템 종료"_s);
        QCOMPARE(messages.lastText(), question);
        // "No" leaves the window on screen with its data module, "Yes" closes it and lets the
        // module go. The count of one message above shows that the action's question is not
        // followed by that of the close control.
        QCOMPARE(form->isVisible(), !yes);
        // Only a closed window lets the database go.
        QCOMPARE(form->dataModule() == nullptr, yes);
    }

    void facilityWorkspace_data()
    {
        QTest::addColumn<bool>("byCloseAction");
        QTest::newRow("close action") << true;
        QTest::newRow("workspace's own close control") << false;
    }
    void facilityWorkspace()
    {
        QFETCH(bool, byCloseAction);
        auto form = startedForm();
        form->openFacility(7);
        QCOMPARE(form->currentFacility(), 7);
        QCOMPARE(form->currentFacilityRecord().id, 7);
        // Stored with blanks around it by startedForm(); the record holds the trimmed name.
        QCOMPARE(form->currentFacilityRecord().name, u"가람댐"_s);
        QVERIFY(form->isFacilityOpen());
        QCOMPARE(form->mdiArea()->subWindowList().size(), 1);
        QMdiSubWindow* workspace = form->workspace();
        QVERIFY(workspace);
        QVERIFY(workspace->isMaximized());

        if (byCloseAction)
            action(*form, u"actFileClose"_s)->trigger();
        else
            workspace->close();
        // The closed sub-window is deleted later; without this it could still be in the list that
        // is checked below.
        flushDeletions();
        QCOMPARE(form->currentFacility(), -1);
        QCOMPARE(form->currentFacilityRecord().id, -1);
        QVERIFY(form->currentFacilityRecord().name.isEmpty());
        QVERIFY(!form->isFacilityOpen());
        QVERIFY(action(*form, u"actFileOpen"_s)->isEnabled());
        QVERIFY(form->mdiArea()->subWindowList().isEmpty());
        QCOMPARE(form->workspace(), nullptr);
    }

    // Closing the workspace or the program saves the shown page as leaving it
    // does, the value still in a cell's editor included; a failed save asks
    // whether to close anyway. Nothing holds the connection when it goes.
    void closingSavesTheShownPage_data()
    {
        QTest::addColumn<bool>("program"); // the program exits, else the workspace closes
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("closeAnyway");
        QTest::newRow("workspace") << false << false << false;
        QTest::newRow("program") << true << false << false;
        QTest::newRow("program, save fails, stay") << true << true << false;
        QTest::newRow("workspace, save fails, close") << false << true << true;
    }
    void closingSavesTheShownPage()
    {
        QFETCH(bool, program);
        QFETCH(bool, saveFails);
        QFETCH(bool, closeAnyway);
        m_db = std::make_unique<tavo::test::ScratchDb>(u"sqlite"_s);
        const tavo::test::SampleFacility f = tavo::test::insertSampleFacility(m_db->db());
        // Held by pointer, so that the window can be destroyed in the middle of the test while its
        // warnings are still being collected.
        auto form = std::make_unique<TMainForm>(environment(m_db->sqlitePath()));
        QVERIFY(form->start());
        form->show();
        form->openFacility(f.facilityId);
        auto* workspace = qobject_cast<TEvalManageForm*>(form->workspace()->widget());
        QVERIFY(workspace);
        workspace->tree()->setCurrentItem(workspace->tree()
                                              ->findItems(u"콘크리트댐"_s,
                                                          Qt::MatchExactly | Qt::MatchRecursive)
                                              .first());
        // A length typed into the cell, its editor still open.
        tavo::GridWidget* grid = workspace->step4Page()->conditionGrid();
        QTableView* view = grid->view();
        view->setCurrentIndex(view->model()->index(0, tavo::Step4Column::Length));
        view->edit(view->currentIndex());
        // While a cell is being edited its editor is the widget at that index. Null would mean
        // that the cell did not open for editing.
        QWidget* editor = view->indexWidget(view->currentIndex());
        QVERIFY(editor);
        // Selects the old number so that the typed one replaces it. No Enter follows: the value is
        // in the editor only, and closing has to bring it into the table first.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, u"987.5"_s);
        if (saveFails) {
            // The trigger makes SQLite refuse any update of a row in this table, while reading
            // goes on as before. RAISE(ABORT) counts as a constraint failure, which is why that
            // sentence is expected below. It is created after the page is shown, so only the save
            // on closing meets it.
            tavo::SqlStatement(m_db->db(), u"CREATE TRIGGER refuse BEFORE UPDATE ON "
                                           "DAM_EVAL_CMPX_SECTION BEGIN "
                                           "SELECT RAISE(ABORT, 'refused'); END"_s)
                .exec();
        }

        ScriptedMessages messages;
        messages.answer(true); // the exit question
        // The program rows use the first answer for the exit question and this one for closing
        // anyway. The workspace row with a failing save has no exit question, but both its answers
        // are yes, so it does not matter which one is taken.
        if (saveFails)
            messages.answer(closeAnyway);
        QStringList warnings;
        // A message handler is a plain function pointer and its lambda can capture nothing, so it
        // reaches the local list through this static pointer.
        static QStringList* seen = nullptr;
        seen = &warnings;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                *seen << text;
            });
        if (program)
            action(*form, u"actFileExit"_s)->trigger();
        else
            form->workspace()->close();
        flushDeletions();
        // Destroys the window while the handler is still installed, so that a warning about a
        // connection still in use is caught. In the row where the user stays, the window is kept
        // for the check that its workspace is still open.
        if (program && (!saveFails || closeAnyway))
            form.reset();
        // Restored before the first check that may return; otherwise the handler would go on
        // writing to a list that no longer exists.
        qInstallMessageHandler(previous);

        tavo::SqlStatement length(m_db->db(),
                                  u"SELECT CMPX_SECTION_LENGTH FROM DAM_EVAL_CMPX_SECTION "
                                  "WHERE CMPX_SECTION_ID = :ID AND INSP_TIME_ID = :T"_s);
        length.bind(u":ID"_s, f.complexMembers.at(0)).bind(u":T"_s, f.inspectionTimes.at(0)).exec();
        QVERIFY(length.next());
        const double stored = length.realValue(u"CMPX_SECTION_LENGTH"_s);
        // Both sides must agree: 987.5 is stored if the save worked and something else if it was
        // refused. The number has an exact binary form, so comparing with == is sound here.
        QVERIFY2((stored == 987.5) == !saveFails, qPrintable(messages.texts().join(u'|')));
        // False only for the row in which the save fails and the user declines to close anyway.
        // The two rows without a failure close, and so does the one answered with yes.
        const bool closed = !saveFails || closeAnyway;
        if (saveFails) {
            QVERIFY(messages.texts().contains(tavo::dbFailureSentence(tavo::DbFailure::Constraint)));
            QCOMPARE(messages.shown().last().title, u"평가표 닫기"_s);
        }
        // The window is gone only in a program row that closed; in the others the workspace itself
        // tells whether it closed.
        if (form)
            QCOMPARE(form->workspace() == nullptr, closed);
        else
            QVERIFY(closed);
        for (const QString& warning : warnings)
            QVERIFY2(!warning.contains(u"still in use"_s), qPrintable(warning));
    }

    void toolWindowRunsWithWorkspaceClosed()
    {
        auto form = startedForm();
        form->openFacility(7);
        // Becomes null when the sub-window is deleted, which proves that the old workspace really
        // went and was not merely hidden.
        QPointer<QMdiSubWindow> before = form->workspace();
        bool ran = false;
        form->runWithWorkspaceClosed([&] {
            ran = true;
            QCOMPARE(form->workspace(), nullptr);
            // The facility number outlives the workspace here, unlike after the close action,
            // since the workspace has to be opened again for the same facility.
            QCOMPARE(form->currentFacility(), 7);
        });
        flushDeletions();
        QVERIFY(ran);
        QVERIFY(before.isNull());
        QCOMPARE(form->mdiArea()->subWindowList().size(), 1);
        QVERIFY(form->workspace()->isMaximized());
        QCOMPARE(form->currentFacility(), 7);
        QCOMPARE(form->currentFacilityRecord().name, u"가람댐"_s);
        QVERIFY(form->isFacilityOpen());
    }

    void help_data()
    {
        QTest::addColumn<bool>("manualExists");
        QTest::addColumn<bool>("readerAvailable");
        // Without the manual's text the desktop may show the PDF.
        QTest::newRow("no PDF handler") << true << false;
        QTest::newRow("no manual") << false << true;
        QTest::newRow("manual and handler") << true << true;
    }
    void help()
    {
        QFETCH(bool, manualExists);
        QFETCH(bool, readerAvailable);
        MainFormEnvironment env = environment({});
        if (manualExists) {
            QVERIFY(QDir().mkpath(QFileInfo(env.manual.path).path()));
            QFile file(env.manual.path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4\n");
        }
        QList<QUrl> opened;
        env.manual.readerAvailable = [readerAvailable] { return readerAvailable; };
        // Records the address instead of opening it, and reports success, so that no message is
        // expected when the manual and a reader are present.
        env.manual.open = [&opened](const QUrl& url) {
            opened << url;
            return true;
        };
        // Copied now, because the environment is moved into the window below and must not be read
        // after that.
        const QString manualPath = env.manual.path;
        ScriptedMessages messages;
        TMainForm form(std::move(env));
        action(form, u"actHelpHelp"_s)->trigger();

        if (manualExists && readerAvailable) {
            QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(manualPath)});
            QVERIFY(messages.shown().isEmpty());
        } else {
            // No reader is asked for: the message says where the help was looked for.
            QVERIFY(opened.isEmpty());
            QCOMPARE(messages.shown().size(), 1);
            QVERIFY2(messages.lastText().startsWith(u"도움말 파일을 찾을 수 없습니다: "_s) &&
                         messages.lastText().contains(u"Manual.md"_s),
                     qPrintable(messages.lastText()));
        }
        // No row writes the manual's text, so the program's own help window must stay closed even
        // when the PDF was opened.
        QCOMPARE(form.helpWindow(), nullptr);
    }

    void aboutBoxCloses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QPoint>("where");
        QTest::newRow("Escape") << u"key"_s << QPoint();
        // The box is 412 by 208 pixels, so (206, 104) is its middle and (1, 206) lies just inside
        // the bottom left corner. Both must close it, as the picture covers the whole box.
        QTest::newRow("click in the middle") << u"click"_s << QPoint(206, 104);
        QTest::newRow("click at the corner") << u"click"_s << QPoint(1, 206);
    }
    void aboutBoxCloses()
    {
        QFETCH(QString, how);
        QFETCH(QPoint, where);
        TAboutForm about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto* picture = about.findChild<QLabel*>();
        QVERIFY(picture);
        QCOMPARE(picture->geometry(), about.rect());
        if (how == u"key"_s)
            QTest::keyClick(&about, Qt::Key_Escape);
        else
            QTest::mouseClick(about.childAt(where) ? about.childAt(where) : &about, Qt::LeftButton,
                              {}, where);
        QVERIFY(!about.isVisible());
    }

    void aboutBoxShowsTheVersion()
    {
        TAboutForm about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto* version = about.findChild<QLabel*>(u"lblVersion"_s);
        QVERIFY(version);
        QVERIFY(version->isVisible());
        QVERIFY(version->text().contains(QStringLiteral(TAVO_PROJECT_VERSION)));
        // Within the window, and wide enough for its text.
        const QRect shown(version->mapTo(&about, QPoint()), version->size());
        // The label's corner is mapped to the box's coordinates first, since its own geometry is
        // relative to its parent.
        QVERIFY(about.rect().contains(shown));
        QVERIFY(version->width() >= version->sizeHint().width());
    }

    void aboutActionShowsModalBoxCentred()
    {
        TMainForm form(environment({}));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString caption;
        QSize size;
        QPoint centre;
        // Set before the action is triggered, because trigger() returns only when the modal box
        // has closed. The function runs in the box's event loop, notes what is to be checked and
        // closes the box with Escape; the comparisons follow once it is gone.
        QTimer::singleShot(0, &form, [&] {
            auto* about = qobject_cast<TAboutForm*>(QApplication::activeModalWidget());
            if (!about)
                return;
            caption = about->windowTitle();
            size = about->size();
            centre = about->frameGeometry().center();
            QTest::keyClick(about, Qt::Key_Escape);
        });
        // Should the box not close, end it rather than hang.
        QTimer::singleShot(5000, &form, [] {
            if (auto* about = qobject_cast<TAboutForm*>(QApplication::activeModalWidget()))
                about->reject();
        });
        action(form, u"actHelpInfo"_s)->trigger();

        QCOMPARE(caption, u"TAVO는..."_s);
        QCOMPARE(size, QSize(412, 208));
        // Centres are whole pixels, so halving odd and even sizes can shift them a little; a
        // distance of up to 2 in both directions together is accepted.
        QVERIFY((centre - form.frameGeometry().center()).manhattanLength() <= 2);
        // The box must not stay behind as a hidden child of the main window, where one more would
        // gather with each use.
        QVERIFY(form.findChildren<TAboutForm*>().isEmpty());
    }

    void actionsShowTheirWindows()
    {
        m_db = std::make_unique<tavo::test::ScratchDb>(u"sqlite"_s);
        insertFacility(m_db->db(), 7, u"가람댐"_s);
        MainFormEnvironment env = environment(m_db->sqlitePath());
        QStringList shown;
        int answer = QDialog::Rejected;
        // Notes the class of the dialog and returns the current answer without showing it. The
        // facility list also needs a marked row when the answer is OK, because the window reads
        // its choice from there.
        env.runDialog = [&](QDialog& dialog) {
            shown << QString::fromLatin1(dialog.metaObject()->className());
            if (auto* list = qobject_cast<TFacilityListForm*>(&dialog); list && answer == QDialog::Accepted)
                list->grid()->setChecked(0, TFacilityListForm::ColMark, true);
            return answer;
        };
        TMainForm form(std::move(env));
        QVERIFY(form.start());
        ScriptedMessages messages;

        action(form, u"actFileNew"_s)->trigger();
        QVERIFY(messages.shown().isEmpty());
        answer = QDialog::Accepted;
        action(form, u"actFileNew"_s)->trigger();
        QCOMPARE(messages.lastText(), u"새 댐 정보가 등록되었습니다."_s);
        QCOMPARE(messages.shown().last().title, u"시설물 등록"_s);
        // Registering a facility does not open it; the workspace appears only after the open
        // action below.
        QVERIFY(!form.workspace());

        answer = QDialog::Rejected;
        action(form, u"actFileOpen"_s)->trigger();
        QVERIFY(!form.workspace());
        QVERIFY(!form.isFacilityOpen());
        answer = QDialog::Accepted;
        action(form, u"actFileOpen"_s)->trigger();
        QVERIFY(form.workspace());
        QCOMPARE(form.currentFacility(), 7);
        // The facility has no inspection time: the export says so and writes nothing.
        action(form, u"actFileExcelExport"_s)->trigger();
        QCOMPARE(messages.lastText(), u"등록된 점검차수가 없습니다. \r\n점검차수 입력 후 사용하세요."_s);

        // The tool windows run with the workspace closed and reopen it, OK or not.
        answer = QDialog::Rejected;
        for (const QString& name : {u"actToolFcltInfo"_s, u"actToolSectionList"_s, u"actToolInspTimes"_s}) {
            // Noted in each round, so that the workspace found afterwards can be told from the one
            // that was open when the tool window was called.
            QPointer<QMdiSubWindow> before = form.workspace();
            action(form, name)->trigger();
            flushDeletions();
            QVERIFY2(form.workspace() && form.workspace() != before.data(), qPrintable(name));
            QCOMPARE(form.currentFacility(), 7);
            QVERIFY(form.isFacilityOpen());
        }
        // The defect types can be reached only without an open facility, so the workspace is
        // closed first; a disabled action would ignore the trigger.
        action(form, u"actFileClose"_s)->trigger();
        action(form, u"actToolDefectType"_s)->trigger();
        // Both the facility information and the member list open TFacilityInfoForm, hence the two
        // entries in a row. The export ended with its message and showed no dialog.
        QCOMPARE(shown, (QStringList{u"TDamInfoNewForm"_s, u"TDamInfoNewForm"_s, u"TFacilityListForm"_s,
                                     u"TFacilityListForm"_s, u"TFacilityInfoForm"_s, u"TFacilityInfoForm"_s,
                                     u"TInspectionTimesViewForm"_s, u"TDefectTypeForm"_s}));
    }

    // A facility double-clicked in "시설물 현황" is opened, in place of the
    // one open before; closing the window opens nothing.
    void portfolioOpensTheFacilityPicked()
    {
        m_db = std::make_unique<tavo::test::ScratchDb>(u"sqlite"_s);
        insertFacility(m_db->db(), 7, u"가람댐"_s);
        insertFacility(m_db->db(), 8, u"나래댐"_s);
        MainFormEnvironment env = environment(m_db->sqlitePath());
        QString pick;
        env.runDialog = [&](QDialog& dialog) {
            auto* portfolio = qobject_cast<TPortfolioForm*>(&dialog);
            // An empty pick plays the user who closes the window without choosing.
            if (!portfolio || pick.isEmpty())
                return int(QDialog::Rejected);
            QAbstractItemModel* model = portfolio->table()->model();
            for (int r = 0; r < model->rowCount(); ++r) {
                if (model->index(r, 0).data().toString() == pick)
                    emit portfolio->table()->doubleClicked(model->index(r, 0));
            }
            return portfolio->result();
        };
        TMainForm form(std::move(env));
        QVERIFY(form.start());
        action(form, u"actToolPortfolio"_s)->trigger();
        QVERIFY(!form.workspace());
        pick = u"가람댐"_s;
        action(form, u"actToolPortfolio"_s)->trigger();
        QVERIFY(form.workspace());
        QCOMPARE(form.currentFacility(), 7);
        pick = u"나래댐"_s;
        action(form, u"actToolPortfolio"_s)->trigger();
        // Removes the workspace of the first facility, which was closed to make room for the
        // second.
        flushDeletions();
        QVERIFY(form.workspace());
        QCOMPARE(form.currentFacility(), 8);
        QVERIFY(form.isFacilityOpen());
    }

    // Last: the translations stay installed for the rest of the process.
    void standardDialogsSpeakKorean()
    {
        QVERIFY(tavo::installKoreanLocale());
        QCOMPARE(QLocale().language(), QLocale::Korean);
        QMessageBox box(QMessageBox::Question, u"제목"_s, u"질문"_s,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
        for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok}) {
            const QString text = box.button(button)->text();
            // Looks for a Hangul syllable rather than for fixed words, so the test does not depend
            // on how the translation phrases its buttons.
            QVERIFY2(text.contains(QRegularExpression(u"[가-힣]"_s)), qPrintable(text));
        }
        // Created after the locale is installed, since a widget without a locale of its own takes
        // the default one. Day 1 is Monday in Qt's count.
        QCalendarWidget calendar;
        QCOMPARE(calendar.locale().monthName(12), u"12월"_s);
        QCOMPARE(calendar.locale().dayName(1, QLocale::ShortFormat), u"월"_s);
    }

    // The manual in the program's own window: its headings as contents, a
    // heading shown when picked, a search that finds the next place and says
    // when there is none; without the text, where it was looked for.
    void helpShowsTheManualInItsWindow()
    {
        auto form = startedForm();
        ScriptedMessages messages;
        QDir().mkpath(m_dir->filePath(u"Help"_s));
        {
            // Written after the window was started: the manual is looked up when the help is asked
            // for, not when the program starts.
            QFile manual(m_dir->filePath(u"Help/Manual.md"_s));
            QVERIFY(manual.open(QIODevice::WriteOnly));
            manual.write(u"# 설명서\n\n처음 글.\n\n## 가. 시작\n\n시작하는 법.\n\n### 가-1. 창\n\n창 설명.\n\n"
                         "## 나. 서버\n\n사무실 서버를 준비합니다.\n"_s.toUtf8());
        }
        action(*form, u"actHelpHelp"_s)->trigger();
        THelpForm* help = form->helpWindow();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QVERIFY(messages.shown().isEmpty());

        QStringList outline;
        for (QTreeWidgetItemIterator it(help->contents()); *it; ++it) {
            // Counts the parents of an entry and indents by two blanks for each, so one list of
            // texts shows both order and nesting: the third-level heading has two parents and gets
            // four blanks.
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            outline << QString(depth * 2, u' ') + (*it)->text(0);
        }
        QCOMPARE(outline, (QStringList{u"설명서"_s, u"  가. 시작"_s, u"    가-1. 창"_s, u"  나. 서버"_s}));

        QTreeWidgetItem* server = help->contents()->findItems(u"나. 서버"_s, Qt::MatchExactly | Qt::MatchRecursive).first();
        help->contents()->setCurrentItem(server);
        QCOMPARE(help->browser()->textCursor().block().text(), u"나. 서버"_s);

        // From the heading shown on: the heading itself, the text below it,
        // then past the last one from the top again.
        help->searchField()->setText(u"서버"_s);
        // The word occurs twice, in the heading and in the paragraph under it. Picking the heading
        // left the text cursor at its start, so the first search finds the heading itself, and the
        // third has to begin at the top again to reach it.
        const QStringList found = {u"나. 서버"_s, u"사무실 서버를 준비합니다."_s, u"나. 서버"_s};
        for (const QString& block : found) {
            QTest::keyClick(help->searchField(), Qt::Key_Return);
            QCOMPARE(help->browser()->textCursor().selectedText(), u"서버"_s);
            QCOMPARE(help->browser()->textCursor().block().text(), block);
        }
        help->searchField()->setText(u"없는말"_s);
        QTest::keyClick(help->searchField(), Qt::Key_Return);
        QCOMPARE(help->findChild<QLabel*>(u"lblSearchResult"_s)->text(), u"찾는 내용이 없습니다."_s);

        // Asked again: the same window.
        action(*form, u"actHelpHelp"_s)->trigger();
        // A second call must not build another window beside the one already open.
        QCOMPARE(form->helpWindow(), help);
        QVERIFY(messages.shown().isEmpty());
    }

    // F1 opens the help at the chapter of the window it is pressed in: the
    // frame's own, the workspace's from the frame while the workspace is open,
    // a modal dialog's (where the help can be used and which it outlives),
    // a step page's; a chapter the manual lacks opens it at its start.
    void f1OpensTheHelpAtTheWindowsChapter_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("manual"); // empty: the program's own
        QTest::addColumn<QString>("chapter"); // heading without its number
        QTest::newRow("main window") << u"frame"_s << QString() << u"시작과 종료"_s;
        QTest::newRow("frame, workspace open") << u"frame with workspace"_s << QString() << u"여섯 단계 평가"_s;
        QTest::newRow("step page") << u"step page"_s << QString() << u"여섯 단계 평가"_s;
        QTest::newRow("defect types, modal") << u"defect types"_s << QString() << u"손상종류"_s;
        QTest::newRow("chapter not in the manual")
            << u"frame"_s << u"# 설명서\n\n처음 글.\n\n## 1. 다른 장\n\n글.\n"_s << u"설명서"_s;
    }
    void f1OpensTheHelpAtTheWindowsChapter()
    {
        QFETCH(QString, window);
        QFETCH(QString, manual);
        QFETCH(QString, chapter);
        // The program's own manual from the source tree: renaming one of the chapters named in the
        // rows above makes this test fail.
        QString manualPath = QStringLiteral(TAVO_SOURCE_DIR "/docs/manual/Manual.md");
        if (!manual.isEmpty()) {
            manualPath = m_dir->filePath(u"Manual.md"_s);
            QFile file(manualPath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(manual.toUtf8());
        }
        // Takes the heading at the text cursor without its number. An absent window gives an empty
        // text, which matches no row, instead of a crash.
        auto shownChapter = [](const THelpForm* help) {
            return help ? tavo::headingTitle(help->browser()->textCursor().block().text()) : QString();
        };
        // The dialog function is made before the window exists, so it refers to this pointer,
        // which is set once startedForm() has returned and before an action can show a dialog.
        TMainForm* frame = nullptr;
        QString shownInDialog;
        QString pickedInDialog;
        auto form = startedForm([&](MainFormEnvironment& env) {
            env.manual.markdownPath = manualPath;
            env.runDialog = [&](QDialog& dialog) {
                // Queued before exec(), so it runs once the dialog's own event loop is going and
                // the dialog is modal. Results go to variables and are compared after the dialog
                // has ended.
                QTimer::singleShot(0, &dialog, [&] {
                    QTest::keyClick(&dialog, Qt::Key_F1);
                    THelpForm* help = frame->helpWindow();
                    shownInDialog = shownChapter(help);
                    // The help takes clicks while the dialog is modal.
                    if (help && QTest::qWaitForWindowExposed(help)) {
                        QTreeWidget* contents = help->contents();
                        for (QTreeWidgetItemIterator it(contents); *it; ++it) {
                            if (tavo::headingTitle((*it)->text(0)) != u"시작과 종료"_s)
                                continue;
                            // Through the window system, which holds back clicks on blocked windows.
                            QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {},
                                              contents->viewport()->mapTo(help, contents->visualItemRect(*it).center()));
                            pickedInDialog = shownChapter(help);
                            break;
                        }
                    }
                    // Reached on all paths through the function, also when the help did not
                    // appear; without it exec() would not return.
                    dialog.reject();
                });
                return dialog.exec();
            };
        });
        frame = form.get();
        ScriptedMessages messages;

        if (window == u"defect types"_s) {
            action(*form, u"actToolDefectType"_s)->trigger();
            QCOMPARE(shownInDialog, chapter);
            QCOMPARE(pickedInDialog, u"시작과 종료"_s);
            // Still there once the dialog is gone.
            QVERIFY(form->helpWindow() && form->helpWindow()->isVisible());
        } else {
            // F1 is pressed on the toolbar in both frame rows. With the workspace open the same
            // key must lead to the workspace's chapter instead of the frame's.
            QWidget* target = form->findChild<QToolBar*>();
            if (window != u"frame"_s)
                form->openFacility(tavo::test::insertSampleFacility(m_db->db()).facilityId);
            if (window == u"step page"_s) {
                auto* workspace = qobject_cast<TEvalManageForm*>(form->workspace()->widget());
                workspace->tree()->setCurrentItem(
                    workspace->tree()->findItems(u"콘크리트댐"_s, Qt::MatchExactly | Qt::MatchRecursive).first());
                // Makes sure that the node brought up the step 4 page; a key sent to a grid on a
                // hidden page would prove nothing.
                QCOMPARE(workspace->shownPage(), workspace->step4Page());
                target = workspace->step4Page()->conditionGrid()->view();
            }
            QVERIFY(target);
            QTest::keyClick(target, Qt::Key_F1);
            QVERIFY(form->helpWindow() && form->helpWindow()->isVisible());
            QCOMPARE(shownChapter(form->helpWindow()), chapter);
            // The heading at the top of the view, not somewhere below it.
            const QTextBrowser* browser = form->helpWindow()->browser();
            QVERIFY2(browser->cursorRect().top() < browser->viewport()->height() / 4,
                     qPrintable(QString::number(browser->cursorRect().top())));
        }
        QVERIFY(messages.shown().isEmpty());
    }

    // A path longer than its room gives way in its middle; the file name and
    // the server's catalog always stay whole.
    void longPathsAreElidedInTheMiddle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("last"); // what must stay visible
        QTest::newRow("network share") << u"\\\\fileserver\\engineering\\dams\\2024\\inspections\\spring\\Dbase\\TAVODB.db"_s
                                       << u"TAVODB.db"_s;
        QTest::newRow("deep folder") << u"/home/kim/projects/dam-evaluation/archive/2019/east/site-7/Dbase/TAVODB.db"_s
                                     << u"TAVODB.db"_s;
        QTest::newRow("server") << u"engineer@db-server.office.example:5432/TAVODAM"_s << u"TAVODAM"_s;
    }
    void longPathsAreElidedInTheMiddle()
    {
        QFETCH(QString, path);
        QFETCH(QString, last);
        tavo::PathLabel label;
        label.setText(path);
        const QFontMetrics metrics = label.fontMetrics();
        // Half the width of the full text, measured in the label's own font, so the path has to be
        // shortened whatever font the machine has.
        const int room = metrics.horizontalAdvance(path) / 2;
        label.resize(room, label.sizeHint().height());
        const QString shown = label.shownText();
        QVERIFY2(shown.endsWith(last) && shown.contains(u"…"_s), qPrintable(shown));
        QVERIFY2(metrics.horizontalAdvance(shown) <= label.contentsRect().width(), qPrintable(shown));
        QVERIFY2(shown.startsWith(path.left(2)), qPrintable(shown)); // the start stays too
        // Only the drawn text is shortened: text() and the tool tip still give the full path.
        QCOMPARE(label.text(), path);
        QCOMPARE(label.toolTip(), path);
        // Too narrow even for the folders: the name alone after an ellipsis.
        label.resize(metrics.horizontalAdvance(u"…"_s + last) + 2, label.height());
        QCOMPARE(label.shownText(), u"…"_s + last);
        // Room enough: the whole path.
        label.resize(metrics.horizontalAdvance(path) + 10, label.height());
        QCOMPARE(label.shownText(), path);
    }

    // --help needs no display: Korean usage on stdout, status 0.
    void helpOptionRunsWithoutADisplay()
    {
        // The windowed program is expected in the same folder as tavo-cli, whose path the build
        // supplies.
        const QString tavo = QFileInfo(QString::fromUtf8(TAVO_CLI_PATH)).dir().filePath(u"tavo"_s);
        const auto result = tavo::test::runProgram(
            tavo, {u"--help"_s}, {}, {u"QT_QPA_PLATFORM=xcb"_s, u"DISPLAY="_s, u"WAYLAND_DISPLAY="_s});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.startsWith(u"사용법: tavo"_s), qPrintable(result.out));
        for (const QString& option : {u"--server"_s, u"--db PATH"_s, u"--user-data"_s, u"-h, --help"_s})
            QVERIFY2(result.out.contains(option), qPrintable(result.out));
        QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
    }
};

// Creates a QApplication, which the widgets in these tests need, and then runs the test functions.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
