// Opens "시설물 현황" on databases of 100 and 1,000 facilities, each with ten
// inspections of the three kinds and five complex facilities evaluated in
// every one, and the facility list on the same 1,000 facilities, and prints
// the times and their ratios.
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "facility/FacilityListForm.h"
#include "facility/PortfolioForm.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
using tavo::SqlStatement;

namespace {

// Writes facilities 0 to count - 1, each with 10 inspections and 50 evaluation rows: 100
// facilities give 1,000 and 5,000 rows, 1,000 facilities give 10,000 and 50,000.
void insertFacilities(const QSqlDatabase& db, int count)
{
    tavo::Transaction transaction(db);
    // The three statements are built once and bound anew for each row, which saves building the
    // same SQL text tens of thousands of times.
    SqlStatement facility(db, u"INSERT INTO FCLT_INFO (FCLT_ID, FCLT_NAME, FCLT_TYPE_NAME, "
                              "REG_DATE, MANAGE_AUTHORITY, COMPLETION_DATE) VALUES (:F, :N, '댐', "
                              ":R, :M, '19850301000000')"_s);
    SqlStatement inspection(db, u"INSERT INTO INSP_TIMES (INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME, "
                                "INSP_TYPE_NAME, INSP_START_DATE, INSP_END_DATE) VALUES (:T, :F, "
                                ":N, :Y, :S, :E)"_s);
    SqlStatement row(db, u"INSERT INTO DAM_EVAL_CMPX_FCLT (FCLT_ID, CMPX_FCLT_ID, INSP_TIME_ID, "
                         "CMPX_FCLT_NAME, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, "
                         "ADJUST_VALUE, CAL_VALUE, REMARK, MANUAL_FLAG, SORT_ORDER) VALUES (:F, :C, "
                         ":T, :N, 'B', :E, 1, 20, 20, :EW, '', 0, :C)"_s);
    const QString types[] = {u"정기안전점검"_s, u"정밀안전점검"_s, u"정밀안전진단"_s};
    // Never reset, so inspection ids stay unique over all facilities: facility f owns f * 10 to f
    // * 10 + 9.
    int t = 0;
    for (int f = 0; f < count; ++f) {
        facility.bind(u":F"_s, f)
            .bind(u":N"_s, u"벤치 댐 %1"_s.arg(f))
            .bind(u":R"_s, u"2007%1000000"_s.arg(f % 9000 + 1000, 4, 10, QChar(u'0')))
            .bind(u":M"_s, u"관리주체 %1"_s.arg(f % 17))
            .exec();
        for (int i = 0; i < 10; ++i, ++t) {
            const QString start = u"20%1%2010900"_s.arg(10 + i).arg(1 + (f + i) % 12, 2, 10, QChar(u'0'));
            // The end date keeps the year and month of the start and sets day 28, which exists in
            // every month.
            inspection.bind(u":T"_s, t)
                .bind(u":F"_s, f)
                .bind(u":N"_s, u"%1차 점검"_s.arg(i + 1))
                .bind(u":Y"_s, types[(f + i) % 3])
                .bind(u":S"_s, start + u"00"_s)
                .bind(u":E"_s, start.left(6) + u"28180000"_s)
                .exec();
            for (int c = 0; c < 5; ++c) {
                // Spreads the index over 2.0 to 4.9 in steps of 0.1. With f = 1, i = 2, c = 3 the
                // sum is 16, so e is 3.6 and the value bound to :EW is 72.
                const double e = 2.0 + ((f * 7 + i * 3 + c) % 30) / 10.0;
                // The id f * 5 + c is unique over all facilities (f = 3, c = 2 gives 17) and fills
                // SORT_ORDER as well, since :C stands twice in the statement.
                row.bind(u":F"_s, f).bind(u":C"_s, f * 5 + c).bind(u":T"_s, t)
                    .bind(u":N"_s, u"복합시설 %1"_s.arg(c)).bind(u":E"_s, e).bind(u":EW"_s, e * 20)
                    .exec();
            }
        }
    }
    transaction.commit();
}

// Fastest of three runs. Whatever run creates and destroys inside its own body counts towards the
// time.
double bestSeconds(const std::function<void()>& run)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tavo::test::ScratchDb small(u"sqlite"_s);
    tavo::test::ScratchDb large(u"sqlite"_s);
    insertFacilities(small.db(), 100);
    insertFacilities(large.db(), 1000);
    QTemporaryDir dir;
    // A settings file in the temporary directory keeps the user's own settings out of the
    // measurement. The store is declared after dir, so it is destroyed first, while the directory
    // still exists.
    QSettings store(dir.filePath(u"TAVO.ini"_s), QSettings::IniFormat);
    // A fixed date keeps the form's input the same on whatever day the benchmark runs.
    const QDate today(2025, 3, 10);
    // The form lives only inside the lambda, so the time covers its constructor and destructor; it
    // is never shown.
    const double p100 = bestSeconds([&] { TPortfolioForm form(small.db(), store, today); });
    const double p1000 = bestSeconds([&] { TPortfolioForm form(large.db(), store, today); });
    // The reference for the last ratio, taken on the same large database.
    const double list = bestSeconds([&] { TFacilityListForm form(large.db()); });
    std::printf("시설물 현황, 100 facilities:   %.4f s\n", p100);
    std::printf("시설물 현황, 1,000 facilities: %.4f s\n", p1000);
    std::printf("facility list, 1,000 facilities: %.4f s\n", list);
    std::printf("ratio 1,000 / 100: %.2f (linear growth gives about 10)\n", p1000 / p100);
    std::printf("ratio to the facility list: %.2f\n", p1000 / list);
    return 0;
}
