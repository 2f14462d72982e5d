#pragma once

#include <QSqlDatabase>
#include <QString>
#include <array>
#include <optional>

namespace tavo {

// The thirty grade factors of a facility: for each evaluation type (1 국부결함,
// 2 중요결함, 3 일반손상) and grade A..E the score M and the influence factor F.
struct GradeFactors
{
    std::array<std::array<double, 5>, 3> score{};  // INDEX_n_G
    std::array<std::array<double, 5>, 3> factor{}; // FACT_n_G
};

// Reads the facility's row; all zero without one. Throws DbError.
GradeFactors loadGradeFactors(const QSqlDatabase& db, int facilityId);

// 1..3 for the three evaluation type texts (compared exactly), 0 otherwise.
int evaluationTypeNumber(const QString& evalType);
// The text of evaluation type 1..3; empty for any other number.
QString evaluationTypeName(int number);

// Score and factor of an item as generation looks them up: the grade is
// upper-cased first; an unknown type or grade gives 0.
double evaluationScore(const GradeFactors& factors, const QString& evalType, const QString& grade);
double influenceFactor(const GradeFactors& factors, const QString& evalType, const QString& grade);

// The step-2 page's own lookup: the grade must already be one of "A".."E".
// No value when the type or the grade does not match.
struct ScoreAndFactor
{
    double score;
    double factor;
};
std::optional<ScoreAndFactor> exactScoreAndFactor(const GradeFactors& factors,
                                                  const QString& evalType, const QString& grade);

// The grades from the best down, each with the lowest index it takes.
struct GradeThreshold
{
    QChar grade;
    double lowest;
};
inline constexpr std::array<GradeThreshold, 5> gradeThresholds{
    {{u'A', 4.5}, {u'B', 3.5}, {u'C', 2.5}, {u'D', 1.5}, {u'E', 1.0}}};

// "A".."E" by gradeThresholds; below 1.0 or NaN the display grade is "N/A"
// and the stored grade "X".
QString displayGrade(double index);
QString storedGrade(double index);

// The text of a grade result field: the display grade and " 등급  ".
QString gradeFieldText(double index);

// Step 3: A 1.0, B 2.0, C 3.0, D 6.0, E 6.0; nothing for any other text.
std::optional<double> adjustmentCoefficient(const QString& grade);

// Step 4: A 5, B 4, C 3, D 2, E 1; nothing for any other text.
std::optional<int> stabilityScore(const QString& grade);

} // namespace tavo
