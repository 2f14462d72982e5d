#include "reports/ReportEngine.h"

#include "common/NumberFormat.h"
#include "db/SqlStatement.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

constexpr double ThinRuleMm = 0.2;
constexpr double HeavyRuleMm = 2 * ThinRuleMm;
// Rounding of band heights that add up to the page exactly.
constexpr double Tolerance = 1e-6;

} // namespace

// --- ReportData ---

void ReportData::clear()
{
    m_columns.clear();
    m_rows.clear();
    m_sums.clear();
}

void ReportData::setColumns(const QStringList& columns)
{
    m_columns = columns;
    m_rows.clear();
    m_sums.clear();
}

void ReportData::addRow(QVariantList values)
{
    m_rows.push_back(std::move(values));
    m_sums.clear();
}

int ReportData::column(const QString& name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant ReportData::value(int row, const QString& column) const
{
    const int c = this->column(column);
    if (row < 0 || row >= rowCount() || c < 0)
        return {};
    const QVariantList& values = m_rows[size_t(row)];
    return c < values.size() ? values.at(c) : QVariant();
}

QString ReportData::text(int row, const QString& column) const
{
    const QVariant v = value(row, column);
    return v.isNull() ? QString() : v.toString();
}

double ReportData::sum(const QString& column) const
{
    const int c = this->column(column);
    for (const auto& [sumColumn, total] : m_sums) {
        if (sumColumn == c)
            return total;
    }
    double total = 0;
    if (c >= 0) {
        for (const QVariantList& values : m_rows) {
            if (c < values.size())
                total += values.at(c).toDouble();
        }
    }
    m_sums.emplace_back(c, total);
    return total;
}

// --- text sources ---

ReportTextSource fixedText(const QString& text)
{
    return [text](const ReportContext&) { return text; };
}

ReportTextSource fieldText(const QString& column, const QString& mask)
{
    return [column, mask](const ReportContext& context) {
        if (!context.data || context.row < 0)
            return QString();
        if (mask.isEmpty())
            return context.data->text(context.row, column);
        const QVariant v = context.data->value(context.row, column);
        return v.isNull() ? QString() : formatNumber(v.toDouble(), mask);
    };
}

ReportTextSource sumText(const QString& column, const QString& mask)
{
    return [column, mask](const ReportContext& context) {
        const double total = context.data ? context.data->sum(column) : 0.0;
        return mask.isEmpty() ? generalFormat(total) : formatNumber(total, mask);
    };
}

// --- bands ---

ReportBand& ReportBand::text(double left, double right, double top, double height,
                             ReportAlign align, const ReportFont& font, ReportTextSource source,
                             bool clip)
{
    texts.push_back({left, right, top, height, align, font, std::move(source), clip});
    return *this;
}

ReportBand& ReportBand::hline(double x1, double x2, double y, RuleWeight weight,
                              std::function<bool()> when)
{
    rules.push_back({x1, y, x2, y, weight, std::move(when)});
    return *this;
}

ReportBand& ReportBand::vline(double x, double y1, double y2, RuleWeight weight)
{
    rules.push_back({x, y1, x, y2, weight, {}});
    return *this;
}

// --- query ---

ReportQuery::ReportQuery(const QString& fixedText, const QStringList& columns)
    : m_lines{fixedText}, m_columns(columns)
{}

void ReportQuery::addLine(const QString& line)
{
    m_lines << line;
}

void ReportQuery::setParam(const QString& name, int value)
{
    for (auto& [param, bound] : m_params) {
        if (param == name) {
            bound = value;
            return;
        }
    }
    m_params.emplace_back(name, value);
}

QString ReportQuery::text() const
{
    return m_lines.join(u'\n');
}

void ReportQuery::open(const QSqlDatabase& db, ReportData& data) const
{
    SqlStatement statement(db, text());
    for (const auto& [name, value] : m_params)
        statement.bind(u':' + name, value);
    statement.exec();
    data.setColumns(m_columns);
    while (statement.next()) {
        QVariantList values;
        values.reserve(m_columns.size());
        for (const QString& column : m_columns)
            values << statement.value(column);
        data.addRow(std::move(values));
    }
}

// --- report ---

void Report::open(const QSqlDatabase& db)
{
    close();
    m_query.open(db, m_data);
    m_open = true;
    opened();
}

void Report::close()
{
    m_data.setColumns(m_query.columns());
    m_open = false;
}

// --- rendering ---

namespace {

class PageWriter
{
public:
    PageWriter(QPainter& painter, QPagedPaintDevice& device, QPointF originMm)
        : m_painter(painter), m_device(device), m_origin(originMm)
    {
        m_dotsX = painter.device()->logicalDpiX() / 25.4;
        m_dotsY = painter.device()->logicalDpiY() / 25.4;
    }

    int pages() const { return m_pages; }

    void newPage()
    {
        if (m_pages > 0)
            m_device.newPage();
        ++m_pages;
    }

    void drawBand(const ReportBand& band, double top, const ReportContext& context)
    {
        if (band.beforePrint)
            band.beforePrint(context);
        for (const ReportRule& rule : band.rules) {
            if (!rule.when || rule.when())
                drawRule(rule.x1, top + rule.y1, rule.x2, top + rule.y2, rule.weight);
        }
        for (const ReportText& text : band.texts)
            drawText(text, top, context);
        if (band.afterPrint)
            band.afterPrint(context);
    }

    void drawRule(double x1, double y1, double x2, double y2, RuleWeight weight)
    {
        QPen pen(Qt::black);
        pen.setWidthF((weight == RuleWeight::Heavy ? HeavyRuleMm : ThinRuleMm) * m_dotsX);
        // Square ends reach half a width past the end point, so rules meet at corners.
        pen.setCapStyle(Qt::SquareCap);
        m_painter.setPen(pen);
        m_painter.drawLine(point(x1, y1), point(x2, y2));
    }

private:
    QPointF point(double x, double y) const
    {
        return {(m_origin.x() + x) * m_dotsX, (m_origin.y() + y) * m_dotsY};
    }

    void drawText(const ReportText& text, double top, const ReportContext& context)
    {
        const QString value = text.source ? text.source(context) : QString();
        if (value.isEmpty())
            return;
        QFont font(text.font.family);
        font.setPointSizeF(text.font.pointSize);
        font.setBold(text.font.bold);
        m_painter.setFont(font);
        m_painter.setPen(text.font.color);
        const QRectF rect(point(text.left, top + text.top),
                          point(text.right, top + text.top + text.height));
        int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextIncludeTrailingSpaces;
        switch (text.align) {
        case ReportAlign::Left:
            flags |= Qt::AlignLeft;
            break;
        case ReportAlign::Center:
            flags |= Qt::AlignHCenter;
            break;
        case ReportAlign::Right:
            flags |= Qt::AlignRight;
            break;
        }
        if (!text.clip) {
            m_painter.drawText(rect, flags | Qt::TextDontClip, value);
            return;
        }
        m_painter.save();
        m_painter.setClipRect(rect);
        m_painter.drawText(rect, flags, value);
        m_painter.restore();
    }

    QPainter& m_painter;
    QPagedPaintDevice& m_device;
    QPointF m_origin;
    double m_dotsX = 1;
    double m_dotsY = 1;
    int m_pages = 0;
};

void renderReport(Report& report, PageWriter& writer)
{
    report.beginGeneration();
    const ReportLayout& layout = report.layout();
    ReportContext context{&report.data(), -1};
    const double footerTop = ReportPage::PrintableHeight - layout.pageFooter.height;
    double y = 0;
    bool firstPage = true;
    bool rowsOnPage = false;

    const auto startPage = [&] {
        writer.newPage();
        y = 0;
        context.row = -1;
        writer.drawBand(layout.pageHeader, y, context);
        y += layout.pageHeader.height;
        if (firstPage) {
            writer.drawBand(layout.title, y, context);
            y += layout.title.height;
            firstPage = false;
        }
        writer.drawBand(layout.columnHeader, y, context);
        y += layout.columnHeader.height;
        rowsOnPage = false;
    };
    const auto finishPage = [&](bool lastPage) {
        if (lastPage && !layout.footerOnLastPage)
            return;
        context.row = -1;
        if (footerTop > y + Tolerance) {
            for (const FrameRule& rule : layout.frame)
                writer.drawRule(rule.x, y, rule.x, footerTop, rule.weight);
        }
        writer.drawBand(layout.pageFooter, footerTop, context);
    };
    const auto room = [&](double height) { return y + height <= footerTop + Tolerance; };

    startPage();
    const int rows = report.data().rowCount();
    for (int row = 0; row < rows; ++row) {
        // A page always takes at least one row, however tall the bands are.
        if (rowsOnPage && !room(layout.detail.height)) {
            finishPage(false);
            startPage();
        }
        context.row = row;
        writer.drawBand(layout.detail, y, context);
        y += layout.detail.height;
        rowsOnPage = true;
    }
    if (!layout.summary.isEmpty()) {
        if (rowsOnPage && !room(layout.summary.height)) {
            finishPage(false);
            startPage();
        }
        context.row = -1;
        writer.drawBand(layout.summary, y, context);
        y += layout.summary.height;
    }
    finishPage(true);
}

} // namespace

int renderReports(const std::vector<Report*>& reports, QPagedPaintDevice& device)
{
    using namespace ReportPage;
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(Margin, Margin, Margin, Margin),
                                     QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A printer may keep wider margins than asked for; the painter's origin is
    // then its own, and the pages are shifted back onto the 10 mm grid.
    const QMarginsF margins = device.pageLayout().margins(QPageLayout::Millimeter);
    PageWriter writer(painter, device, QPointF(Margin - margins.left(), Margin - margins.top()));
    for (Report* report : reports) {
        if (report)
            renderReport(*report, writer);
    }
    painter.end();
    return writer.pages();
}

bool writeReportPdf(const std::vector<Report*>& reports, const QString& path, int* pages)
{
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return false;
    }
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setCreator(u"TAVO"_s);
    const int drawn = renderReports(reports, writer);
    if (pages)
        *pages = drawn;
    if (drawn == 0)
        QFile::remove(path);
    return drawn > 0;
}

} // namespace tavo
