// A store refused because another connection holds the write lock past the
// wait: the window says the data is in use, stays open with everything typed,
// and the database is as it was; once the lock is gone the same OK stores.

#include "common/BackgroundWorkUi.h"
#include "common/FacilityTreeWidget.h"
#include "common/GridWidget.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "evaluation/EvalManageForm.h"
#include "evaluation/Step4PageWidget.h"
#include "evaluation/Step4Table.h"
#include "facility/DamInfoNewForm.h"
#include "facility/FacilityInfoForm.h"
#include "facility/PropertyListWidget.h"
#include "facility/SectionAddForm.h"
#include "support/Fixtures.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;
using tavo::test::ScratchDb;
using tavo::test::ScriptedMessages;

namespace {

// A second connection to the same database in the middle of a write: on
// SQLite it holds the file's write lock (BEGIN IMMEDIATE); on PostgreSQL the
// program's advisory locks and a lock on every table that lets others read
// but not write.
class LockHolder
{
public:
    // Opens a second connection with the scratch database's settings and runs the locking
    // statements in order, so that the locks are held when the constructor returns. A failed
    // statement ends the process, as a test without the lock would prove nothing. The inspection
    // times matter only on PostgreSQL, where each adds its evaluation lock to the one for
    // identifiers.
    LockHolder(const ScratchDb& scratch, const std::vector<int>& inspectionTimes)
    {
        // A clone copies the settings but is not open yet. It has to be a connection of its own,
        // because a lock does not stop the connection that holds it.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(scratch.db(), name);
        if (!db.open())
            qFatal("lock holder: %s", qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QStringList statements;
        if (scratch.engine() == u"sqlite"_s) {
            // IMMEDIATE takes the write lock at once; a plain BEGIN would take it only with the
            // first write, and the store under test would go through.
            statements << u"BEGIN IMMEDIATE"_s;
        } else {
            statements << u"BEGIN"_s;
            std::vector<tavo::WriteLock> locks{tavo::WriteLock::identifiers()};
            for (const int insp : inspectionTimes)
                locks.push_back(tavo::WriteLock::evaluation(insp));
            // Locks of the xact kind last until the transaction ends, so the ROLLBACK in release()
            // frees them without an unlock call.
            for (const tavo::WriteLock& lock : locks)
                statements << u"SELECT pg_advisory_xact_lock(%1, %2)"_s.arg(lock.space()).arg(lock.key());
            // EXCLUSIVE mode conflicts with the lock an INSERT, UPDATE or DELETE takes, but not
            // with that of a plain SELECT. The tests rely on this when they take a snapshot()
            // while the holder is still alive.
            for (const QString& table : tavo::schemaTableNames())
                statements << u"LOCK TABLE %1 IN EXCLUSIVE MODE"_s.arg(table);
        }
        for (const QString& sql : statements) {
            if (!q.exec(sql))
                qFatal("lock holder: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        }
    }
    // A failed QVERIFY or QCOMPARE returns from the test function at once; the lock is then let go
    // here, before cleanup() drops the scratch database.
    ~LockHolder() { release(); }

    void release()
    {
        // Makes a second call do nothing: the tests release by hand and the destructor calls
        // again.
        if (!QSqlDatabase::contains(name))
            return;
        {
            // The handle lives in a block of its own because removeDatabase() warns that the
            // connection is still in use while a handle to it exists. The false keeps database()
            // from opening the connection anew.
            QSqlDatabase db = QSqlDatabase::database(name, false);
            QSqlQuery(db).exec(u"ROLLBACK"_s);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

private:
    // The name is fixed, so only one holder may exist at a time; a second one would take over the
    // connection name of the first.
    const QString name = u"lock-holder"_s;
};

// Finds a child by object name and type and ends the process when there is none, so callers may
// use the result without a null check.
template <typename T = QWidget> T* child(const QWidget* parent, const QString& name)
{
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

// Searches all levels of the tree for the exact text and gives the first match, or null when there
// is none. Callers wrap it in QVERIFY, both to find a node and to show that it is still there.
QTreeWidgetItem* node(const QTreeWidget* tree, const QString& name)
{
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Gives -1 when the query yields no row, which cannot be mistaken for the 0 of an empty table.
int countRows(const QSqlDatabase& db, const QString& table)
{
    tavo::SqlStatement q(db, u"SELECT COUNT(*) AS N FROM %1"_s.arg(table));
    q.exec();
    return q.next() ? q.intValue(u"N"_s) : -1;
}

// Flattens the schema's tables into one list of "TABLE: row" lines, so that a single comparison
// before and after a refused store covers all of them. The comparison goes by position.
QStringList snapshot(const QSqlDatabase& db)
{
    QStringList all;
    for (const QString& table : tavo::schemaTableNames()) {
        for (const QString& row : tavo::test::dumpTable(db, table))
            all << table + u": "_s + row;
    }
    return all;
}

} // namespace

// The tests share one pattern: fill a window, take a snapshot, block the store, check the message,
// the window and the snapshot, then store again without the block. The functions run once for each
// engine row.
class TestKeepInput : public QObject
{
    Q_OBJECT
    std::unique_ptr<ScratchDb> m_scratch;
    QSqlDatabase db() const { return m_scratch->db(); }

    // What a refused store must have shown: the one "in use" sentence.
    // The sample facility without its step-2 rows, so that step 2 is open
    // for a batch.
    tavo::test::SampleFacility unbatchedSample() const
    {
        const auto sample = tavo::test::insertSampleFacility(db());
        tavo::SqlStatement(db(), u"DELETE FROM DAM_EVAL_DEFECT"_s).exec();
        return sample;
    }

    // Shows the workspace with the first individual member of the sample as
    // its node.
    static void showAtIndividualMember(TEvalManageForm& workspace,
                                       const tavo::test::SampleFacility& sample)
    {
        workspace.show();
        // A failed check in this helper returns only from the helper. Callers therefore ask
        // QTest::currentTestFailed() before they go on.
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
        tavo::SqlStatement q(workspace.session().db,
                             u"SELECT INDV_SECTION_NAME AS N FROM DAM_INDV_SECTION "
                             "WHERE INDV_SECTION_ID = :ID"_s);
        q.bind(u":ID"_s, sample.individualMembers.at(0)).exec();
        QVERIFY(q.next());
        // The tree is searched by exact text, so blanks around the stored name are trimmed off
        // first.
        QTreeWidgetItem* member = node(workspace.tree(), q.textValue(u"N"_s).trimmed());
        QVERIFY(member);
        workspace.tree()->setCurrentItem(member);
    }

    // Looks at the last message only, so a question answered before the store does not disturb it.
    // Like the other helper it cannot stop its caller when a check fails.
    static void verifyRefused(const ScriptedMessages& messages, const QString& title)
    {
        QVERIFY(!messages.shown().isEmpty());
        const auto& shown = messages.shown().last();
        QCOMPARE(shown.kind, tavo::MessageKind::Error);
        QCOMPARE(shown.title, title);
        QCOMPARE(shown.text, tavo::dataInUseMessage());
    }

private slots:
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        // A new database for each run: the row counts of exactly 1 after a retry hold only if
        // nothing is left from another test.
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<ScratchDb>(engine);
    }
    void cleanup() { m_scratch.reset(); }

    void wizardKeepsItsTree()
    {
        ScriptedMessages messages;
        TDamInfoNewForm form(db());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        child<QLineEdit>(&form, u"edtDamName"_s)->setText(u"소양강댐"_s);
        child<QLineEdit>(&form, u"edtFcltType"_s)->setText(u"다목적댐"_s);
        child<QPushButton>(&form, u"btnNext"_s)->click();
        form.tree()->setCurrentItem(form.tree()->topLevelItem(0));
        child<QLineEdit>(&form, u"edtSectionName"_s)->setText(u"본댐"_s);
        child<QPushButton>(&form, u"btnInput"_s)->click();
        QVERIFY(node(form.tree(), u"본댐"_s));
        const QStringList before = snapshot(db());

        // The new facility has no inspection times yet, so there is no evaluation lock to take.
        LockHolder holder(*m_scratch, {});
        // Scripted before the click, because the question is asked and answered within it.
        messages.answer(true);
        child<QPushButton>(&form, u"btnNext"_s)->click();
        verifyRefused(messages, u"시설물 등록"_s);
        QVERIFY(form.isVisible());
        QVERIFY(node(form.tree(), u"본댐"_s));
        QCOMPARE(child<QLineEdit>(&form, u"edtDamName"_s)->text(), u"소양강댐"_s);
        QCOMPARE(snapshot(db()), before);

        // Tried again once the other user is done.
        holder.release();
        messages.answer(true);
        child<QPushButton>(&form, u"btnNext"_s)->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // One facility and one member in a database that began empty: the refused attempt left no
        // rows behind that the second one would have doubled.
        QCOMPARE(tavo::test::rowCount(db(), u"FCLT_INFO"_s), 1);
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_CMPX_FCLT"_s), 1);
    }

    void facilityInfoKeepsItsInput_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("facility information") << int(TFacilityInfoForm::Page::FacilityInfo);
        QTest::newRow("member list") << int(TFacilityInfoForm::Page::SectionList);
    }
    void facilityInfoKeepsItsInput()
    {
        QFETCH(int, page);
        const bool info = page == int(TFacilityInfoForm::Page::FacilityInfo);
        ScriptedMessages messages;
        const auto sample = tavo::test::insertSampleFacility(db());
        TFacilityInfoForm form(db(), sample.facilityId, TFacilityInfoForm::Page(page));
        // Stands in for showing the section dialog: it enters the name and returns true, as if OK
        // had been pressed. It must be set before btnInput is clicked.
        form.setSectionDialogRunner([](TSectionAddForm& dialog) {
            dialog.setName(u"여수로"_s);
            return true;
        });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        if (info) {
            form.infoList()->setValue(TFacilityInfoForm::ItemName, u"새이름"_s);
        } else {
            form.tree()->setCurrentItem(form.tree()->rootItem()->child(0));
            // The new member becomes the last sibling of a top-level member, which is why it is
            // looked for in DAM_CMPX_FCLT after the store.
            form.positionBox()->setCurrentIndex(TFacilityInfoForm::SiblingLast);
            child<QPushButton>(&form, u"btnInput"_s)->click();
            QVERIFY(node(form.tree(), u"여수로"_s));
        }
        const QStringList before = snapshot(db());

        LockHolder holder(*m_scratch, sample.inspectionTimes);
        child<QPushButton>(&form, u"btnOK"_s)->click();
        verifyRefused(messages, form.windowTitle());
        QVERIFY(form.isVisible());
        QVERIFY(form.result() != QDialog::Accepted);
        if (info)
            QCOMPARE(form.infoList()->value(TFacilityInfoForm::ItemName), u"새이름"_s);
        else
            QVERIFY(node(form.tree(), u"여수로"_s));
        QCOMPARE(snapshot(db()), before);

        holder.release();
        child<QPushButton>(&form, u"btnOK"_s)->click();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The member table also holds the sample's own members, so that query has to name the new
        // one; the facility table needs no such condition.
        const QString stored = info ? u"SELECT FCLT_NAME AS N FROM FCLT_INFO"_s
                                    : u"SELECT CMPX_FCLT_NAME AS N FROM DAM_CMPX_FCLT "
                                      "WHERE CMPX_FCLT_NAME = '여수로'"_s;
        tavo::SqlStatement q(db(), stored);
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.textValue(u"N"_s), info ? u"새이름"_s : u"여수로"_s);
    }

    void stepPageKeepsItsTable()
    {
        ScriptedMessages messages;
        const auto sample = tavo::test::insertSampleFacility(db());
        // Declared before the workspace, which is given its address, so that it outlives it.
        FacilityInfoData record;
        TEvalManageForm workspace(db(), sample.facilityId, &record);
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
        QTreeWidgetItem* facility = node(workspace.tree(), u"콘크리트댐"_s);
        QVERIFY(facility);
        workspace.tree()->setCurrentItem(facility);
        tavo::GridWidget* grid = workspace.step4Page()->conditionGrid();
        QVERIFY(grid->rowCount() > 0);
        grid->setCellText(0, tavo::Step4Column::Length, u"987.5"_s);
        // Read back from the grid rather than compared with "987.5", since the cell may show the
        // number in another form than it was typed.
        const QString typed = grid->cellText(0, tavo::Step4Column::Length);
        const QStringList before = snapshot(db());

        LockHolder holder(*m_scratch, sample.inspectionTimes);
        child<QToolButton>(workspace.step4Page(), u"btn_Save_4"_s)->click();
        verifyRefused(messages, tavo::Messages::defaultTitle());
        QCOMPARE(grid->cellText(0, tavo::Step4Column::Length), typed);
        QCOMPARE(snapshot(db()), before);

        holder.release();
        child<QToolButton>(workspace.step4Page(), u"btn_Save_4"_s)->click();
        tavo::SqlStatement q(db(), u"SELECT CMPX_SECTION_LENGTH AS L FROM DAM_EVAL_CMPX_SECTION "
                                   "WHERE CMPX_SECTION_ID = :ID AND INSP_TIME_ID = :T"_s);
        q.bind(u":ID"_s, sample.complexMembers.at(0)).bind(u":T"_s, sample.inspectionTimes.at(0)).exec();
        QVERIFY(q.next());
        QCOMPARE(q.realValue(u"L"_s), 987.5);
    }

    // The batch runs on a thread and a connection of its own: while it waits
    // for another user's lock the window keeps running (its timers fire), the
    // wait ends in the "in use" message with nothing stored, and once the lock
    // is gone the same batch stores its rows.
    void batchWaitsOffTheWindowThread()
    {
        ScriptedMessages messages;
        const auto sample = unbatchedSample();
        TEvalManageForm workspace(db(), sample.facilityId, nullptr);
        showAtIndividualMember(workspace, sample);
        if (QTest::currentTestFailed())
            return;
        const QStringList before = snapshot(db());

        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        // At 50 ms the timer can fire 20 times a second. The check below asks for 10 per second of
        // lock wait, half of that, which leaves room for a slow machine.
        ticker.start(50);
        {
            // The block keeps the lock until runBatch() has returned, so the batch has to run into
            // the end of its wait.
            LockHolder holder(*m_scratch, sample.inspectionTimes);
            workspace.runBatch();
        }
        ticker.stop();
        QVERIFY(!messages.shown().isEmpty());
        QCOMPARE(messages.shown().last().text, tavo::dataInUseMessage());
        // The wait lasts the full lock wait; a window thread that waited in
        // the database would not have run its timer at all.
        QVERIFY2(ticks >= tavo::Transaction::LockWaitSeconds * 10, qPrintable(QString::number(ticks)));
        QCOMPARE(snapshot(db()), before);

        // The second batch must add no message, so the count is kept rather than the list cleared.
        const int shown = messages.shown().size();
        workspace.runBatch();
        QCOMPARE(messages.shown().size(), shown);
        QVERIFY(countRows(db(), u"DAM_EVAL_DEFECT"_s) > 0);
    }

    // "취 소" in the progress window ends the batch with nothing stored and
    // says so; the step stays open for the next batch.
    void cancelledBatchStoresNothing()
    {
        ScriptedMessages messages;
        const auto sample = unbatchedSample();
        TEvalManageForm workspace(db(), sample.facilityId, nullptr);
        showAtIndividualMember(workspace, sample);
        if (QTest::currentTestFailed())
            return;
        const QStringList before = snapshot(db());

        // The user presses the button while the rows are written.
        std::atomic<bool> pressed{false};
        // The hook holds up the batch's thread while the window thread presses the button. The
        // click is queued to the workspace because widgets may be used only in the thread they
        // belong to, and the flag is atomic because both threads use it.
        tavo::BackgroundWork::setRowsHook([&](int) {
            QMetaObject::invokeMethod(
                &workspace,
                [&] {
                    auto* dialog = workspace.findChild<QProgressDialog*>();
                    if (auto* button = dialog ? dialog->findChild<QPushButton*>() : nullptr)
                        button->click();
                    // Set even when no button was found, so that the waiting thread goes on; the
                    // missing cancel message then fails the test.
                    pressed = true;
                },
                Qt::QueuedConnection);
            // Waits at most 500 times 10 ms, about 5 seconds, so that the rows are not finished
            // before the click and a lost click cannot hang the test.
            for (int i = 0; i < 500 && !pressed; ++i)
                QThread::msleep(10);
        });
        workspace.runBatch();
        // Taken out before the first check that may return, since the hook refers to local
        // variables. Left in place, it would cancel the second batch too.
        tavo::BackgroundWork::setRowsHook({});
        QVERIFY(pressed);
        QCOMPARE(messages.texts(), QStringList{u"일괄 계산을 취소했습니다. 저장된 것은 없습니다."_s});
        QCOMPARE(snapshot(db()), before);

        workspace.runBatch();
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY(countRows(db(), u"DAM_EVAL_DEFECT"_s) > 0);
    }
};

QTEST_MAIN(TestKeepInput)
#include "tst_keepinput.moc"
