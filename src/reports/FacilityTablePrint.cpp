/*
 * Builds the bands of a weighted-mean table: title, header block, data rows, a sum row and a
 * footer with result and grade. The constructor gives the layout pointers to the slots and to
 * m_decidingRow instead of their contents, so values set after construction still reach the page.
 * The layout therefore depends on this object staying alive and in place.
 */
#include "reports/FacilityTablePrint.h"

#include "evaluation/DecidingRow.h"
#include "reports/LayoutParts.h"

using namespace Qt::StringLiterals;

namespace tavo {

using namespace layout;

FacilityTablePrint::FacilityTablePrint(const Texts& texts, const ReportQuery& dataQuery)
{
    query() = dataQuery;
    const std::vector<Column> columns = {
        {0, 42.3, texts.firstHeading, {}, markedText(fieldText(texts.firstField), &m_decidingRow),
         ReportAlign::Left},
        {42.3, 64.8, u"종합평가등급"_s, {}, fieldText(u"EVAL_GRADE"_s), ReportAlign::Center},
        {64.8, 87.3, u"평가지수"_s, u"Ec"_s, fieldText(u"EVAL_INDEX"_s), ReportAlign::Center},
        {87.3, 109.8, u"조정계수"_s, u"A"_s, fieldText(u"ADJUST_CFNT"_s), ReportAlign::Center},
        {109.8, 132.3, u"중요도(%)"_s, u"W"_s, fieldText(u"PRIORITY"_s), ReportAlign::Center},
        {132.3, 156.1, u"조정값"_s, u"A * W"_s, fieldText(u"ADJUST_VALUE"_s), ReportAlign::Center},
        {156.1, Right, u"계산값"_s, u"Ec * A * W"_s, fieldText(u"CAL_VALUE"_s),
         ReportAlign::Center},
    };
    std::vector<Column> sums = columns;
    // Cleared first so that addSumRow leaves a column blank unless a sum is set for it. The
    // indexes 4 to 6 follow the order of columns and must move with it.
    for (Column& column : sums)
        column.source = nullptr;
    sums[4].source = sumText(u"PRIORITY"_s);
    sums[5].source = sumText(u"ADJUST_VALUE"_s);
    sums[6].source = sumText(u"CAL_VALUE"_s);

    constexpr double split = 42.3;
    ReportLayout& l = layout();
    l.pageHeader = titleBand(texts.title);
    l.columnHeader = stepColumnHeader(
        headerBlock(texts.nameCaption, &facilityName, texts.sourceCaption, &sourceNo, &tableNo),
        columns);
    l.detail = detailBand(columns, {split});
    l.summary.height = Line;
    addSumRow(l.summary, 0, sums);
    l.pageFooter = weightedMeanFooter(&remark, texts.firstLine, &intermediate, &result,
                                      texts.secondLine, &grade);
    l.frame = tableFrame({split});
}

// The row with the largest share of SUM(A x W) weighs most in the mean.
void FacilityTablePrint::opened()
{
    // markedText reads this member through its pointer, so the mark reaches a layout built before
    // the rows were known.
    m_decidingRow = decidingWeightRow(columnValues(data(), u"ADJUST_VALUE"_s));
}

} // namespace tavo
