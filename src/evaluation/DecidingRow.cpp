/*
 * Finds the row that decides a step's result, by one of two rules: the smallest non-zero value or
 * the largest weight. Each decidingRow overload takes the one relevant column out of its table and
 * hands it to the rule that fits the step. The result is a position in the rows passed in, so it
 * must be found again when they are reordered or changed.
 */
#include "evaluation/DecidingRow.h"

#include "evaluation/Step2Table.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Keeps one value per row in the same order, so that an index found in the result is also the
// index of the row.
template <typename Row, typename Value>
std::vector<double> column(const std::vector<Row>& rows, Value value)
{
    std::vector<double> values;
    values.reserve(rows.size());
    for (const Row& row : rows)
        values.push_back(value(row));
    return values;
}

} // namespace

QString decidingRowToolTip()
{
    return u"결과를 결정한 항목"_s;
}

QString decidingRowSign()
{
    return u"▶"_s;
}

int decidingMinimumRow(const std::vector<double>& values)
{
    int found = -1;
    // Zeros are passed over and the strict comparison keeps the first of equal values: 0, 3.2,
    // 2.1, 2.1 gives index 2.
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] != 0 && (found < 0 || values[i] < values[size_t(found)]))
            found = int(i);
    }
    return found;
}

// The weights 2, 5, 5 give index 1. Weights that are all 0 give -1, as there is no mean to decide.
int decidingWeightRow(const std::vector<double>& weights)
{
    double sum = 0;
    int found = -1;
    for (size_t i = 0; i < weights.size(); ++i) {
        sum += weights[i];
        if (weights[i] > 0 && (found < 0 || weights[i] > weights[size_t(found)]))
            found = int(i);
    }
    return sum > 0 ? found : -1;
}

int decidingRow(const std::vector<Step2Row>& rows)
{
    return decidingMinimumRow(column(rows, [](const Step2Row& r) { return r.e1; }));
}

int decidingRow(const std::vector<Step3Row>& rows)
{
    return decidingWeightRow(column(rows, [](const Step3Row& r) { return r.aw; }));
}

int decidingRow(const std::vector<Step4Row>& rows)
{
    return decidingWeightRow(column(rows, [](const Step4Row& r) { return r.length; }));
}

int decidingRow(const std::vector<StabilityRow>& rows)
{
    return decidingMinimumRow(column(rows, [](const StabilityRow& r) { return r.score; }));
}

int decidingRow(const std::vector<Step5Row>& rows)
{
    return decidingWeightRow(column(rows, [](const Step5Row& r) { return r.aw; }));
}

int decidingRow(const std::vector<Step6Row>& rows)
{
    return decidingWeightRow(column(rows, [](const Step6Row& r) { return r.aw; }));
}

} // namespace tavo
