#pragma once

#include "evaluation/ConditionHistory.h"

#include <QRectF>
#include <vector>

class QPainter;

namespace tavo {

// The history of an index as a line chart for print: the grade bands shaded
// with their letters at the right, the index over the inspection times'
// start dates, the grade at each point and the date under it. area is in the
// painter's coordinates, mm the painter's units per millimetre.
void drawHistoryChart(QPainter& painter, const QRectF& area, double mm,
                      const std::vector<HistoryPoint>& points, const QString& title);

} // namespace tavo
