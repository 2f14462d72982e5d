/*
 * Shows one node's history in a dialog as a chart, a line of forecast text and a table. The
 * constructor loads the data before it builds the widgets, because the chart and the label take
 * their content at the moment they are created. A failed history load is reported and a failed
 * forecast load is passed over quietly; either way the dialog still opens, with that part empty.
 * The table lists all loaded points, while the chart takes only those with a valid start date.
 */
#include "evaluation/ConditionHistoryForm.h"

#include "common/CommonUtils.h"
#include "common/Messages.h"
#include "common/NumberFormat.h"
#include "db/DbError.h"
#include "evaluation/Forecast.h"
#include "evaluation/HistoryChartWidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace tavo;

TConditionHistoryForm::TConditionHistoryForm(const QSqlDatabase& db, int facilityId,
                                             const DamElementData& node, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"ConditionHistoryForm"_s);
    setWindowTitle(u"상태 이력"_s);
    try {
        m_points = loadConditionHistory(db, facilityId, node.level, node.id);
    } catch (const DbError& e) {
        Messages::databaseError(e);
    }
    // Has to come before the chart and the label are made, since they copy m_forecast and
    // m_forecastText and are not updated later.
    loadForecast(db, facilityId, node);

    auto* layout = new QVBoxLayout(this);
    m_chart = createHistoryChart(chartInput(node.name), this);
    m_chart->setMinimumSize(640, 340);
    // With the table's factor of 1 below, the chart gets about three times the table's share of
    // spare height.
    layout->addWidget(m_chart, 3);
    m_forecastLabel = new QLabel(m_forecastText, this);
    m_forecastLabel->setObjectName(u"lblForecast"_s);
    m_forecastLabel->setWordWrap(true);
    // A hidden widget takes no room in the layout, so no gap is left when there is no forecast.
    m_forecastLabel->setVisible(!m_forecastText.isEmpty());
    layout->addWidget(m_forecastLabel);
    m_table = new QTableWidget(this);
    m_table->setObjectName(u"ng_HISTORY"_s);
    layout->addWidget(m_table, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(u"확 인(&O)"_s, this);
    ok->setObjectName(u"btnOk"_s);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    fillTable();
    resize(760, 600);
}

HistoryChartInput TConditionHistoryForm::chartInput(const QString& nodeName) const
{
    HistoryChartInput input;
    input.title = nodeName;
    // The points that have a start date, oldest first.
    for (const HistoryPoint& p : m_points) {
        // The chart places its points by date, so one without a date has no position and appears
        // in the table alone.
        if (const QDate start = p.start(); start.isValid())
            input.points.push_back({start, p.index, p.grade});
    }
    input.bands = gradeBands();
    input.forecast = m_forecast;
    return input;
}

void TConditionHistoryForm::loadForecast(const QSqlDatabase& db, int facilityId,
                                         const DamElementData& node)
{
    try {
        const FacilityForecast model = FacilityForecast::load(db, facilityId);
        // For the facility itself the model is asked with the facility's identifier, not with the
        // identifier of the tree node.
        const int id = node.level == Level::Facility ? facilityId : node.id;
        for (const ForecastCurvePoint& p : forecastCurve(model, node.level, id))
            m_forecast.push_back({p.date, p.median, p.low, p.high});
        const std::optional<ForecastNode> in5 = model.node(node.level, id, 5);
        // When only the five-year value is missing, the curve already stored is still drawn, just
        // without a text.
        if (m_forecast.empty() || !in5)
            return;
        m_forecastText = u"예측(점선, 띠는 10~90 %): 5년 뒤 기대 평가지수 %1"_s.arg(
            QString::number(in5->expectedIndex, 'f', 2));
        // yearD is empty when the forecast gives no year for reaching grade D; the text then says
        // that none is expected.
        m_forecastText += in5->yearD ? u", D등급 도달 예상 %1년"_s.arg(*in5->yearD)
                                     : u", D등급 도달 예상 없음"_s;
        QStringList pooled;
        const QStringList lines = model.rates().describe();
        // Pairs each grade's rate with the line at the same position in describe(), so the two
        // lists must keep the same order and describe() must have a line for each grade. Only the
        // pooled rates are named beneath the forecast.
        for (std::size_t g = 0; g < model.rates().grades.size(); ++g) {
            if (model.rates().grades[g].pooled)
                pooled << lines[int(g)];
        }
        if (!pooled.isEmpty())
            m_forecastText += u"\n"_s + pooled.join(u"\n"_s);
    } catch (const DbError&) {
        // Without the forecast the history stands as it is.
        m_forecast.clear();
        // Curve and text are emptied together, so that the chart and the label agree whichever
        // call failed.
        m_forecastText.clear();
    }
}

void TConditionHistoryForm::fillTable()
{
    // The table gets its columns before the header labels and its rows before the items, because
    // QTableWidget has no cell to put them in otherwise.
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({u"점검차수명"_s, u"점검시작일"_s, u"평가지수"_s,
                                        u"평가등급"_s});
    m_table->setRowCount(int(m_points.size()));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int r = 0; r < int(m_points.size()); ++r) {
        const HistoryPoint& p = m_points[size_t(r)];
        // The order of the texts must match the header labels, and the inner loop's limit of 4
        // must match the column count. The date is shown from the stored text, so a row appears
        // even if that text is not a valid date.
        const QString texts[] = {p.inspName, dateDisplay(p.startDate),
                                 formatNumber(p.index, u",0.00;-,0.00"_s), p.grade};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            // The table takes ownership of the item.
            m_table->setItem(r, c, item);
        }
    }
}
