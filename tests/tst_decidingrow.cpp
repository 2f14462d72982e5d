/*
 * Checks which row of an evaluation table counts as the one that decided the result, and that the
 * grid, the printed report and the workspace all mark that row. The rule is tested on bare numbers
 * through markOf(), which wraps them in each step's row type for decidingRow(). The print and
 * workspace tests instead alter the sample facility in the database and look for the mark in the
 * PDF text or the grid. Each test runs once per database engine, on a scratch database that init()
 * builds anew.
 */
#include "common/Fonts.h"
#include "common/GridWidget.h"
#include "db/SqlStatement.h"
#include "evaluation/DecidingRow.h"
#include "evaluation/EvalManageForm.h"
#include "evaluation/GradeRules.h"
#include "evaluation/Step2Table.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"
#include "evaluation/StepStatus.h"
#include "common/FacilityTreeWidget.h"
#include "reports/ReportDispatch.h"
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tavo;

namespace {

// Rows of a step's table whose deciding value (E1, A x W, S, score) is the
// given one, and the row the step marks.
int markOf(int step, const QList<double>& values)
{
    // Each value goes into the row at the same position, so the returned index can be compared
    // with a position in the list. Only the deciding field is set; the others keep their defaults.
    switch (step) {
    case 2: {
        std::vector<Step2Row> rows(size_t(values.size()));
        for (int i = 0; i < values.size(); ++i)
            rows[size_t(i)].e1 = values[i];
        return decidingRow(rows);
    }
    case 3: {
        std::vector<Step3Row> rows(size_t(values.size()));
        for (int i = 0; i < values.size(); ++i)
            rows[size_t(i)].aw = values[i];
        return decidingRow(rows);
    }
    case 4: {
        std::vector<Step4Row> rows(size_t(values.size()));
        for (int i = 0; i < values.size(); ++i)
            rows[size_t(i)].length = values[i];
        return decidingRow(rows);
    }
    // Step 4 has two tables, so the second gets a number of its own that no real step uses.
    case 40: { // the stability table of step 4
        std::vector<StabilityRow> rows(size_t(values.size()));
        for (int i = 0; i < values.size(); ++i)
            rows[size_t(i)] = {u"항목"_s, {}, values[i]};
        return decidingRow(rows);
    }
    case 5: {
        std::vector<Step5Row> rows(size_t(values.size()));
        for (int i = 0; i < values.size(); ++i)
            rows[size_t(i)].aw = values[i];
        return decidingRow(rows);
    }
    case 6: {
        std::vector<Step6Row> rows(size_t(values.size()));
        for (int i = 0; i < values.size(); ++i)
            rows[size_t(i)].aw = values[i];
        return decidingRow(rows);
    }
    }
    // Differs from -1, the answer for "no row decides", so an unknown step number can't pass for a
    // valid result.
    return -2;
}

} // namespace

class TestDecidingRow : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::ScratchDb> m_scratch;
    // The ids of the sample rows. They belong to the current scratch database and are replaced in
    // every init().
    test::SampleFacility m_f;
    // Shared by all rows and engines, so each print writes over the previous marks.pdf.
    QTemporaryDir m_dir;

    QSqlDatabase db() const { return m_scratch->db(); }
    // A negative id means the statement has no :ID placeholder and nothing is bound.
    void exec(const QString& text, int id = -1)
    {
        SqlStatement statement(db(), text);
        if (id >= 0)
            statement.bind(u":ID"_s, id);
        statement.exec();
    }
    // The sample tables as text, in a fixed order, for comparing the stored values before and
    // after an action.
    QStringList evaluationRows() const
    {
        QStringList all;
        for (const QString& table : test::sampleTables())
            all << test::dumpTable(db(), table);
        return all;
    }

private slots:
    // Global data: every test function and each of its rows is repeated for each engine listed
    // here.
    void initTestCase_data() { test::addEngineData(); }
    void initTestCase()
    {
        // Done once, before any test lays out Korean text in a form or a PDF.
        installKoreanFontSubstitutes();
        QVERIFY(m_dir.isValid());
    }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<test::ScratchDb>(engine);
        m_f = test::insertSampleFacility(db());
    }
    void cleanup() { m_scratch.reset(); }

    // Of a minimum the smallest non-zero value, of a weighted mean the largest
    // weight; the first of equals; none when nothing decides.
    void markedRowOfEachStep_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<int>("expected");
        // The 0 at index 1 counts as not evaluated and is passed over. Of the two 2.8 values the
        // first one wins, so the answer is 2 and not 3.
        QTest::newRow("step 2: smallest non-zero E1, first of equals")
            << 2 << QList<double>{3.9, 0, 2.8, 2.8} << 2;
        QTest::newRow("step 2: every E1 zero") << 2 << QList<double>{0, 0} << -1;
        QTest::newRow("step 2: no items") << 2 << QList<double>{} << -1;
        QTest::newRow("step 3: largest A x W") << 3 << QList<double>{60, 210, 0} << 1;
        QTest::newRow("step 3: all weights zero") << 3 << QList<double>{0, 0} << -1;
        QTest::newRow("step 4: longest complex member") << 4 << QList<double>{100, 50, 120.5} << 2;
        QTest::newRow("stability: smallest score") << 40 << QList<double>{4, 3, 2, 3} << 2;
        QTest::newRow("stability: unscored row skipped") << 40 << QList<double>{0, 5} << 1;
        QTest::newRow("step 5: largest A x W") << 5 << QList<double>{60, 80} << 1;
        // The sum is -20, so no weighted mean can be formed, and no row is marked although 30 is
        // the largest weight.
        QTest::newRow("step 6: weights not adding up") << 6 << QList<double>{-50, 30} << -1;
        // The 70 at index 0 ties with the one at index 2, and the earlier row is marked.
        QTest::newRow("step 6: largest of three") << 6 << QList<double>{70, 30, 70} << 0;
    }
    void markedRowOfEachStep()
    {
        QFETCH(int, step);
        QFETCH(QList<double>, values);
        QFETCH(int, expected);
        QCOMPARE(markOf(step, values), expected);
    }

    // The row keeps its mark when rows come and go above it.
    void gridEmphasisFollowsItsRow()
    {
        GridWidget grid;
        grid.setColumns({GridColumn{u"이름"_s}});
        grid.setRowCount(3);
        grid.setEmphasizedRow(1, decidingRowToolTip());
        const QAbstractItemModel* model = grid.view()->model();
        QVERIFY(model->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
        // An ordinary row supplies no font at all, so the view falls back to its own; only the
        // marked row overrides it.
        QVERIFY(!model->index(0, 0).data(Qt::FontRole).isValid());
        QCOMPARE(model->index(1, 0).data(Qt::ToolTipRole).toString(), u"결과를 결정한 항목"_s);
        // A row inserted above moves the mark from 1 to 2. Removing row 2 then takes the marked
        // row itself away, so the mark is dropped and does not pass to a neighbour.
        grid.insertRow(0);
        QCOMPARE(grid.emphasizedRow(), 2);
        grid.removeRow(2);
        QCOMPARE(grid.emphasizedRow(), -1);
        grid.setEmphasizedRow(0);
        // Passing -1 clears the mark by hand, unlike the removal above, which clears it as a side
        // effect.
        grid.setEmphasizedRow(-1);
        QCOMPARE(grid.emphasizedRow(), -1);
    }

    // Every printed step table puts "▶" before the one row that decides it,
    // and printing changes no stored value.
    void printMarksTheDecidingRow_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tab");
        // One name per report in print order. The step 4 page prints two tables and so has two
        // entries.
        QTest::addColumn<QStringList>("marked"); // per report of the print
        QTest::newRow("step 2") << int(Level::IndividualMember) << 1 << QStringList{u"박리"_s};
        QTest::newRow("step 3") << int(Level::ComplexMember) << 0 << QStringList{u"하류면"_s};
        QTest::newRow("step 4 and stability")
            << int(Level::IndividualFacility) << 0 << QStringList{u"댐체"_s, u"활동"_s};
        QTest::newRow("step 5") << int(Level::ComplexFacility) << 0 << QStringList{u"수동시설1"_s};
        QTest::newRow("step 6") << int(Level::Facility) << 0 << QStringList{u"부대시설"_s};
    }
    void printMarksTheDecidingRow()
    {
        QFETCH(int, level);
        QFETCH(int, tab);
        QFETCH(QStringList, marked);
        const int insp = m_f.inspectionTimes.at(0);
        const int m0 = m_f.individualMembers.at(0);
        // A second item with a smaller E1, a heavier member, facility and
        // complex facility.
        {
            // The new item's E1 is its index times its coefficient, 2.0 x 1.4 = 2.8, which is the
            // value stored with it.
            SqlStatement item(db(), u"INSERT INTO DAM_EVAL_DEFECT (INDV_SECTION_ID, INSP_TIME_ID, "
                                    "DEFECT_TYPE_NAME, EVAL_TYPE, EVAL_GRADE, EVAL_INDEX, "
                                    "ADJUST_CFNT, EVAL_CAL_VALUE, TABLE_NO, MANUAL_FLAG, "
                                    "SORT_ORDER) VALUES (:ID, :T, '박리', '국부결함', 'd', 2.0, "
                                    "1.4, 2.8, '', 0, 1)"_s);
            item.bind(u":ID"_s, m0).bind(u":T"_s, insp).exec();
        }
        // These updates change which row decides. The names expected in the data rows depend on
        // them, so the two have to be changed together.
        exec(u"UPDATE DAM_EVAL_INDV_SECTION SET EVAL_CAL_VALUE = 80 WHERE INDV_SECTION_ID = :ID"_s,
             m_f.individualMembers.at(1));
        exec(u"UPDATE DAM_EVAL_INDV_FCLT SET ADJUST_VALUE = 150 WHERE INDV_FCLT_ID = :ID"_s,
             m_f.manualIndividualFacilities.at(0));
        exec(u"UPDATE DAM_EVAL_CMPX_FCLT SET ADJUST_VALUE = 150 WHERE CMPX_FCLT_ID = :ID"_s,
             m_f.complexFacilities.at(1));

        DamElementData node;
        node.level = level;
        // The id has to come from the list that matches the level. An individual member is the
        // remaining case and uses m0.
        node.id = level == Level::Facility           ? m_f.facilityId
                  : level == Level::ComplexFacility  ? m_f.complexFacilities.at(0)
                  : level == Level::IndividualFacility ? m_f.individualFacilities.at(0)
                  : level == Level::ComplexMember    ? m_f.complexMembers.at(0)
                                                     : m0;
        node.name = u"대상"_s;
        // Taken after the changes above, so the comparison at the end covers only what the
        // request, the status recount and the printing do.
        const QStringList before = evaluationRows();
        test::ScriptedMessages messages;
        const ReportRequest request =
            loadedPageRequest(db(), m_f.facilityId, insp, node, tab,
                              loadGradeFactors(db(), m_f.facilityId),
                              recountStepStatus(db(), m_f.facilityId, insp));
        const PreparedReports prepared = prepareReports(db(), request);
        QCOMPARE(int(prepared.reports.size()), int(marked.size()));
        const QString path = m_dir.filePath(u"marks.pdf"_s);
        QVERIFY(writeReportPdf(prepared.list(), path));
        QStringList signs;
        // Pages are joined before the split into lines, so the marked lines come out in print
        // order and can be matched to the expected names by index.
        for (const QString& line : test::pdfPages(path).join(u'\n').split(u'\n')) {
            if (line.contains(u"▶"_s))
                signs << line;
        }
        // Equal counts mean one mark per table, and they also keep signs[i] in range in the loop
        // below.
        QCOMPARE(signs.size(), marked.size());
        for (int i = 0; i < marked.size(); ++i)
            QVERIFY2(signs[i].startsWith(u"▶ "_s + marked[i]), qPrintable(signs[i]));
        QCOMPARE(evaluationRows(), before);
    }

    // The workspace shows the deciding row bold with its tooltip and moves
    // the mark when a weight changes.
    void workspaceMarksTheDecidingRow()
    {
        // Raises the second member's weight before the form loads, which makes grid row 1 the
        // deciding one.
        exec(u"UPDATE DAM_EVAL_INDV_SECTION SET PRIORITY = 70 WHERE INDV_SECTION_ID = :ID"_s,
             m_f.individualMembers.at(1));
        test::ScriptedMessages messages;
        TEvalManageForm form(db(), m_f.facilityId, nullptr);
        // Selecting the node is what loads its table into the workspace. The search covers all
        // tree levels, and first() relies on at least one match.
        form.tree()->setCurrentItem(
            form.tree()->findItems(u"댐체"_s, Qt::MatchExactly | Qt::MatchRecursive).first());
        auto* grid = form.findChild<GridWidget*>(u"ng_EVAL_3"_s);
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->emphasizedRow(), 1);
        const QModelIndex cell = grid->view()->model()->index(1, 0);
        QVERIFY(cell.data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(cell.data(Qt::ToolTipRole).toString(), u"결과를 결정한 항목"_s);
        // Row 0 now has 90 against the 70 stored for the other member. The edit is made with
        // Emit::Yes, and the mark has to move from row 1 to row 0 without the form being loaded
        // again.
        grid->setCellNumber(0, 4, 90, GridWidget::Emit::Yes);
        QCOMPARE(grid->emphasizedRow(), 0);
    }
};

QTEST_MAIN(TestDecidingRow)
#include "tst_decidingrow.moc"
