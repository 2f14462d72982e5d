/*
 * Exercises evaluation steps 3 to 6, both through the functions that load, compute and save them
 * and once through the pages of the evaluation form. Each step feeds on what the one below has
 * stored: step-2 items give the members their index and grade, weighted members give the complex
 * members theirs, those combine with lengths and stability items into individual facilities, and
 * these in turn into complex facilities and the whole dam. Tests of a higher step insert the rows
 * of the step below directly and so start in the middle of the chain. Expected rows are written as
 * text joined with bars and read by SQL, so that the stored state is checked apart from the loads.
 */
#include "common/FacilityTreeWidget.h"
#include "common/GridWidget.h"
#include "common/NumberFormat.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "evaluation/BatchCalc.h"
#include "evaluation/EvalManageForm.h"
#include "evaluation/Generators.h"
#include "evaluation/Step3PageWidget.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4PageWidget.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5PageWidget.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6PageWidget.h"
#include "evaluation/Step6Table.h"
#include "facility/FacilityStore.h"
#include "support/Fixtures.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using tavo::SqlStatement;

namespace {

using Binds = QList<std::pair<QString, int>>;

// The manual flag marks a part as entered by hand; 0 is a part of the regular hierarchy.
ElementNode node(const QString& name, std::vector<ElementNode> children = {}, quint8 manual = 0)
{
    ElementNode n;
    n.data.name = name;
    n.data.manual = manual;
    n.children = std::move(children);
    return n;
}

// 본댐 / 콘크리트댐 / 댐체 (블록1, 블록2, 블록3) and 여수로 (수문); 본댐 / 흙댐 / 제방
// (사면); a second complex facility also named 본댐, marked as entered by hand,
// with 취수탑. Inspection times 0 and 1.
struct Dam
{
    // Every id starts at -1, which is also what idOf returns for a name it does not find.
    int facility = -1;
    int cfA = -1, cfB = -1;
    int ifA = -1, ifB = -1;
    int cmA = -1, cmB = -1, cmC = -1;
    int m1 = -1, m2 = -1, m3 = -1, m4 = -1, m5 = -1;
};

// Looks an id up by name. The prefix forms both column names, so CMPX_FCLT reads CMPX_FCLT_ID and
// CMPX_FCLT_NAME. Names need not be unique: nth picks among equal ones in id order, and -1 comes
// back when there are too few.
int idOf(const QSqlDatabase& db, const QString& table, const QString& prefix, const QString& name,
         int nth = 0)
{
    SqlStatement q(
        db, u"SELECT %1_ID AS ID FROM %2 WHERE %1_NAME = :N ORDER BY %1_ID"_s.arg(prefix, table));
    q.bind(u":N"_s, name).exec();
    // Steps nth + 1 times, so nth 0 takes the first row and nth 1 the second.
    for (int i = 0; i <= nth; ++i) {
        if (!q.next())
            return -1;
    }
    return q.intValue(u"ID"_s);
}

// Registers the two trees in one call and then finds the parts by name, because the call returns
// just the facility id.
Dam makeDam(const QSqlDatabase& db)
{
    Dam d;
    FacilityMasterData master;
    master.name = u"시험댐"_s;
    master.typeName = u"중력식"_s;
    d.facility = tavo::registerFacility(
        db, master, u"20260101000000"_s,
        {node(u"본댐"_s,
              {node(u"콘크리트댐"_s,
                    {node(u"댐체"_s, {node(u"블록1"_s), node(u"블록2"_s), node(u"블록3"_s)}),
                     node(u"여수로"_s, {node(u"수문"_s)})}),
               node(u"흙댐"_s, {node(u"제방"_s, {node(u"사면"_s)})})}),
         node(u"본댐"_s, {node(u"취수탑"_s)}, 1)});
    d.cfA = idOf(db, u"DAM_CMPX_FCLT"_s, u"CMPX_FCLT"_s, u"본댐"_s);
    // The second 본댐 in id order is taken as the one entered by hand, which relies on the trees
    // being registered in the order given.
    d.cfB = idOf(db, u"DAM_CMPX_FCLT"_s, u"CMPX_FCLT"_s, u"본댐"_s, 1);
    d.ifA = idOf(db, u"DAM_INDV_FCLT"_s, u"INDV_FCLT"_s, u"콘크리트댐"_s);
    d.ifB = idOf(db, u"DAM_INDV_FCLT"_s, u"INDV_FCLT"_s, u"흙댐"_s);
    d.cmA = idOf(db, u"DAM_CMPX_SECTION"_s, u"CMPX_SECTION"_s, u"댐체"_s);
    d.cmB = idOf(db, u"DAM_CMPX_SECTION"_s, u"CMPX_SECTION"_s, u"여수로"_s);
    d.cmC = idOf(db, u"DAM_CMPX_SECTION"_s, u"CMPX_SECTION"_s, u"제방"_s);
    d.m1 = idOf(db, u"DAM_INDV_SECTION"_s, u"INDV_SECTION"_s, u"블록1"_s);
    d.m2 = idOf(db, u"DAM_INDV_SECTION"_s, u"INDV_SECTION"_s, u"블록2"_s);
    d.m3 = idOf(db, u"DAM_INDV_SECTION"_s, u"INDV_SECTION"_s, u"블록3"_s);
    d.m4 = idOf(db, u"DAM_INDV_SECTION"_s, u"INDV_SECTION"_s, u"수문"_s);
    d.m5 = idOf(db, u"DAM_INDV_SECTION"_s, u"INDV_SECTION"_s, u"사면"_s);
    for (int t : {0, 1})
        SqlStatement(
            db,
            u"INSERT INTO INSP_TIMES (INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME) VALUES (:T, :F, :N)"_s)
            .bind(u":T"_s, t)
            .bind(u":F"_s, d.facility)
            .bind(u":N"_s, u"%1차 점검"_s.arg(t + 1))
            .exec();
    return d;
}

// A generated step-2 item of a member for inspection time 0.
void insertItem(const QSqlDatabase& db, int member, const QString& name, double e1)
{
    // Only the E1 value matters to step 3. Grade c with M and F 0 is the same for every item, so a
    // grade that comes out of step 3 can have been derived only from the value.
    SqlStatement(
        db,
        u"INSERT INTO DAM_EVAL_DEFECT (INDV_SECTION_ID, INSP_TIME_ID, DEFECT_TYPE_NAME, EVAL_TYPE, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, EVAL_CAL_VALUE, TABLE_NO, MANUAL_FLAG, SORT_ORDER) VALUES (:M, 0, :N, '국부결함', 'c', 0, 0, :E, '', 0, 0)"_s)
        .bind(u":M"_s, member)
        .bind(u":N"_s, name)
        .bind(u":E"_s, e1)
        .exec();
}

// A step-4 row of a complex member for inspection time 0.
void insertStep4Row(const QSqlDatabase& db, int complexMember, double e3, const QString& grade)
{
    // Length and product are 0, as a generated row has them before anyone enters a length.
    SqlStatement(
        db,
        u"INSERT INTO DAM_EVAL_CMPX_SECTION (CMPX_SECTION_ID, INSP_TIME_ID, EVAL_GRADE, EVAL_INDEX, CMPX_SECTION_LENGTH, EVAL_CAL_VALUE, TABLE_NO, REMARK) VALUES (:C, 0, :G, :E, 0, 0, '', '')"_s)
        .bind(u":C"_s, complexMember)
        .bind(u":G"_s, grade)
        .bind(u":E"_s, e3)
        .exec();
}

// A step-5 row of an individual facility of the hierarchy for inspection time 0.
void insertStep5Row(const QSqlDatabase& db, int individualFacility, double ec, const QString& grade)
{
    // A and W are not named in the statement, as step 5 has not set them at this point.
    SqlStatement(
        db,
        u"INSERT INTO DAM_EVAL_INDV_FCLT (INDV_FCLT_ID, INSP_TIME_ID, EVAL_GRADE, EVAL_INDEX, TABLE_NO, MANUAL_FLAG) VALUES (:I, 0, :G, :E, '', 0)"_s)
        .bind(u":I"_s, individualFacility)
        .bind(u":G"_s, grade)
        .bind(u":E"_s, ec)
        .exec();
}

// Makes a row as if typed on the step-5 page. The derived values are worked out at the end from
// the fields set before: Ec 3.0, A 2 and W 40 give A x W 80 and Ec x A x W 240.
tavo::Step5Row manualStep5Row(const QString& name, const QString& grade, double ec, double a,
                              double w)
{
    tavo::Step5Row row;
    row.name = name;
    row.grade = grade;
    row.ec = ec;
    row.a = a;
    row.w = w;
    row.manual = 1;
    tavo::applyStep5RowValues(row);
    return row;
}

// The data of a tree node as saveStep5 takes it. The id has to tell the two facilities apart,
// since both are called 본댐.
DamElementData complexFacility(int id, const QString& name, quint8 manual)
{
    DamElementData data;
    data.id = id;
    data.level = 0;
    data.name = name;
    data.manual = manual;
    return data;
}

} // namespace

// The helpers in front of the slots work on the current scratch database and on inspection time 0,
// which most of the tests use.
class TestEvalSteps36 : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    // Filled anew for each test; the ids mean nothing in another database.
    Dam m_dam;
    // Usable from init until cleanup, while m_scratch is set.
    QSqlDatabase db() const { return m_scratch->db(); }

    // The listed columns of every row the statement returns, "a|b|c" per row;
    // numbers in the general format, NULL as "<null>".
    QStringList fetch(const QString& sql, const QStringList& columns, const Binds& binds = {}) const
    {
        SqlStatement q(db(), sql);
        // The bound values are all ids, hence plain integers.
        for (const auto& [name, value] : binds)
            q.bind(name, value);
        q.exec();
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (const QString& column : columns) {
                const QVariant v = q.value(column);
                // Comes before the check of the type, because a NULL can carry a type as well and
                // would otherwise print as empty text or 0.
                if (v.isNull())
                    cells << u"<null>"_s;
                else if (v.typeId() == QMetaType::QString)
                    cells << v.toString();
                else
                    cells << tavo::generalFormat(v.toDouble());
            }
            rows << cells.join(u'|');
        }
        return rows;
    }

    // Loads the complex member's step-3 table, gives its rows these W and the
    // remark and saves it, as the page does.
    void saveImportance(int complexMember, const QList<double>& w, const QString& remark = {})
    {
        // The load asks for a record list, which is of no use here.
        std::vector<TIndvSctnEvalResult> records;
        tavo::Step3Table table = tavo::loadStep3(db(), complexMember, 0, records);
        // One W is needed for each row. On a mismatch QCOMPARE leaves this helper, so the loop
        // never reads past the list, but the calling test goes on.
        QCOMPARE(table.rows.size(), size_t(w.size()));
        for (size_t i = 0; i < table.rows.size(); ++i) {
            table.rows[i].w = w.at(int(i));
            // Brings the products in line with the new W. Naming the column W leaves A as it is.
            tavo::applyStep3Change(table.rows[i], tavo::Step3Column::W);
        }
        table.remark = remark;
        tavo::saveStep3(db(), 0, table);
    }

    // Step-3 rows for every member (E2 4.4, 3.0, none, 5.0, 2.0), generated.
    void generateStep3Rows()
    {
        // The member has two items, 4.4 and 5.0, and the lower one becomes its E2. The third block
        // gets no item and therefore no step-3 row.
        insertItem(db(), m_dam.m1, u"균열"_s, 4.4);
        insertItem(db(), m_dam.m1, u"누수"_s, 5.0);
        insertItem(db(), m_dam.m2, u"균열"_s, 3.0);
        insertItem(db(), m_dam.m4, u"균열"_s, 5.0);
        insertItem(db(), m_dam.m5, u"균열"_s, 2.0);
        // The generation runs inside a transaction opened and committed here, together with its
        // caller's other work if there were any.
        tavo::Transaction transaction(db());
        tavo::generateStep3(db(), m_dam.facility, 0);
        transaction.commit();
    }

    // Counted afresh from the tables on each call, so it reflects what the test has stored so far.
    tavo::StepStatus status() const { return tavo::recountStepStatus(db(), m_dam.facility, 0); }

    // Level 2 goes with a complex member and level 1 with an individual facility.
    tavo::EvalContext context(int level, int node) const
    {
        return {level, node, m_dam.facility, 0};
    }

private slots:
    // Each test runs once for every engine listed by this global data.
    void initTestCase_data() { tavo::test::addEngineData(); }
    // The dam needs the new database, so the order is fixed.
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
        m_dam = makeDam(db());
    }
    // Runs after failed tests too.
    void cleanup() { m_scratch.reset(); }

    // The pages move values between their grids and the core, and the
    // workspace saves a page when another node is selected.
    void pagesInTheWorkspace()
    {
        using tavo::GridWidget;
        // Set up before the form so that it covers everything the form does; the last line of the
        // test checks that no message came up.
        tavo::test::ScriptedMessages messages;
        generateStep3Rows();
        TEvalManageForm form(db(), m_dam.facility, nullptr);
        // Selecting a node does two jobs: it saves the page being left and loads the page of the
        // new node. The first match is taken, which matters for 본댐, a name that occurs twice. A
        // failed check inside leaves the lambda and not the test.
        auto select = [&form](const QString& name) {
            const auto found = form.tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
            QVERIFY(!found.isEmpty());
            form.tree()->setCurrentItem(found.first());
        };

        select(u"댐체"_s);
        tavo::Step3PageWidget* three = form.step3Page();
        QCOMPARE(three->tableNoField()->text(), u"3-댐체-%1"_s.arg(m_dam.cmA));
        // Two rows for three blocks, since 블록3 has no item.
        QCOMPARE(three->grid()->rowCount(), 2);
        // An E2 of 3.0 is grade C, which has the coefficient 3.
        QCOMPARE(three->grid()->cellNumber(1, tavo::Step3Column::A), 3.0);
        // No W is set, so the sum to divide by is 0 and there is no E3. The blanks are part of the
        // displayed text.
        QCOMPARE(three->e3Field()->text(), u"N/A  "_s);
        // Emitting the change makes the page recalculate as it does for typed input.
        three->grid()->setCellNumber(0, tavo::Step3Column::W, 30, GridWidget::Emit::Yes);
        three->grid()->setCellNumber(1, tavo::Step3Column::W, 70, GridWidget::Emit::Yes);
        // 3.0 x 3 x 70 = 630.
        QCOMPARE(three->grid()->cellNumber(1, tavo::Step3Column::EAW), 630.0);
        // The first row gives 4.4 x 2 x 30 = 264, so the sums are 264 + 630 = 894 and 60 + 210 =
        // 270, and E3 is 894 / 270 = 3.31.
        QCOMPARE(three->intermediateField()->text(), u"894 / 270"_s);
        QCOMPARE(three->e3Field()->text(), u"    3.31  "_s);
        QCOMPARE(three->gradeField()->text(), u"C 등급  "_s);
        QCOMPARE(form.session().records.individualMembers.size(), size_t(2));
        // No save was called: leaving 댐체 is what stores its W, in the column PRIORITY.
        select(u"여수로"_s);
        QCOMPARE(
            fetch(
                u"SELECT PRIORITY FROM DAM_EVAL_INDV_SECTION WHERE INDV_SECTION_ID IN (:A, :B) ORDER BY INDV_SECTION_ID"_s,
                {u"PRIORITY"_s}, {{u":A"_s, m_dam.m1}, {u":B"_s, m_dam.m2}}),
            (QStringList{u"30"_s, u"70"_s}));
        // The remaining two complex members get a W too, because the step-4 batch further down
        // refuses while a step-3 table is unfinished.
        three->grid()->setCellNumber(0, tavo::Step3Column::W, 100, GridWidget::Emit::Yes);
        select(u"제방"_s);
        three->grid()->setCellNumber(0, tavo::Step3Column::W, 100, GridWidget::Emit::Yes);

        // The step-4 page opens on its condition tab whatever was active.
        tavo::Step4PageWidget* four = form.step4Page();
        four->tabs()->setCurrentIndex(tavo::Step4PageWidget::StabilityTab);
        // The toolbar follows the tab, so both have to be back at 0 after the selection.
        QCOMPARE(four->toolbars()->currentIndex(), 1);
        select(u"콘크리트댐"_s);
        QCOMPARE(four->tabs()->currentIndex(), 0);
        QCOMPARE(four->toolbars()->currentIndex(), 0);
        QVERIFY(form.batchButton()->isEnabled());
        // Runs the step-4 batch for the selected node, which fills the grid with 댐체 and 여수로.
        form.batchButton()->click();
        QCOMPARE(four->conditionGrid()->rowCount(), 2);
        // The generated lengths are 0, so E4 cannot be computed, and Ec depends on it.
        QCOMPARE(four->e4Field()->text(), u"N/A  "_s);
        QCOMPARE(four->ecField()->text(), u"N/A  "_s);
        four->conditionGrid()->setCellNumber(0, tavo::Step4Column::Length, 100,
                                             GridWidget::Emit::Yes);
        four->conditionGrid()->setCellNumber(1, tavo::Step4Column::Length, 50,
                                             GridWidget::Emit::Yes);
        // Max 5.00, Min 3.31, V1 0.51, V2 581.11 / 750 = 0.77: 3.31 + 0.51 x 0.77 = 3.70.
        QCOMPARE(four->conditionGrid()->cellNumber(1, tavo::Step4Column::E3S), 250.0);
        QCOMPARE(four->e4Field()->text(), u"    3.70  "_s);
        QCOMPARE(four->ecField()->text(), u"    3.70"_s);
        four->tabs()->setCurrentIndex(tavo::Step4PageWidget::StabilityTab);
        // Two empty rows, filled cell by cell below.
        four->addStabilityRow();
        four->addStabilityRow();
        GridWidget* items = four->stabilityGrid();
        // The tint shows on the score cell of a new row before anything is typed.
        QCOMPARE(items->cellBackground(1, tavo::StabilityColumn::Score), GridWidget::tintColor());
        items->setCellText(0, tavo::StabilityColumn::Name, u"활동"_s, GridWidget::Emit::Yes);
        items->setCellText(0, tavo::StabilityColumn::Grade, u"A"_s, GridWidget::Emit::Yes);
        items->setCellText(1, tavo::StabilityColumn::Name, u"전도"_s, GridWidget::Emit::Yes);
        items->setCellText(1, tavo::StabilityColumn::Grade, u"E"_s, GridWidget::Emit::Yes);
        // The score follows from the grade: A is 5.
        QCOMPARE(items->cellNumber(0, tavo::StabilityColumn::Score), 5.0);
        QCOMPARE(four->esField()->text(), u"    2.20  "_s);
        // Ec is the lower of E4 3.70 and Es 2.20, so the stability result decides here and gives
        // grade D.
        QCOMPARE(four->ecField()->text(), u"    2.20"_s);
        QCOMPARE(four->ecGradeField()->text(), u"D 등급  "_s);
        // The form is never shown, so isVisible() would be false for every button. isVisibleTo
        // asks whether the button would show if the page did.
        auto* save = four->findChild<QToolButton*>(u"btn_SaveStbt_4"_s);
        QVERIFY(save && save->isVisibleTo(four));
        QVERIFY(!four->findChild<QToolButton*>(u"btn_Save_4"_s)->isVisibleTo(four));
        save->click();
        // Saving the stability items brings the page back to its condition tab.
        QCOMPARE(four->tabs()->currentIndex(), 0);
        // The save also passes Ec on as the step-5 row of the individual facility, and this is the
        // first such row.
        QCOMPARE(fetch(u"SELECT EVAL_GRADE, EVAL_INDEX FROM DAM_EVAL_INDV_FCLT"_s,
                       {u"EVAL_GRADE"_s, u"EVAL_INDEX"_s}),
                 QStringList{u"D|2.2"_s});

        select(u"본댐"_s);
        tavo::Step5PageWidget* five = form.step5Page();
        GridWidget* rows = five->grid();
        // 흙댐 has no step-4 result saved yet, so 콘크리트댐 is the only row.
        QCOMPARE(rows->rowCount(), 1);
        rows->selectCell(0, tavo::Step5Column::A);
        // A generated row keeps its name locked while its W can be typed.
        QVERIFY(!rows->isCellEditable(0, tavo::Step5Column::Name));
        QVERIFY(rows->isCellEditable(0, tavo::Step5Column::W));
        rows->setCellNumber(0, tavo::Step5Column::A, 1, GridWidget::Emit::Yes);
        rows->setCellNumber(0, tavo::Step5Column::W, 100, GridWidget::Emit::Yes);
        // 2.2 x 1 x 100 = 220 over 1 x 100.
        QCOMPARE(five->intermediateField()->text(), u"220 / 100"_s);
        QCOMPARE(five->e5Field()->text(), u"    2.20  "_s);
        five->addManualRow();
        // A row added by hand has its product cell tinted, as the product is computed and not
        // typed.
        QCOMPARE(rows->cellBackground(1, tavo::Step5Column::EAW), GridWidget::tintColor());
        rows->selectCell(1, tavo::Step5Column::Name);
        QVERIFY(rows->isCellEditable(1, tavo::Step5Column::Name));
        // The name alone makes the row worth storing; nothing else is filled in.
        rows->setCellText(1, tavo::Step5Column::Name, u"수동시설"_s, GridWidget::Emit::Yes);

        select(u"시험댐"_s);
        // Leaving the step-5 page saved the new row and created an individual facility for it.
        // idOf would give -1 if it had not.
        QCOMPARE(idOf(db(), u"DAM_INDV_FCLT"_s, u"INDV_FCLT"_s, u"수동시설"_s) > 0, true);
        tavo::Step6PageWidget* six = form.step6Page();
        GridWidget* top = six->grid();
        // The second 본댐 has never been saved in step 5, so one row is expected.
        QCOMPARE(top->rowCount(), 1);
        QCOMPARE(top->cellText(0, tavo::Step6Column::Grade), u"D"_s);
        // A and W are not set yet.
        QCOMPARE(six->indexField()->text(), u"N/A  "_s);
        top->selectCell(0, tavo::Step6Column::W);
        // The new row goes in above the selected one, so the generated row moves from 0 to 1 and
        // the selection stays on the new row.
        six->insertRow();
        QCOMPARE(top->rowCount(), 2);
        QCOMPARE(top->selectedRow(), 0);
        QVERIFY(top->isCellEditable(0, tavo::Step6Column::Name));
        // A row entered here belongs to no complex facility of the hierarchy, so its id cell is
        // empty.
        QCOMPARE(top->cellText(0, tavo::Step6Column::ComplexFacilityId), QString());
        top->setCellNumber(1, tavo::Step6Column::A, 1, GridWidget::Emit::Yes);
        top->setCellNumber(1, tavo::Step6Column::W, 100, GridWidget::Emit::Yes);
        // The empty row at 0 adds nothing to either sum.
        QCOMPARE(six->intermediateField()->text(), u"220 / 100"_s);
        QCOMPARE(six->gradeField()->text(), u"D 등급  "_s);
        // The whole path through the pages, saves included, ran without a message.
        QVERIFY(messages.texts().isEmpty());
    }

    // A is derived from the grade on loading, yet the value in the table is saved as it stands.
    // The test types an A, finds it stored, and sees it replaced by the next load.
    void step3LoadSetsCoefficientsAndSaveStoresThem()
    {
        insertItem(db(), m_dam.m1, u"균열"_s, 4.4);
        insertItem(db(), m_dam.m2, u"균열"_s, 3.0);
        // An index below 1 has no regular grade and is meant to come out as X.
        insertItem(db(), m_dam.m3, u"균열"_s, 0.8);
        tavo::Transaction transaction(db());
        tavo::generateStep3(db(), m_dam.facility, 0);
        transaction.commit();

        std::vector<TIndvSctnEvalResult> records;
        tavo::Step3Table table = tavo::loadStep3(db(), m_dam.cmA, 0, records);
        QCOMPARE(table.rows.size(), size_t(3));
        QCOMPARE(table.rows[2].grade, u"X"_s);
        // With A 0 the row counts for nothing, whatever its W.
        QCOMPARE(table.rows[2].a, 0.0);
        table.rows[0].w = 30;
        table.rows[1].w = 70;
        table.rows[1].a = 1.5; // typed; lasts until the next load
        table.rows[2].w = 50;
        // Recalculates after all fields are set. The typed 1.5 stays: 1.5 x 70 = 105 and 3.0 x 105
        // = 315.
        for (auto& row : table.rows)
            tavo::applyStep3Change(row, tavo::Step3Column::W);
        // The outer blanks are dropped when the remark is saved, and each row of the table gets
        // the same remark.
        table.remark = u"  보수 필요 "_s;
        tavo::saveStep3(db(), 0, table);

        // EVAL_CAL_VALUE holds A x W and EVAL_CAL_VALUE2 holds E2 x A x W. For the first block
        // that is 2 x 30 = 60 and 4.4 x 60 = 264.
        const QString select =
            u"SELECT EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, EVAL_CAL_VALUE, EVAL_CAL_VALUE2, TABLE_NO, REMARK FROM DAM_EVAL_INDV_SECTION WHERE INSP_TIME_ID = 0 ORDER BY INDV_SECTION_ID"_s;
        QCOMPARE(
            fetch(select, {u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s, u"PRIORITY"_s,
                           u"EVAL_CAL_VALUE"_s, u"EVAL_CAL_VALUE2"_s, u"TABLE_NO"_s, u"REMARK"_s}),
            (QStringList{u"B|4.4|2|30|60|264|2-블록1-%1|보수 필요"_s.arg(m_dam.m1),
                         u"C|3|1.5|70|105|315|2-블록2-%1|보수 필요"_s.arg(m_dam.m2),
                         u"X|0.8|0|50|0|0|2-블록3-%1|보수 필요"_s.arg(m_dam.m3)}));

        // The next load sets A from the grade again.
        table = tavo::loadStep3(db(), m_dam.cmA, 0, records);
        // The stored 1.5 is not used: grade C gives 3 again.
        QCOMPARE(table.rows[1].a, 3.0);
        QCOMPARE(table.remark, u"보수 필요"_s);
        const auto result = tavo::computeStep3Result(table.rows);
        // The X row has W 50 but A 0 and adds nothing, so the sums are those of two blocks.
        QCOMPARE(result.intermediate, u"894 / 270"_s);
        QCOMPARE(result.value, u"    3.31  "_s);
        // The records follow the rows of the table, one for each, in the same order.
        QCOMPARE(records.size(), size_t(3));
        QCOMPARE(records[1].sectionId, m_dam.m2);
        QCOMPARE(records[1].priority, 70.0);
        QVERIFY(records[1].text2.isEmpty());
        QVERIFY(tavo::loadStep3(db(), m_dam.cmA, 1, records).rows.empty());
        // The list still held three records from the load before, so this shows that a load
        // empties it first.
        QVERIFY(records.empty());
    }

    // A recalculation of one complex member takes new E2 values and grades from step 2 but keeps
    // the W a user has given. Rows of other complex members must not change.
    void step3RegenerationKeepsImportance()
    {
        generateStep3Rows();
        // Both get a W, so that there is something to keep in one and something to leave alone in
        // the other.
        saveImportance(m_dam.cmA, {30, 70}, u"의견"_s);
        saveImportance(m_dam.cmB, {100});

        // 블록1 gets worse and 블록3 gains its first item.
        SqlStatement(
            db(),
            u"UPDATE DAM_EVAL_DEFECT SET EVAL_CAL_VALUE = 2.0 WHERE INDV_SECTION_ID = :M AND DEFECT_TYPE_NAME = '균열'"_s)
            .bind(u":M"_s, m_dam.m1)
            .exec();
        insertItem(db(), m_dam.m3, u"균열"_s, 4.0);
        // Taken after the changes to step 2 and before the recalculation; 수문 belongs to 여수로 and
        // serves as the control.
        const QStringList otherMember =
            tavo::test::rowsWhere(tavo::test::dumpTable(db(), u"DAM_EVAL_INDV_SECTION"_s),
                                  u"INDV_SECTION_ID"_s, {m_dam.m4});
        QCOMPARE(tavo::runRecalculation(db(), context(2, m_dam.cmA), {}, status()),
                 tavo::RecalcOutcome::Done);

        // The first block drops to the lower of 2.0 and 5.0, grade D, and keeps W 30. A and the
        // product are NULL until the page sets them, and the remark is emptied. The third block is
        // new and starts with zeros instead.
        QCOMPARE(
            fetch(
                u"SELECT EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, EVAL_CAL_VALUE, REMARK FROM DAM_EVAL_INDV_SECTION WHERE INSP_TIME_ID = 0 AND INDV_SECTION_ID IN (:A, :B, :C) ORDER BY INDV_SECTION_ID"_s,
                {u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s, u"PRIORITY"_s,
                 u"EVAL_CAL_VALUE"_s, u"REMARK"_s},
                {{u":A"_s, m_dam.m1}, {u":B"_s, m_dam.m2}, {u":C"_s, m_dam.m3}}),
            (QStringList{u"D|2|<null>|30|<null>|"_s, u"C|3|<null>|70|<null>|"_s, u"B|4|0|0|0|"_s}));
        QCOMPARE(tavo::test::rowsWhere(tavo::test::dumpTable(db(), u"DAM_EVAL_INDV_SECTION"_s),
                                       u"INDV_SECTION_ID"_s, {m_dam.m4}),
                 otherMember);
        // The page takes A from the new grade again.
        std::vector<TIndvSctnEvalResult> records;
        const auto table = tavo::loadStep3(db(), m_dam.cmA, 0, records);
        // Grade D has the coefficient 6.
        QCOMPARE(table.rows[0].a, 6.0);
        // 2.0 x 6 x 30 = 360.
        QCOMPARE(table.rows[0].eaw, 360.0);
    }

    // The batch checks step 3 before it writes anything. 여수로 has no W, so the run stops, names the
    // path to it in the message and leaves table and flag as they were.
    void step4GenerationRefusedWhileStep3IsOpen()
    {
        tavo::test::ScriptedMessages messages;
        generateStep3Rows();
        saveImportance(m_dam.cmA, {30, 70});
        // 제방 lies under the other individual facility. It gets its W so that 여수로 is the one open
        // table.
        saveImportance(m_dam.cmC, {100});
        // The same variable goes through both runs, so the flag can be seen to stay clear and then
        // be set.
        tavo::StepStatus flags = status();
        QCOMPARE(tavo::runBatchCalculation(db(), context(1, m_dam.ifA), {}, flags),
                 tavo::BatchOutcome::Refused);
        QCOMPARE(
            messages.texts(),
            QStringList{
                u"3단계 평가가 끝나지 않았습니다.\r\n\r\n본댐-콘크리트댐-여수로\r\n\r\n부재를 확인하세요."_s});
        QVERIFY(!flags.step4);
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_EVAL_CMPX_SECTION"_s), 0);

        // Closing the one open table is enough for the same call to go through.
        saveImportance(m_dam.cmB, {100});
        QCOMPARE(tavo::runBatchCalculation(db(), context(1, m_dam.ifA), {}, flags),
                 tavo::BatchOutcome::Done);
        QVERIFY(flags.step4);
        // The run was started on 콘크리트댐, yet 제방 of 흙댐 has a row as well, so the batch covers the
        // facility. E3 is stored unrounded, as 894 / 270 and not as 3.31, and the lengths start at
        // 0.
        QCOMPARE(
            fetch(
                u"SELECT EVAL_GRADE, EVAL_INDEX, CMPX_SECTION_LENGTH, EVAL_CAL_VALUE, TABLE_NO, REMARK FROM DAM_EVAL_CMPX_SECTION WHERE INSP_TIME_ID = 0 ORDER BY CMPX_SECTION_ID"_s,
                {u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"CMPX_SECTION_LENGTH"_s, u"EVAL_CAL_VALUE"_s,
                 u"TABLE_NO"_s, u"REMARK"_s}),
            (QStringList{
                u"C|%1|0|0|3-댐체-%2|"_s.arg(tavo::generalFormat(894.0 / 270)).arg(m_dam.cmA),
                u"A|5|0|0|3-여수로-%1|"_s.arg(m_dam.cmB), u"D|2|0|0|3-제방-%1|"_s.arg(m_dam.cmC)}));
    }

    // Recalculating step 4 for an individual facility replaces E3 and grade but keeps the saved
    // lengths and works out E3 x S with them.
    void step4RecalculationCarriesLengths()
    {
        tavo::test::ScriptedMessages messages;
        generateStep3Rows();
        saveImportance(m_dam.cmA, {30, 70});
        saveImportance(m_dam.cmB, {100});
        saveImportance(m_dam.cmC, {100});
        tavo::StepStatus flags = status();
        QCOMPARE(tavo::runBatchCalculation(db(), context(1, m_dam.ifA), {}, flags),
                 tavo::BatchOutcome::Done);

        tavo::RecalcRecords records;
        // The rows come in the order 댐체, 여수로, and the lengths below are given by position.
        tavo::Step4Table table = tavo::loadStep4(db(), m_dam.ifA, 0, records.complexMembers);
        QCOMPARE(table.rows.size(), size_t(2));
        table.rows[0].length = 100;
        table.rows[1].length = 50;
        // E3 x S has to be brought up to date before the results are computed from the rows.
        for (auto& row : table.rows)
            tavo::applyRowValue(row);
        table.conditionRemark = u"점검 완료"_s;
        const auto results = tavo::computeStep4(table);
        // Ec and its grade are handed over as the displayed text, not as numbers.
        tavo::saveStep4(db(), m_dam.ifA, u"콘크리트댐"_s, 0, table, results.comprehensive.ec,
                        results.comprehensive.grade);
        // Loaded again to see the lengths as they are in the database.
        table = tavo::loadStep4(db(), m_dam.ifA, 0, records.complexMembers);
        QCOMPARE(records.complexMembers.size(), size_t(2));
        QCOMPARE(records.complexMembers[0].length, 100.0);
        QVERIFY(records.complexMembers[0].text2.isEmpty());
        // A length typed after the last load and never saved is not carried.
        table.rows[0].length = 999;

        // 블록2 matters less now: E3 of 댐체 becomes (264 + 180) / (60 + 60) = 3.7.
        saveImportance(m_dam.cmA, {30, 20});
        // 제방 belongs to 흙댐, so its row must come through unchanged.
        const QStringList otherFacility =
            tavo::test::rowsWhere(tavo::test::dumpTable(db(), u"DAM_EVAL_CMPX_SECTION"_s),
                                  u"CMPX_SECTION_ID"_s, {m_dam.cmC});
        QCOMPARE(tavo::runRecalculation(db(), context(1, m_dam.ifA), {}, flags),
                 tavo::RecalcOutcome::Done);
        // The saved lengths 100 and 50 are used, not the 999 left in memory: 3.7 x 100 = 370 and 5
        // x 50 = 250. The remark is emptied.
        QCOMPARE(
            fetch(
                u"SELECT EVAL_GRADE, EVAL_INDEX, CMPX_SECTION_LENGTH, EVAL_CAL_VALUE, REMARK FROM DAM_EVAL_CMPX_SECTION WHERE INSP_TIME_ID = 0 AND CMPX_SECTION_ID IN (:A, :B) ORDER BY CMPX_SECTION_ID"_s,
                {u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"CMPX_SECTION_LENGTH"_s, u"EVAL_CAL_VALUE"_s,
                 u"REMARK"_s},
                {{u":A"_s, m_dam.cmA}, {u":B"_s, m_dam.cmB}}),
            (QStringList{u"B|3.7|100|370|"_s, u"A|5|50|250|"_s}));
        QCOMPARE(tavo::test::rowsWhere(tavo::test::dumpTable(db(), u"DAM_EVAL_CMPX_SECTION"_s),
                                       u"CMPX_SECTION_ID"_s, {m_dam.cmC}),
                 otherFacility);

        // The guard of the recalculation looks only below its individual
        // facility and leaves the rows as they were.
        const QStringList before = tavo::test::dumpTable(db(), u"DAM_EVAL_CMPX_SECTION"_s);
        // Opens a step-3 table under 흙댐. Unlike the batch, which looks at the whole facility, the
        // recalculation of 콘크리트댐 still goes through.
        saveImportance(m_dam.cmC, {0});
        QCOMPARE(tavo::runRecalculation(db(), context(1, m_dam.ifA), {}, flags),
                 tavo::RecalcOutcome::Done);
        // Now the open table lies below the facility being recalculated, so the run is refused.
        saveImportance(m_dam.cmB, {0});
        messages.clear();
        QCOMPARE(tavo::runRecalculation(db(), context(1, m_dam.ifA), {}, flags),
                 tavo::RecalcOutcome::Refused);
        QCOMPARE(
            messages.texts(),
            QStringList{
                u"3단계 평가가 끝나지 않았습니다.\r\n\r\n본댐-콘크리트댐-여수로\r\n\r\n부재를 확인하세요."_s});
        // The dump was taken before the last successful run as well, so running again on unchanged
        // input gives the same rows.
        QCOMPARE(tavo::test::dumpTable(db(), u"DAM_EVAL_CMPX_SECTION"_s), before);
    }

    // One save writes the lengths and remark of the complex members, the stability items, and the
    // step-5 row of the individual facility.
    void step4SaveWritesThreeBlocks()
    {
        insertStep4Row(db(), m_dam.cmA, 4.2, u"B"_s);
        insertStep4Row(db(), m_dam.cmB, 3.1, u"C"_s);
        std::vector<TCmxpSctnEvalResult> records;
        tavo::Step4Table table = tavo::loadStep4(db(), m_dam.ifA, 0, records);
        table.rows[0].length = 100;
        table.rows[1].length = 50;
        // Works out E3 x S for the new lengths: 4.2 x 100 = 420 and 3.1 x 50 = 155.
        for (auto& row : table.rows)
            tavo::applyRowValue(row);
        // The item is added first and its score then set from the grade: 4, 3, 3 and 2.
        for (const QString& grade : {u"B"_s, u"C"_s, u"C"_s, u"D"_s}) {
            table.items.push_back({u"항목%1"_s.arg(table.items.size() + 1), grade, 0});
            tavo::applyStabilityGrade(table.items.back());
        }
        table.items.push_back({}); // added and left empty: not stored
        table.conditionRemark = u"상태 양호"_s;
        table.stabilityRemark = u"안정"_s;
        auto results = tavo::computeStep4(table);
        // Comes from the stability items, which give less than the 3.35 of the condition part seen
        // further down.
        QCOMPARE(results.comprehensive.ec, u"    2.36"_s);
        tavo::saveStep4(db(), m_dam.ifA, u"콘크리트댐"_s, 0, table, results.comprehensive.ec,
                        results.comprehensive.grade);

        QCOMPARE(
            fetch(
                u"SELECT EVAL_GRADE, EVAL_INDEX, CMPX_SECTION_LENGTH, EVAL_CAL_VALUE, REMARK FROM DAM_EVAL_CMPX_SECTION ORDER BY CMPX_SECTION_ID"_s,
                {u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"CMPX_SECTION_LENGTH"_s, u"EVAL_CAL_VALUE"_s,
                 u"REMARK"_s}),
            (QStringList{u"B|4.2|100|420|상태 양호"_s, u"C|3.1|50|155|상태 양호"_s}));
        // Four of the five items are stored, each with the stability remark, while the condition
        // remark went to the complex members.
        QCOMPARE(
            fetch(
                u"SELECT STBT_EVAL_ITEM_NAME, EVAL_GRADE, EVAL_INDEX, REMARK FROM DAM_EVAL_STBT_ITEMS WHERE INDV_FCLT_ID = :I AND INSP_TIME_ID = 0 ORDER BY STBT_EVAL_ITEM_NAME"_s,
                {u"STBT_EVAL_ITEM_NAME"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"REMARK"_s},
                {{u":I"_s, m_dam.ifA}}),
            (QStringList{u"항목1|B|4|안정"_s, u"항목2|C|3|안정"_s, u"항목3|C|3|안정"_s,
                         u"항목4|D|2|안정"_s}));
        const QString step5 =
            u"SELECT EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, TABLE_NO, MANUAL_FLAG FROM DAM_EVAL_INDV_FCLT WHERE INDV_FCLT_ID = :I AND INSP_TIME_ID = 0"_s;
        const QStringList columns = {u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s,
                                     u"PRIORITY"_s,   u"TABLE_NO"_s,   u"MANUAL_FLAG"_s};
        // The index is read from the displayed text and the grade is its first letter. A and W are
        // NULL, as they belong to step 5. The table number names step 4 and the facility.
        QCOMPARE(fetch(step5, columns, {{u":I"_s, m_dam.ifA}}),
                 QStringList{u"D|2.36|<null>|<null>|4-콘크리트댐-%1|0"_s.arg(m_dam.ifA)});

        // A second save updates the one step-5 row and leaves step 5's A and W.
        SqlStatement(db(), u"UPDATE DAM_EVAL_INDV_FCLT SET ADJUST_CFNT = 1, PRIORITY = 60"_s)
            .exec();
        table = tavo::loadStep4(db(), m_dam.ifA, 0, records);
        // The empty fifth item was not stored and does not come back.
        QCOMPARE(table.items.size(), size_t(4));
        QCOMPARE(table.stabilityRemark, u"안정"_s);
        // Replaces the four items with one that scores high enough for the condition part to
        // decide Ec.
        table.items = {{u"활동"_s, u"A"_s, 5}};
        results = tavo::computeStep4(table);
        tavo::saveStep4(db(), m_dam.ifA, u"콘크리트댐"_s, 0, table, results.comprehensive.ec,
                        results.comprehensive.grade);
        // Ec is now the E4 of 3.35. A 1 and W 60 are still there, so the existing row was updated
        // and not written anew.
        QCOMPARE(fetch(step5, columns, {{u":I"_s, m_dam.ifA}}),
                 QStringList{u"C|3.35|1|60|4-콘크리트댐-%1|0"_s.arg(m_dam.ifA)});
        // The save replaces the set of items: the four earlier ones are gone.
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_EVAL_STBT_ITEMS"_s), 1);

        // Without lengths Ec is "N/A  " and no step-5 row is written; an Ec
        // below 1 is stored with the first character of "N/A".
        insertStep4Row(db(), m_dam.cmC, 0.8, u"X"_s);
        // 흙댐 has the single complex member 제방, whose length is still 0.
        table = tavo::loadStep4(db(), m_dam.ifB, 0, records);
        results = tavo::computeStep4(table);
        tavo::saveStep4(db(), m_dam.ifB, u"흙댐"_s, 0, table, results.comprehensive.ec,
                        results.comprehensive.grade);
        // Without a number for Ec there is nothing to pass on to step 5.
        QVERIFY(fetch(step5, columns, {{u":I"_s, m_dam.ifB}}).isEmpty());
        table.rows[0].length = 10;
        tavo::applyRowValue(table.rows[0]);
        results = tavo::computeStep4(table);
        // With a single row, E4 is simply its E3.
        QCOMPARE(results.comprehensive.ec, u"    0.80"_s);
        tavo::saveStep4(db(), m_dam.ifB, u"흙댐"_s, 0, table, results.comprehensive.ec,
                        results.comprehensive.grade);
        QCOMPARE(fetch(step5, columns, {{u":I"_s, m_dam.ifB}}),
                 QStringList{u"N|0.8|<null>|<null>|4-흙댐-%1|0"_s.arg(m_dam.ifB)});
    }

    // The first block of the save succeeds and the second fails on a dropped table. The lengths
    // from the first must be undone, and the third must not be reached.
    void step4SaveStoresAllOrNothing()
    {
        insertStep4Row(db(), m_dam.cmA, 4.2, u"B"_s);
        std::vector<TCmxpSctnEvalResult> records;
        tavo::Step4Table table = tavo::loadStep4(db(), m_dam.ifA, 0, records);
        table.rows[0].length = 100;
        tavo::applyRowValue(table.rows[0]);
        table.items = {{u"활동"_s, u"B"_s, 4}};
        const auto results = tavo::computeStep4(table);
        // Makes sure that a step-5 row would be due if the save went through; otherwise its
        // absence would prove nothing.
        QVERIFY(results.comprehensive.computable);
        const QStringList lengths =
            fetch(u"SELECT CMPX_SECTION_LENGTH FROM DAM_EVAL_CMPX_SECTION"_s, {u"CMPX_SECTION_LENGTH"_s});
        // The old length must differ from the typed 100, or the comparison after the failure could
        // not tell the two apart.
        QVERIFY(!lengths.contains(u"100"_s));
        // Dropped after the load, so that just the save runs into it.
        SqlStatement(db(), u"DROP TABLE DAM_EVAL_STBT_ITEMS"_s).exec();
        QVERIFY_THROWS_EXCEPTION(tavo::DbError, tavo::saveStep4(db(), m_dam.ifA, u"콘크리트댐"_s, 0,
                                                                table, results.comprehensive.ec,
                                                                results.comprehensive.grade));
        // The page keeps its values after a failed save; nothing of it is
        // stored, so saving again stores it once: the lengths are as they were
        // and the step-5 row is never written.
        QCOMPARE(fetch(u"SELECT CMPX_SECTION_LENGTH FROM DAM_EVAL_CMPX_SECTION"_s,
                       {u"CMPX_SECTION_LENGTH"_s}),
                 lengths);
        // Ec was computable, so the count of 0 is due to the failure.
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_EVAL_INDV_FCLT"_s), 0);
    }

    // Saving step 5 creates an individual facility for each named hand-entered row, stores the
    // rows and passes the result on to step 6 as the row of the complex facility.
    void step5SaveCreatesHandEnteredFacilities()
    {
        // The one generated row; 흙댐 has none, though it belongs to the same complex facility.
        insertStep5Row(db(), m_dam.ifA, 4.0, u"B"_s);
        tavo::Step5Table table = tavo::loadStep5(db(), m_dam.cfA, 0);
        QCOMPARE(table.rows.size(), size_t(1));
        table.rows[0].a = 1;
        table.rows[0].w = 60;
        table.rows[0].grade = u"A"_s; // not editable on a generated row, never stored
        tavo::applyStep5RowValues(table.rows[0]);
        // The blank in front of the grade is there to be dropped: the row is stored with C.
        table.rows.push_back(manualStep5Row(u"수동시설A"_s, u" C"_s, 3.0, 2, 40));
        // W 0 leaves this row out of the result, but it is stored and gets its facility all the
        // same.
        table.rows.push_back(manualStep5Row(u"수동시설B"_s, u"D"_s, 2.0, 1, 0));
        tavo::addStep5ManualRow(table); // no name: creates nothing
        table.remark = u" 검토 "_s;
        const auto result = tavo::computeStep5Result(table.rows);
        // 4 x 60 + 3 x 80 + 0 = 480 and 60 + 80 + 0 = 140, which gives E5 3.43.
        QCOMPARE(result.intermediate, u"480 / 140"_s);
        tavo::saveStep5(db(), m_dam.facility, complexFacility(m_dam.cfA, u"본댐"_s, 0), 0, table,
                        result.value, result.grade);

        // The ids were given out by the save and are not in the table in memory, so they are
        // looked up by name.
        const int a = idOf(db(), u"DAM_INDV_FCLT"_s, u"INDV_FCLT"_s, u"수동시설A"_s);
        const int b = idOf(db(), u"DAM_INDV_FCLT"_s, u"INDV_FCLT"_s, u"수동시설B"_s);
        // The list constructor repeats one text twice: both new facilities have the same parent,
        // the index 3 and the hand-entered mark. The parent had two facilities before.
        QCOMPARE(
            fetch(
                u"SELECT FCLT_ID, CMPX_FCLT_ID, INDV_FCLT_INDEX, MANUAL_FLAG FROM DAM_INDV_FCLT WHERE INDV_FCLT_ID IN (:A, :B) ORDER BY INDV_FCLT_ID"_s,
                {u"FCLT_ID"_s, u"CMPX_FCLT_ID"_s, u"INDV_FCLT_INDEX"_s, u"MANUAL_FLAG"_s},
                {{u":A"_s, a}, {u":B"_s, b}}),
            QStringList(2, u"%1|%2|3|1"_s.arg(m_dam.facility).arg(m_dam.cfA)));
        // Three registered individual facilities and the two new ones; the row without a name
        // added none.
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_INDV_FCLT"_s), 5);
        const QStringList columns = {u"EVAL_GRADE"_s, u"EVAL_INDEX"_s,   u"ADJUST_CFNT"_s,
                                     u"PRIORITY"_s,   u"ADJUST_VALUE"_s, u"CAL_VALUE"_s,
                                     u"TABLE_NO"_s,   u"REMARK"_s,       u"MANUAL_FLAG"_s};
        // The generated row keeps B although A was set in memory, and keeps its empty table
        // number. ADJUST_VALUE is A x W and CAL_VALUE is Ec x A x W. The table numbers of the new
        // rows end in -1 where an id would be.
        QCOMPARE(
            fetch(
                u"SELECT * FROM DAM_EVAL_INDV_FCLT WHERE INSP_TIME_ID = 0 ORDER BY INDV_FCLT_ID"_s,
                columns),
            (QStringList{u"B|4|1|60|60|240||검토|0"_s, u"C|3|2|40|80|240|4-수동시설A--1|검토|1"_s,
                         u"D|2|1|0|0|0|4-수동시설B--1|검토|1"_s}));
        const QString step6 =
            u"SELECT FCLT_ID, CMPX_FCLT_ID, CMPX_FCLT_NAME, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, TABLE_NO, MANUAL_FLAG FROM DAM_EVAL_CMPX_FCLT WHERE INSP_TIME_ID = 0 ORDER BY CMPX_FCLT_ID"_s;
        const QStringList step6Columns = {u"FCLT_ID"_s,    u"CMPX_FCLT_ID"_s, u"CMPX_FCLT_NAME"_s,
                                          u"EVAL_GRADE"_s, u"EVAL_INDEX"_s,   u"ADJUST_CFNT"_s,
                                          u"TABLE_NO"_s,   u"MANUAL_FLAG"_s};
        // The index is 3.43 as displayed, not the longer quotient of 480 / 140. A stays NULL until
        // step 6 sets it.
        QCOMPARE(fetch(step6, step6Columns),
                 QStringList{
                     u"%1|%2|본댐|C|3.43|<null>|5-본댐-%2|0"_s.arg(m_dam.facility).arg(m_dam.cfA)});

        // The new rows come back with their identifiers; a stored hand-entered
        // row keeps a new name and grade.
        table = tavo::loadStep5(db(), m_dam.cfA, 0);
        QCOMPARE(table.rows.size(), size_t(3));
        // Rows come back in id order, so the first hand-entered one follows the generated row.
        QCOMPARE(table.rows[1].facilityId, a);
        QCOMPARE(table.rows[1].manual, 1);
        QCOMPARE(table.remark, u"검토"_s);
        // The row now has an id, so the save renames its facility and creates no other.
        table.rows[1].name = u"수동시설C"_s;
        table.rows[1].grade = u"B"_s;
        // The result texts are given by hand and differ from what the rows would give, which shows
        // that the save stores what it is handed.
        tavo::saveStep5(db(), m_dam.facility, complexFacility(m_dam.cfA, u"본댐"_s, 0), 0, table,
                        u"    2.00  "_s, u"D 등급  "_s);
        QCOMPARE(idOf(db(), u"DAM_INDV_FCLT"_s, u"INDV_FCLT"_s, u"수동시설C"_s), a);
        QCOMPARE(tavo::loadStep5(db(), m_dam.cfA, 0).rows[1].grade, u"B"_s);
        // Still five: the rename added nothing.
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_INDV_FCLT"_s), 5);
        QCOMPARE(
            fetch(step6, step6Columns),
            QStringList{u"%1|%2|본댐|D|2|<null>|5-본댐-%2|0"_s.arg(m_dam.facility).arg(m_dam.cfA)});

        // A complex facility entered by hand gets a step-6 row marked so; with
        // nothing to compute it stores index 0 and "N".
        const auto empty = tavo::computeStep5Result({});
        // An empty table and the texts for a result that cannot be computed: the index becomes 0
        // and the grade the first letter of N/A.
        tavo::saveStep5(db(), m_dam.facility, complexFacility(m_dam.cfB, u"본댐"_s, 1), 0, {},
                        empty.value, empty.grade);
        // The higher id puts this row second. value(1) gives empty text if there is no second row,
        // so the test fails there instead of stopping on a bad index.
        QCOMPARE(fetch(step6, step6Columns).value(1),
                 u"%1|%2|본댐|N|0|<null>|5-본댐-%2|1"_s.arg(m_dam.facility).arg(m_dam.cfB));
    }

    // Goes through the cases in turn: no row selected, a generated row, a stored hand-entered row
    // with the answer no and then yes, and a row that was never saved.
    void step5DeleteRefusalsAndQuestion()
    {
        tavo::test::ScriptedMessages messages;
        tavo::Step5Table none;
        // Index -1 means that no row is selected. The refusal comes with a message and without a
        // question.
        QVERIFY(!tavo::deleteStep5Row(db(), 0, none, -1));
        QCOMPARE(messages.lastText(), u"삭제할 행이 없습니다."_s);

        insertStep5Row(db(), m_dam.ifA, 4.0, u"B"_s);
        tavo::Step5Table table = tavo::loadStep5(db(), m_dam.cfA, 0);
        table.rows.push_back(manualStep5Row(u"수동시설"_s, u"C"_s, 3.0, 1, 10));
        // The result texts play no part in this test.
        tavo::saveStep5(db(), m_dam.facility, complexFacility(m_dam.cfA, u"본댐"_s, 0), 0, table,
                        u"N/A  "_s, u"N/A  "_s);
        // Reloading gives the hand-entered row its id, which the deletion needs to find it in the
        // database.
        table = tavo::loadStep5(db(), m_dam.cfA, 0);
        // Row 0 is the generated one.
        QVERIFY(!tavo::deleteStep5Row(db(), 0, table, 0));
        QCOMPARE(messages.lastText(), u"자동 계산된 평가항목은 삭제할 수 없습니다."_s);

        // The answer is queued and used up by the next question.
        messages.answer(false);
        QVERIFY(!tavo::deleteStep5Row(db(), 0, table, 1));
        QCOMPARE(messages.lastText(), u"선택된 정보를 삭제하시겠습니까?"_s);
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_EVAL_INDV_FCLT"_s), 2);

        // Read before the deletion takes the row out of the table.
        const int manual = table.rows[1].facilityId;
        messages.answer(true);
        QVERIFY(tavo::deleteStep5Row(db(), 0, table, 1));
        QCOMPARE(table.rows.size(), size_t(1));
        // The evaluation row is gone from the database as well as from the table in memory.
        QCOMPARE(fetch(u"SELECT INDV_FCLT_ID FROM DAM_EVAL_INDV_FCLT"_s, {u"INDV_FCLT_ID"_s}),
                 QStringList{QString::number(m_dam.ifA)});
        // The hand-entered individual facility itself stays.
        QCOMPARE(fetch(u"SELECT MANUAL_FLAG FROM DAM_INDV_FCLT WHERE INDV_FCLT_ID = :I"_s,
                       {u"MANUAL_FLAG"_s}, {{u":I"_s, manual}}),
                 QStringList{u"1"_s});

        // A row never saved asks too and is only taken off the table.
        const int added = tavo::addStep5ManualRow(table);
        // One answer is queued for the question about the unsaved row.
        messages.answer(true);
        const QStringList before = tavo::test::dumpTable(db(), u"DAM_EVAL_INDV_FCLT"_s);
        // The index comes from the call that added the row, so it is right wherever new rows are
        // put.
        QVERIFY(tavo::deleteStep5Row(db(), 0, table, added));
        QCOMPARE(table.rows.size(), size_t(1));
        QCOMPARE(tavo::test::dumpTable(db(), u"DAM_EVAL_INDV_FCLT"_s), before);
        // Each queued answer met its question, so none of the refusals asked anything.
        QCOMPARE(messages.unansweredCount(), 0);
    }

    // The save has several parts: updating the generated row, creating the new facility and
    // writing the step-6 row. Failing in the second must undo the first and keep the third from
    // happening.
    void step5SaveStopsAtTheFailingBlock()
    {
        insertStep5Row(db(), m_dam.ifA, 4.0, u"B"_s);
        tavo::Step5Table table = tavo::loadStep5(db(), m_dam.cfA, 0);
        table.rows[0].a = 1;
        table.rows[0].w = 60;
        // Gives the first row values that differ from the stored ones, so that its update would be
        // visible in the dump.
        tavo::applyStep5RowValues(table.rows[0]);
        table.rows.push_back(manualStep5Row(u"수동시설"_s, u"C"_s, 3.0, 1, 10));
        const QStringList before = tavo::test::dumpTable(db(), u"DAM_EVAL_INDV_FCLT"_s);
        // The update of the first row runs, then the new facility cannot be stored.
        SqlStatement(db(), u"DROP TABLE DAM_INDV_FCLT"_s).exec();
        QVERIFY_THROWS_EXCEPTION(tavo::DbError,
                                 tavo::saveStep5(db(), m_dam.facility,
                                                 complexFacility(m_dam.cfA, u"본댐"_s, 0), 0, table,
                                                 u"    3.43  "_s, u"C 등급  "_s));
        // A and W of the first row are back to what they were before the save.
        QCOMPARE(tavo::test::dumpTable(db(), u"DAM_EVAL_INDV_FCLT"_s), before);
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_EVAL_CMPX_FCLT"_s), 0);
    }

    // Two complex facilities share the name 본댐, so the rows have to be told apart by id. A row
    // entered on the step-6 page has no such id and goes by its name.
    void step6KeepsComplexFacilitiesOfOneNameApart()
    {
        insertStep5Row(db(), m_dam.ifA, 4.0, u"B"_s);
        tavo::Step5Table five = tavo::loadStep5(db(), m_dam.cfA, 0);
        five.rows[0].a = 1;
        five.rows[0].w = 100;
        tavo::applyStep5RowValues(five.rows[0]);
        // A single row with Ec 4.0 gives E5 4.0 and grade B.
        const auto e5 = tavo::computeStep5Result(five.rows);
        tavo::saveStep5(db(), m_dam.facility, complexFacility(m_dam.cfA, u"본댐"_s, 0), 0, five,
                        e5.value, e5.grade);
        tavo::saveStep5(db(), m_dam.facility, complexFacility(m_dam.cfB, u"본댐"_s, 1), 0, {},
                        u"N/A  "_s, u"N/A  "_s);

        // Rows without a position yet come in identifier order.
        tavo::Step6Table table = tavo::loadStep6(db(), m_dam.facility, 0);
        QCOMPARE(table.rows.size(), size_t(2));
        // The fallback -99 cannot be mistaken for an id, nor for the -1 that marks a row entered
        // here.
        QCOMPARE(table.rows[0].complexFacilityId.value_or(-99), m_dam.cfA);
        QCOMPARE(table.rows[1].complexFacilityId.value_or(-99), m_dam.cfB);
        QCOMPARE(table.rows[1].manual, 1);
        table.rows[0].a = 1;
        table.rows[0].w = 70;
        table.rows[1].a = 2;
        table.rows[1].w = 30;
        // Inserting at 1 pushes the second 본댐 to position 2; from here on rows[1] is the new row.
        const int inserted = tavo::insertStep6Row(table, 1);
        QCOMPARE(inserted, 1);
        table.rows[1].name = u"수동 복합시설"_s;
        table.rows[1].grade = u"B"_s;
        table.rows[1].ec = 3.5;
        table.rows[1].a = 1;
        table.rows[1].w = 10;
        // Index -1 adds the row at the end, which is position 3. Without a name it is not stored.
        QCOMPARE(tavo::insertStep6Row(table, -1), 3); // left without a name
        // Runs after all fields are set, as A x W and Ec x A x W are stored from the rows.
        for (auto& row : table.rows)
            tavo::applyStep6RowValues(row);
        table.remark = u"종합 의견"_s;
        // The position in the table is saved as SORT_ORDER, so the inserted row stays between the
        // two facilities.
        tavo::saveStep6(db(), m_dam.facility, 0, table);

        const QString select =
            u"SELECT CMPX_FCLT_ID, CMPX_FCLT_NAME, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, ADJUST_VALUE, CAL_VALUE, REMARK, MANUAL_FLAG, SORT_ORDER FROM DAM_EVAL_CMPX_FCLT WHERE FCLT_ID = :F AND INSP_TIME_ID = 0 ORDER BY SORT_ORDER"_s;
        const QStringList columns = {u"CMPX_FCLT_ID"_s, u"CMPX_FCLT_NAME"_s, u"EVAL_GRADE"_s,
                                     u"EVAL_INDEX"_s,   u"ADJUST_CFNT"_s,    u"PRIORITY"_s,
                                     u"ADJUST_VALUE"_s, u"CAL_VALUE"_s,      u"REMARK"_s,
                                     u"MANUAL_FLAG"_s,  u"SORT_ORDER"_s};
        const Binds facility = {{u":F"_s, m_dam.facility}};
        // The rows give 4 x 1 x 70 = 280, 3.5 x 1 x 10 = 35 and 0 for the facility without a
        // result, whose A x W is still 2 x 30 = 60. The row entered here is stored with id -1.
        QCOMPARE(fetch(select, columns, facility),
                 (QStringList{u"%1|본댐|B|4|1|70|70|280|종합 의견|0|0"_s.arg(m_dam.cfA),
                              u"-1|수동 복합시설|B|3.5|1|10|10|35|종합 의견|1|1"_s,
                              u"%1|본댐|N|0|2|30|60|0|종합 의견|1|2"_s.arg(m_dam.cfB)}));

        // A later step-5 save changes grade and index of its own row, and its
        // Ec x A x W follows with the A and W set here.
        five = tavo::loadStep5(db(), m_dam.cfA, 0);
        // Only the index changes; A 1 and W 100 of step 5 stay and give E5 3.0.
        five.rows[0].ec = 3.0;
        tavo::applyStep5RowValues(five.rows[0]);
        const auto again = tavo::computeStep5Result(five.rows);
        tavo::saveStep5(db(), m_dam.facility, complexFacility(m_dam.cfA, u"본댐"_s, 0), 0, five,
                        again.value, again.grade);
        // The product is 3 x 70 = 210, with the W of 70 set in step 6 and not the 100 of step 5.
        // Remark and order stay, and neither the other 본댐 nor the entered row is touched.
        QCOMPARE(fetch(select, columns, facility),
                 (QStringList{u"%1|본댐|C|3|1|70|70|210|종합 의견|0|0"_s.arg(m_dam.cfA),
                              u"-1|수동 복합시설|B|3.5|1|10|10|35|종합 의견|1|1"_s,
                              u"%1|본댐|N|0|2|30|60|0|종합 의견|1|2"_s.arg(m_dam.cfB)}));

        // The stored order comes back; a hand-entered row can be renamed.
        table = tavo::loadStep6(db(), m_dam.facility, 0);
        QCOMPARE(table.rows.size(), size_t(3));
        // The name as loaded is kept beside the editable one. The id -1 does not single out a row,
        // so the save needs the old name to find the row being renamed.
        QCOMPARE(table.rows[1].loadedName, u"수동 복합시설"_s);
        QCOMPARE(table.rows[1].complexFacilityId.value_or(-99), -1);
        QCOMPARE(table.rows[0].aw, 70.0); // shown as stored
        QCOMPARE(table.rows[0].ec, 3.0);
        QCOMPARE(table.remark, u"종합 의견"_s);
        table.rows[1].name = u"관리동"_s;
        tavo::saveStep6(db(), m_dam.facility, 0, table);
        table = tavo::loadStep6(db(), m_dam.facility, 0);
        QCOMPARE(table.rows[1].name, u"관리동"_s);
        // After another load the new name is the one to search by.
        QCOMPARE(table.rows[1].loadedName, u"관리동"_s);
        // Three rows, so the rename changed the row and did not add a second one.
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_EVAL_CMPX_FCLT"_s), 3);
    }

    // Sets up one row of each kind: generated, entered by hand with step-5 contents, and entered
    // on the step-6 page. Each has its own rule for deletion.
    void step6DeleteRefusalsAndQuestion()
    {
        tavo::test::ScriptedMessages messages;
        tavo::Step6Table table;
        // No row is selected, so it is refused without a question.
        QVERIFY(!tavo::deleteStep6Row(db(), m_dam.facility, 0, table, -1));
        QCOMPARE(messages.lastText(), u"삭제할 행이 없습니다."_s);

        // 본댐 of the hierarchy, 본댐 entered by hand with a hand-entered
        // individual facility in step 5, and a row entered here.
        tavo::saveStep5(db(), m_dam.facility, complexFacility(m_dam.cfA, u"본댐"_s, 0), 0, {},
                        u"N/A  "_s, u"N/A  "_s);
        // Gives the second 본댐 an individual facility, which is what blocks its deletion below.
        tavo::Step5Table five;
        five.rows.push_back(manualStep5Row(u"수동시설"_s, u"C"_s, 3.0, 1, 10));
        tavo::saveStep5(db(), m_dam.facility, complexFacility(m_dam.cfB, u"본댐"_s, 1), 0, five,
                        u"    3.00  "_s, u"C 등급  "_s);
        table = tavo::loadStep6(db(), m_dam.facility, 0);
        tavo::insertStep6Row(table, -1);
        table.rows.back().name = u"수동 복합시설"_s;
        tavo::saveStep6(db(), m_dam.facility, 0, table);
        // The reload marks the new row as stored; without it the deletion would treat the row as
        // never saved.
        table = tavo::loadStep6(db(), m_dam.facility, 0);
        QCOMPARE(table.rows.size(), size_t(3));

        QVERIFY(!tavo::deleteStep6Row(db(), m_dam.facility, 0, table, 0));
        QCOMPARE(messages.lastText(), u"자동 계산된 평가항목은 삭제할 수 없습니다."_s);
        // Entered by hand, which alone would allow the deletion, but its step-5 rows would be left
        // without a parent.
        QVERIFY(!tavo::deleteStep6Row(db(), m_dam.facility, 0, table, 1));
        QCOMPARE(
            messages.lastText(),
            u"개별시설 상태평가 내용이 존재하여 삭제하실 수 없습니다.\r\n개별시설 상태평가 내용를 먼저 삭제하세요."_s);
        // Two refusals came before without using an answer; this one is for the question about row
        // 2.
        messages.answer(false);
        QVERIFY(!tavo::deleteStep6Row(db(), m_dam.facility, 0, table, 2));
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_EVAL_CMPX_FCLT"_s), 3);

        // The row entered here goes by its name; the last row's neighbour is selected.
        messages.answer(true);
        // The return value is the row to select next. Row 2 was the last, so it is row 1; an empty
        // result would mean that nothing was deleted.
        QCOMPARE(tavo::deleteStep6Row(db(), m_dam.facility, 0, table, 2).value_or(-99), 1);
        // Both facilities called 본댐 are still there.
        QCOMPARE(fetch(u"SELECT CMPX_FCLT_ID FROM DAM_EVAL_CMPX_FCLT ORDER BY CMPX_FCLT_ID"_s,
                       {u"CMPX_FCLT_ID"_s}),
                 (QStringList{QString::number(m_dam.cfA), QString::number(m_dam.cfB)}));

        // Rows inserted since the load: an empty one goes without a question, a
        // named one after it, neither touching the database.
        tavo::insertStep6Row(table, 0);
        // No answer is queued, so a question would find none. Row 0 is selected again because the
        // next row has moved up into its place.
        QCOMPARE(tavo::deleteStep6Row(db(), m_dam.facility, 0, table, 0).value_or(-99), 0);
        tavo::insertStep6Row(table, 0);
        table.rows[0].name = u"새 시설"_s;
        // A name makes the row worth asking about, even though it was never stored.
        messages.answer(true);
        QCOMPARE(tavo::deleteStep6Row(db(), m_dam.facility, 0, table, 0).value_or(-99), 0);
        // Both inserted rows are gone and the two loaded ones remain.
        QCOMPARE(table.rows.size(), size_t(2));
        QCOMPARE(tavo::test::rowCount(db(), u"DAM_EVAL_CMPX_FCLT"_s), 2);

        // A failed deletion keeps the row and says why.
        SqlStatement(db(), u"DELETE FROM DAM_EVAL_INDV_FCLT"_s).exec();
        // With the step-5 rows deleted first, the second 본댐 passes the check that refused it
        // above, so the deletion gets as far as the dropped table.
        SqlStatement(db(), u"DROP TABLE DAM_EVAL_CMPX_FCLT"_s).exec();
        messages.answer(true);
        // The database error does not leave the function: it shows as an empty result and a
        // message.
        QVERIFY(!tavo::deleteStep6Row(db(), m_dam.facility, 0, table, 1));
        QVERIFY(messages.lastText().startsWith(u"데이터베이스 오류발생"_s));
        // The row leaves the table in memory only after the database has accepted the deletion.
        QCOMPARE(table.rows.size(), size_t(2));
        QCOMPARE(messages.unansweredCount(), 0);
    }
};

// The page test builds real widgets and needs a full application object.
QTEST_MAIN(TestEvalSteps36)
#include "tst_evalsteps36.moc"
