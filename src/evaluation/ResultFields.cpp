/*
 * Produces the result texts and computes weighted means from the sums as displayed: sums are
 * formatted first, then tested and divided as numbers parsed back from that text. The result
 * therefore agrees with the footer figures the user sees.
 */
#include "evaluation/ResultFields.h"

#include "common/NumberFormat.h"
#include "evaluation/GradeRules.h"

using namespace Qt::StringLiterals;

namespace tavo {

QString notComputableText()
{
    return u"N/A  "_s;
}

bool isPlainNumber(const QString& text)
{
    if (text.isEmpty())
        return false;
    int points = 0;
    for (const QChar c : text) {
        if (c == u'.') {
            if (++points > 1)
                return false;
        } else if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

QString cleanNumberText(const QString& text)
{
    QString cleaned = text;
    cleaned.remove(u',');
    return cleaned.trimmed();
}

QString footerSumText(const std::vector<double>& values)
{
    double sum = 0;
    for (const double v : values)
        sum += v;
    return generalFormat(sum);
}

QString indexFieldText(double value)
{
    return formatNumber(value, u"%8.2f"_s) + u"  "_s;
}

double readBackField(const QString& fieldText)
{
    // Rounding carries over: 2.346 is shown as 2.35 and reads back as 2.35.
    return parseNumber(cleanNumberText(fieldText));
}

WeightedMeanResult weightedMeanResult(const std::vector<double>& weights,
                                      const std::vector<double>& weighted, TestedSum tested)
{
    WeightedMeanResult result;
    // Filled in first so that both early returns leave a complete result with computable false.
    result.intermediate = result.value = result.grade = notComputableText();
    const QString weightsText = footerSumText(weights);
    const QString weightedText = footerSumText(weighted);
    const QString testedText =
        cleanNumberText(tested == TestedSum::Weights ? weightsText : weightedText);
    // A sum of -3.5 fails by its sign; 0 is a plain number and needs the second test.
    if (!isPlainNumber(testedText) || parseNumber(testedText) == 0)
        return result;
    // Still needed for TestedSum::Weighted, where the test above looked only at the numerator.
    const double denominator = parseNumber(weightsText);
    if (denominator == 0)
        return result;
    result.computable = true;
    // Sums of 10 and 4 give index 2.5, the intermediate text "10 / 4" and the value 2.50 padded to
    // eight characters plus two blanks.
    result.index = parseNumber(weightedText) / denominator;
    result.intermediate = weightedText + u" / "_s + weightsText;
    result.value = indexFieldText(result.index);
    result.grade = gradeFieldText(result.index);
    return result;
}

QString initialIntermediateText()
{
    return u"중간계산값"_s;
}

QString initialValueText()
{
    return u"계산값  "_s;
}

QString initialGradeText()
{
    return u"등급  "_s;
}

} // namespace tavo
