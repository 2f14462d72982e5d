#pragma once

#include <QColor>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QPagedPaintDevice;
class QPrinter;
class QPainter;

namespace tavo {

// A small banded report engine: a report is a data query and a set of bands
// (page header, title, column header, detail, summary, page footer) holding
// texts and rules placed in millimetres. It draws onto any paged device, so the
// same pages go to the print preview, a printer and a PDF file.

// Every table prints on A4 portrait with 10 mm margins; positions are
// millimetres from the top-left corner of the printable area.
namespace ReportPage {
constexpr double Width = 210.0;
constexpr double Height = 297.0;
constexpr double Margin = 10.0;
constexpr double PrintableWidth = Width - 2 * Margin;
constexpr double PrintableHeight = Height - 2 * Margin;
} // namespace ReportPage

enum class ReportAlign
{
    Left,
    Center,
    Right
};

enum class RuleWeight
{
    Thin,
    Heavy // twice the width of a thin rule
};

struct ReportFont
{
    QString family;
    double pointSize = 10;
    bool bold = false;
    QColor color = Qt::black;
};

// The rows a report prints, as its data query returned them.
class ReportData
{
public:
    void clear();
    void setColumns(const QStringList& columns);
    void addRow(QVariantList values);

    int rowCount() const { return int(m_rows.size()); }
    const QStringList& columns() const { return m_columns; }
    // Case-insensitive, as the database engines fold names differently; -1
    // when the column is not read.
    int column(const QString& name) const;
    QVariant value(int row, const QString& column) const;
    // The value in the database's text form, numbers with at most 15
    // significant digits on every engine (valueText()); empty for NULL.
    QString text(int row, const QString& column) const;
    // The sum of a column over all rows, computed once per column.
    double sum(const QString& column) const;

private:
    QStringList m_columns;
    std::vector<QVariantList> m_rows;
    mutable std::vector<std::pair<int, double>> m_sums;
};

// What an item is printed for: the data and, in the detail band, its row.
struct ReportContext
{
    const ReportData* data = nullptr;
    int row = -1;
};

using ReportTextSource = std::function<QString(const ReportContext&)>;

// A caption printed as it stands.
ReportTextSource fixedText(const QString& text);
// A column of the current row; with a display mask (",0.00;-,0.00") the value
// is formatted as a number, otherwise printed in the database's text form.
ReportTextSource fieldText(const QString& column, const QString& mask = {});
// The sum of a column over all rows, formatted with the mask or in the
// general number form.
ReportTextSource sumText(const QString& column, const QString& mask = {});

// How a text that is wider than its rectangle is printed. A text longer
// than its place can show at the smallest font (a page of lines at most)
// ends in "…"; what is cut off is never laid out, so any text costs a bounded
// amount of work.
enum class TextFit
{
    Shrink, // one line, in a smaller font
    Wrap,   // further lines; the band grows by what they need
    // Wrapped in full where the band first prints, in a font shrunk to no
    // less than about two thirds of its own, and continued on the following
    // pages when the page cannot hold it; wherever the band prints again, one
    // line whose end is replaced by "…". For long lists that a page header
    // repeats.
    WrapOnce
};

// A text in the rectangle [left, right] x [top, top + height] of its band,
// centred vertically. Blanks are printed as given, trailing ones included.
struct ReportText
{
    double left = 0;
    double right = 0;
    double top = 0;
    double height = 0;
    ReportAlign align = ReportAlign::Left;
    ReportFont font;
    ReportTextSource source;
    TextFit fit = TextFit::Shrink;
    // When set, a wrapped text breaks only after this separator (a list of
    // table numbers between its numbers), and a piece wider than the
    // rectangle takes a smaller font before it is broken inside.
    QString breakAt;
};

// A straight rule from (x1, y1) to (x2, y2) of its band; when is asked at
// print time and leaves the rule out when it answers false.
struct ReportRule
{
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    RuleWeight weight = RuleWeight::Thin;
    std::function<bool()> when;
};

// A band grows when one of its wrapping texts needs more lines: everything
// below that text's row moves down by what it needs, and rules that cross the
// row stretch with it.
struct ReportBand
{
    double height = 0;
    std::vector<ReportText> texts;
    std::vector<ReportRule> rules;
    // Run just before and just after the band is laid out for printing (once
    // per row for the detail band, once per report for the others).
    std::function<void(const ReportContext&)> beforePrint;
    std::function<void(const ReportContext&)> afterPrint;

    bool isEmpty() const { return height <= 0 && texts.empty() && rules.empty(); }

    ReportBand& text(double left, double right, double top, double height, ReportAlign align,
                     const ReportFont& font, ReportTextSource source,
                     TextFit fit = TextFit::Shrink, const QString& breakAt = {});
    ReportBand& hline(double x1, double x2, double y, RuleWeight weight = RuleWeight::Thin,
                      std::function<bool()> when = {});
    ReportBand& vline(double x, double y1, double y2, RuleWeight weight = RuleWeight::Thin);
};

// A vertical rule of the table frame, drawn on every page from the last band
// printed down to the page footer, so that the frame reaches the footer.
struct FrameRule
{
    double x = 0;
    RuleWeight weight = RuleWeight::Thin;
};

struct ReportLayout
{
    ReportBand pageHeader;   // top of every page
    ReportBand title;        // below the page header, on the report's first page only
    ReportBand columnHeader; // below them on every page (first in full, see TextFit::WrapOnce)
    ReportBand detail;       // once per row
    ReportBand summary;      // once after the last row
    ReportBand pageFooter;   // at the bottom of every page
    // When false, the report's last page has neither the page footer nor the
    // frame below the summary.
    bool footerOnLastPage = true;
    // "n / m" centred under the page footer of every page.
    bool pageNumbers = true;
    std::vector<FrameRule> frame;
};

// The data query of a report: its fixed text, the lines appended to it, the
// named parameters, and the columns read from each row.
class ReportQuery
{
public:
    ReportQuery() = default;
    ReportQuery(const QString& fixedText, const QStringList& columns);

    // Adds a line to the statement text.
    void addLine(const QString& line);
    // Sets the parameter ":name".
    void setParam(const QString& name, int value);
    // The fixed text and the appended lines, one per line.
    QString text() const;
    const QStringList& columns() const { return m_columns; }

    // Runs the statement and reads its rows into data. Throws DbError.
    void open(const QSqlDatabase& db, ReportData& data) const;

private:
    QStringList m_lines;
    QStringList m_columns;
    std::vector<std::pair<QString, int>> m_params;
};

// One report: a layout on one data query.
class Report
{
public:
    Report() = default;
    // Layouts point into their own slots.
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;
    virtual ~Report() = default;

    ReportLayout& layout() { return m_layout; }
    const ReportLayout& layout() const { return m_layout; }
    ReportQuery& query() { return m_query; }
    const ReportData& data() const { return m_data; }
    bool isOpen() const { return m_open; }

    // Runs the data query. Throws DbError (the report stays closed).
    void open(const QSqlDatabase& db);
    // Rows of the caller's instead of the query's; the report is then open.
    void setData(ReportData data);
    void close();

    // Called at the start of every generation of the pages: a preview and a
    // print started from it are two generations.
    virtual void beginGeneration() {}

protected:
    // Called after the query has been opened.
    virtual void opened() {}

private:
    ReportLayout m_layout;
    ReportQuery m_query;
    ReportData m_data;
    bool m_open = false;
};

// The page numbers printed as "n / m": the first page drawn is number first,
// and m is total, or the last number drawn when total is 0. A document made
// of several drawings numbers over its whole length by giving each drawing
// its offset and the document's total.
struct PageNumbering
{
    int first = 1;
    int total = 0;
};

// The pages of reports, laid out once: every text measured, wrapped or shrunk,
// every band placed on its page. Drawing them afterwards only paints. Reports
// are laid out one after another, each from a new page; a closed report has
// no rows. Laying out runs the reports' generation hooks and reads their
// slots, so the reports must stay alive and unchanged until drawn.
class ReportPages
{
public:
    ReportPages();
    explicit ReportPages(const std::vector<Report*>& reports);
    ReportPages(ReportPages&&) noexcept;
    ReportPages& operator=(ReportPages&&) noexcept;
    ~ReportPages();

    // The reports laid out as one flow, as a book prints them: a report
    // begins below the one before, on its last page, when its title, column
    // header and first three rows (all of them when fewer) fit there, and the
    // last page of a report ends with its page footer right below its rows.
    // continueAt is where the page before these pages (the caller's, drawn
    // already) has room left below its printing, 0 for none: the first
    // report may begin there.
    static ReportPages flow(const std::vector<Report*>& reports, double continueAt = 0);
    // In a flow: whether the first page is the page before, which render()
    // then draws onto without a new page or a second page number.
    bool continuesPage() const;
    // In a flow: where the printing of the last page ends, the continueAt of
    // the next flow.
    double end() const;

    // Lays out more reports after those already added.
    void add(const std::vector<Report*>& reports);
    // Moves the pages of other after these.
    void append(ReportPages&& other);

    int count() const;
    // The index (from 0) of the first page of the i-th report added.
    int firstPageOf(int report) const;
    int reportCount() const;

    // Draws every page onto device, whose page layout is set to A4 portrait
    // with 10 mm margins first. Returns the number of pages drawn (0 when the
    // device cannot be painted on).
    int render(QPagedPaintDevice& device, const PageNumbering& numbering = {}) const;
    // Draws every page with painter, which paints on device, whose page
    // layout setReportPageLayout() has set: the first page on the device's
    // current page unless newPage, every further one on a new page. For a
    // document drawn in parts, with pages of its own between them.
    int render(QPainter& painter, QPagedPaintDevice& device, const PageNumbering& numbering,
               bool newPage) const;

    struct Data;

private:
    std::unique_ptr<Data> d;
};

// A4 portrait with 10 mm margins, the page every report is laid out on.
void setReportPageLayout(QPagedPaintDevice& device);

// Lays out the reports and draws them onto device, numbered over all of them.
int renderReports(const std::vector<Report*>& reports, QPagedPaintDevice& device,
                  const PageNumbering& numbering = {});

// Writes the reports into a PDF file, which appears complete or not at all
// (writeFileAtomically). False with the reason in *error when it cannot be
// written or no page was drawn.
bool writeReportPdf(const std::vector<Report*>& reports, const QString& path,
                    int* pages = nullptr, QString* error = nullptr);

// Prints the reports on printer; a printer set to write a PDF file writes it
// through writeReportPdf. False when nothing was printed; when that PDF file
// could not be written, with the reason in *fileError.
bool printReports(const std::vector<Report*>& reports, QPrinter& printer,
                  QString* fileError = nullptr);

} // namespace tavo
