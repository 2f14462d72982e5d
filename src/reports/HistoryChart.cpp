/*
 * Draws a line chart in layers, each over the one before: title, shaded bands, axis with ticks,
 * connecting line, then dots with their labels. One vertical scale, yOf, places bands, ticks and
 * points alike, so they cannot drift apart. Horizontal places are worked out for all points before
 * the line is drawn, and the dots reuse them by index.
 */
#include "reports/HistoryChart.h"

#include "common/CommonUtils.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavo {

void drawHistoryChart(QPainter& painter, const QRectF& area, double mm,
                      const std::vector<HistoryPoint>& points, const QString& title)
{
    painter.save();
    QFont font(u"굴림"_s);
    font.setPointSizeF(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QRectF titleRect(area.left(), area.top(), area.width(), 8 * mm);
    painter.drawText(titleRect, Qt::AlignCenter, title);

    // The plot leaves room for the axis labels at the left, the grade letters
    // at the right and the dates below.
    const QRectF plot(area.left() + 12 * mm, titleRect.bottom() + 3 * mm, area.width() - 22 * mm,
                      area.height() - titleRect.height() - 14 * mm);
    // The scale ends at 5 unless an index is higher: with a highest index of 6.2 it ends at 6.2
    // and the whole-number ticks run from 0 to 6.
    double top = 5.0;
    for (const HistoryPoint& p : points)
        top = std::max(top, p.index);
    // Painter y grows downwards, so index 0 lies on plot.bottom(); with top at 5, index 2.5 lies
    // at half the height. An index below 0 is drawn on the bottom edge.
    const auto yOf = [&](double index) {
        return plot.bottom() - std::clamp(index, 0.0, top) / top * plot.height();
    };

    font.setBold(false);
    font.setPointSizeF(8);
    painter.setFont(font);
    for (const GradeBand& band : gradeBands()) {
        // The first band takes top as its upper edge, so its shading follows a scale raised above
        // 5.
        const double upper = band.grade == gradeBands().front().grade ? top : band.upper;
        QColor fill = QColor::fromRgb(band.rgb);
        fill.setAlpha(60);
        const QRectF strip(plot.left(), yOf(upper), plot.width(), yOf(band.lower) - yOf(upper));
        painter.fillRect(strip, fill);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(plot.right() + 1 * mm, strip.top(), 8 * mm, strip.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, band.grade);
    }
    QPen axis(Qt::black);
    axis.setWidthF(0.2 * mm);
    painter.setPen(axis);
    painter.drawRect(plot);
    for (int tick = 0; tick <= int(top); ++tick) {
        const double y = yOf(tick);
        painter.drawLine(QPointF(plot.left() - 1 * mm, y), QPointF(plot.left(), y));
        painter.drawText(QRectF(area.left(), y - 3 * mm, 10 * mm, 6 * mm),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(tick));
    }

    // Points at their start dates, or evenly spaced where a date is missing.
    std::vector<QPointF> at;
    const QDate first = points.empty() ? QDate() : points.front().start();
    const QDate last = points.empty() ? QDate() : points.back().start();
    // A single invalid date switches the whole chart to even spacing. The daysTo test also rules
    // out an empty list and equal end dates, which would divide by zero below. Points are expected
    // in date order, since a start outside first to last would land beyond the inset.
    const bool byDate = std::all_of(points.begin(), points.end(),
                                    [](const HistoryPoint& p) { return p.start().isValid(); }) &&
                        first.daysTo(last) > 0;
    // A date label reaches 12 mm either side of its point, so at the ends it passes the plot by 4
    // mm, within the margins left around it.
    const double inset = 8 * mm;
    const double span = plot.width() - 2 * inset;
    for (size_t i = 0; i < points.size(); ++i) {
        // Three points get 0, 0.5 and 1; a lone point stands in the middle. By date, a start 100
        // days into a span of 400 gets 0.25.
        double share = points.size() > 1 ? double(i) / double(points.size() - 1) : 0.5;
        if (byDate)
            share = double(first.daysTo(points[i].start())) / double(first.daysTo(last));
        at.emplace_back(plot.left() + inset + share * span, yOf(points[i].index));
    }
    QPen line(QColor(0, 0, 128));
    line.setWidthF(0.5 * mm);
    painter.setPen(line);
    for (size_t i = 1; i < at.size(); ++i)
        painter.drawLine(at[i - 1], at[i]);
    // Set only after the plot frame is drawn, because drawRect would fill the frame with this
    // brush and cover the bands.
    painter.setBrush(QColor(0, 0, 128));
    for (size_t i = 0; i < at.size(); ++i) {
        // Without a pen the dot keeps its 1 mm radius; the line's pen would widen it.
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(at[i], 1.0 * mm, 1.0 * mm);
        painter.setPen(QColor(0, 0, 128));
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(at[i].x() - 6 * mm, at[i].y() - 7 * mm, 12 * mm, 5 * mm),
                         Qt::AlignCenter, points[i].grade);
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(at[i].x() - 12 * mm, plot.bottom() + 1 * mm, 24 * mm, 5 * mm),
                         Qt::AlignCenter, dateDisplay(points[i].startDate));
    }
    painter.restore();
}

} // namespace tavo
