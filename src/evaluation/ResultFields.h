#pragma once

#include <QString>
#include <vector>

namespace tavo {

// The texts of the result fields below the step tables of steps 3 to 6, and
// the tests the computations apply to footer sums and field texts.

// What a field that cannot be computed shows.
QString notComputableText();

// A non-empty text made only of the digits 0 to 9 and at most one ".". A sign,
// a blank, a thousands separator or an exponent fails it.
bool isPlainNumber(const QString& text);

// A footer or field text as the computations test it: every "," removed and
// the blanks at both ends trimmed.
QString cleanNumberText(const QString& text);

// The footer sum of a column: the values added in row order from 0, in the
// general format ("0" with no values).
QString footerSumText(const std::vector<double>& values);

// An index shown in a result field: "%8.2f" and two blanks.
QString indexFieldText(double value);

// The value a result field shows, read back with the decimals it shows.
double readBackField(const QString& fieldText);

// The three result fields of a weighted mean SUM(E x A x W) / SUM(A x W)
// (steps 3, 5 and 6): the intermediate text "numerator / denominator", the
// index and its grade, or "N/A  " in all three.
struct WeightedMeanResult
{
    bool computable = false;
    double index = 0; // unrounded
    QString intermediate;
    QString value;
    QString grade;
};

// Which footer sum must be a plain, non-zero number before the division:
// step 3 tests SUM(A x W), steps 5 and 6 test SUM(E x A x W).
enum class TestedSum
{
    Weights,
    Weighted
};

// weights are the A x W of the rows, weighted their E x A x W. A zero
// SUM(A x W) is never divided by: the fields then show "N/A  ".
WeightedMeanResult weightedMeanResult(const std::vector<double>& weights,
                                      const std::vector<double>& weighted, TestedSum tested);

// The texts the fields show before their first computation.
QString initialIntermediateText(); // "중간계산값"
QString initialValueText();        // "계산값  "
QString initialGradeText();        // "등급  "

} // namespace tavo
