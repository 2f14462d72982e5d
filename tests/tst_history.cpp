#include "common/FacilityTreeWidget.h"
#include "db/SqlStatement.h"
#include "evaluation/ConditionHistory.h"
#include "evaluation/ConditionHistoryForm.h"
#include "evaluation/EvalManageForm.h"
#include "evaluation/HistoryChartWidget.h"
#include "support/Fixtures.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace tavo;

// The condition history of a sample dam with three inspection times: the
// first and the second have results, a third, added with the oldest start
// date, has results for one member only; the second has none for that member.
class TestHistory : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::ScratchDb> m_scratch;
    test::SampleFacility m_f;
    int m_t1 = -1;
    int m_t2 = -1;
    int m_t3 = -1;

    QSqlDatabase db() const { return m_scratch->db(); }

    int nodeId(int level) const
    {
        switch (level) {
        case Level::Facility:
            return m_f.facilityId;
        case Level::ComplexFacility:
            return m_f.complexFacilities.at(0);
        case Level::IndividualFacility:
            return m_f.individualFacilities.at(0);
        case Level::ComplexMember:
            return m_f.complexMembers.at(0);
        }
        return m_f.individualMembers.at(0);
    }
    // Placeholders {t1} {t2} {t3} of expected texts.
    QString ids(QString text) const
    {
        return text.replace(u"{t1}"_s, QString::number(m_t1))
            .replace(u"{t2}"_s, QString::number(m_t2))
            .replace(u"{t3}"_s, QString::number(m_t3));
    }

private slots:
    void initTestCase_data() { test::addEngineData(); }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<test::ScratchDb>(engine);
        m_f = test::insertSampleFacility(db());
        m_t1 = m_f.inspectionTimes.at(0);
        m_t2 = m_f.inspectionTimes.at(1);
        m_t3 = m_t2 + 1;
        const int m0 = m_f.individualMembers.at(0);
        SqlStatement(db(), u"INSERT INTO INSP_TIMES (INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME, "
                           "INSP_TYPE_NAME, INSP_START_DATE, INSP_END_DATE) VALUES (:T, :F, "
                           "'초기점검', '정기점검', '20070102090000', '20070110180000')"_s)
            .bind(u":T"_s, m_t3)
            .bind(u":F"_s, m_f.facilityId)
            .exec();
        SqlStatement(db(), u"INSERT INTO DAM_EVAL_INDV_SECTION (INDV_SECTION_ID, INSP_TIME_ID, "
                           "EVAL_INDEX, EVAL_GRADE, ADJUST_CFNT, PRIORITY, EVAL_CAL_VALUE, "
                           "EVAL_CAL_VALUE2, TABLE_NO, REMARK) VALUES (:M, :T, :E, 'E', 0, 0, "
                           "0, 0, '', '')"_s)
            .bind(u":M"_s, m0)
            .bind(u":T"_s, m_t3)
            .bind(u":E"_s, 4.0 / 3.0)
            .exec();
        SqlStatement(db(), u"DELETE FROM DAM_EVAL_INDV_SECTION WHERE INDV_SECTION_ID = :M "
                           "AND INSP_TIME_ID = :T"_s)
            .bind(u":M"_s, m0)
            .bind(u":T"_s, m_t2)
            .exec();
        const std::pair<QString, int> edits[] = {
            // The second time is worse one level up, and overall.
            {u"UPDATE DAM_EVAL_CMPX_SECTION SET EVAL_INDEX = 3.1 WHERE INSP_TIME_ID = :T"_s, m_t2},
            {u"UPDATE DAM_EVAL_CMPX_FCLT SET CAL_VALUE = 250 WHERE INSP_TIME_ID = :T"_s, m_t2},
            {u"UPDATE INSP_TIMES SET INSP_TIME_NAME = '1차, \"정밀\"점검', "
             "INSP_START_DATE = '20080401090000' WHERE INSP_TIME_ID = :T"_s,
             m_t1},
            {u"UPDATE INSP_TIMES SET INSP_START_DATE = '20090401090000' WHERE INSP_TIME_ID = :T"_s,
             m_t2},
        };
        for (const auto& [sql, time] : edits)
            SqlStatement(db(), sql).bind(u":T"_s, time).exec();
    }
    void cleanup() { m_scratch.reset(); }

    // Oldest first by start date, only times with a result, each level from
    // where it keeps its result; the facility's index computed from its rows.
    void historyOfEachLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("csv");
        const QString header =
            u"INSP_TIME_ID,INSP_TIME_NAME,INSP_START_DATE,EVAL_INDEX,EVAL_GRADE\n"_s;
        const QString first = u"{t1},\"1차, \"\"정밀\"\"점검\",2008-04-01,"_s;
        QTest::newRow("individual member")
            << int(Level::IndividualMember)
            << header + u"{t3},초기점검,2007-01-02,1.33333333333333,E\n"_s + first + u"3.9,C\n"_s;
        QTest::newRow("complex member") << int(Level::ComplexMember)
                                        << header + first + u"3.9,C\n"_s +
                                               u"{t2},2차 정밀점검,2009-04-01,3.1,C\n"_s;
        QTest::newRow("individual facility") << int(Level::IndividualFacility)
                                             << header + first + u"3.9,B\n"_s +
                                                    u"{t2},2차 정밀점검,2009-04-01,3.9,B\n"_s;
        QTest::newRow("complex facility") << int(Level::ComplexFacility)
                                          << header + first + u"3.9,B\n"_s +
                                                 u"{t2},2차 정밀점검,2009-04-01,3.9,B\n"_s;
        QTest::newRow("facility") << int(Level::Facility)
                                  << header + first + u"3.9,B\n"_s +
                                         u"{t2},2차 정밀점검,2009-04-01,2.5,C\n"_s;
    }
    void historyOfEachLevel()
    {
        QFETCH(int, level);
        QFETCH(QString, csv);
        QCOMPARE(historyCsv(loadConditionHistory(db(), m_f.facilityId, level, nodeId(level))),
                 ids(csv));

        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            return; // tavo-cli reads the SQLite file here
        const auto result = test::runCli(
            {u"history"_s, u"--facility"_s, QString::number(m_f.facilityId), u"--level"_s,
             QString::number(level), u"--node"_s, QString::number(nodeId(level)), u"--db"_s,
             m_scratch->sqlitePath()});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(result.out, ids(csv));
    }

    void commandLineRefusesAnUnknownNode()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("tavo-cli reads the SQLite file here");
        const auto result =
            test::runCli({u"history"_s, u"--facility"_s, QString::number(m_f.facilityId),
                          u"--level"_s, u"2"_s, u"--node"_s, u"999"_s, u"--db"_s,
                          m_scratch->sqlitePath()});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err.trimmed(), u"부재를 선택하십시오."_s);
        QVERIFY(result.out.isEmpty());
    }

    // "상태 이력" charts the points with a grade at each and lists them below.
    void workspaceShowsTheHistory()
    {
        test::ScriptedMessages messages;
        TEvalManageForm form(db(), m_f.facilityId, nullptr);
        form.historyButton()->click();
        QCOMPARE(messages.texts(), QStringList{u"부재를 선택하십시오."_s});

        form.tree()->setCurrentItem(
            form.tree()->findItems(u"상류면"_s, Qt::MatchExactly | Qt::MatchRecursive).first());
        QStringList rows;
        int points = -1;
        QTimer::singleShot(0, &form, [&] {
            auto* dialog = qobject_cast<TConditionHistoryForm*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            for (int r = 0; r < dialog->table()->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < dialog->table()->columnCount(); ++c)
                    cells << dialog->table()->item(r, c)->text();
                rows << cells.join(u'|');
            }
            // The chart comes from the module loaded at run time.
            if (auto* view = qobject_cast<QChartView*>(dialog->chart())) {
                for (QAbstractSeries* series : view->chart()->series()) {
                    if (series->objectName() == u"historyLine"_s)
                        points = int(static_cast<QLineSeries*>(series)->count());
                }
            }
            dialog->accept();
        });
        form.historyButton()->click();
        QCOMPARE(rows, (QStringList{u"초기점검|2007.01.02|1.33|E"_s,
                                    u"1차, \"정밀\"점검|2008.04.01|3.90|C"_s}));
        QCOMPARE(points, 2);
        QCOMPARE(messages.texts().size(), 1);
    }

    // After the last inspection the dialog draws the forecast: it starts at
    // the member's index (low in C) and falls as the member worsens, the band
    // around the median; with so few moves the rates are pooled and the
    // dialog says so.
    void dialogDrawsTheForecast()
    {
        const int m1 = m_f.individualMembers.at(1);
        SqlStatement(db(), u"UPDATE DAM_EVAL_INDV_SECTION SET EVAL_INDEX = 2.6 "
                           "WHERE INDV_SECTION_ID = :M AND INSP_TIME_ID = :T"_s)
            .bind(u":M"_s, m1)
            .bind(u":T"_s, m_t2)
            .exec();
        DamElementData node;
        node.id = m1;
        node.level = Level::IndividualMember;
        node.name = u"하류면"_s;
        TConditionHistoryForm dialog(db(), m_f.facilityId, node);
        const auto& forecast = dialog.forecast();
        QVERIFY(forecast.size() > 10);
        QCOMPARE(forecast.front().date, QDate(2009, 4, 1));
        QCOMPARE(forecast.front().median, 2.6);
        // Ten years on it has most likely passed D into E, whose band it
        // stands in the middle of, never below the scale.
        QCOMPARE(forecast.back().median, 1.25);
        for (const HistoryForecastPoint& p : forecast)
            QVERIFY(1.0 <= p.low && p.low <= p.median && p.median <= p.high && p.high <= 2.6);
        QVERIFY2(dialog.forecastLabel()->text().contains(u"합산"_s),
                 qPrintable(dialog.forecastLabel()->text()));
        auto* view = qobject_cast<QChartView*>(dialog.chart());
        QVERIFY(view);
        QStringList names;
        for (QAbstractSeries* series : view->chart()->series())
            names << series->objectName();
        QVERIFY2(names.contains(u"forecastMedian"_s) && names.contains(u"forecastBand"_s),
                 qPrintable(names.join(u',')));
    }

    // Without its chart module the program still shows the history: the
    // chart's place says why there is no chart. A copy of this test in a
    // folder without the module runs the check; the module is looked for
    // beside the running program.
    void missingChartModuleIsNamed()
    {
        if (qEnvironmentVariableIsSet("TAVO_TEST_WITHOUT_CHART_MODULE")) {
            QWidget parent;
            QWidget* chart = createHistoryChart(HistoryChartInput{u"상류면"_s, {}, {}}, &parent);
            auto* label = qobject_cast<QLabel*>(chart);
            QVERIFY(label);
            QCOMPARE(chart->objectName(), u"chtHistory"_s);
            QCOMPARE(label->text(),
                     u"그래프를 그릴 수 없습니다: %1을(를) 찾을 수 없습니다."_s.arg(
                         QString::fromUtf8(TAVO_HISTORY_CHART_MODULE)));
            return;
        }
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("the copy checks the chart once, for either engine");
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir().mkpath(folder.filePath(u"bin"_s)));
        const QString copy = folder.filePath(u"bin/tst_history"_s);
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        const auto result = test::runProgram(copy, {u"missingChartModuleIsNamed"_s}, folder.path(),
                                             {u"TAVO_TEST_WITHOUT_CHART_MODULE=1"_s});
        QVERIFY2(result.exitCode == 0, qPrintable(result.out + result.err));
        QVERIFY2(result.out.contains(u"PASS   : TestHistory::missingChartModuleIsNamed(sqlite)"_s),
                 qPrintable(result.out));
    }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
