/*
 * Forecasts how the condition of a facility worsens. Past inspections of all members in the
 * database give one rate per grade, a matrix exponential turns the rates into grade probabilities
 * after a number of years, and the results are carried from the members up the facility's tree by
 * weight. FacilityForecast::load() does the reading once and in a fixed order: rates, tree,
 * weights, nodes, then the years of grade D. After that at(), node() and the curve and CSV
 * functions work from memory alone.
 */
#include "evaluation/Forecast.h"

#include "common/CommonData.h"
#include "common/FacilityTree.h"
#include "common/NumberFormat.h"
#include "db/SqlStatement.h"
#include "evaluation/ConditionHistory.h"
#include "evaluation/GradeRules.h"
#include "evaluation/Step6Table.h"

#include <QHash>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

using Matrix = std::array<std::array<double, forecastGrades>, forecastGrades>;

// Used in both directions, by yearsBetween() and afterYears(), so that a span turned into years
// and back gives the same day.
constexpr double daysPerYear = 365.25;
constexpr double dThreshold = 2.5; // below it an index is graded D or worse
constexpr int gradeD = 3;

Matrix identity()
{
    Matrix m{};
    for (int i = 0; i < forecastGrades; ++i)
        m[i][i] = 1;
    return m;
}

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix c{};
    for (int i = 0; i < forecastGrades; ++i)
        for (int k = 0; k < forecastGrades; ++k)
            if (a[i][k] != 0)
                for (int j = 0; j < forecastGrades; ++j)
                    c[i][j] += a[i][k] * b[k][j];
    return c;
}

// exp(G t) of the pure-birth chain: a Taylor series on a step small enough
// to converge fast, squared back up to t.
Matrix transition(const RateModel& model, double years)
{
    double fastest = 0;
    for (const GradeRate& g : model.grades)
        fastest = std::max(fastest, g.rate);
    // Written as a negation so that a NaN is caught along with zero rates and zero or negative
    // years; in all these cases every grade keeps its member.
    if (!(fastest * years > 0))
        return identity();
    int squarings = 0;
    double step = years;
    // Halves the step until the fastest rate moves at most 0.5 within it. A rate of 0.3 over 10
    // years gives 3, then 1.5, 0.75 and 0.375: three squarings and a step of 1.25 years.
    while (fastest * step > 0.5) {
        step /= 2;
        ++squarings;
    }
    // Each row takes from its own grade what it gives to the next, so it sums to 0 and the
    // exponential's rows sum to 1. The last row stays 0, which is what keeps a member in E for
    // good.
    Matrix a{};
    for (int g = 0; g < forecastGrades - 1; ++g) {
        a[g][g] = -model.grades[g].rate * step;
        a[g][g + 1] = model.grades[g].rate * step;
    }
    Matrix result = identity();
    Matrix term = identity();
    // term holds a to the power n divided by n!, built from the term before. No row of a exceeds 1
    // in absolute sum, so the terms shrink at least as fast as 1/n! and 24 of them are beyond the
    // precision of a double.
    for (int n = 1; n <= 24; ++n) {
        term = multiply(term, a);
        for (auto& row : term)
            for (double& v : row)
                v /= n;
        for (int i = 0; i < forecastGrades; ++i)
            for (int j = 0; j < forecastGrades; ++j)
                result[i][j] += term[i][j];
    }
    // Multiplying a transition by itself doubles its time: 1.25 years become 2.5, 5 and 10 after
    // three rounds.
    for (int s = 0; s < squarings; ++s)
        result = multiply(result, result);
    // Rounding may leave a tiny negative entry or a sum slightly off 1. Both are put right here,
    // so that each row is again a set of probabilities.
    for (auto& row : result) {
        double sum = 0;
        for (double& v : row) {
            v = std::max(v, 0.0);
            sum += v;
        }
        for (double& v : row)
            v /= sum;
    }
    return result;
}

// The vector is a row on the left: the chance of grade j gathers the chance of each start grade i
// times that of moving from i to j.
GradeVector times(const GradeVector& p, const Matrix& m)
{
    GradeVector out{};
    for (int i = 0; i < forecastGrades; ++i)
        for (int j = 0; j < forecastGrades; ++j)
            out[j] += p[i] * m[i][j];
    return out;
}

double yearsBetween(const QDate& from, const QDate& to)
{
    return from.daysTo(to) / daysPerYear;
}

QDate afterYears(const QDate& from, double years)
{
    return from.addDays(qRound64(years * daysPerYear));
}

// One evaluated inspection of a member, as read for the rates.
struct MemberPoint
{
    int member = -1;
    int insp = -1;
    QString start;
    double index = 0;
};

// Oldest first per member, one point per inspection time.
std::vector<MemberPoint> loadMemberPoints(const QSqlDatabase& db)
{
    // Not limited to one facility, as the rates rest on the whole database. The join on FCLT_ID
    // keeps a member to the inspection times of its own facility. The order matters: the check for
    // double rows below, histories() and the search for the latest point in load() all depend on
    // it.
    SqlStatement q(db, u"SELECT e.INDV_SECTION_ID, e.INSP_TIME_ID, it.INSP_START_DATE, "
                       "e.EVAL_INDEX FROM DAM_EVAL_INDV_SECTION e, INSP_TIMES it, "
                       "DAM_INDV_SECTION s WHERE e.INSP_TIME_ID = it.INSP_TIME_ID "
                       "AND s.INDV_SECTION_ID = e.INDV_SECTION_ID AND it.FCLT_ID = s.FCLT_ID "
                       "AND e.EVAL_INDEX IS NOT NULL ORDER BY e.INDV_SECTION_ID ASC, "
                       "it.INSP_START_DATE ASC, e.INSP_TIME_ID ASC"_s);
    q.exec();
    std::vector<MemberPoint> points;
    while (q.next()) {
        MemberPoint p{q.intValue(u"INDV_SECTION_ID"_s), q.intValue(u"INSP_TIME_ID"_s),
                      q.trimmedText(u"INSP_START_DATE"_s), q.realValue(u"EVAL_INDEX"_s)};
        // A second row of one inspection time is not the one the tables use.
        if (!points.empty() && points.back().member == p.member && points.back().insp == p.insp)
            continue;
        points.push_back(p);
    }
    return points;
}

QDate startDay(const QString& text)
{
    // Only the leading eight characters count, so "20210305" with a time behind it still gives 5
    // March 2021. A text that does not fit gives an invalid date, which the users of the result
    // test for.
    return QDate::fromString(text.left(8), u"yyyyMMdd"_s);
}

std::vector<std::vector<GradeObservation>> histories(const std::vector<MemberPoint>& points)
{
    std::vector<std::vector<GradeObservation>> result;
    int member = -1;
    for (const MemberPoint& p : points) {
        // A change of member opens a new history, so the points must come grouped by member;
        // otherwise one member would be split into several.
        if (result.empty() || p.member != member) {
            result.emplace_back();
            member = p.member;
        }
        result.back().push_back({startDay(p.start), gradeNumber(p.index)});
    }
    return result;
}

QString fixed(double value)
{
    return QString::number(value, 'f', 4);
}

} // namespace

int gradeNumber(double index)
{
    // Takes the first band whose lower bound the index reaches, which needs gradeThresholds to run
    // from the best grade to the worst.
    for (std::size_t i = 0; i < gradeThresholds.size(); ++i) {
        if (index >= gradeThresholds[i].lowest)
            return int(i);
    }
    return forecastGrades - 1;
}

QString gradeLetter(int grade)
{
    return QString(QChar(u'A' + grade));
}

double gradeMidIndex(int grade)
{
    constexpr double mid[forecastGrades] = {4.75, 4.0, 3.0, 2.0, 1.25};
    // The clamp keeps a grade outside 0 to 4 within the table: 7 reads as E, -1 as A.
    return mid[std::clamp(grade, 0, forecastGrades - 1)];
}

double forecastIndexIn(int grade, double index)
{
    // Keeps the forecast tied to the evaluated index while nothing has changed: 3.2 stays 3.2 in
    // grade C and becomes 2.0 in D.
    return grade == gradeNumber(index) ? index : gradeMidIndex(grade);
}

QStringList RateModel::describe() const
{
    QStringList lines;
    for (int g = 0; g < int(grades.size()); ++g) {
        const GradeRate& r = grades[std::size_t(g)];
        QString line = u"%1등급: 이동 %2회 / %3년"_s.arg(gradeLetter(g))
                           .arg(r.moves)
                           .arg(QString::number(r.years, 'f', 2));
        // The moves and years already in the line are the grade's own even when it is pooled; only
        // the rate comes from the wider range.
        if (r.pooled) {
            line += u", %1회 미만이라 %2~%3등급 합산 전이율 %4/년 사용"_s.arg(minimumMoves)
                        .arg(gradeLetter(r.pooledFrom), gradeLetter(r.pooledTo), fixed(r.rate));
        } else {
            line += u", 전이율 %1/년"_s.arg(fixed(r.rate));
        }
        lines << line;
    }
    return lines;
}

RateModel estimateRates(const std::vector<std::vector<GradeObservation>>& histories)
{
    // E has no worse grade to go to, so only A to D get a rate.
    constexpr int rated = forecastGrades - 1;
    std::array<int, rated> moves{};
    std::array<double, rated> years{};
    for (const auto& history : histories) {
        for (std::size_t i = 1; i < history.size(); ++i) {
            const GradeObservation& a = history[i - 1];
            const GradeObservation& b = history[i];
            if (!a.start.isValid() || !b.start.isValid())
                continue;
            const double span = yearsBetween(a.start, b.start);
            // A better grade is a repair: the next pair starts from it.
            if (span <= 0 || b.grade < a.grade)
                continue;
            // From A to C in 6 years gives A, B and C 2 years each, and one move each to A and B.
            // With an unchanged grade the whole span goes to that grade and no move is counted.
            // Time in E is left out by the bound of the loop.
            const double share = span / (b.grade - a.grade + 1);
            for (int g = a.grade; g <= b.grade && g < rated; ++g)
                years[std::size_t(g)] += share;
            for (int g = a.grade; g < b.grade; ++g)
                ++moves[std::size_t(g)];
        }
    }
    RateModel model;
    for (int g = 0; g < rated; ++g) {
        GradeRate& r = model.grades[std::size_t(g)];
        r.moves = moves[std::size_t(g)];
        r.years = years[std::size_t(g)];
        // Dividing is possible here because every counted move came with a positive share of years
        // for the same grade. 6 moves in 40 years give 0.15 per year.
        if (r.moves >= minimumMoves) {
            r.rate = r.moves / r.years;
            continue;
        }
        // Starts with the grade and its direct neighbours and grows by one on each side. With 2,
        // 1, 1 and 3 moves for A to D, A goes from A-B (3) over A-C (4) to A-D (7), while D stops
        // at B-D (5).
        int from = std::max(0, g - 1);
        int to = std::min(rated - 1, g + 1);
        for (;;) {
            int pooledMoves = 0;
            double pooledYears = 0;
            for (int h = from; h <= to; ++h) {
                pooledMoves += moves[std::size_t(h)];
                pooledYears += years[std::size_t(h)];
            }
            // The second condition ends the loop when even all grades together have too few moves;
            // their common rate is then used as it is.
            if (pooledMoves >= minimumMoves || (from == 0 && to == rated - 1)) {
                // Without any observed years there is no rate to give, and 0 means that the grade
                // is not left at all.
                r.rate = pooledYears > 0 ? pooledMoves / pooledYears : 0;
                break;
            }
            from = std::max(0, from - 1);
            to = std::min(rated - 1, to + 1);
        }
        r.pooled = true;
        r.pooledFrom = from;
        r.pooledTo = to;
    }
    return model;
}

GradeVector gradeProbabilities(const RateModel& model, int from, double years)
{
    GradeVector start{};
    // The whole probability sits in the start grade; the clamp keeps the index within the vector.
    start[std::size_t(std::clamp(from, 0, forecastGrades - 1))] = 1;
    return times(start, transition(model, years));
}

std::optional<double> expectedYearsToD(const RateModel& model, int from)
{
    double total = 0;
    // The stay in a grade lasts 1/rate years on average, and since no grade can be skipped the
    // stays add up. Rates of 0.1, 0.2 and 0.25 for A, B and C give 10 + 5 + 4 = 19 years from A.
    for (int g = from; g < gradeD; ++g) {
        const double rate = model.grades[std::size_t(g)].rate;
        if (!(rate > 0))
            return std::nullopt;
        total += 1 / rate;
    }
    return total;
}

std::vector<std::vector<GradeObservation>> loadAllMemberHistories(const QSqlDatabase& db)
{
    return histories(loadMemberPoints(db));
}

FacilityForecast FacilityForecast::load(const QSqlDatabase& db, int facilityId)
{
    FacilityForecast f;
    const std::vector<MemberPoint> points = loadMemberPoints(db);
    // Comes first because the grade probabilities of each member at the origin are worked out from
    // these rates further down.
    f.m_rates = estimateRates(histories(points));

    QString facilityName;
    {
        SqlStatement q(db, u"SELECT FCLT_NAME FROM FCLT_INFO WHERE FCLT_ID = :FCLT_ID"_s);
        q.bind(u":FCLT_ID"_s, facilityId).exec();
        if (q.next())
            facilityName = q.trimmedText(u"FCLT_NAME"_s);
    }
    const std::vector<FacilityTreeRow> tree = loadFacilityTree(db, facilityId, facilityName);

    // Each member's latest evaluated inspection; the latest of them all is
    // where the forecast starts and whose weights it takes.
    QHash<int, MemberPoint> latest;
    // Puts in an empty point for each member of this facility. It serves as a filter for the
    // points, which cover all facilities, and an insp still at -1 later marks a member that was
    // never evaluated.
    for (const FacilityTreeRow& row : tree) {
        if (row.data.level == Level::IndividualMember)
            latest.insert(row.data.id, {});
    }
    MemberPoint reference;
    for (const MemberPoint& p : points) {
        auto it = latest.find(p.member);
        if (it == latest.end())
            continue;
        *it = p; // points come oldest first
        // Start dates are compared as text, which sorts year-first dates correctly. On the same
        // date the higher inspection identifier wins.
        if (reference.insp < 0 || p.start > reference.start ||
            (p.start == reference.start && p.insp > reference.insp))
            reference = p;
    }
    // Stays invalid when no member has an evaluation; computeYearsToD() and forecastCurve() check
    // for that.
    f.m_origin = startDay(reference.start);

    // The weights and stored indices of the reference inspection, per level.
    QHash<quint64, std::pair<double, double>> stored; // (level, id) -> (weight, index)
    // Identifiers come from a separate table per level and may repeat across them, so the level
    // goes in the upper 32 bits. The + 1 lifts the facility's level of -1 to 0: level 3 with id 7
    // becomes 4 in the upper half and 7 in the lower.
    auto key = [](int level, int id) { return (quint64(quint32(level + 1)) << 32) | quint32(id); };
    std::optional<double> facilityIndex;
    if (reference.insp >= 0) {
        struct Source
        {
            int level;
            QString sql;
            QString idColumn;
            bool length;
        };
        const Source sources[] = {
            {Level::IndividualMember,
             u"SELECT INDV_SECTION_ID, ADJUST_CFNT, PRIORITY, EVAL_INDEX FROM "
             "DAM_EVAL_INDV_SECTION WHERE INSP_TIME_ID = :INSP_TIME_ID"_s,
             u"INDV_SECTION_ID"_s, false},
            {Level::ComplexMember,
             u"SELECT CMPX_SECTION_ID, CMPX_SECTION_LENGTH, EVAL_INDEX FROM "
             "DAM_EVAL_CMPX_SECTION WHERE INSP_TIME_ID = :INSP_TIME_ID"_s,
             u"CMPX_SECTION_ID"_s, true},
            {Level::IndividualFacility,
             u"SELECT INDV_FCLT_ID, ADJUST_CFNT, PRIORITY, EVAL_INDEX FROM DAM_EVAL_INDV_FCLT "
             "WHERE INSP_TIME_ID = :INSP_TIME_ID"_s,
             u"INDV_FCLT_ID"_s, false},
            {Level::ComplexFacility,
             u"SELECT CMPX_FCLT_ID, ADJUST_CFNT, PRIORITY, EVAL_INDEX FROM DAM_EVAL_CMPX_FCLT "
             "WHERE INSP_TIME_ID = :INSP_TIME_ID"_s,
             u"CMPX_FCLT_ID"_s, false},
        };
        for (const Source& source : sources) {
            SqlStatement q(db, source.sql);
            q.bind(u":INSP_TIME_ID"_s, reference.insp).exec();
            while (q.next()) {
                const quint64 k = key(source.level, q.intValue(source.idColumn));
                // The first row of a node stands; further ones for the same inspection are passed
                // over.
                if (stored.contains(k))
                    continue;
                // Complex members count by their length, the other levels by adjustment factor
                // times priority, for example 1.2 × 3 = 3.6.
                const double weight =
                    source.length ? q.realValue(u"CMPX_SECTION_LENGTH"_s)
                                  : q.realValue(u"ADJUST_CFNT"_s) * q.realValue(u"PRIORITY"_s);
                stored.insert(k, {weight, q.realValue(u"EVAL_INDEX"_s)});
            }
        }
        // The facility has no row in the tables read above, so its index is worked out from its
        // step-6 table. When that is not computable it stays empty, and pass() uses the weighted
        // mean of the children instead.
        const WeightedMeanResult result =
            computeStep6Result(loadStep6(db, facilityId, reference.insp).rows);
        if (result.computable)
            facilityIndex = result.index;
    }

    f.m_nodes.reserve(tree.size());
    for (const FacilityTreeRow& row : tree) {
        Node node;
        node.level = row.data.level;
        node.id = row.data.id;
        node.name = row.data.name;
        node.parent = row.parentRow;
        if (node.level == Level::Facility) {
            node.storedIndex = facilityIndex;
        } else if (const auto it = stored.constFind(key(node.level, node.id));
                   it != stored.constEnd()) {
            node.weight = it->first;
            node.storedIndex = it->second;
        }
        if (node.level == Level::IndividualMember) {
            const MemberPoint& p = latest.value(node.id);
            if (p.insp >= 0) {
                Member m{p.index, gradeNumber(p.index), startDay(p.start), {}};
                // A member last seen before the reference inspection has had
                // that time to worsen already.
                const double since = f.m_origin.isValid() && m.last.isValid()
                                         ? std::max(0.0, yearsBetween(m.last, f.m_origin))
                                         : 0.0;
                // Brings every member to the same year 0, so that pass() can apply one matrix to
                // all. One last seen three years before the origin starts with three years of
                // worsening spread over the grades; one seen at the origin has its full
                // probability in its own grade.
                m.atOrigin = gradeProbabilities(f.m_rates, m.grade, since);
                node.member = m;
            }
        }
        f.m_nodes.push_back(node);
    }
    f.m_children.resize(f.m_nodes.size());
    // Turns the parent positions into lists of children, which pass() needs to sum upwards. A
    // negative parent marks a node at the top.
    for (std::size_t i = 0; i < f.m_nodes.size(); ++i) {
        if (f.m_nodes[i].parent >= 0)
            f.m_children[std::size_t(f.m_nodes[i].parent)].push_back(i);
    }
    // Must stay last, as it runs pass() over the finished nodes and children.
    f.computeYearsToD();
    return f;
}

std::vector<ForecastNode> FacilityForecast::pass(double years) const
{
    // The matrix depends only on the years, so one serves every member.
    const Matrix step = transition(m_rates, years);
    std::vector<ForecastNode> out(m_nodes.size());
    std::vector<double> variance(m_nodes.size(), 0.0);
    // Runs backwards because a node is computed from its children's results. This needs the tree
    // to list each parent before its children.
    for (std::size_t i = m_nodes.size(); i-- > 0;) {
        const Node& node = m_nodes[i];
        ForecastNode& f = out[i];
        f.level = node.level;
        f.id = node.id;
        f.name = node.name;
        if (node.member) {
            const Member& m = *node.member;
            const GradeVector p = times(m.atOrigin, step);
            double mean = 0;
            double square = 0;
            for (int g = 0; g < forecastGrades; ++g) {
                const double value = forecastIndexIn(g, m.index);
                mean += p[std::size_t(g)] * value;
                square += p[std::size_t(g)] * value * value;
            }
            f.known = true;
            f.index = m.index;
            f.probabilities = p;
            f.expectedIndex = mean;
            // The mean of the squares less the square of the mean. With 0.8 at 3.2 and 0.2 at 2.0
            // the mean is 2.96 and the variance 8.992 - 8.7616 = 0.2304. Rounding could push a
            // variance of 0 slightly below it, and the square root later would then give NaN.
            variance[i] = std::max(0.0, square - mean * mean);
            continue;
        }
        double total = 0;
        int known = 0;
        // Only children with a forecast enter the total, so the weights of the others are spread
        // over those that remain, and the shares still sum to 1.
        for (std::size_t c : m_children[i]) {
            if (out[c].known) {
                total += std::max(0.0, m_nodes[c].weight);
                ++known;
            }
        }
        if (known == 0)
            continue;
        double base = 0;
        double change = 0;
        for (std::size_t c : m_children[i]) {
            if (!out[c].known)
                continue;
            // Children without a weight of their own count alike.
            const double w = total > 0 ? std::max(0.0, m_nodes[c].weight) / total : 1.0 / known;
            base += w * out[c].index;
            change += w * (out[c].expectedIndex - out[c].index);
            for (int g = 0; g < forecastGrades; ++g)
                f.probabilities[std::size_t(g)] += w * out[c].probabilities[std::size_t(g)];
            // Shares are squared because the children are taken as independent, so their
            // deviations partly cancel. Two children at 0.5 with a variance of 0.2304 each give
            // 0.1152.
            variance[i] += w * w * variance[c];
        }
        f.known = true;
        // The stored index need not equal the weighted mean of the children, so only their change
        // is carried over. Stored 3.4, with children going from 3.2 to 2.9, gives an expected 3.1.
        f.index = node.storedIndex.value_or(base);
        // A stored index below its members' share can otherwise be carried
        // past the scale's ends.
        f.expectedIndex = std::clamp(f.index + change, 1.0, 5.0);
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].deviation = std::sqrt(variance[i]);
        // Taken from the starting index, not the expected one, so the grade is the same for any
        // number of years.
        if (out[i].known)
            out[i].grade = displayGrade(out[i].index);
    }
    return out;
}

void FacilityForecast::computeYearsToD()
{
    // One entry per node in the order of m_nodes, which at() relies on when it copies by position.
    m_yearD.assign(m_nodes.size(), std::nullopt);
    // A member: its expected time to reach D from its own last inspection.
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (!m_nodes[i].member)
            continue;
        const Member& m = *m_nodes[i].member;
        // Counts from the member's own last inspection and not from the origin, so the year may
        // lie before it. A member already at D or worse gets the year of that inspection.
        if (const auto years = expectedYearsToD(m_rates, m.grade); years && m.last.isValid())
            m_yearD[i] = afterYears(m.last, *years).year();
    }
    // Anything above: the year its expected index falls below D's threshold.
    if (!m_origin.isValid())
        return;
    // Marks the nodes still waiting for a year. Members are left out, as they got theirs above; a
    // node without any evaluation stays open and ends with no year.
    std::vector<bool> open(m_nodes.size(), false);
    int remaining = 0;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        if (!m_nodes[i].member) {
            open[i] = true;
            ++remaining;
        }
    }
    constexpr double step = 0.25;
    // Looks ahead in quarters of a year from 0 to 100 and stops once every node has its year.
    // Counting in whole steps keeps t free of summed rounding.
    for (int n = 0; n <= int(100 / step) && remaining > 0; ++n) {
        const double t = n * step;
        const std::vector<ForecastNode> nodes = pass(t);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            if (!open[i] || !nodes[i].known)
                continue;
            // The first quarter below the threshold settles the year; closing the node keeps later
            // quarters from overwriting it.
            if (nodes[i].expectedIndex < dThreshold) {
                m_yearD[i] = afterYears(m_origin, t).year();
                open[i] = false;
                --remaining;
            }
        }
    }
}

std::vector<ForecastNode> FacilityForecast::at(double years) const
{
    // The year of grade D does not depend on years, so it is added here to what pass() gives.
    // pass() itself leaves it out because computeYearsToD() calls it while the years are still
    // being found.
    std::vector<ForecastNode> nodes = pass(years);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i].yearD = m_yearD[i];
    return nodes;
}

std::optional<ForecastNode> FacilityForecast::node(int level, int id, double years) const
{
    // Computes the whole facility to pick one node, so for several nodes at the same time a single
    // at() is cheaper.
    const std::vector<ForecastNode> nodes = at(years);
    for (const ForecastNode& n : nodes) {
        if (n.level == level && n.id == id)
            return n;
    }
    return std::nullopt;
}

ForecastCurvePoint forecastSpread(const ForecastNode& node)
{
    // Above the members the index is a weighted sum, so a normal spread is used, cut to the scale
    // of 1 to 5. An expected 3.0 with a deviation of 0.5 gives about 2.36 to 3.64, and the median
    // is the expected index itself.
    if (node.level != Level::IndividualMember) {
        constexpr double z90 = 1.2815515655446004; // the normal's 90 % point
        return {{}, node.expectedIndex, std::max(1.0, node.expectedIndex - z90 * node.deviation),
                std::min(5.0, node.expectedIndex + z90 * node.deviation)};
    }
    // Adds up from E towards A until the share q is reached. For an index of 3.2 with 0.2 in D and
    // 0.8 in C, the low value is 2.0, while median and high are both 3.2. The small tolerance
    // keeps a sum that rounding left just short of q from slipping to the next grade.
    const auto quantile = [&](double q) {
        double sum = 0;
        for (int g = forecastGrades - 1; g >= 0; --g) {
            sum += node.probabilities[std::size_t(g)];
            if (sum >= q - 1e-12)
                return forecastIndexIn(g, node.index);
        }
        return node.index;
    };
    return {{}, quantile(0.5), quantile(0.1), quantile(0.9)};
}

std::vector<ForecastCurvePoint> forecastCurve(const FacilityForecast& forecast, int level, int id,
                                              double years, double step)
{
    std::vector<ForecastCurvePoint> curve;
    // A step of 0 or less would never reach the end of the loop below.
    if (!forecast.origin().isValid() || step <= 0)
        return curve;
    // The margin keeps the last point when summed steps land just above years. Ten years in steps
    // of 0.5 give 21 points, both ends included.
    for (double t = 0; t <= years + 1e-9; t += step) {
        const std::optional<ForecastNode> node = forecast.node(level, id, t);
        if (!node || !node->known)
            return {};
        ForecastCurvePoint point = forecastSpread(*node);
        // forecastSpread() knows nothing of time and leaves the date empty.
        point.date = afterYears(forecast.origin(), t);
        curve.push_back(point);
    }
    return curve;
}

QString forecastCsv(const std::vector<ForecastNode>& nodes)
{
    QString csv = u"LEVEL,NODE_ID,NODE_NAME,EVAL_INDEX,EVAL_GRADE,P_A,P_B,P_C,P_D,P_E,"
                  "EXPECTED_INDEX,YEAR_D\n"_s;
    for (const ForecastNode& n : nodes) {
        QStringList cells{QString::number(n.level), QString::number(n.id), csvField(n.name)};
        if (n.known) {
            cells << generalFormat(n.index) << n.grade;
            for (double p : n.probabilities)
                cells << fixed(p);
            cells << fixed(n.expectedIndex);
        } else {
            // Stands for index, grade, five probabilities and expected index, so that YEAR_D stays
            // in its column.
            for (int i = 0; i < 8; ++i)
                cells << QString();
        }
        cells << (n.yearD ? QString::number(*n.yearD) : QString());
        csv += cells.join(u',') + u'\n';
    }
    return csv;
}

} // namespace tavo
