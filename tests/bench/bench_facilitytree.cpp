// Loads the member tree of synthetic facilities of 1,000 and 10,000
// individual members and prints the times and their ratio.
#include "common/FacilityTreeWidget.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

using namespace Qt::StringLiterals;
using tavo::SqlStatement;

namespace {

// 10 complex facilities x 5 individual facilities x 10 complex members, the
// individual members spread evenly below them.
void insertFacility(const QSqlDatabase& db, int facilityId, int members)
{
    // All the inserts share one transaction; SQLite would otherwise commit each of these several
    // thousand statements on its own.
    tavo::Transaction transaction(db);
    // These four counters run on over the whole facility and become the row ids, so they stay
    // unique across parents. The loop variables a to d restart under each parent and give the
    // position among siblings.
    int cf = 0, inf = 0, cm = 0, im = 0;
    const int complexMembers = 10 * 5 * 10;
    SqlStatement(db, u"INSERT INTO FCLT_INFO (FCLT_ID, FCLT_NAME) VALUES (:ID, :N)"_s)
        .bind(u":ID"_s, facilityId).bind(u":N"_s, u"벤치 댐"_s).exec();
    for (int a = 0; a < 10; ++a, ++cf) {
        SqlStatement(db, u"INSERT INTO DAM_CMPX_FCLT (CMPX_FCLT_ID, FCLT_ID, CMPX_FCLT_NAME, CMPX_FCLT_INDEX, MANUAL_FLAG) VALUES (:A, :F, :N, :I, 0)"_s)
            .bind(u":A"_s, cf).bind(u":F"_s, facilityId).bind(u":N"_s, u"복합시설 %1"_s.arg(a)).bind(u":I"_s, a).exec();
        for (int b = 0; b < 5; ++b, ++inf) {
            SqlStatement(db, u"INSERT INTO DAM_INDV_FCLT (INDV_FCLT_ID, FCLT_ID, CMPX_FCLT_ID, INDV_FCLT_NAME, INDV_FCLT_INDEX, MANUAL_FLAG) VALUES (:A, :F, :P, :N, :I, 0)"_s)
                .bind(u":A"_s, inf).bind(u":F"_s, facilityId).bind(u":P"_s, cf).bind(u":N"_s, u"개별시설 %1"_s.arg(b)).bind(u":I"_s, b).exec();
            for (int c = 0; c < 10; ++c, ++cm) {
                SqlStatement(db, u"INSERT INTO DAM_CMPX_SECTION (CMPX_SECTION_ID, FCLT_ID, INDV_FCLT_ID, CMPX_SECTION_NAME, CMPX_SECTION_INDEX) VALUES (:A, :F, :P, :N, :I)"_s)
                    .bind(u":A"_s, cm).bind(u":F"_s, facilityId).bind(u":P"_s, inf).bind(u":N"_s, u"복합부재 %1"_s.arg(c)).bind(u":I"_s, c).exec();
                // Integer division spreads the members evenly: 1,000 / 500 gives 2 blocks per
                // complex member, 10,000 / 500 gives 20. A count that is no multiple of 500 is
                // rounded down, so 1,250 would also insert only 1,000.
                for (int d = 0; d < members / complexMembers; ++d, ++im) {
                    SqlStatement(db, u"INSERT INTO DAM_INDV_SECTION (INDV_SECTION_ID, FCLT_ID, CMPX_SECTION_ID, INDV_SECTION_NAME, INDV_SECTION_INDEX, DRAWING_FILE) VALUES (:A, :F, :P, :N, :I, :D)"_s)
                        .bind(u":A"_s, im).bind(u":F"_s, facilityId).bind(u":P"_s, cm).bind(u":N"_s, u"블록 %1"_s.arg(d))
                        .bind(u":I"_s, d).bind(u":D"_s, u"%1.gab"_s.arg(im)).exec();
                }
            }
        }
    }
    transaction.commit();
}

// Takes the fastest of three loads, the one least disturbed by other work on the machine. The
// widget is reused, so every load but the very first starts from a tree that was loaded before.
double loadSeconds(const QSqlDatabase& db, FacilityTreeWidget& tree)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Id and name must match what insertFacility stored.
        tree.loadFacility(db, 0, u"벤치 댐"_s);
        best = std::min(best, timer.nsecsElapsed() / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to come before the QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Separate databases let both facilities use id 0 and number their rows from 0.
    tavo::test::ScratchDb small(u"sqlite"_s);
    tavo::test::ScratchDb large(u"sqlite"_s);
    insertFacility(small.db(), 0, 1000);
    insertFacility(large.db(), 0, 10000);
    FacilityTreeWidget tree;
    const double t1 = loadSeconds(small.db(), tree);
    const double t10 = loadSeconds(large.db(), tree);
    std::printf("tree load, 1,000 members:  %.4f s\n", t1);
    std::printf("tree load, 10,000 members: %.4f s\n", t10);
    std::printf("ratio 10,000 / 1,000: %.2f (linear growth gives about 10)\n", t10 / t1);
    return 0;
}
