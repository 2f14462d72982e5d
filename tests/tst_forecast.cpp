#include "common/CommonData.h"
#include "db/SqlStatement.h"
#include "evaluation/DemoEvaluation.h"
#include "evaluation/Forecast.h"
#include "reference/DemoDam.h"
#include "support/Fixtures.h"
#include "support/TestDb.h"

#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <random>

using namespace Qt::StringLiterals;
using namespace tavo;

namespace {

RateModel modelOf(const QList<double>& rates)
{
    RateModel model;
    for (int g = 0; g < rates.size(); ++g)
        model.grades[std::size_t(g)].rate = rates[g];
    return model;
}

// P(i -> j, t) of a pure-birth chain, by the closed form: with distinct
// rates the sum of exponentials over the grades passed, with equal rates the
// Poisson terms. The worst grade takes what is left.
double reference(const QList<double>& rates, int from, int to, double t)
{
    if (to == forecastGrades - 1) {
        double rest = 1;
        for (int j = from; j < to; ++j)
            rest -= reference(rates, from, j, t);
        return rest;
    }
    bool equal = true;
    for (int k = from; k <= to; ++k)
        equal = equal && qFuzzyCompare(rates[k], rates[from]);
    if (equal) {
        const double lt = rates[from] * t;
        return std::pow(lt, to - from) / std::tgamma(to - from + 1) * std::exp(-lt);
    }
    double product = 1;
    for (int k = from; k < to; ++k)
        product *= rates[k];
    double sum = 0;
    for (int m = from; m <= to; ++m) {
        double denominator = 1;
        for (int l = from; l <= to; ++l) {
            if (l != m)
                denominator *= rates[l] - rates[m];
        }
        sum += std::exp(-rates[m] * t) / denominator;
    }
    return product * sum;
}

// Members observed once a year (a few weeks either way) whose grades worsen
// at the given rates, some of them repaired to A once on the way.
std::vector<std::vector<GradeObservation>> generatedHistories(const std::array<double, 4>& rates,
                                                              int members, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> jitter(-30, 30);
    std::uniform_int_distribution<int> firstYear(1990, 2005);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::vector<std::vector<GradeObservation>> histories;
    for (int m = 0; m < members; ++m) {
        const QDate begin(firstYear(random), 1 + m % 12, 1);
        const double span = 15;
        const double repairAt = uniform(random) < 0.2 ? uniform(random) * span : -1;
        // The moments the member leaves each grade, worsening from A (and
        // from A again after the repair).
        std::vector<std::pair<double, int>> changes{{0, 0}};
        double t = 0;
        int grade = 0;
        bool repaired = false;
        while (t < span) {
            const double next =
                grade < 4 ? t + std::exponential_distribution<double>(rates[std::size_t(grade)])(random)
                          : span;
            if (!repaired && repairAt >= 0 && repairAt < next) {
                repaired = true;
                t = repairAt;
                grade = 0;
                changes.push_back({t, grade});
                continue;
            }
            t = next;
            if (grade < 4 && t < span)
                changes.push_back({t, ++grade});
        }
        std::vector<GradeObservation> history;
        for (int year = 0; year <= int(span); ++year) {
            const QDate day = begin.addYears(year).addDays(year == 0 ? 0 : jitter(random));
            const double at = begin.daysTo(day) / 365.25;
            int seen = 0;
            for (const auto& [when, g] : changes) {
                if (when <= at)
                    seen = g;
            }
            history.push_back({day, seen});
        }
        histories.push_back(history);
    }
    return histories;
}

} // namespace

class TestForecast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data() { test::addEngineData(); }

    void probabilities_data()
    {
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<int>("from");
        QTest::addColumn<double>("years");
        const QList<double> distinct{0.2, 0.1, 0.3, 0.05};
        const QList<double> equal{0.15, 0.15, 0.15, 0.15};
        QTest::newRow("distinct rates, A, 1 year") << distinct << 0 << 1.0;
        QTest::newRow("distinct rates, A, 5 years") << distinct << 0 << 5.0;
        QTest::newRow("distinct rates, A, 10 years") << distinct << 0 << 10.0;
        QTest::newRow("distinct rates, C, 10 years") << distinct << 2 << 10.0;
        QTest::newRow("equal rates, A, 10 years") << equal << 0 << 10.0;
        QTest::newRow("equal rates, B, 5 years") << equal << 1 << 5.0;
        QTest::newRow("fast, A, 10 years") << QList<double>{3.1, 2.9, 3.3, 2.7} << 0 << 10.0;
        QTest::newRow("D, 10 years") << distinct << 3 << 10.0;
        QTest::newRow("E stays") << distinct << 4 << 10.0;
    }
    void probabilities()
    {
        QFETCH(QList<double>, rates);
        QFETCH(int, from);
        QFETCH(double, years);
        const GradeVector p = gradeProbabilities(modelOf(rates), from, years);
        for (int j = 0; j < forecastGrades; ++j) {
            const double expected = j < from ? 0.0 : reference(rates, from, j, years);
            QVERIFY2(std::abs(p[std::size_t(j)] - expected) < 1e-9,
                     qPrintable(u"grade %1: %2 against %3"_s.arg(j).arg(p[std::size_t(j)]).arg(
                         expected)));
        }
    }

    // The rates recovered from a generated history lie within sampling error
    // (four standard errors, plus 3 % for inspections a year apart) of those
    // it was generated with, repairs notwithstanding.
    void ratesRecovered()
    {
        const std::array<double, 4> truth{0.25, 0.12, 0.2, 0.08};
        const RateModel model = estimateRates(generatedHistories(truth, 4000, 31));
        for (int g = 0; g < 4; ++g) {
            const GradeRate& r = model.grades[std::size_t(g)];
            QVERIFY(!r.pooled);
            const double allowed = 4 * truth[std::size_t(g)] / std::sqrt(r.moves) +
                                   0.03 * truth[std::size_t(g)];
            QVERIFY2(std::abs(r.rate - truth[std::size_t(g)]) < allowed,
                     qPrintable(u"%1: %2 from %3 moves, %4 wanted"_s.arg(gradeLetter(g))
                                    .arg(r.rate)
                                    .arg(r.moves)
                                    .arg(truth[std::size_t(g)])));
        }
    }

    // A grade with fewer than five moves takes the rate of its neighbours
    // together, widened until they have five, and says so.
    void fewMovesArePooled()
    {
        const QDate d(2010, 1, 1);
        std::vector<std::vector<GradeObservation>> histories;
        for (int i = 0; i < 6; ++i) // six moves A -> B, each a year
            histories.push_back({{d, 0}, {d.addYears(1), 1}});
        for (int i = 0; i < 2; ++i) // two moves B -> C
            histories.push_back({{d, 1}, {d.addYears(2), 1}, {d.addYears(3), 2}});
        histories.push_back({{d, 3}, {d.addYears(4), 3}}); // D, never left
        histories.push_back({{d, 2}, {d.addYears(1), 0}, {d.addYears(2), 0}}); // repaired
        const RateModel model = estimateRates(histories);
        const auto& g = model.grades;
        QCOMPARE(g[0].moves, 6);
        QVERIFY(!g[0].pooled);
        QCOMPARE(g[0].rate, 6 / g[0].years);
        QCOMPARE(g[1].moves, 2);
        QVERIFY(g[1].pooled);
        QCOMPARE(g[1].pooledFrom, 0);
        QCOMPARE(g[1].pooledTo, 2);
        QCOMPARE(g[1].rate, 8 / (g[0].years + g[1].years + g[2].years));
        // C and D: their neighbours have two moves, so the pool widens to all.
        QCOMPARE(g[3].pooledFrom, 0);
        QCOMPARE(g[3].pooledTo, 3);
        QCOMPARE(g[3].rate, 8 / (g[0].years + g[1].years + g[2].years + g[3].years));
        // Time is shared between the grades of a move; D was seen four years.
        QCOMPARE(g[0].years, 4 * 365 / 365.25);
        QCOMPARE(g[3].years, 4.0);
        const QStringList lines = model.describe();
        QVERIFY2(lines[1].contains(u"A~C등급 합산"_s), qPrintable(lines[1]));
        QVERIFY2(!lines[0].contains(u"합산"_s), qPrintable(lines[0]));
    }

    // A facility whose members kept their grades stays where it is: the
    // command line shows every node at its evaluated index for ten years on,
    // certain of its grade, never reaching D.
    void unchangedFacilityStaysPut()
    {
        QFETCH_GLOBAL(QString, engine);
        test::ScratchDb scratch(engine);
        const test::SampleFacility f = test::insertSampleFacility(scratch.db());
        for (int i = 0; i < 2; ++i) {
            SqlStatement(scratch.db(), u"UPDATE INSP_TIMES SET INSP_START_DATE = :S "
                                       "WHERE INSP_TIME_ID = :T"_s)
                .bind(u":S"_s, QString::number(2008 + i) + u"0401090000"_s)
                .bind(u":T"_s, f.inspectionTimes.at(std::size_t(i)))
                .exec();
        }
        QTemporaryDir config;
        QStringList args{u"forecast"_s, u"--facility"_s, QString::number(f.facilityId),
                         u"--years"_s, u"10"_s};
        args += engine == u"psql"_s ? QStringList{u"--server"_s}
                                    : QStringList{u"--db"_s, scratch.sqlitePath()};
        const auto result =
            test::runCli(args, {}, {test::serverConfigEnvironment(config.path())});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        // Both members were seen in B a year apart: two years in B, no move.
        QVERIFY2(result.err.contains(u"B등급: 이동 0회 / 2.00년"_s), qPrintable(result.err));

        QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.takeFirst(), u"LEVEL,NODE_ID,NODE_NAME,EVAL_INDEX,EVAL_GRADE,P_A,P_B,"
                                    "P_C,P_D,P_E,EXPECTED_INDEX,YEAR_D"_s);
        QStringList levels;
        for (const QString& line : lines) {
            const QStringList cells = line.split(u',');
            QCOMPARE(cells.size(), 12);
            levels << cells[0];
            if (cells[3].isEmpty())
                continue; // a node without evaluated members below
            const double index = cells[3].toDouble();
            QCOMPARE(cells[10], QString::number(index, 'f', 4));
            QCOMPARE(cells[11], QString());
            // Every member of the sample is at 3.9 (B): so is every share.
            QCOMPARE(cells.mid(5, 5).join(u' '), u"0.0000 1.0000 0.0000 0.0000 0.0000"_s);
        }
        QCOMPARE(levels.first(), u"-1"_s);
        QCOMPARE(levels.count(u"3"_s), int(f.individualMembers.size()));
    }

    // The demonstration dam worsens fast from few moves: its forecast, and
    // the band drawn around it, stay on the index scale however far ahead.
    void forecastStaysOnTheScale()
    {
        QFETCH_GLOBAL(QString, engine);
        test::ScratchDb scratch(engine);
        const int facility = createDemoDam(scratch.db()).facilityId;
        SqlStatement times(scratch.db(), u"SELECT INSP_TIME_ID FROM INSP_TIMES WHERE FCLT_ID = :F "
                                         "ORDER BY INSP_TIME_ID"_s);
        times.bind(u":F"_s, facility).exec();
        std::vector<int> ids;
        while (times.next())
            ids.push_back(times.intValue(u"INSP_TIME_ID"_s));
        for (int id : ids)
            QVERIFY(evaluateWithDemoInputs(scratch.db(), facility, id));

        const FacilityForecast model = FacilityForecast::load(scratch.db(), facility);
        const std::optional<ForecastNode> far = model.node(::Level::Facility, facility, 30);
        QVERIFY(far && far->known);
        QVERIFY2(far->expectedIndex >= 1.0 && far->expectedIndex <= 5.0,
                 qPrintable(QString::number(far->expectedIndex)));
        const auto curve = forecastCurve(model, ::Level::Facility, facility, 30, 1);
        QVERIFY(!curve.empty());
        for (const ForecastCurvePoint& p : curve) {
            QVERIFY2(p.low >= 1.0 && p.low <= p.median && p.median <= p.high && p.high <= 5.0,
                     qPrintable(u"%1 %2 %3"_s.arg(p.low).arg(p.median).arg(p.high)));
        }
    }
};

QTEST_GUILESS_MAIN(TestForecast)
#include "tst_forecast.moc"
