// The history chart on Qt Charts, built as a module of its own that the
// program loads when the history dialog first shows a chart.

#include "evaluation/HistoryChartWidget.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <QtGlobal>
#include <algorithm>
#include <map>
#include <type_traits>

using namespace Qt::StringLiterals;
using namespace tavo;

namespace {

// Midnight in local time as milliseconds since the epoch, the unit in which QDateTimeAxis places
// its values.
qint64 msecs(const QDate& date)
{
    return date.startOfDay().toMSecsSinceEpoch();
}

// Expects points and forecast in order of date, since their first and last entries are taken as
// the ends, and bands from the highest grade to the lowest. Series are added from back to front:
// grade bands, forecast, history line, grade letters.
QChart* buildChart(const HistoryChartInput& input)
{
    auto* chart = new QChart;
    chart->setTitle(input.title);
    chart->legend()->hide();

    const std::vector<HistoryChartPoint>& dated = input.points;
    // Without points the chart still gets a range, around today or, with a forecast, one that
    // takes in both.
    QDate first = dated.empty() ? QDate::currentDate() : dated.front().start;
    QDate last = dated.empty() ? first : dated.back().start;
    if (!input.forecast.empty()) {
        first = std::min(first, input.forecast.front().date);
        last = std::max(last, input.forecast.back().date);
    }
    // One point, or several on one day, still gets a span to stand in.
    first = first.addDays(-30);
    // A single inspection on 31 March is shown from 1 March to 30 April.
    last = last.addDays(30);

    auto* x = new QDateTimeAxis;
    x->setFormat(u"yyyy.MM.dd"_s);
    x->setTitleText(u"점검시작일"_s);
    x->setRange(first.startOfDay(), last.startOfDay());
    // Two more ticks than points, within 3 to 8: one point gives 3, four give 6, ten give 8.
    x->setTickCount(std::clamp(int(dated.size()) + 2, 3, 8));
    chart->addAxis(x, Qt::AlignBottom);
    // The scale reaches at least 5.0 and grows only for a higher index; 5.4 would make the top
    // 5.4.
    double top = 5.0;
    for (const HistoryChartPoint& p : dated)
        top = std::max(top, p.index);
    auto* y = new QValueAxis;
    y->setRange(0, top);
    // Six ticks divide a scale of 0 to 5 into steps of 1.0.
    y->setTickCount(6);
    y->setLabelFormat(u"%.1f"_s);
    y->setTitleText(u"평가지수"_s);
    chart->addAxis(y, Qt::AlignLeft);
    // The grade of each band beside it.
    const std::vector<GradeBand>& bands = input.bands;
    auto* grades = new QCategoryAxis;
    grades->setRange(0, top);
    grades->setStartValue(1.0);
    // A category axis takes its categories by rising upper end, so the bands are read backwards.
    // The last one appended, the front of the list, is stretched to the top of the scale.
    for (auto band = bands.rbegin(); band != bands.rend(); ++band)
        grades->append(band->grade, band == bands.rend() - 1 ? top : band->upper);
    grades->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    grades->setGridLineVisible(false);
    chart->addAxis(grades, Qt::AlignRight);

    // A series can be attached only to axes of the chart it belongs to, so it is added first. The
    // grade axis is attached to no series; it lines up because it has the same range as y.
    const auto attach = [&](QAbstractSeries* series) {
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    };
    for (const GradeBand& band : bands) {
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        // The highest band is stretched just as on the grade axis, so its colour and its label
        // cover the same height.
        const double bandTop = band.grade == bands.front().grade ? top : band.upper;
        // Two points at the same height give a level edge across the whole date range.
        upper->append(double(msecs(first)), bandTop);
        upper->append(double(msecs(last)), bandTop);
        lower->append(double(msecs(first)), band.lower);
        lower->append(double(msecs(last)), band.lower);
        auto* area = new QAreaSeries(upper, lower);
        QColor fill = QColor::fromRgb(band.rgb);
        fill.setAlpha(55);
        area->setBrush(fill);
        area->setPen(Qt::NoPen);
        area->setName(band.grade);
        attach(area);
    }

    // Added before the history line, so that the measured values are drawn over the forecast.
    if (!input.forecast.empty()) {
        auto* high = new QLineSeries;
        auto* low = new QLineSeries;
        auto* median = new QLineSeries;
        median->setObjectName(u"forecastMedian"_s);
        for (const HistoryForecastPoint& p : input.forecast) {
            high->append(double(msecs(p.date)), p.high);
            low->append(double(msecs(p.date)), p.low);
            median->append(double(msecs(p.date)), p.median);
        }
        // The area between the high and low curves shows the spread; the median is attached after
        // it and so lies on top.
        auto* band = new QAreaSeries(high, low);
        band->setObjectName(u"forecastBand"_s);
        band->setBrush(QColor(70, 90, 160, 60));
        band->setPen(Qt::NoPen);
        attach(band);
        QPen dashed(QColor(0, 0, 128));
        dashed.setWidthF(1.5);
        dashed.setStyle(Qt::DashLine);
        median->setPen(dashed);
        attach(median);
    }

    auto* line = new QLineSeries;
    line->setObjectName(u"historyLine"_s);
    QPen pen(QColor(0, 0, 128));
    pen.setWidthF(2);
    line->setPen(pen);
    // A line through a single point draws nothing, so the points themselves are made visible.
    line->setPointsVisible(true);
    for (const HistoryChartPoint& p : dated)
        line->append(double(msecs(p.start)), p.index);
    attach(line);

    // The grade letter at each point: one series per grade, labelled with it.
    std::map<QString, QScatterSeries*> letters;
    for (const HistoryChartPoint& p : dated) {
        // A new grade gets a null entry in the map. The reference lets the assignment below fill
        // that entry, and later points of the same grade find the series there.
        QScatterSeries*& series = letters[p.grade];
        if (!series) {
            series = new QScatterSeries;
            series->setMarkerSize(9);
            series->setColor(QColor(0, 0, 128));
            series->setBorderColor(QColor(0, 0, 128));
            series->setPointLabelsFormat(p.grade);
            series->setPointLabelsVisible(true);
            // Without this a letter beside a point at the edge of the plot area would be cut off.
            series->setPointLabelsClipping(false);
            QFont font = series->pointLabelsFont();
            font.setBold(true);
            series->setPointLabelsFont(font);
            attach(series);
        }
        series->append(double(msecs(p.start)), p.index);
    }
    return chart;
}

} // namespace

// C linkage keeps the exported name unmangled, so it can be looked up by its plain name. The view
// belongs to parent and takes ownership of the chart.
extern "C" Q_DECL_EXPORT QWidget* tavoCreateHistoryChart(const HistoryChartInput& input,
                                                         QWidget* parent)
{
    auto* view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setChart(buildChart(input));
    return view;
}

// A lookup by name carries no type, so a changed signature would otherwise go unnoticed until the
// call.
static_assert(std::is_same_v<decltype(&tavoCreateHistoryChart), TavoHistoryChartFactory>,
              "the entry point has the type the program looks it up with");
