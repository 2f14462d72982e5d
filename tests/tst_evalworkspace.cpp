/*
 * Drives the evaluation workspace form as a user would and checks what it shows, what it stores
 * and which messages it raises. A test registers a small dam in a scratch database, opens the form
 * on it, then selects tree nodes, types defects into the step-1 grid and counts the rows of
 * DEFECT_LIST. The order matters throughout: typed rows live in the grid until an event saves
 * them, so the counts are taken before and after such an event. Message boxes are replaced by a
 * ScriptedMessages object, whose recorded texts the tests compare.
 */
#include "common/FacilityTreeWidget.h"
#include "common/GridWidget.h"
#include "db/SqlStatement.h"
#include "evaluation/EvalManageForm.h"
#include "evaluation/EvalPageUi.h"
#include "evaluation/DefectPhotoPanelWidget.h"
#include "evaluation/Step1PageWidget.h"
#include "evaluation/Step2PageWidget.h"
#include "facility/FacilityStore.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QImage>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using tavo::SqlStatement;

namespace {

// Sets the name alone, so ids and levels are not given here. The children are taken by value and
// moved, which lets whole subtrees be nested in one expression.
ElementNode node(const QString& name, std::vector<ElementNode> children = {})
{
    ElementNode n;
    n.data.name = name;
    n.children = std::move(children);
    return n;
}

// Returns the id of a dam with one branch, 본댐 > 댐마루 > 상류부, that ends in the two members 블록1 and
// 블록2. The names must differ from each other, since the tests look nodes up by name.
int registerDam(const QSqlDatabase& db, bool withInspections)
{
    FacilityMasterData master;
    master.name = u"소양강댐"_s;
    master.typeName = u"사력댐"_s;
    master.completionDate = u"19730101000000"_s;
    const int facility = tavo::registerFacility(
        db, master, u"20260101000000"_s,
        {node(u"본댐"_s, {node(u"댐마루"_s, {node(u"상류부"_s, {node(u"블록1"_s), node(u"블록2"_s)})})})});
    // The ids are 0 and 1 with the names "1차 점검" and "2차 점검". Id 0 is a real inspection time, so
    // it must not be taken to mean that none is selected.
    if (withInspections) {
        for (int t : {0, 1})
            SqlStatement(db, u"INSERT INTO INSP_TIMES (INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME, INSP_TYPE_NAME, INSP_START_DATE, INSP_END_DATE) VALUES (:T, :F, :N, '정기점검', '20250414090000', '20250418180000')"_s)
                .bind(u":T"_s, t).bind(u":F"_s, facility).bind(u":N"_s, u"%1차 점검"_s.arg(t + 1)).exec();
    }
    // The unit stored here is what the step-1 grid is expected to show once the type name is
    // typed.
    SqlStatement(db, u"INSERT INTO DEFECT_TYPE (DEFECT_TYPE_ID, DEFECT_TYPE_NAME, DEFECT_TYPE_UNIT, DEFECT_EVAL_TYPE) VALUES (7, '균열', 'm', '국부결함')"_s).exec();
    return facility;
}

// The tree item of the node with this name.
QTreeWidgetItem* item(FacilityTreeWidget* tree, const QString& name)
{
    // Without the recursive flag only top-level items would be searched and the members would not
    // be found.
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// A user's mouse selection: the selection changes, then the click arrives.
void clickNode(TEvalManageForm& form, const QString& name)
{
    // A failed check leaves this helper only; the calling test goes on with its next line.
    QTreeWidgetItem* target = item(form.tree(), name);
    QVERIFY(target);
    // Setting the current item does not emit itemClicked, so the click is emitted by hand. The
    // form thus gets two events for one call.
    form.tree()->setCurrentItem(target);
    emit form.tree()->itemClicked(target, 0);
}

// Fills row 0, so the grid must be empty when this is called. The cells are set with Emit::Yes so
// that the page reacts as it does to typing, for example by filling in the unit.
void typeDefect(tavo::Step1PageWidget* page, const tavo::EvalSession& session)
{
    page->addDefect(session);
    tavo::GridWidget* grid = page->grid();
    grid->setCellText(0, tavo::Step1PageWidget::Type, u"균열"_s, tavo::GridWidget::Emit::Yes);
    grid->setCellText(0, tavo::Step1PageWidget::Degree, u"d"_s, tavo::GridWidget::Emit::Yes);
}

} // namespace

class TestEvalWorkspace : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    // Valid only between init and cleanup, while the scratch database exists.
    QSqlDatabase db() const { return m_scratch->db(); }

private slots:
    // A new database for each test, so row counts start from zero.
    void init() { m_scratch = std::make_unique<tavo::test::ScratchDb>(u"sqlite"_s); }
    void cleanup() { m_scratch.reset(); }

    void opensWithTheFacilityAndTheFirstInspectionTime()
    {
        const int facility = registerDam(db(), true);
        FacilityInfoData record;
        TEvalManageForm form(db(), facility, &record);
        QCOMPARE(record.name, u"소양강댐"_s);
        QCOMPARE(form.tree()->rootItem()->text(0), u"소양강댐"_s);
        QCOMPARE(form.inspectionBox()->count(), 2);
        QCOMPARE(form.inspectionBox()->currentIndex(), 0);
        QCOMPARE(form.session().inspTimeId(), 0);
        // An inspection time alone is not enough for a batch: no node is selected yet.
        QVERIFY(!form.batchButton()->isEnabled());
        QVERIFY(!form.session().node);
        QCOMPARE(form.levelPages()->currentIndex(), 0);
    }

    void withoutInspectionTimesEveryTreeEventWarns()
    {
        const int facility = registerDam(db(), false);
        TEvalManageForm form(db(), facility, nullptr);
        tavo::test::ScriptedMessages messages;
        clickNode(form, u"블록1"_s);
        const QString warning = u"등록된 점검차수가 없습니다. \r\n점검차수 입력 후 사용하세요."_s;
        // One warning for the changed selection and one for the click.
        QCOMPARE(messages.texts(), (QStringList{warning, warning}));
        QVERIFY(!form.session().node);
        QCOMPARE(form.inspectionBox()->count(), 0);
    }

    void leavingANodeSavesItsTable()
    {
        const int facility = registerDam(db(), true);
        TEvalManageForm form(db(), facility, nullptr);
        tavo::test::ScriptedMessages messages;
        clickNode(form, u"블록1"_s);
        // The six characters are the table kind, the node name and the dashes; the node's id
        // follows and is not compared.
        QCOMPARE(form.step1Page()->tableNoField()->text().left(6), u"1-블록1-"_s);
        typeDefect(form.step1Page(), form.session());
        QCOMPARE(form.step1Page()->grid()->cellText(0, tavo::Step1PageWidget::Unit), u"m"_s);
        QCOMPARE(tavo::test::rowCount(db(), u"DEFECT_LIST"_s), 0);

        clickNode(form, u"블록2"_s);
        QCOMPARE(tavo::test::rowCount(db(), u"DEFECT_LIST"_s), 1);
        QCOMPARE(form.step1Page()->grid()->rowCount(), 0);

        // A click on the current node saves and reloads it.
        typeDefect(form.step1Page(), form.session());
        // Only the click is sent here, without a change of selection. The count of 2 is one defect
        // of 블록1 and one of 블록2; the grid lists just the latter.
        emit form.tree()->itemClicked(form.tree()->currentItem(), 0);
        QCOMPARE(tavo::test::rowCount(db(), u"DEFECT_LIST"_s), 2);
        QCOMPARE(form.step1Page()->grid()->rowCount(), 1);
        QVERIFY(form.step1Page()->grid()->cellBackground(0, 1) != tavo::GridWidget::tintColor());
        QVERIFY(messages.texts().isEmpty());
    }

    // The photo panel follows the selected defect; a row not yet saved takes none.
    void selectingADefectShowsItsPhotos()
    {
        const int facility = registerDam(db(), true);
        TEvalManageForm form(db(), facility, nullptr);
        tavo::test::ScriptedMessages messages;
        tavo::Step1PageWidget* page = form.step1Page();
        clickNode(form, u"블록1"_s);
        typeDefect(page, form.session());
        page->grid()->selectCell(0, tavo::Step1PageWidget::Type);
        auto* add = page->photoPanel()->findChild<QToolButton*>(u"btn_PhotoAdd_1"_s);
        QVERIFY(add);
        QVERIFY(!add->isEnabled());

        emit form.tree()->itemClicked(form.tree()->currentItem(), 0); // saved and read again
        page->grid()->selectCell(0, tavo::Step1PageWidget::Type);
        QVERIFY(add->isEnabled());
        // A real encoded JPEG is written, so the panel gets a file it can read as a picture.
        QTemporaryDir dir;
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        const QString path = dir.filePath(u"균열.jpg"_s);
        QVERIFY(picture.save(path, "JPEG"));
        QCOMPARE(page->photoPanel()->addFiles({path}), 1);

        clickNode(form, u"블록2"_s);
        QCOMPARE(page->photoPanel()->model()->rowCount(), 0);
        clickNode(form, u"블록1"_s);
        // The grid was filled anew, so the defect has to be selected again before its photo is
        // listed.
        page->grid()->selectCell(0, tavo::Step1PageWidget::Type);
        QCOMPARE(page->photoPanel()->model()->rowCount(), 1);
        QVERIFY(messages.texts().isEmpty());
    }

    void changingTheInspectionTimeDoesNotSave()
    {
        const int facility = registerDam(db(), true);
        TEvalManageForm form(db(), facility, nullptr);
        clickNode(form, u"블록1"_s);
        typeDefect(form.step1Page(), form.session());
        // The typed row is dropped: nothing reaches the table and the grid is empty for the other
        // inspection time.
        form.inspectionBox()->setCurrentIndex(1);
        QCOMPARE(form.session().inspTimeId(), 1);
        QCOMPARE(tavo::test::rowCount(db(), u"DEFECT_LIST"_s), 0);
        QCOMPARE(form.step1Page()->grid()->rowCount(), 0);
    }

    void stepTwoTabAndBatch()
    {
        const int facility = registerDam(db(), true);
        TEvalManageForm form(db(), facility, nullptr);
        tavo::test::ScriptedMessages messages;
        clickNode(form, u"블록1"_s);
        typeDefect(form.step1Page(), form.session());
        QVERIFY(!form.batchButton()->isEnabled());

        // Leaving the step-1 tab saves it; the step-2 tab offers the batch.
        form.memberTabs()->setCurrentIndex(1);
        QCOMPARE(tavo::test::rowCount(db(), u"DEFECT_LIST"_s), 1);
        QVERIFY(form.batchButton()->isEnabled());
        QCOMPARE(form.step2Page()->sourceNoField()->text(), form.step1Page()->tableNoField()->text());

        form.batchButton()->click();
        QVERIFY(!form.batchButton()->isEnabled());
        QVERIFY(form.session().status.step2);
        tavo::GridWidget* grid = form.step2Page()->grid();
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->cellText(0, tavo::Step2PageWidget::Grade), u"d"_s);
        // E1 is M * F. The later edit to F 1.0 gives 2.0, so M is 2.0 and F stood at 1.4 here: 2.0
        // * 1.4 = 2.8.
        QCOMPARE(grid->cellNumber(0, tavo::Step2PageWidget::E1), 2.8);
        QCOMPARE(form.step2Page()->e2Field()->text(), u"2.8  "_s);
        QCOMPARE(form.step2Page()->gradeField()->text(), u"C 등급  "_s);

        // An edited F recomputes E1 and the results at once and survives the save.
        grid->selectCell(0, tavo::Step2PageWidget::F);
        grid->setCellNumber(0, tavo::Step2PageWidget::F, 1.0, tavo::GridWidget::Emit::Yes);
        QCOMPARE(grid->cellNumber(0, tavo::Step2PageWidget::E1), 2.0);
        QCOMPARE(form.step2Page()->gradeField()->text(), u"D 등급  "_s);
        form.step2Page()->saveRequested();
        QCOMPARE(form.step2Page()->grid()->cellNumber(0, tavo::Step2PageWidget::F), 1.0);

        // A complex member shows its own number and the members' step-2 numbers.
        clickNode(form, u"상류부"_s);
        QCOMPARE(form.levelPages()->currentIndex(), 1);
        QVERIFY(form.batchButton()->isEnabled());
        QVERIFY(messages.texts().isEmpty());
    }

    // A result field asks for the room of its text and shows a longer text
    // from its start.
    void resultFieldsShowTheirWholeText()
    {
        QWidget page;
        QLineEdit* field = tavo::makeReadOnlyField(&page);
        const QString working = u"20.421052631579 / (5 * 240) ="_s;
        field->setText(working);
        // The hint must exceed the bare text width, as the field's frame and margins take room
        // too.
        QVERIFY(field->sizeHint().width() > field->fontMetrics().horizontalAdvance(working));
        // Far too narrow for the text, so the cursor position decides which end is visible.
        field->resize(40, field->height());
        QCOMPARE(field->cursorPosition(), 0);
    }

    // A message of the batch is never covered by its progress dialog, however
    // long the user takes to read it.
    void batchMessagesStayInFront()
    {
        struct Reading : tavo::test::ScriptedMessages
        {
            QStringList covered;
            void show(tavo::MessageKind kind, const QString& title, const QString& text) override
            {
                // Recorded first; the wait then keeps the event loop running, which gives a
                // delayed progress dialog its chance to appear.
                ScriptedMessages::show(kind, title, text);
                QTest::qWait(800); // longer than the progress waits before it shows
                for (QWidget* widget : QApplication::topLevelWidgets()) {
                    if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible())
                        covered << text;
                }
            }
        } messages;
        const int facility = registerDam(db(), true);
        TEvalManageForm form(db(), facility, nullptr);
        form.show();
        clickNode(form, u"댐마루"_s);
        form.runBatch();
        // 댐마루 lies above 상류부, which has not been evaluated, so the batch stops with exactly this
        // message.
        QCOMPARE(messages.texts(), QStringList{u"복합부재 상태평가가 이루어지지 않았습니다."_s});
        QVERIFY2(messages.covered.isEmpty(), qPrintable(messages.covered.join(u'|')));
    }
};

QTEST_MAIN(TestEvalWorkspace)
#include "tst_evalworkspace.moc"
