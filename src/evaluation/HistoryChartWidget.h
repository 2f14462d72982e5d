#pragma once

#include "evaluation/ConditionHistory.h"

#include <QDate>
#include <QString>
#include <vector>

class QWidget;

// The history dialog's chart is drawn with Qt Charts, which lives in a module
// of its own (tavo-historychart) loaded the first time a chart is shown, so
// that the program does not load Qt Charts and its OpenGL libraries at start.
// The module is built from the same sources and compiler as the program, so
// these plain C++ values cross the boundary as they are.

namespace tavo {

struct HistoryChartPoint
{
    QDate start;
    double index = 0;
    QString grade;
};

// The forecast after the last inspection: the median index and the band
// from the 10 % to the 90 % value.
struct HistoryForecastPoint
{
    QDate date;
    double median = 0;
    double low = 0;
    double high = 0;
};

struct HistoryChartInput
{
    QString title;
    std::vector<HistoryChartPoint> points; // oldest first, each with a start date
    std::vector<GradeBand> bands;          // A at the top to E at the bottom
    std::vector<HistoryForecastPoint> forecast; // by date; empty for none
};

// The chart view for input as a child of parent (a QChartView named
// "chtHistory"), or, when the module cannot be loaded, a label that says why.
QWidget* createHistoryChart(const HistoryChartInput& input, QWidget* parent);

} // namespace tavo

// The module's one entry point, looked up by this name.
extern "C" {
using TavoHistoryChartFactory = QWidget* (*)(const tavo::HistoryChartInput& input,
                                             QWidget* parent);
}
#define TAVO_HISTORY_CHART_FACTORY "tavoCreateHistoryChart"
