#include "reports/ReportEngine.h"

#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "db/SqlStatement.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <deque>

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
    return valueText(value(row, column));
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
                             TextFit fit, const QString& breakAt)
{
    texts.push_back({left, right, top, height, align, font, std::move(source), fit, breakAt});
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

void Report::setData(ReportData data)
{
    m_data = std::move(data);
    m_open = true;
    opened();
}

void Report::close()
{
    m_data.setColumns(m_query.columns());
    m_open = false;
}

// --- layout ---

namespace {

// Height of the strip under the page footer that holds "n / m".
constexpr double PageNumberHeight = 5.0;
// Room above and below the lines of a wrapped text.
constexpr double WrapPad = 0.8;
// The smallest font a text in a row is shrunk to before a wrapped one stops
// growing; texts outside the rows (names, table numbers, remarks) stay
// readable at no less than SmallestSlotPoints.
constexpr double SmallestPoints = 3.0;
constexpr double SmallestSlotPoints = 7.0;
// The narrowest advance of a printable character, in ems, for bounding the
// characters a place can show.
constexpr double NarrowestAdvance = 0.2;
// How many pages a list in a report's first column header may continue over.
constexpr double ListPages = 20;
// The most lines a name or a table number takes in a header or a list, and
// a text in a row.
constexpr int SlotLines = 6;
constexpr int RowLines = 10;
const QChar Ellipsis(0x2026);

// text cut to at most budget characters, never inside a surrogate pair.
QString truncated(const QString& text, qsizetype budget)
{
    if (text.size() <= budget)
        return text;
    qsizetype size = budget;
    if (size > 0 && text.at(size - 1).isHighSurrogate())
        --size;
    return text.left(size);
}

// Texts are measured at one fixed resolution, so that the preview, a printer
// and a PDF file break lines and pages at the same places.
class Measure
{
public:
    Measure() : m_device(1, 1, QImage::Format_Mono)
    {
        m_device.setDotsPerMeterX(int(DotsPerMm * 1000));
        m_device.setDotsPerMeterY(int(DotsPerMm * 1000));
    }

    QFont font(const ReportFont& f, double points) const
    {
        QFont font(f.family);
        font.setPointSizeF(points);
        font.setBold(f.bold);
        return font;
    }

    const QFontMetricsF& metrics(const QFont& font)
    {
        const QString key = font.key();
        for (auto& [k, m] : m_metrics) {
            if (k == key)
                return m;
        }
        m_metrics.emplace_back(key, QFontMetricsF(font, &m_device));
        return m_metrics.back().second;
    }

    double width(const QFont& font, const QString& text)
    {
        return metrics(font).horizontalAdvance(text) / DotsPerMm;
    }

    double lineHeight(const QFont& font) { return metrics(font).height() / DotsPerMm; }

    QString elided(const QFont& font, const QString& text, double width)
    {
        return metrics(font).elidedText(text, Qt::ElideRight, width * DotsPerMm);
    }

    // Breaks text into lines no wider than width millimetres, at blanks where
    // there are any, anywhere else otherwise.
    QStringList wrap(const QFont& font, const QString& text, double width)
    {
        QString laid = text;
        laid.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(laid, font, &m_device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width * DotsPerMm);
            QString part = text.mid(line.textStart(), line.textLength());
            while (part.endsWith(u'\n') || part.endsWith(QChar::LineSeparator))
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
        // The blanks a line was broken at are not printed; the last line keeps
        // its trailing blanks.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            while (lines[i].endsWith(u' '))
                lines[i].chop(1);
        }
        return lines;
    }

    // The items of a list, each ending in separator but the last, measured
    // once in font: a list is packed in several sizes while its band is
    // fitted, and its widths scale with the size.
    struct List
    {
        QStringList items;
        std::vector<double> widths;   // without the blanks after the separator
        std::vector<int> blanks;      // the blanks after the separator
        double points = 0;
        double blank = 0;             // the width of a blank
    };
    // An item longer than itemBudget characters is cut there.
    List measureList(const QFont& font, const QString& text, const QString& separator,
                     qsizetype itemBudget)
    {
        List list;
        list.points = font.pointSizeF();
        list.blank = width(font, u" "_s);
        for (qsizetype from = 0; from < text.size();) {
            const qsizetype at = text.indexOf(separator, from);
            const qsizetype end = at < 0 ? text.size() : at + separator.size();
            QString item = text.mid(from, end - from);
            from = end;
            if (item.size() > itemBudget) {
                const bool separated = item.endsWith(separator);
                item = truncated(item, itemBudget) + Ellipsis;
                if (separated)
                    item += separator;
            }
            int blanks = 0;
            while (blanks < item.size() && item.at(item.size() - 1 - blanks) == u' ')
                ++blanks;
            list.widths.push_back(width(font, QStringView(item).chopped(blanks).toString()));
            list.blanks.push_back(blanks);
            list.items << std::move(item);
        }
        return list;
    }

    // The list in lines of whole items in font. An item wider than width is
    // broken as wrap() breaks it, into itemLines lines at most, the last one
    // then ending in "…". *widest is the width of the widest item.
    QStringList packList(const List& list, const QFont& font, double width, int itemLines,
                         double* widest)
    {
        const auto shown = [](QString line) {
            while (line.endsWith(u' '))
                line.chop(1);
            return line;
        };
        // Scaled widths may be a little short of the measured ones.
        const double scale = font.pointSizeF() / list.points * 1.01;
        QStringList lines;
        QString line;
        double lineWidth = 0;
        *widest = 0;
        for (qsizetype i = 0; i < list.items.size(); ++i) {
            const double bare = list.widths[size_t(i)] * scale;
            *widest = std::max(*widest, bare);
            if (!line.isEmpty() && lineWidth + bare > width) {
                lines << shown(line);
                line.clear();
                lineWidth = 0;
            }
            if (line.isEmpty() && bare > width) {
                QStringList parts = wrap(font, shown(list.items.at(i)), width);
                if (parts.size() > itemLines) {
                    parts.resize(itemLines);
                    parts.last() = withEllipsis(font, parts.last(), width);
                }
                lines << parts;
                continue;
            }
            line += list.items.at(i);
            lineWidth += bare + list.blanks[size_t(i)] * list.blank * scale;
        }
        if (!line.isEmpty())
            lines << shown(line);
        return lines;
    }

    // line with "…" at its end, cut so that both fit width.
    QString withEllipsis(const QFont& font, const QString& line, double width)
    {
        const double mark = this->width(font, QString(Ellipsis));
        QString cut = elided(font, line, std::max(0.0, width - mark));
        if (cut.endsWith(Ellipsis))
            cut.chop(1);
        while (cut.endsWith(u' '))
            cut.chop(1);
        return cut + Ellipsis;
    }

private:
    static constexpr double DotsPerMm = 600 / 25.4;
    QImage m_device;
    std::vector<std::pair<QString, QFontMetricsF>> m_metrics;
};

struct PlacedText
{
    QRectF rect; // millimetres within the band
    QFont font;
    QColor color;
    ReportAlign align = ReportAlign::Left;
    QStringList lines;
    double lineHeight = 0;
};

struct PlacedRule
{
    QLineF line;
    RuleWeight weight = RuleWeight::Thin;
};

struct PlacedBand
{
    double height = 0;
    std::vector<PlacedText> texts;
    std::vector<PlacedRule> rules;
};

// How a band is fitted: the height it may grow to (beyond it wrapped texts
// take a smaller font, down to smallestPoints, and then lose their last lines
// to "…"), and whether it prints again on a later page, where its WrapOnce
// texts take one line.
struct BandFit
{
    double maxHeight = 0;
    bool continued = false;
    // No wrapped text is set smaller than this.
    double smallestPoints = SmallestPoints;
    // A band the following pages continue may grow to this height instead.
    double spillHeight = 0;
    // The most lines a Wrap text takes; 0 for as many as the height allows.
    int maxLines = 0;

    double limit() const { return std::max(maxHeight, spillHeight); }
};

// The most characters a place can show: lines of the narrowest characters
// in the font of points, as many lines as height holds (one at least, and
// no more than maxLines unless 0). What lies beyond is never measured, so a
// text of any length costs a bounded amount of work.
qsizetype characterBudget(double width, double height, double points, int maxLines = 0)
{
    const double em = points * 25.4 / 72;
    const double perLine = std::ceil(width / (NarrowestAdvance * em));
    double lines = std::max(1.0, std::floor(height / em));
    if (maxLines > 0)
        lines = std::min(lines, double(maxLines));
    return qsizetype(std::min(1e9, perLine * lines)) + 1;
}

// text on one line no wider than width: cut after the last separator (a
// blank without one) that leaves room for " …", or anywhere when there is none.
QString elidedAt(Measure& measure, const QFont& font, const QString& text, double width,
                 const QString& separator, bool longer)
{
    const QString cut = measure.elided(font, text, width);
    if (cut == text && !longer)
        return text;
    // The mark Qt put at the end of what fits.
    QString head = cut == text ? text : cut.left(cut.size() - 1);
    const QString at = separator.isEmpty() ? u" "_s : separator;
    const qsizetype blank = head.lastIndexOf(at);
    if (blank <= 0)
        return measure.withEllipsis(font, head, width);
    head.truncate(blank);
    return head.trimmed() + u" …"_s;
}

// A wrapped text laid out in one font.
struct WrappedLines
{
    QFont font;
    QStringList lines;
    double lineHeight = 0;
};

// The lines of text in the font of points: broken at blanks or, with a
// separator, only after separators. A piece between separators that is
// wider than the text's place takes a smaller font, down to floor, and is
// broken inside only when it is still too wide there. list keeps the
// measured items of such a text from the first call on.
WrappedLines wrapText(Measure& measure, const ReportText& text, const QString& value,
                      double points, double floor, Measure::List& list)
{
    const double width = text.right - text.left;
    WrappedLines out;
    out.font = measure.font(text.font, points);
    if (text.breakAt.isEmpty()) {
        out.lines = measure.width(out.font, value) <= width ? QStringList{value}
                                                             : measure.wrap(out.font, value, width);
    } else {
        if (list.items.isEmpty()) {
            list = measure.measureList(out.font, value, text.breakAt,
                                       characterBudget(width, 0, floor, SlotLines) * SlotLines);
        }
        double widest = 0;
        out.lines = measure.packList(list, out.font, width, SlotLines, &widest);
        if (widest > width && points > floor) {
            out.font = measure.font(text.font, std::max(floor, points * width / widest * 0.97));
            out.lines = measure.packList(list, out.font, width, SlotLines, &widest);
        }
    }
    out.lineHeight = measure.lineHeight(out.font);
    return out;
}

// The band as it prints for context: its texts read and fitted, its rules
// decided, grown for wrapped lines up to fit.maxHeight.
PlacedBand placeBand(const ReportBand& band, const ReportContext& context, const BandFit& fit,
                     Measure& measure)
{
    PlacedBand placed;
    // A band printed again was prepared when it first printed.
    if (band.beforePrint && !fit.continued)
        band.beforePrint(context);

    struct Item
    {
        const ReportText* text;
        QString value;
        bool wraps = false;   // may take further lines
        bool shrinks = false; // needs more than one line in its own font
        bool cut = false;     // longer than its place can show
        bool clipped = false; // lost lines to the band's room
        int maxLines = 0;
        Measure::List list;   // a list's items, measured once
    };
    std::vector<Item> items;
    items.reserve(band.texts.size());
    for (const ReportText& text : band.texts) {
        QString value = text.source ? text.source(context) : QString();
        if (value.isEmpty())
            continue;
        const bool wraps = text.fit == TextFit::Wrap ||
                           (text.fit == TextFit::WrapOnce && !fit.continued);
        // A text of a few lines at most keeps its own font (it cannot make the
        // band too tall); any other may shrink to the smallest.
        const int maxLines = text.fit == TextFit::Wrap ? fit.maxLines : 0;
        const qsizetype budget =
            wraps ? characterBudget(text.right - text.left, fit.limit() - band.height + text.height,
                                    maxLines > 0 ? text.font.pointSize : fit.smallestPoints,
                                    maxLines)
                  : characterBudget(text.right - text.left, 0,
                                    std::min(fit.smallestPoints, SmallestPoints));
        const bool cut = value.size() > budget;
        if (cut)
            value = truncated(value, budget);
        items.push_back({&text, std::move(value), wraps, false, cut, false, maxLines, {}});
    }

    // Wrapped texts first: each needs its lines' height; a row of the band
    // (texts ending at the same y) grows by the most one of its texts needs.
    // When the band is too tall, the texts of more than one line take a
    // smaller font.
    std::vector<PlacedText> texts(items.size());
    std::vector<std::pair<double, double>> growth; // bottom of a row, extra height
    const auto grow = [&] {
        growth.clear();
        for (size_t i = 0; i < items.size(); ++i) {
            const ReportText& text = *items[i].text;
            const PlacedText& out = texts[i];
            if (!items[i].wraps || out.lines.size() < 2)
                continue;
            const double need = out.lines.size() * out.lineHeight + WrapPad;
            if (need <= text.height)
                continue;
            const double bottom = text.top + text.height;
            auto row = std::find_if(growth.begin(), growth.end(), [&](const auto& g) {
                return std::abs(g.first - bottom) < Tolerance;
            });
            if (row == growth.end())
                growth.emplace_back(bottom, need - text.height);
            else
                row->second = std::max(row->second, need - text.height);
        }
        double total = band.height;
        for (const auto& g : growth)
            total += g.second;
        return total;
    };
    double scale = 1.0;
    double total = band.height;
    for (int attempt = 0;; ++attempt) {
        for (size_t i = 0; i < items.size(); ++i) {
            Item& item = items[i];
            if (!item.wraps)
                continue;
            const ReportText& text = *item.text;
            const double points =
                item.shrinks ? std::max(fit.smallestPoints, text.font.pointSize * scale)
                             : text.font.pointSize;
            WrappedLines wrapped =
                wrapText(measure, text, item.value, points, fit.smallestPoints, item.list);
            PlacedText& out = texts[i];
            out.font = wrapped.font;
            out.lines = std::move(wrapped.lines);
            out.lineHeight = wrapped.lineHeight;
            if (attempt == 0)
                item.shrinks = out.lines.size() > 1;
            item.clipped = item.maxLines > 0 && out.lines.size() > item.maxLines;
            if (item.clipped)
                out.lines.resize(item.maxLines);
        }
        total = grow();
        if (total <= fit.maxHeight + Tolerance || growth.empty() ||
            10 * scale <= fit.smallestPoints || attempt > 40)
            break;
        scale *= 0.9;
    }
    // Still too tall at the smallest font: the rows that grow share what
    // room there is, and their texts end in "…" where it runs out.
    if (total > fit.limit() + Tolerance) {
        const double spare = std::max(0.0, fit.limit() - band.height) / double(growth.size());
        for (size_t i = 0; i < items.size(); ++i) {
            PlacedText& out = texts[i];
            const ReportText& text = *items[i].text;
            if (!items[i].wraps || out.lines.size() < 2)
                continue;
            const auto fits = qsizetype(
                std::floor((text.height + spare - WrapPad) / out.lineHeight + Tolerance));
            if (out.lines.size() > std::max<qsizetype>(1, fits)) {
                out.lines.resize(std::max<qsizetype>(1, fits));
                items[i].clipped = true;
            }
        }
        grow();
    }
    for (size_t i = 0; i < items.size(); ++i) {
        PlacedText& out = texts[i];
        if (items[i].wraps && (items[i].cut || items[i].clipped)) {
            const ReportText& text = *items[i].text;
            out.lines.back() =
                measure.withEllipsis(out.font, out.lines.back(), text.right - text.left);
        }
    }
    const auto map = [&growth](double y) {
        double shifted = y;
        for (const auto& [bottom, extra] : growth) {
            if (bottom <= y + Tolerance)
                shifted += extra;
        }
        return shifted;
    };

    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const ReportText& text = *item.text;
        PlacedText& out = texts[i];
        out.rect = QRectF(QPointF(text.left, map(text.top)),
                          QPointF(text.right, map(text.top + text.height)));
        out.color = text.font.color;
        out.align = text.align;
        if (item.wraps)
            continue;
        const QString& value = item.value;
        if (text.fit == TextFit::WrapOnce && fit.continued) {
            out.font = measure.font(text.font, text.font.pointSize);
            out.lines = QStringList{
                elidedAt(measure, out.font, value, out.rect.width(), text.breakAt, item.cut)};
            out.lineHeight = measure.lineHeight(out.font);
            continue;
        }
        // One line: a smaller font when it is wider than its rectangle, down
        // to the smallest; what is still too wide there ends in "…".
        const double points = text.font.pointSize;
        out.font = measure.font(text.font, points);
        const double width = measure.width(out.font, value);
        QString line = value;
        if (width > out.rect.width()) {
            // A little below the exact ratio: the device may measure wider.
            const double smaller = points * out.rect.width() / width * 0.97;
            out.font = measure.font(text.font, std::max(SmallestPoints, smaller));
            if (smaller < SmallestPoints)
                line = measure.withEllipsis(out.font, value, out.rect.width());
        }
        if (item.cut && !line.endsWith(Ellipsis))
            line = measure.withEllipsis(out.font, line, out.rect.width());
        out.lines = QStringList{line};
        out.lineHeight = measure.lineHeight(out.font);
    }
    placed.texts = std::move(texts);

    for (const ReportRule& rule : band.rules) {
        if (!rule.when || rule.when())
            placed.rules.push_back(
                {QLineF(rule.x1, map(rule.y1), rule.x2, map(rule.y2)), rule.weight});
    }
    placed.height = map(band.height);
    if (band.afterPrint && !fit.continued)
        band.afterPrint(context);
    return placed;
}

bool hasOnceTexts(const ReportBand& band)
{
    return std::any_of(band.texts.begin(), band.texts.end(),
                       [](const ReportText& text) { return text.fit == TextFit::WrapOnce; });
}

// Where drawText() puts the first line of text.
double firstLineTop(const PlacedText& text)
{
    return text.rect.top() + (text.rect.height() - text.lines.size() * text.lineHeight) / 2;
}

// The lowest y at most cut where a band can break: between two lines of a
// text, above a line, or below the part of a rectangle that holds its text.
double breakPoint(const PlacedBand& band, double cut)
{
    for (bool moved = true; moved;) {
        moved = false;
        for (const PlacedText& text : band.texts) {
            const double top = firstLineTop(text);
            const double bottom = top + text.lines.size() * text.lineHeight;
            if (bottom <= cut + Tolerance || top >= cut - Tolerance)
                continue;
            // A text whose lines fit above the cut is centred there.
            if (bottom - top <= cut - text.rect.top() + Tolerance)
                continue;
            const double lines = std::floor((cut - top) / text.lineHeight + Tolerance);
            const double to = top + std::max(0.0, lines) * text.lineHeight;
            if (to < cut - Tolerance) {
                cut = to;
                moved = true;
            }
        }
    }
    return cut;
}

// band cut at y into the part above and the part below, which starts at 0
// under a copy of the band's top rule; each text stays whole on one side or
// is divided between its lines.
std::pair<PlacedBand, PlacedBand> splitBand(const PlacedBand& band, double cut)
{
    PlacedBand upper;
    PlacedBand lower;
    upper.height = cut;
    lower.height = band.height - cut;
    for (const PlacedText& text : band.texts) {
        const double top = firstLineTop(text);
        const qsizetype count = text.lines.size();
        const qsizetype above = std::clamp<qsizetype>(
            qsizetype(std::floor((cut - top) / text.lineHeight + Tolerance)), 0, count);
        const auto part = [&](qsizetype from, qsizetype to, double shift) {
            PlacedText piece = text;
            piece.lines = text.lines.mid(from, to - from);
            piece.rect = QRectF(text.rect.left(), top + from * text.lineHeight - shift,
                                text.rect.width(), (to - from) * text.lineHeight);
            return piece;
        };
        if (text.rect.bottom() <= cut + Tolerance) {
            upper.texts.push_back(text);
        } else if (text.rect.top() >= cut - Tolerance) {
            PlacedText moved = text;
            moved.rect.translate(0, -cut);
            lower.texts.push_back(std::move(moved));
        } else if (above == count) {
            upper.texts.push_back(part(0, count, 0));
        } else if (count * text.lineHeight <= cut - text.rect.top() + Tolerance) {
            PlacedText centred = text;
            centred.rect.setBottom(cut);
            upper.texts.push_back(std::move(centred));
        } else {
            if (above > 0)
                upper.texts.push_back(part(0, above, 0));
            lower.texts.push_back(part(above, count, cut));
        }
    }
    const PlacedRule* topRule = nullptr;
    for (const PlacedRule& rule : band.rules) {
        const QLineF& l = rule.line;
        if (l.y1() == l.y2() && (!topRule || l.y1() < topRule->line.y1()))
            topRule = &rule;
        if (std::max(l.y1(), l.y2()) <= cut + Tolerance) {
            upper.rules.push_back(rule);
        } else if (std::min(l.y1(), l.y2()) >= cut - Tolerance) {
            lower.rules.push_back({l.translated(0, -cut), rule.weight});
        } else {
            const QPointF at = l.pointAt((cut - l.y1()) / (l.y2() - l.y1()));
            const QPointF& high = l.y1() < l.y2() ? l.p1() : l.p2();
            const QPointF& low = l.y1() < l.y2() ? l.p2() : l.p1();
            upper.rules.push_back({QLineF(high, at), rule.weight});
            lower.rules.push_back({QLineF(at, low).translated(0, -cut), rule.weight});
        }
    }
    if (topRule)
        lower.rules.push_back({QLineF(topRule->line.x1(), 0, topRule->line.x2(), 0), topRule->weight});
    return {std::move(upper), std::move(lower)};
}

} // namespace

// One page: the bands it shows with their tops, the frame rules from the
// last band down to the footer, the footer.
struct PlacedPage
{
    std::vector<std::pair<const PlacedBand*, double>> bands;
    double frameTop = 0;
    double frameBottom = 0;
    std::vector<FrameRule> frame;
    bool pageNumber = true;
};

namespace {

// In a flow, a report begins below the one before when its title, column
// header and this many rows fit there, with this much room between them.
constexpr int FlowRows = 3;
constexpr double FlowGap = 8.0;

} // namespace

struct ReportPages::Data
{
    // Bands are referenced from the pages; a deque keeps them in place.
    std::deque<PlacedBand> bands;
    std::vector<PlacedPage> pages;
    std::vector<int> firstPages;
    // Appended layouts, whose bands the pages point into.
    std::vector<std::unique_ptr<Data>> appended;
    Measure measure;
    // Laid out as a flow: where the last page's printing ends (on the page
    // before the first when no page is laid out yet; 0 for none), and
    // whether the first page is that page before.
    bool flow = false;
    double end = 0;
    bool continuesPage = false;

    const PlacedBand* keep(PlacedBand band)
    {
        bands.push_back(std::move(band));
        return &bands.back();
    }

    void layOut(Report& report);
};

void ReportPages::Data::layOut(Report& report)
{
    report.beginGeneration();
    const ReportLayout& layout = report.layout();
    ReportContext context{&report.data(), -1};
    const double pageRoom =
        ReportPage::PrintableHeight - (layout.pageNumbers ? PageNumberHeight : 0.0);

    // The bands outside the detail read only the slots, the same on every
    // page: they are laid out once per report.
    // Outside the rows: readable slots; in the headers, a name or a table
    // number takes a few lines at most.
    const auto slotFit = [](double maxHeight, bool continued = false, int maxLines = SlotLines) {
        BandFit fit{maxHeight, continued, SmallestSlotPoints};
        fit.maxLines = maxLines;
        return fit;
    };
    const PlacedBand* footer =
        keep(placeBand(layout.pageFooter, context, slotFit(pageRoom / 2, false, 0), measure));
    const PlacedBand* pageHeader =
        keep(placeBand(layout.pageHeader, context, slotFit(pageRoom / 4), measure));
    const double footerTop = pageRoom - footer->height;
    const double belowHeader = footerTop - pageHeader->height;
    const PlacedBand* title =
        keep(placeBand(layout.title, context, slotFit(belowHeader / 4), measure));
    // The column header leaves room for the title and a few rows. Its long
    // lists print in full on the first page, continued over further pages
    // when they need them, and cut short on the pages after.
    const double headerRoom = std::max(layout.columnHeader.height,
                                       belowHeader - title->height - 4 * layout.detail.height);
    const bool once = hasOnceTexts(layout.columnHeader);
    BandFit firstFit = slotFit(headerRoom);
    if (once)
        firstFit.spillHeight = ListPages * belowHeader;
    const PlacedBand* firstHeader = keep(placeBand(layout.columnHeader, context, firstFit, measure));
    const PlacedBand* columnHeader =
        once ? keep(placeBand(layout.columnHeader, context, slotFit(headerRoom, true), measure))
             : firstHeader;
    const double rowRoom = std::max(layout.detail.height, belowHeader - columnHeader->height);
    std::vector<const PlacedBand*> firstHeaderParts{firstHeader};
    if (once) {
        // Each part fills the room of its page.
        double room = belowHeader - title->height;
        while (firstHeaderParts.back()->height > room + Tolerance) {
            const PlacedBand& rest = *firstHeaderParts.back();
            double cut = breakPoint(rest, room);
            if (cut <= Tolerance)
                cut = room;
            auto [upper, lower] = splitBand(rest, cut);
            firstHeaderParts.back() = keep(std::move(upper));
            firstHeaderParts.push_back(keep(std::move(lower)));
            room = belowHeader;
        }
    }

    const int rows = report.data().rowCount();
    const auto placeRow = [&](int row) {
        context.row = row;
        BandFit fit{rowRoom};
        fit.maxLines = RowLines;
        return keep(placeBand(layout.detail, context, fit, measure));
    };
    // In a flow, the report goes on below what the page before holds when
    // its title, column header and first rows fit there.
    std::vector<const PlacedBand*> ahead;
    bool goOn = false;
    if (flow && end > 0 && firstHeaderParts.size() == 1) {
        for (int row = 0; row < std::min(rows, FlowRows); ++row)
            ahead.push_back(placeRow(row));
        double need = FlowGap + pageHeader->height + title->height + firstHeader->height;
        for (const PlacedBand* band : ahead)
            need += band->height;
        if (rows <= FlowRows)
            need += layout.summary.height;
        goOn = end + need <= footerTop + Tolerance;
    }

    double y = 0;
    bool firstPage = true;
    bool rowsOnPage = false;
    PlacedPage* page = nullptr;
    const auto place = [&](const PlacedBand* band) {
        page->bands.emplace_back(band, y);
        y += band->height;
    };
    const auto finishPage = [&](bool lastPage) {
        if (lastPage && (flow || !layout.footerOnLastPage)) {
            // In a flow the footer follows the rows, and what comes next follows it.
            if (layout.footerOnLastPage)
                place(footer);
            end = y;
            return;
        }
        if (footerTop > y + Tolerance) {
            page->frame = layout.frame;
            page->frameTop = y;
            page->frameBottom = footerTop;
        }
        page->bands.emplace_back(footer, footerTop);
    };
    const auto newPage = [&] {
        pages.emplace_back();
        page = &pages.back();
        page->pageNumber = layout.pageNumbers;
        y = 0;
        place(pageHeader);
        rowsOnPage = false;
    };
    const auto startPage = [&] {
        newPage();
        if (!firstPage) {
            place(columnHeader);
            return;
        }
        firstPage = false;
        place(title);
        for (size_t i = 0; i < firstHeaderParts.size(); ++i) {
            if (i > 0) {
                finishPage(false);
                newPage();
            }
            place(firstHeaderParts[i]);
        }
        // The first row goes to the next page when the last part left no room for it.
        rowsOnPage = firstHeaderParts.size() > 1;
    };
    const auto room = [&](double height) { return y + height <= footerTop + Tolerance; };

    if (goOn) {
        if (pages.empty()) {
            // The caller's page, numbered when it was drawn.
            pages.emplace_back();
            pages.back().pageNumber = false;
            continuesPage = true;
        }
        firstPages.push_back(int(pages.size()) - 1);
        page = &pages.back();
        y = end + FlowGap;
        firstPage = false;
        place(pageHeader);
        place(title);
        place(firstHeader);
    } else {
        firstPages.push_back(int(pages.size()));
        startPage();
    }
    for (int row = 0; row < rows; ++row) {
        const PlacedBand* detail = size_t(row) < ahead.size() ? ahead[size_t(row)] : placeRow(row);
        // A page always takes at least one row, however tall the bands are.
        if (rowsOnPage && !room(detail->height)) {
            finishPage(false);
            startPage();
        }
        place(detail);
        rowsOnPage = true;
    }
    if (!layout.summary.isEmpty()) {
        context.row = -1;
        const PlacedBand* summary =
            keep(placeBand(layout.summary, context, slotFit(rowRoom, false, 0), measure));
        if (rowsOnPage && !room(summary->height)) {
            finishPage(false);
            startPage();
        }
        place(summary);
    }
    finishPage(true);
}

ReportPages::ReportPages() : d(std::make_unique<Data>()) {}

ReportPages::ReportPages(const std::vector<Report*>& reports) : ReportPages()
{
    add(reports);
}

ReportPages ReportPages::flow(const std::vector<Report*>& reports, double continueAt)
{
    ReportPages pages;
    pages.d->flow = true;
    pages.d->end = continueAt;
    pages.add(reports);
    return pages;
}

bool ReportPages::continuesPage() const
{
    return d->continuesPage;
}

double ReportPages::end() const
{
    return d->end;
}

ReportPages::ReportPages(ReportPages&&) noexcept = default;
ReportPages& ReportPages::operator=(ReportPages&&) noexcept = default;
ReportPages::~ReportPages() = default;

void ReportPages::add(const std::vector<Report*>& reports)
{
    for (Report* report : reports) {
        if (report)
            d->layOut(*report);
    }
}

void ReportPages::append(ReportPages&& other)
{
    const int offset = count();
    for (const int first : other.d->firstPages)
        d->firstPages.push_back(first + offset);
    // The pages point into the other's bands, which are kept where they are.
    for (PlacedPage& page : other.d->pages)
        d->pages.push_back(std::move(page));
    other.d->pages.clear();
    other.d->firstPages.clear();
    d->appended.push_back(std::exchange(other.d, std::make_unique<Data>()));
}

int ReportPages::count() const
{
    return int(d->pages.size());
}

int ReportPages::firstPageOf(int report) const
{
    return d->firstPages.at(size_t(report));
}

int ReportPages::reportCount() const
{
    return int(d->firstPages.size());
}

// --- drawing ---

namespace {

class PagePainter
{
public:
    PagePainter(QPainter& painter, QPointF originMm) : m_painter(painter), m_origin(originMm)
    {
        m_dotsX = painter.device()->logicalDpiX() / 25.4;
        m_dotsY = painter.device()->logicalDpiY() / 25.4;
    }

    void drawBand(const PlacedBand& band, double top)
    {
        for (const PlacedRule& rule : band.rules) {
            drawRule(rule.line.x1(), top + rule.line.y1(), rule.line.x2(), top + rule.line.y2(),
                     rule.weight);
        }
        for (const PlacedText& text : band.texts)
            drawText(text, top);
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

    void drawText(const PlacedText& text, double top)
    {
        m_painter.setFont(text.font);
        m_painter.setPen(text.color);
        int flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextIncludeTrailingSpaces |
                    Qt::TextDontClip;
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
        const QRectF& r = text.rect;
        double y = top + r.top() + (r.height() - text.lines.size() * text.lineHeight) / 2;
        for (const QString& line : text.lines) {
            m_painter.drawText(QRectF(point(r.left(), y), point(r.right(), y + text.lineHeight)),
                               flags, line);
            y += text.lineHeight;
        }
    }

private:
    QPointF point(double x, double y) const
    {
        return {(m_origin.x() + x) * m_dotsX, (m_origin.y() + y) * m_dotsY};
    }

    QPainter& m_painter;
    QPointF m_origin;
    double m_dotsX = 1;
    double m_dotsY = 1;
};

} // namespace

void setReportPageLayout(QPagedPaintDevice& device)
{
    using namespace ReportPage;
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(Margin, Margin, Margin, Margin),
                                     QPageLayout::Millimeter));
}

int ReportPages::render(QPagedPaintDevice& device, const PageNumbering& numbering) const
{
    setReportPageLayout(device);
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    render(painter, device, numbering, false);
    painter.end();
    return count();
}

int ReportPages::render(QPainter& painter, QPagedPaintDevice& device,
                        const PageNumbering& numbering, bool newPage) const
{
    using namespace ReportPage;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A printer may keep wider margins than asked for; the painter's origin is
    // then its own, and the pages are shifted back onto the 10 mm grid.
    const QMarginsF margins = device.pageLayout().margins(QPageLayout::Millimeter);
    PagePainter writer(painter, QPointF(Margin - margins.left(), Margin - margins.top()));
    const int total = numbering.total > 0 ? numbering.total : numbering.first + count() - 1;
    Measure measure;
    const ReportFont numberFont{u"굴림"_s, 9, false, Qt::black};
    for (int i = 0; i < count(); ++i) {
        if (i > 0 || newPage)
            device.newPage();
        const PlacedPage& page = d->pages[size_t(i)];
        if (!page.frame.empty()) {
            for (const FrameRule& rule : page.frame)
                writer.drawRule(rule.x, page.frameTop, rule.x, page.frameBottom, rule.weight);
        }
        for (const auto& [band, top] : page.bands)
            writer.drawBand(*band, top);
        if (page.pageNumber) {
            PlacedText number;
            number.rect = QRectF(0, PrintableHeight - PageNumberHeight, PrintableWidth,
                                 PageNumberHeight);
            number.font = measure.font(numberFont, numberFont.pointSize);
            number.lineHeight = measure.lineHeight(number.font);
            number.align = ReportAlign::Center;
            number.lines = QStringList{u"%1 / %2"_s.arg(numbering.first + i).arg(total)};
            writer.drawText(number, 0);
        }
    }
    return count();
}

int renderReports(const std::vector<Report*>& reports, QPagedPaintDevice& device,
                  const PageNumbering& numbering)
{
    return ReportPages(reports).render(device, numbering);
}

bool writeReportPdf(const std::vector<Report*>& reports, const QString& path, int* pages,
                    QString* error)
{
    // Drawn into a temporary file that replaces path only when complete: an
    // earlier PDF of that name survives a failure or an interrupted run.
    int drawn = 0;
    const bool written = writeFileAtomically(
        path,
        [&](QIODevice& device) {
            QPdfWriter writer(&device);
            writer.setResolution(600);
            writer.setCreator(u"TAVO"_s);
            drawn = renderReports(reports, writer);
            return drawn > 0;
        },
        error);
    if (pages)
        *pages = drawn;
    return written;
}

bool printReports(const std::vector<Report*>& reports, QPrinter& printer, QString* fileError)
{
    // The print dialog's "print to file" writes a PDF; the preview paints on
    // a picture engine and real printers on their own.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() &&
        printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Pdf)
        return writeReportPdf(reports, printer.outputFileName(), nullptr, fileError);
    return renderReports(reports, printer) > 0;
}

} // namespace tavo
