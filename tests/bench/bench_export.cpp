// Exports synthetic facilities of 10,000 and 30,000 individual members, their
// evaluation generated through all six steps, and prints the times, the
// growth from the small to the large facility, and the ratio against the
// floor: libxlsxwriter writing the same number of cells, sheet by sheet and of
// the same kinds, straight into a new workbook in this process. The peak
// memory of each export and of the floor is measured from the process's
// resident memory just before it (Linux resets the high-water mark on
// request), so what the facility and its database take is left out. Times
// are given as elapsed and as processor time: on a machine shared with other
// work the elapsed times of export and floor are stretched unevenly.
//
// "bench_export N" measures one facility of N members only (for profiling).
#include "export/ExcelExport.h"
#include "reference/DemoDam.h"
#include "support/EvaluatedDam.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

struct Times
{
    double elapsed = 0;
    double cpu = 0; // processor time of the process
};

struct Measure
{
    Times seconds;
    Times floor;
    qint64 cells = 0;
    qint64 bytes = 0;
    double peakMb = 0;      // the export's own peak above what the process held before it
    double floorPeakMb = 0; // the same for the floor
};

// The resident memory of the process in kB: its high-water mark, or now.
long statusKb(const char* field)
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Runs work and gives the peak resident memory it added, in MB. Memory freed
// before is handed back to the system first: left with the allocator, it
// would be reused unseen and hide what the work takes.
double peakOf(const std::function<void()>& work)
{
    malloc_trim(0);
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets VmHWM to the present size
    clear.close();
    const long before = statusKb("VmRSS:");
    work();
    return double(statusKb("VmHWM:") - before) / 1024.0;
}

Times seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    const std::clock_t cpu = std::clock();
    timer.start();
    work();
    return {double(timer.nsecsElapsed()) / 1e9, double(std::clock() - cpu) / CLOCKS_PER_SEC};
}

// The same cells as the export wrote, written with libxlsxwriter: per sheet
// as many texts (from a pool of names, as the tables repeat their captions
// and names), numbers and formatted blanks, eight to a row.
Times floorSeconds(const tavo::ExcelExportResult& cells, const QString& path)
{
    return seconds([&] {
        lxw_workbook* book = workbook_new(path.toLocal8Bit().constData());
        lxw_format* framed = workbook_add_format(book);
        format_set_border(framed, LXW_BORDER_THIN);
        std::vector<std::string> pool;
        for (int i = 0; i < 200; ++i)
            pool.push_back(QString(u"블록 %1 / 구간 %2"_s).arg(i).arg(i % 17).toStdString());
        for (size_t s = 0; s < 6; ++s) {
            lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
            qint64 n = 0;
            auto next = [&n](lxw_row_t& row, lxw_col_t& col) {
                row = lxw_row_t(n / 8);
                col = lxw_col_t(n % 8);
                ++n;
            };
            lxw_row_t row;
            lxw_col_t col;
            for (qint64 i = 0; i < cells.textCells[s]; ++i) {
                next(row, col);
                worksheet_write_string(sheet, row, col, pool[size_t(i % 200)].c_str(), framed);
            }
            for (qint64 i = 0; i < cells.numberCells[s]; ++i) {
                next(row, col);
                worksheet_write_number(sheet, row, col, double(i) * 0.37, framed);
            }
            for (qint64 i = 0; i < cells.blankCells[s]; ++i) {
                next(row, col);
                worksheet_write_blank(sheet, row, col, framed);
            }
        }
        workbook_close(book);
    });
}

Measure measure(int members)
{
    Measure m;
    tavo::test::ScratchDb scratch(u"sqlite"_s);
    const QSqlDatabase db = scratch.db();
    const auto dam = tavo::createDemoDam(db, {members, 7});
    const int insp = 1; // the later inspection time also lists unrepaired defects
    if (!tavo::test::evaluateFacility(db, dam.facilityId, insp))
        std::printf("warning: a batch calculation did not run\n");

    QTemporaryDir dir;
    tavo::ExcelExportOptions options;
    options.outputPath = dir.filePath(u"export.xlsx"_s);
    tavo::ExcelExportResult result;
    m.peakMb = peakOf([&] {
        m.seconds =
            seconds([&] { result = tavo::exportEvaluation(db, dam.facilityId, insp, options); });
    });
    if (!result.ok()) {
        std::printf("export failed: %s\n", qPrintable(result.reason));
        return m;
    }
    for (size_t s = 0; s < 6; ++s)
        m.cells += result.textCells[s] + result.numberCells[s] + result.blankCells[s];
    m.bytes = QFileInfo(options.outputPath).size();
    m.floorPeakMb =
        peakOf([&] { m.floor = floorSeconds(result, dir.filePath(u"floor.xlsx"_s)); });
    return m;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (!QFileInfo::exists(tavo::defaultTemplatePath())) {
        std::printf("no template at %s\n", qPrintable(tavo::defaultTemplatePath()));
        return 1;
    }
    if (argc > 1) {
        const int members = QString::fromLocal8Bit(argv[1]).toInt();
        const Measure m = measure(members);
        std::printf("%d members, %lld cells: export %.3fs (processor %.3fs), peak %.0fM; "
                    "floor %.3fs (processor %.3fs)\n",
                    members, m.cells, m.seconds.elapsed, m.seconds.cpu, m.peakMb, m.floor.elapsed,
                    m.floor.cpu);
        return 0;
    }
    const Measure small = measure(10000);
    const Measure large = measure(30000);
    std::printf("%-30s %12s %12s %8s\n", "", "10,000", "30,000", "growth");
    std::printf("%-30s %12lld %12lld %8.2f\n", "cells written", small.cells, large.cells,
                double(large.cells) / double(small.cells));
    std::printf("%-30s %11.1fM %11.1fM\n", "workbook size", small.bytes / 1e6, large.bytes / 1e6);
    const auto line = [](const char* name, double a, double b) {
        std::printf("%-30s %11.3fs %11.3fs %8.2f\n", name, a, b, b / a);
    };
    line("export", small.seconds.elapsed, large.seconds.elapsed);
    line("export, processor time", small.seconds.cpu, large.seconds.cpu);
    line("floor: libxlsxwriter", small.floor.elapsed, large.floor.elapsed);
    line("floor, processor time", small.floor.cpu, large.floor.cpu);
    std::printf("%-30s %11.0fM %11.0fM %8.2f\n", "peak memory: export", small.peakMb,
                large.peakMb, large.peakMb / small.peakMb);
    std::printf("%-30s %11.0fM %11.0fM %8.2f\n", "peak memory: floor", small.floorPeakMb,
                large.floorPeakMb, large.floorPeakMb / small.floorPeakMb);
    std::printf("export against the floor: %.2f (10,000)  %.2f (30,000); processor time %.2f  "
                "%.2f\n",
                small.seconds.elapsed / small.floor.elapsed,
                large.seconds.elapsed / large.floor.elapsed, small.seconds.cpu / small.floor.cpu,
                large.seconds.cpu / large.floor.cpu);
    std::printf("required: peak memory at 30,000 under 150 MB, at most 1.3 against the floor, "
                "growth from 10,000 to 30,000 at most 3.3\n");
    return 0;
}
