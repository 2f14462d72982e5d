// Exports synthetic facilities of 10,000 and 30,000 individual members, their
// evaluation generated through all six steps, and prints the times, the
// growth from the small to the large facility, and the ratio against the
// floor: libxlsxwriter writing the same number of cells, sheet by sheet and of
// the same kinds, straight into a new workbook in this process. The peak
// memory of each export and of the floor is measured from the process's
// resident memory just before it (Linux resets the high-water mark on
// request), so what the facility and its database take is left out.
#include "common/FacilityTree.h"
#include "db/SqlStatement.h"
#include "evaluation/BatchCalc.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"
#include "export/ExcelExport.h"
#include "reference/DemoDam.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <QFile>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace {

struct Measure
{
    double seconds = 0;
    double floor = 0;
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

// Runs work and gives the peak resident memory it added, in MB.
double peakOf(const std::function<void()>& work)
{
    QFile clear(u"/proc/self/clear_refs"_s);
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5"); // resets VmHWM to the present size
    clear.close();
    const long before = statusKb("VmRSS:");
    work();
    return double(statusKb("VmHWM:") - before) / 1024.0;
}

double seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Steps 2 to 4 by batch as bench_batch runs them, then the page saves of
// steps 4 to 6 that write the rows of steps 5 and 6.
void evaluate(const QSqlDatabase& db, int facilityId, int insp)
{
    const auto factors = tavo::loadGradeFactors(db, facilityId);
    tavo::StepStatus status = tavo::recountStepStatus(db, facilityId, insp);
    tavo::EvalContext context{3, -1, facilityId, insp};
    tavo::runBatchCalculation(db, context, factors, status);
    context.nodeLevel = 2;
    tavo::runBatchCalculation(db, context, factors, status);
    tavo::SqlStatement(db, u"UPDATE DAM_EVAL_INDV_SECTION SET ADJUST_CFNT = 1, PRIORITY = 10, "
                           "EVAL_CAL_VALUE = 10, EVAL_CAL_VALUE2 = 10 * EVAL_INDEX"_s)
        .exec();
    context.nodeLevel = 1;
    tavo::runBatchCalculation(db, context, factors, status);
    if (!status.step4)
        std::printf("warning: the step-4 batch did not run\n");

    const auto tree = tavo::loadFacilityTree(db, facilityId, QString());
    for (const tavo::FacilityTreeRow& node : tree) {
        if (node.data.level != Level::IndividualFacility)
            continue;
        std::vector<TCmxpSctnEvalResult> records;
        tavo::Step4Table table = tavo::loadStep4(db, node.data.id, insp, records);
        for (tavo::Step4Row& row : table.rows) {
            row.length = 12.5;
            tavo::applyRowValue(row);
        }
        table.items = {{u"활동"_s, u"B"_s, 4.0}, {u"전도"_s, u"A"_s, 5.0}};
        const tavo::Step4Results results = tavo::computeStep4(table);
        tavo::saveStep4(db, node.data.id, node.data.name, insp, table, results.comprehensive.ec,
                        results.comprehensive.grade);
    }
    for (const tavo::FacilityTreeRow& node : tree) {
        if (node.data.level != Level::ComplexFacility)
            continue;
        tavo::Step5Table table = tavo::loadStep5(db, node.data.id, insp);
        for (tavo::Step5Row& row : table.rows) {
            row.a = 1;
            row.w = 25;
            tavo::applyStep5RowValues(row);
        }
        const auto result = tavo::computeStep5Result(table.rows);
        tavo::saveStep5(db, facilityId, node.data, insp, table, result.value, result.grade);
    }
    tavo::Step6Table table = tavo::loadStep6(db, facilityId, insp);
    for (tavo::Step6Row& row : table.rows) {
        row.a = 1;
        row.w = 50;
        tavo::applyStep6RowValues(row);
    }
    tavo::saveStep6(db, facilityId, insp, table);
}

// The same cells as the export wrote, written with libxlsxwriter: per sheet
// as many texts (from a pool of names, as the tables repeat their captions
// and names), numbers and formatted blanks, eight to a row.
double floorSeconds(const tavo::ExcelExportResult& cells, const QString& path)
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
    evaluate(db, dam.facilityId, insp);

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
    const Measure small = measure(10000);
    const Measure large = measure(30000);
    std::printf("%-30s %12s %12s %8s\n", "", "10,000", "30,000", "growth");
    std::printf("%-30s %12lld %12lld %8.2f\n", "cells written", small.cells, large.cells,
                double(large.cells) / double(small.cells));
    std::printf("%-30s %11.1fM %11.1fM\n", "workbook size", small.bytes / 1e6, large.bytes / 1e6);
    const auto line = [](const char* name, double a, double b) {
        std::printf("%-30s %11.3fs %11.3fs %8.2f\n", name, a, b, b / a);
    };
    line("export", small.seconds, large.seconds);
    line("floor: libxlsxwriter", small.floor, large.floor);
    std::printf("%-30s %11.0fM %11.0fM %8.2f\n", "peak memory: export", small.peakMb,
                large.peakMb, large.peakMb / small.peakMb);
    std::printf("%-30s %11.0fM %11.0fM %8.2f\n", "peak memory: floor", small.floorPeakMb,
                large.floorPeakMb, large.floorPeakMb / small.floorPeakMb);
    std::printf("export against the floor: %.2f (10,000)  %.2f (30,000)\n",
                small.seconds / small.floor, large.seconds / large.floor);
    std::printf("required: peak memory at 30,000 under 150 MB, at most 1.3 against the floor, "
                "growth from 10,000 to 30,000 at most 3.3\n");
    return 0;
}
