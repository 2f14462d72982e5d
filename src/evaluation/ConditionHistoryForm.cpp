#include "evaluation/ConditionHistoryForm.h"

#include "common/CommonUtils.h"
#include "common/Messages.h"
#include "common/NumberFormat.h"
#include "db/DbError.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;
using namespace tavo;

namespace {

qint64 msecs(const QDate& date)
{
    return date.startOfDay().toMSecsSinceEpoch();
}

} // namespace

TConditionHistoryForm::TConditionHistoryForm(const QSqlDatabase& db, int facilityId,
                                             const DamElementData& node, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"ConditionHistoryForm"_s);
    setWindowTitle(u"상태 이력"_s);
    try {
        m_points = loadConditionHistory(db, facilityId, node.level, node.id);
    } catch (const DbError& e) {
        Messages::databaseError(e.text());
    }

    auto* layout = new QVBoxLayout(this);
    m_chartView = new QChartView(this);
    m_chartView->setObjectName(u"chtHistory"_s);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumSize(640, 340);
    layout->addWidget(m_chartView, 3);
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

    buildChart(node.name);
    fillTable();
    resize(760, 600);
}

void TConditionHistoryForm::buildChart(const QString& nodeName)
{
    auto* chart = new QChart;
    chart->setTitle(nodeName);
    chart->legend()->hide();

    // The points that have a start date, oldest first; the span they cover.
    std::vector<const HistoryPoint*> dated;
    for (const HistoryPoint& p : m_points) {
        if (p.start().isValid())
            dated.push_back(&p);
    }
    QDate first = dated.empty() ? QDate::currentDate() : dated.front()->start();
    QDate last = dated.empty() ? first : dated.back()->start();
    // One point, or several on one day, still gets a span to stand in.
    first = first.addDays(-30);
    last = last.addDays(30);

    auto* x = new QDateTimeAxis;
    x->setFormat(u"yyyy.MM.dd"_s);
    x->setTitleText(u"점검시작일"_s);
    x->setRange(first.startOfDay(), last.startOfDay());
    x->setTickCount(std::clamp(int(dated.size()) + 2, 3, 8));
    chart->addAxis(x, Qt::AlignBottom);
    double top = 5.0;
    for (const HistoryPoint* p : dated)
        top = std::max(top, p->index);
    auto* y = new QValueAxis;
    y->setRange(0, top);
    y->setTickCount(6);
    y->setLabelFormat(u"%.1f"_s);
    y->setTitleText(u"평가지수"_s);
    chart->addAxis(y, Qt::AlignLeft);
    // The grade of each band beside it.
    auto* grades = new QCategoryAxis;
    grades->setRange(0, top);
    grades->setStartValue(1.0);
    for (auto band = gradeBands().rbegin(); band != gradeBands().rend(); ++band)
        grades->append(band->grade, band == gradeBands().rend() - 1 ? top : band->upper);
    grades->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    grades->setGridLineVisible(false);
    chart->addAxis(grades, Qt::AlignRight);

    const auto attach = [&](QAbstractSeries* series) {
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    };
    for (const GradeBand& band : gradeBands()) {
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        const double bandTop = band.grade == gradeBands().front().grade ? top : band.upper;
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

    auto* line = new QLineSeries;
    line->setObjectName(u"historyLine"_s);
    QPen pen(QColor(0, 0, 128));
    pen.setWidthF(2);
    line->setPen(pen);
    line->setPointsVisible(true);
    for (const HistoryPoint* p : dated)
        line->append(double(msecs(p->start())), p->index);
    attach(line);

    // The grade letter at each point: one series per grade, labelled with it.
    std::map<QString, QScatterSeries*> letters;
    for (const HistoryPoint* p : dated) {
        QScatterSeries*& series = letters[p->grade];
        if (!series) {
            series = new QScatterSeries;
            series->setMarkerSize(9);
            series->setColor(QColor(0, 0, 128));
            series->setBorderColor(QColor(0, 0, 128));
            series->setPointLabelsFormat(p->grade);
            series->setPointLabelsVisible(true);
            series->setPointLabelsClipping(false);
            QFont font = series->pointLabelsFont();
            font.setBold(true);
            series->setPointLabelsFont(font);
            attach(series);
        }
        series->append(double(msecs(p->start())), p->index);
    }
    m_chartView->setChart(chart);
}

void TConditionHistoryForm::fillTable()
{
    m_table->setColumnCount(4);
    m_table->setHorizontalHeaderLabels({u"점검차수명"_s, u"점검시작일"_s, u"평가지수"_s,
                                        u"평가등급"_s});
    m_table->setRowCount(int(m_points.size()));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int r = 0; r < int(m_points.size()); ++r) {
        const HistoryPoint& p = m_points[size_t(r)];
        const QString texts[] = {p.inspName, dateDisplay(p.startDate),
                                 formatNumber(p.index, u",0.00;-,0.00"_s), p.grade};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
            m_table->setItem(r, c, item);
        }
    }
}
