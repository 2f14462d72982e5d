// Runs the batch calculations of steps 2, 3 and 4 on synthetic facilities of
// 1,000 and 10,000 individual members (about ten defects each) and prints the
// times, the growth from the small to the large facility, and for step 2 the
// ratio against the floor: the same grouping query feeding one
// INSERT ... SELECT on the same database.
#include "db/SqlStatement.h"
#include "evaluation/BatchCalc.h"
#include "reference/DemoDam.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct Times
{
    double step2 = 0, floor = 0, step3 = 0, step4 = 0;
};

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

const QString floorSql = u"INSERT INTO DAM_EVAL_DEFECT (INDV_SECTION_ID, INSP_TIME_ID, DEFECT_TYPE_NAME, EVAL_TYPE, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, EVAL_CAL_VALUE, TABLE_NO, MANUAL_FLAG, SORT_ORDER) SELECT dl.DRAWING_ID, :INSP_TIME_ID, dt.DEFECT_TYPE_NAME, dt.DEFECT_EVAL_TYPE, MAX(dl.EVAL_DEGREE), 0, 0, 0, '1-' || dis.INDV_SECTION_NAME || '-' || dis.INDV_SECTION_ID, 0, 0 FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif, DAM_CMPX_SECTION dcs, DAM_INDV_SECTION dis, DEFECT_LIST dl, DEFECT_TYPE dt WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID AND dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID AND dcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID AND dis.INDV_SECTION_ID = dl.DRAWING_ID AND dl.DEFECT_TYPE_ID = dt.DEFECT_TYPE_ID AND dl.DEFECT_TYPE_ID > 6 AND dcf.FCLT_ID = :FCLT_ID AND (dl.INSP_TIME_ID = :INSP_TIME_ID_1 OR (dl.INSP_TIME_ID < :INSP_TIME_ID_2 AND dl.FIXED_COMPLETE = 'N')) GROUP BY dl.DRAWING_ID, dt.DEFECT_TYPE_NAME, dt.DEFECT_EVAL_TYPE, dis.INDV_SECTION_NAME, dis.INDV_SECTION_ID"_s;

Times measure(int members)
{
    Times t;
    tavo::test::ScratchDb scratch(u"sqlite"_s);
    const QSqlDatabase db = scratch.db();
    const auto dam = tavo::createDemoDam(db, {members, 7});
    const int insp = 1; // the later inspection time also carries unrepaired defects
    const auto factors = tavo::loadGradeFactors(db, dam.facilityId);
    tavo::StepStatus status = tavo::recountStepStatus(db, dam.facilityId, insp);
    tavo::EvalContext context{3, -1, dam.facilityId, insp};

    t.step2 = seconds([&] { tavo::runBatchCalculation(db, context, factors, status); });
    {
        // The floor runs on an identical database without the generated rows.
        tavo::SqlStatement(db, u"DELETE FROM DAM_EVAL_DEFECT"_s).exec();
        t.floor = seconds([&] {
            tavo::SqlStatement(db, floorSql)
                .bind(u":INSP_TIME_ID"_s, insp)
                .bind(u":FCLT_ID"_s, dam.facilityId)
                .bind(u":INSP_TIME_ID_1"_s, insp)
                .bind(u":INSP_TIME_ID_2"_s, insp)
                .exec();
        });
        tavo::SqlStatement(db, u"DELETE FROM DAM_EVAL_DEFECT"_s).exec();
        status.step2 = false;
        tavo::runBatchCalculation(db, context, factors, status);
    }
    context.nodeLevel = 2;
    t.step3 = seconds([&] { tavo::runBatchCalculation(db, context, factors, status); });
    // Every member weighted, as an evaluator does before step 4.
    tavo::SqlStatement(db, u"UPDATE DAM_EVAL_INDV_SECTION SET ADJUST_CFNT = 1, PRIORITY = 10, EVAL_CAL_VALUE = 10, EVAL_CAL_VALUE2 = 10 * EVAL_INDEX"_s).exec();
    context.nodeLevel = 1;
    t.step4 = seconds([&] { tavo::runBatchCalculation(db, context, factors, status); });
    if (!status.step4)
        std::printf("warning: the step-4 batch did not run\n");
    return t;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const Times small = measure(1000);
    const Times large = measure(10000);
    std::printf("%-28s %10s %10s %8s\n", "", "1,000", "10,000", "growth");
    const auto line = [](const char* name, double a, double b) {
        std::printf("%-28s %9.3fs %9.3fs %8.2f\n", name, a, b, b / a);
    };
    line("step-2 batch", small.step2, large.step2);
    line("floor: INSERT ... SELECT", small.floor, large.floor);
    line("step-3 batch", small.step3, large.step3);
    line("step-4 batch", small.step4, large.step4);
    std::printf("step-2 batch against the floor: %.2f (1,000)  %.2f (10,000)\n",
                small.step2 / small.floor, large.step2 / large.floor);
    std::printf("linear growth gives about 10; at most 12 is required, and at most 3 against the floor\n");
    return 0;
}
