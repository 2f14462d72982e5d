// Writes the inspection report book of synthetic dams of 1,000 and 10,000
// individual members, evaluated through all six steps, and prints pages a
// second and the growth from the small to the large dam: time, pages and the
// time a page takes, which stays the same when the book grows linearly.
// Then the small dam once more with a dam name of 1,000,000 characters and
// member names of 20,000: its time against the plain book's.
#include "common/Fonts.h"
#include "db/SqlStatement.h"
#include "reference/DemoDam.h"
#include "reports/EvaluationBook.h"
#include "support/EvaluatedDam.h"
#include "support/TestDb.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h> // peak memory; this benchmark runs on Linux

using namespace Qt::StringLiterals;

namespace {

struct Measure
{
    int pages = 0;
    double seconds = 0;
    qint64 bytes = 0;
    long peakBeforeKb = 0;
    long peakKb = 0;
};

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss; // kilobytes on Linux
}

Measure measure(int members, bool longNames = false)
{
    Measure m;
    tavo::test::ScratchDb scratch(u"sqlite"_s);
    const QSqlDatabase db = scratch.db();
    const auto dam = tavo::createDemoDam(db, {members, 7});
    const int insp = 1;
    if (!tavo::test::evaluateFacility(db, dam.facilityId, insp))
        std::printf("warning: the evaluation of %d members did not run through\n", members);
    if (longNames) {
        tavo::SqlStatement(db, u"UPDATE FCLT_INFO SET FCLT_NAME = :N"_s)
            .bind(u":N"_s, QString(u"가람댐 "_s).repeated(250000))
            .exec();
        tavo::SqlStatement(db, u"UPDATE DAM_INDV_SECTION SET INDV_SECTION_NAME = "
                               "INDV_SECTION_NAME || :N"_s)
            .bind(u":N"_s, QString(u" 상류면 균열"_s).repeated(20000 / 7))
            .exec();
    }

    m.peakBeforeKb = peakKb();
    QTemporaryDir dir;
    tavo::BookOptions options;
    options.outputPath = dir.filePath(u"book.pdf"_s);
    QElapsedTimer timer;
    timer.start();
    const tavo::BookResult result = tavo::writeEvaluationBook(db, dam.facilityId, insp, options);
    m.seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!result.ok()) {
        std::printf("the book of %d members failed: %s\n", members, qPrintable(result.reason));
        return m;
    }
    m.pages = result.pages;
    m.bytes = QFileInfo(options.outputPath).size();
    m.peakKb = peakKb();
    return m;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    tavo::installKoreanFontSubstitutes();
    const Measure small = measure(1000);
    const Measure large = measure(10000);
    if (small.pages == 0 || large.pages == 0)
        return 1;
    std::printf("%-28s %12s %12s %8s\n", "", "1,000", "10,000", "growth");
    std::printf("%-28s %12d %12d %8.2f\n", "pages", small.pages, large.pages,
                double(large.pages) / small.pages);
    std::printf("%-28s %11.2fs %11.2fs %8.2f\n", "book", small.seconds, large.seconds,
                large.seconds / small.seconds);
    std::printf("%-28s %12.0f %12.0f\n", "pages a second", small.pages / small.seconds,
                large.pages / large.seconds);
    const double perPageSmall = small.seconds / small.pages;
    const double perPageLarge = large.seconds / large.pages;
    std::printf("%-28s %10.2fms %10.2fms %8.2f\n", "time a page takes", perPageSmall * 1e3,
                perPageLarge * 1e3, perPageLarge / perPageSmall);
    std::printf("%-28s %11.1fM %11.1fM\n", "file size", small.bytes / 1e6, large.bytes / 1e6);
    std::printf("peak memory of the process: %.0f MB before the 10,000 book, %.0f MB after it\n",
                large.peakBeforeKb / 1024.0, large.peakKb / 1024.0);
    std::printf("linear growth gives the same time a page takes (ratio about 1)\n");
    const Measure longNames = measure(1000, true);
    if (longNames.pages == 0)
        return 1;
    std::printf("1,000 members with a dam name of 1,000,000 characters and member names of "
                "20,000: %d pages in %.2fs, %.2fx the plain book's time\n",
                longNames.pages, longNames.seconds, longNames.seconds / small.seconds);
    return 0;
}
