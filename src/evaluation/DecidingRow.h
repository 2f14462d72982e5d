#pragma once

#include <QString>
#include <vector>

namespace tavo {

struct Step2Row;
struct Step3Row;
struct Step4Row;
struct StabilityRow;
struct Step5Row;
struct Step6Row;

// The row whose value decides a step's result, so that a reader can trace
// every roll-up to its source: marked bold on screen and with "▶" in print.
// Only marks are derived here; no stored value changes. -1 means no row
// decides (no rows, or nothing to take a minimum or mean of). Of equal
// candidates the first decides.

// The tooltip of a marked row and the sign before its name in print.
QString decidingRowToolTip(); // "결과를 결정한 항목"
QString decidingRowSign();    // "▶"

// A minimum: the row of the smallest value that is not 0 (E2 is the
// smallest non-zero E1; Es starts from the smallest non-zero score).
int decidingMinimumRow(const std::vector<double>& values);

// A weighted mean: the row with the largest weight share (A x W of SUM(A x W),
// or S of SUM(S)), while the weights add up to more than 0.
int decidingWeightRow(const std::vector<double>& weights);

// The same for the tables of the pages.
int decidingRow(const std::vector<Step2Row>& rows);     // smallest non-zero E1
int decidingRow(const std::vector<Step3Row>& rows);     // largest A x W
int decidingRow(const std::vector<Step4Row>& rows);     // largest length S
int decidingRow(const std::vector<StabilityRow>& rows); // smallest non-zero score
int decidingRow(const std::vector<Step5Row>& rows);     // largest A x W
int decidingRow(const std::vector<Step6Row>& rows);     // largest A x W

} // namespace tavo
