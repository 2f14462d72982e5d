#pragma once

#include "common/CommonData.h"
#include "evaluation/ConditionHistory.h"

#include <QDialog>
#include <QSqlDatabase>
#include <vector>

class QChartView;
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
    QChartView* chartView() const { return m_chartView; }
    QTableWidget* table() const { return m_table; }

private:
    void buildChart(const QString& nodeName);
    void fillTable();

    std::vector<tavo::HistoryPoint> m_points;
    QChartView* m_chartView = nullptr;
    QTableWidget* m_table = nullptr;
};
