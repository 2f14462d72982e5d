#pragma once

#include "common/CommonData.h"
#include "evaluation/ConditionHistory.h"
#include "evaluation/HistoryChartWidget.h"

#include <QDialog>
#include <QSqlDatabase>
#include <vector>

class QLabel;
class QTableWidget;

// "상태 이력": the index of one node over the inspection times of its facility
// as a line chart on the shaded grade bands, with the grade at each point, and
// the same values in a table beneath.
class TConditionHistoryForm : public QDialog
{
    Q_OBJECT
public:
    // Reads the node's history; a database error is shown and leaves it empty.
    TConditionHistoryForm(const QSqlDatabase& db, int facilityId, const DamElementData& node,
                          QWidget* parent = nullptr);

    const std::vector<tavo::HistoryPoint>& points() const { return m_points; }
    // The chart (a QChartView), or a label saying why it could not be drawn.
    QWidget* chart() const { return m_chart; }
    QTableWidget* table() const { return m_table; }
    // What the forecast drawn after the last inspection says, with the rates
    // that were pooled; empty without a forecast.
    QLabel* forecastLabel() const { return m_forecastLabel; }
    const std::vector<tavo::HistoryForecastPoint>& forecast() const { return m_forecast; }

private:
    tavo::HistoryChartInput chartInput(const QString& nodeName) const;
    void fillTable();

    void loadForecast(const QSqlDatabase& db, int facilityId, const DamElementData& node);

    std::vector<tavo::HistoryPoint> m_points;
    std::vector<tavo::HistoryForecastPoint> m_forecast;
    QString m_forecastText;
    QLabel* m_forecastLabel = nullptr;
    QWidget* m_chart = nullptr;
    QTableWidget* m_table = nullptr;
};
