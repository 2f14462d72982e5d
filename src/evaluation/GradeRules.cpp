/*
 * Turns grades into numbers and indexes into grades for the evaluation steps. Grade letters are
 * mapped to positions 0 to 4, which index the factor tables loaded from the database as well as
 * the fixed coefficients. In the other direction an index is compared with descending thresholds,
 * and the display and stored forms differ only in what they use when no grade applies.
 */
#include "evaluation/GradeRules.h"

#include "db/SqlStatement.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Position of the grade in A to E, or -1. The comparison is case-sensitive and exact, so "b" or "B
// " is not found; callers must test for -1 before using the result as an array index.
int gradeNumber(const QString& grade)
{
    static const QString grades[] = {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s};
    for (int i = 0; i < 5; ++i) {
        if (grade == grades[i])
            return i;
    }
    return -1;
}

} // namespace

GradeFactors loadGradeFactors(const QSqlDatabase& db, int facilityId)
{
    GradeFactors factors;
    SqlStatement query(db, u"SELECT * FROM EVAL_GRADE_FACTOR WHERE FCLT_ID = :FCLT_ID "_s);
    query.bind(u":FCLT_ID"_s, facilityId).exec();
    if (!query.next())
        return factors;
    const QString grades = u"ABCDE"_s;
    for (int n = 0; n < 3; ++n) {
        for (int g = 0; g < 5; ++g) {
            // Column names count types from 1 while the arrays count from 0: n = 1 and g = 2 read
            // INDEX_2_C and FACT_2_C into [1][2].
            const QString suffix = QString::number(n + 1) + u'_' + grades.at(g);
            factors.score[n][g] = query.realValue(u"INDEX_"_s + suffix); // NULL reads as 0
            factors.factor[n][g] = query.realValue(u"FACT_"_s + suffix);
        }
    }
    return factors;
}

QString evaluationTypeName(int number)
{
    switch (number) {
    case 1:
        return u"국부결함"_s;
    case 2:
        return u"중요결함"_s;
    case 3:
        return u"일반손상"_s;
    default:
        return {};
    }
}

int evaluationTypeNumber(const QString& evalType)
{
    // Compares with the texts of evaluationTypeName, so both directions share one list and cannot
    // drift apart.
    for (int n = 1; n <= 3; ++n) {
        if (evalType == evaluationTypeName(n))
            return n;
    }
    return 0;
}

std::optional<ScoreAndFactor> exactScoreAndFactor(const GradeFactors& factors,
                                                  const QString& evalType, const QString& grade)
{
    const int n = evaluationTypeNumber(evalType);
    const int g = gradeNumber(grade);
    if (n == 0 || g < 0)
        return std::nullopt;
    return ScoreAndFactor{factors.score[n - 1][g], factors.factor[n - 1][g]};
}

double evaluationScore(const GradeFactors& factors, const QString& evalType, const QString& grade)
{
    // Upper-casing happens here because the exact lookup would reject "b". The 0 for a failed
    // lookup looks the same as a stored factor of 0.
    const auto value = exactScoreAndFactor(factors, evalType, grade.toUpper());
    return value ? value->score : 0.0;
}

double influenceFactor(const GradeFactors& factors, const QString& evalType, const QString& grade)
{
    const auto value = exactScoreAndFactor(factors, evalType, grade.toUpper());
    return value ? value->factor : 0.0;
}

static QString gradeOrEmpty(double index)
{
    // Comparisons with NaN are false, so NaN falls through like an index below 1.
    for (const GradeThreshold& threshold : gradeThresholds) {
        // The first match wins, which relies on gradeThresholds running from the highest limit
        // down: 3.5 is B, 3.49 falls through to C.
        if (index >= threshold.lowest)
            return QString(threshold.grade);
    }
    return {};
}

QString displayGrade(double index)
{
    const QString grade = gradeOrEmpty(index);
    return grade.isEmpty() ? u"N/A"_s : grade;
}

QString storedGrade(double index)
{
    const QString grade = gradeOrEmpty(index);
    return grade.isEmpty() ? u"X"_s : grade;
}

QString gradeFieldText(double index)
{
    return displayGrade(index) + u" 등급  "_s;
}

std::optional<double> adjustmentCoefficient(const QString& grade)
{
    // Indexed by gradeNumber, so the order must stay A to E; D and E share 6.0.
    static const double values[] = {1.0, 2.0, 3.0, 6.0, 6.0};
    const int g = gradeNumber(grade);
    if (g < 0)
        return std::nullopt;
    return values[g];
}

std::optional<int> stabilityScore(const QString& grade)
{
    const int g = gradeNumber(grade);
    if (g < 0)
        return std::nullopt;
    return 5 - g;
}

} // namespace tavo
