#include "evaluation/ConditionHistoryForm.h"

#include "common/CommonUtils.h"
#include "common/Messages.h"
#include "common/NumberFormat.h"
#include "db/DbError.h"
#include "evaluation/HistoryChartWidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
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

    auto* layout = new QVBoxLayout(this);
    m_chart = createHistoryChart(chartInput(node.name), this);
    m_chart->setMinimumSize(640, 340);
    layout->addWidget(m_chart, 3);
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
        if (const QDate start = p.start(); start.isValid())
            input.points.push_back({start, p.index, p.grade});
    }
    input.bands = gradeBands();
    return input;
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
