#include "reports/EvaluationBook.h"

#include "common/AtomicFile.h"
#include "common/CommonUtils.h"
#include "common/FacilityRecord.h"
#include "common/FacilityTree.h"
#include "db/DbError.h"
#include "evaluation/ConditionHistory.h"
#include "evaluation/GradeRules.h"
#include "evaluation/ResultFields.h"
#include "evaluation/Step6Table.h"
#include "evaluation/StepStatus.h"
#include "evaluation/Workspace.h"
#include "reference/InspTimes.h"
#include "reports/BookPrint.h"
#include "reports/HistoryChart.h"
#include "reports/ReportDispatch.h"

#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

struct Cancelled
{};

struct Failure
{
    QString reason;
};

// The tables of the book in print order: depth first through the member
// tree, an individual member's step 2 before its defect list.
std::vector<BookEntry> planEntries(const std::vector<FacilityTreeRow>& tree)
{
    std::vector<BookEntry> entries;
    for (const FacilityTreeRow& row : tree) {
        const int step = reportStep(row.data.level, 1);
        if (step == 0)
            continue;
        BookEntry entry;
        entry.node = row.data;
        entry.depth = row.data.level + 1;
        entry.step = step;
        entry.title = stepTableCaption(step);
        entries.push_back(entry);
        if (step == 2) {
            entry.step = 1;
            entry.title = stepTableCaption(1);
            entries.push_back(entry);
        }
    }
    return entries;
}

// Whether the tables print a row; the contents say "자료 없음" of a table
// that prints none. A printed step 1 lists the unrepaired defects carried
// over from earlier inspection times too, so a member with only those has a
// table.
bool printsRows(const PreparedReports& prepared)
{
    for (const auto& report : prepared.reports) {
        if (report->data().rowCount() > 0)
            return true;
    }
    return false;
}

// Where a table of the book begins: below the printing that ends at
// continueAt on the page before (0 for none), and whether it begins there.
struct Placement
{
    double continueAt = 0;
    bool continuesPage = false;
};

// The individual member's tab that shows the step's table.
int memberTab(int step)
{
    return step == 1 ? 0 : 1;
}

class BookWriter
{
public:
    BookWriter(const QSqlDatabase& db, int facilityId, int inspTimeId, const BookOptions& options)
        : m_db(db), m_facility(facilityId), m_insp(inspTimeId), m_options(options)
    {}

    BookResult run()
    {
        BookResult result;
        const std::optional<InspectionTimeData> inspection =
            loadInspectionTime(m_db, m_facility, m_insp);
        if (!inspection) {
            result.status = BookStatus::NoInspectionTime;
            return result;
        }
        FacilityInfoData record;
        loadFacilityRecord(m_db, m_facility, record);
        m_factors = loadGradeFactors(m_db, m_facility);
        m_status = recountStepStatus(m_db, m_facility, m_insp);
        std::vector<BookEntry> entries =
            planEntries(loadFacilityTree(m_db, m_facility, record.name));
        m_total = 2 * int(entries.size());

        // First where each table goes, so that the contents can name its page.
        // The tables follow one another as one flow: a small table begins on
        // the page where the one before it ends.
        bool anyRows = false;
        std::vector<Placement> placements(entries.size());
        int page = 0; // the last page so far, counted from the first table's
        double end = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            BookEntry& entry = entries[i];
            const ReportRequest request = requestOf(entry);
            entry.tableNo = request.texts.tableNo;
            if (request.gridRows > 0) {
                const PreparedReports prepared = prepareReports(m_db, request);
                if (printsRows(prepared)) {
                    const ReportPages pages = ReportPages::flow(prepared.list(), end);
                    entry.pages = pages.count();
                    entry.firstPage = pages.continuesPage() ? page : page + 1;
                    page = entry.firstPage + entry.pages - 1;
                    placements[i] = {end, pages.continuesPage()};
                    end = pages.end();
                    anyRows = true;
                }
            }
            tick();
        }
        if (!anyRows) {
            result.status = BookStatus::NothingToPrint;
            return result;
        }

        BookCoverPrint cover;
        fillCover(cover, *inspection);
        BookContentsPrint contents;
        contents.setEntries(entries);
        const int contentsPages = ReportPages({&contents}).count();
        const int before = 1 + contentsPages;
        for (BookEntry& entry : entries) {
            if (entry.pages > 0)
                entry.firstPage += before;
        }
        const int total = before + page;
        contents.setEntries(entries);

        // A cancel or a failure thrown while drawing leaves the file as it was.
        QString error;
        const bool written = writeFileAtomically(m_options.outputPath, [&](QIODevice& file) {
            QPdfWriter writer(&file);
            writer.setResolution(600);
            writer.setCreator(u"TAVO"_s);
            // The document's title is for file managers: a name of any length
            // takes at most a line of it.
            const auto brief = [](const QString& text) {
                return text.size() <= 100 ? text : text.left(99) + QChar(0x2026);
            };
            writer.setTitle(
                u"%1 %2 평가보고서"_s.arg(brief(record.name), brief(inspection->name)));
            setReportPageLayout(writer);
            QPainter painter;
            if (!painter.begin(&writer))
                return false;
            ReportPages({&cover}).render(painter, writer, {1, total}, false);
            drawCoverChart(painter, writer);
            ReportPages({&contents}).render(painter, writer, {2, total}, true);
            for (size_t i = 0; i < entries.size(); ++i) {
                const BookEntry& entry = entries[i];
                if (entry.pages > 0) {
                    const PreparedReports prepared = prepareReports(m_db, requestOf(entry));
                    const ReportPages pages =
                        ReportPages::flow(prepared.list(), placements[i].continueAt);
                    // Rows stored meanwhile by another user would shift every page after.
                    if (pages.count() != entry.pages ||
                        pages.continuesPage() != placements[i].continuesPage)
                        throw Failure{u"보고서를 만드는 동안 다른 사용자가 평가를 바꾸었습니다. 다시 출력하세요."_s};
                    pages.render(painter, writer, {entry.firstPage, total},
                                 !pages.continuesPage());
                }
                tick();
            }
            return painter.end();
        }, &error);
        if (!written)
            throw Failure{error};
        result.status = BookStatus::Done;
        result.pages = total;
        result.entries = std::move(entries);
        return result;
    }

private:
    ReportRequest requestOf(const BookEntry& entry) const
    {
        return loadedPageRequest(m_db, m_facility, m_insp, entry.node, memberTab(entry.step),
                                 m_factors, m_status);
    }

    void tick()
    {
        ++m_done;
        if (m_options.progress && !m_options.progress(std::min(m_done, m_total), m_total))
            throw Cancelled{};
    }

    void fillCover(BookCoverPrint& cover, const InspectionTimeData& inspection)
    {
        const FacilityHeader header = loadFacilityHeader(m_db, m_facility);
        cover.damName = header.name;
        cover.damType = header.typeName;
        cover.authority = header.manageAuthority;
        cover.address = header.address;
        cover.inspectionName = inspection.name;
        cover.inspectionType = inspection.typeName;
        cover.inspectionPeriod = dateDisplay(inspection.startDate.trimmed()) + u" ~ "_s +
                                 dateDisplay(inspection.endDate.trimmed());
        const WeightedMeanResult result =
            computeStep6Result(loadStep6(m_db, m_facility, m_insp).rows);
        cover.facilityIndex = result.computable ? indexFieldText(result.index).trimmed()
                                                : u"평가 전"_s;
        cover.facilityGrade = result.computable ? displayGrade(result.index) : u"평가 전"_s;
        cover.printDate = m_options.printDate.toString(u"yyyy.MM.dd"_s);
        m_history = loadConditionHistory(m_db, m_facility, Level::Facility, m_facility);
    }

    // The facility's index over the inspection times, once there are two.
    void drawCoverChart(QPainter& painter, QPagedPaintDevice& device) const
    {
        if (m_history.size() < 2)
            return;
        const double mm = device.logicalDpiX() / 25.4;
        const QMarginsF margins = device.pageLayout().margins(QPageLayout::Millimeter);
        const QRectF area = BookCoverPrint::chartArea();
        const QPointF origin(ReportPage::Margin - margins.left(),
                             ReportPage::Margin - margins.top());
        drawHistoryChart(painter,
                         QRectF((origin.x() + area.left()) * mm, (origin.y() + area.top()) * mm,
                                area.width() * mm, area.height() * mm),
                         mm, m_history, u"통합시설 종합평가지수 이력"_s);
    }

    QSqlDatabase m_db;
    int m_facility;
    int m_insp;
    const BookOptions& m_options;
    GradeFactors m_factors;
    StepStatus m_status;
    std::vector<HistoryPoint> m_history;
    int m_done = 0;
    int m_total = 0;
};

} // namespace

BookResult writeEvaluationBook(const QSqlDatabase& db, int facilityId, int inspTimeId,
                               const BookOptions& options)
{
    BookResult result;
    try {
        if (options.outputPath.isEmpty())
            throw Failure{u"저장할 파일이 지정되지 않았습니다"_s};
        return BookWriter(db, facilityId, inspTimeId, options).run();
    } catch (const Cancelled&) {
        result.status = BookStatus::Cancelled;
    } catch (const Failure& failure) {
        result.reason = failure.reason;
    } catch (const DbError& e) {
        result.reason = e.text();
    }
    return result;
}

QString bookFileName(const QString& damName, const QString& inspectionName)
{
    return fileNameSafe(damName.trimmed() + u'_' + inspectionName.trimmed() + u"_평가보고서"_s) +
           u".pdf"_s;
}

QString noDataText()
{
    return u"자료 없음"_s;
}

} // namespace tavo
