#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace tavo {

// A forecast of condition: a continuous-time Markov chain over the grades A
// to E in which a member only worsens, one grade at a time, and is never
// repaired. Grades are numbered from 0 (A) to 4 (E); E keeps what it has.
inline constexpr int forecastGrades = 5;
using GradeVector = std::array<double, forecastGrades>;

// The grade an index falls in: 0 for A down to 4 for E and anything below.
int gradeNumber(double index);
QString gradeLetter(int grade);

// One grade's rate of leaving it towards the next worse grade.
struct GradeRate
{
    int moves = 0;      // observed moves out of the grade
    double years = 0;   // years observed in the grade
    double rate = 0;    // per year, the one the forecast uses
    // Fewer than minimumMoves moves: the rate is that of the grades from
    // pooledFrom to pooledTo taken together.
    bool pooled = false;
    int pooledFrom = -1;
    int pooledTo = -1;
};

// A grade's own rate needs this many moves out of it.
inline constexpr int minimumMoves = 5;

struct RateModel
{
    std::array<GradeRate, forecastGrades - 1> grades; // A to D

    // One line per grade: its moves, years and rate, and where pooled, which
    // grades gave the rate.
    QStringList describe() const;
};

// One evaluated inspection of a member: when it began and the grade of E2.
struct GradeObservation
{
    QDate start;
    int grade = 0;
};

// Counts the moves and years of each grade over members' histories (each
// ordered by date): between two consecutive inspections the member spent
// the time in the grades it passed, shared evenly among them, and left each
// but the last once; a pair that improves is a repair, from which the
// member's history starts afresh. Grades with fewer than minimumMoves moves
// take the pooled rate of the grades around them, widened until it rests on
// enough moves or on every grade.
RateModel estimateRates(const std::vector<std::vector<GradeObservation>>& histories);

// The probability of each grade after years, starting in grade from.
GradeVector gradeProbabilities(const RateModel& model, int from, double years);

// The expected years until grade D is reached from grade from: 0 at D or
// worse, nothing when some rate on the way is 0.
std::optional<double> expectedYearsToD(const RateModel& model, int from);

// The index a grade stands for in the forecast's expected index: the middle
// of its band (A 4.75, B 4.0, C 3.0, D 2.0, E 1.25).
double gradeMidIndex(int grade);

// The index a member of that index stands at in grade: its own index while
// it keeps its grade, the middle of the grade's band once it has moved.
double forecastIndexIn(int grade, double index);

// Every member's evaluated inspections in the database, by date, for the
// rates. Throws DbError.
std::vector<std::vector<GradeObservation>> loadAllMemberHistories(const QSqlDatabase& db);

// One node of a facility's forecast.
struct ForecastNode
{
    int level = 0; // Level numbers: -1 the facility to 3 an individual member
    int id = -1;
    QString name;
    bool known = false; // whether any member below has an evaluation
    double index = 0;   // the evaluated index the forecast starts from
    QString grade;
    GradeVector probabilities{};
    double expectedIndex = 0;
    double deviation = 0;           // of the index, for the band of the chart
    std::optional<int> yearD;       // "D등급 도달 예상"
};

// The forecast of a facility, to be evaluated at any number of years.
class FacilityForecast
{
public:
    // Reads the facility's hierarchy, its latest evaluated inspection, the
    // weights of the evaluation and the rates of the whole database. Throws
    // DbError.
    static FacilityForecast load(const QSqlDatabase& db, int facilityId);

    const RateModel& rates() const { return m_rates; }
    // The start date of the latest inspection with step-3 results: year 0.
    QDate origin() const { return m_origin; }

    // Every node of the facility in tree order, years after the origin.
    std::vector<ForecastNode> at(double years) const;
    // One node (level and identifier), years after the origin; nothing when
    // the facility has no such node.
    std::optional<ForecastNode> node(int level, int id, double years) const;

private:
    struct Member
    {
        double index = 0;
        int grade = 0;
        QDate last;           // its latest evaluated inspection
        GradeVector atOrigin; // its grades at the origin
    };
    struct Node
    {
        int level = 0;
        int id = -1;
        QString name;
        int parent = -1; // position in m_nodes
        double weight = 0;
        std::optional<double> storedIndex;
        std::optional<Member> member;
    };

    // Every node years after the origin, without the year of grade D.
    std::vector<ForecastNode> pass(double years) const;
    void computeYearsToD();

    RateModel m_rates;
    QDate m_origin;
    std::vector<Node> m_nodes;
    std::vector<std::vector<std::size_t>> m_children;
    std::vector<std::optional<int>> m_yearD;
};

// The median of a node's forecast index and the values it falls below one
// time in ten (low) and nine times in ten (high): for a member, the index of
// the grade where the probabilities summed from the worst grade reach that
// share; for a node above, a normal spread around its expected index.
struct ForecastCurvePoint
{
    QDate date;
    double median = 0;
    double low = 0;
    double high = 0;
};
ForecastCurvePoint forecastSpread(const ForecastNode& node);

// The forecast of one node as the history chart draws it: from the origin
// on, every step years up to years. Empty when the node has no forecast.
std::vector<ForecastCurvePoint> forecastCurve(const FacilityForecast& forecast, int level, int id,
                                              double years = 10, double step = 0.5);

// "LEVEL,NODE_ID,NODE_NAME,EVAL_INDEX,EVAL_GRADE,P_A,P_B,P_C,P_D,P_E,
// EXPECTED_INDEX,YEAR_D" and one line per node.
QString forecastCsv(const std::vector<ForecastNode>& nodes);

} // namespace tavo
