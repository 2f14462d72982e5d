// Writes the step-1 report of a member with 100 and with 1,000 defects to PDF
// and prints pages per second and the ratio of the times.
#include "common/Fonts.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "reports/ReportDispatch.h"
#include "support/Fixtures.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Zero pages is the mark of a failed run, which main tests for.
struct Timing
{
    int pages = 0;
    double seconds = 0;
};

// One member of the sample facility with count defects in its first inspection time.
Timing measure(int count, const QString& pdf)
{
    // A fresh database per call, so the 1,000 defects do not come on top of the 100.
    tavo::test::ScratchDb scratch(u"sqlite"_s);
    const QSqlDatabase db = scratch.db();
    const tavo::test::SampleFacility f = tavo::test::insertSampleFacility(db);
    const int member = f.individualMembers.at(0);
    const int insp = f.inspectionTimes.at(0);
    {
        tavo::Transaction transaction(db);
        tavo::SqlStatement insert(
            db,
            u"INSERT INTO DEFECT_LIST (DEFECT_ID, DEFECT_TYPE_ID, DEFECT_INDEX, INSP_TIME_ID, DRAWING_ID, DEFECT_WIDTH, DEFECT_HEIGHT, DEFECT_DESC, INPUT_DATE, EVAL_DEGREE, FIXED_COMPLETE) VALUES (:ID, 7, :I, :T, :M, :W, :H, :D, 'm', 'c', 'N')"_s);
        // The sample already holds one defect of the member.
        for (int i = 1; i < count; ++i) {
            // "B" and 17 digits make 18 characters, as long as the sample's own defect ids, and
            // the letter keeps the two kinds from colliding. Width and height cycle through small
            // values: i = 73 gives 0.1 * 23 = 2.3 and 0.05 * 13 = 0.65.
            insert.bind(u":ID"_s, u"B%1"_s.arg(i, 17, 10, QChar(u'0')))
                .bind(u":I"_s, i)
                .bind(u":T"_s, insp)
                .bind(u":M"_s, member)
                .bind(u":W"_s, 0.1 * (i % 50))
                .bind(u":H"_s, 0.05 * (i % 20))
                .bind(u":D"_s, u"수평 균열 %1"_s.arg(i))
                .exec();
        }
        transaction.commit();
    }
    // Built by hand to stand for the sample's first individual member; level, id and name must fit
    // the row stored there.
    DamElementData node;
    node.level = Level::IndividualMember;
    node.id = member;
    node.name = u"상류면"_s;
    const tavo::ReportRequest request =
        tavo::loadedPageRequest(db, f.facilityId, insp, node, 0, {}, {});
    // Loading and preparing happen once, before any timer starts, so only the writing of the PDF
    // is measured.
    const tavo::PreparedReports prepared = tavo::prepareReports(db, request);

    Timing best{0, 1e9};
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        int pages = 0;
        // One failed run discards the earlier ones too: the empty Timing has 0 pages.
        if (!tavo::writeReportPdf(prepared.list(), pdf, &pages))
            return {};
        best.seconds = std::min(best.seconds, timer.nsecsElapsed() / 1e9);
        best.pages = pages;
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    tavo::installKoreanFontSubstitutes();
    QTemporaryDir dir;
    const Timing small = measure(100, dir.filePath(u"small.pdf"_s));
    const Timing large = measure(1000, dir.filePath(u"large.pdf"_s));
    // Must come before the output, which divides by the seconds and pages; both are 0 after a
    // failure.
    if (small.pages == 0 || large.pages == 0) {
        std::fprintf(stderr, "the reports could not be written\n");
        return 1;
    }
    std::printf("step-1 report, 100 rows:   %3d pages in %.3f s, %.1f pages/s\n", small.pages,
                small.seconds, small.pages / small.seconds);
    std::printf("step-1 report, 1,000 rows: %3d pages in %.3f s, %.1f pages/s\n", large.pages,
                large.seconds, large.pages / large.seconds);
    // The member's page count need not grow tenfold with its rows, so the time ratio is set
    // against the page ratio instead.
    std::printf("ratio 1,000 / 100 rows: %.2f (linear growth gives about %.1f, the page ratio)\n",
                large.seconds / small.seconds, double(large.pages) / small.pages);
    return 0;
}
