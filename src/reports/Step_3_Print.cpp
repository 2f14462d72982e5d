/*
 * Prints a weighted table with a sum row and a mean in the footer. One column list shapes the
 * headings, the rows and the sums, so a moved edge carries through all three. The string members
 * and m_decidingRow are handed over by address, and opened() sets the latter from the loaded rows.
 */
#include "reports/Step_3_Print.h"

#include "evaluation/DecidingRow.h"
#include "reports/LayoutParts.h"

using namespace Qt::StringLiterals;
using namespace tavo;
using namespace tavo::layout;

TStep_3_PrintForm::TStep_3_PrintForm()
{
    query() = ReportQuery(
        u"SELECT eis.INDV_SECTION_ID, dis.INDV_SECTION_NAME,        eis.EVAL_GRADE, "
        "eis.EVAL_INDEX, eis.ADJUST_CFNT,        eis.PRIORITY, eis.EVAL_CAL_VALUE, "
        "eis.EVAL_CAL_VALUE2,        eis.REMARK FROM DAM_INDV_SECTION dis, DAM_CMPX_SECTION "
        "dcs,      DAM_EVAL_INDV_SECTION eis WHERE dis.CMPX_SECTION_ID = dcs.CMPX_SECTION_ID   "
        "AND dis.INDV_SECTION_ID = eis.INDV_SECTION_ID "_s,
        {u"INDV_SECTION_ID"_s, u"INDV_SECTION_NAME"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s,
         u"ADJUST_CFNT"_s, u"PRIORITY"_s, u"EVAL_CAL_VALUE"_s, u"EVAL_CAL_VALUE2"_s, u"REMARK"_s});

    const std::vector<Column> columns = {
        {0, 42.3, u"개별부재명"_s, {}, markedText(fieldText(u"INDV_SECTION_NAME"_s), &m_decidingRow),
         ReportAlign::Left},
        {42.3, 64.8, u"상태평가등급"_s, {}, fieldText(u"EVAL_GRADE"_s), ReportAlign::Center},
        {64.8, 87.3, u"상태평가지수"_s, u"E2"_s, fieldText(u"EVAL_INDEX"_s), ReportAlign::Center},
        {87.3, 109.8, u"조정계수"_s, u"A"_s, fieldText(u"ADJUST_CFNT"_s), ReportAlign::Center},
        {109.8, 132.3, u"중요도(%)"_s, u"W"_s, fieldText(u"PRIORITY"_s), ReportAlign::Center},
        {132.3, 156.1, u"계산값"_s, u"A * W"_s, fieldText(u"EVAL_CAL_VALUE"_s),
         ReportAlign::Center},
        {156.1, Right, u"계산값"_s, u"E2 * A * W"_s, fieldText(u"EVAL_CAL_VALUE2"_s),
         ReportAlign::Center},
    };
    // The copy keeps the edges and alignment of the columns. All sources are cleared first, so the
    // columns without a sum stay empty.
    std::vector<Column> sums = columns;
    for (Column& column : sums)
        column.source = nullptr;
    // The indexes follow the order of columns and must move with it: 4 is W, 5 is A * W, 6 is E2 *
    // A * W. With E2 of 4 and 2, A of 1 and W of 60 and 40, the sums are 100, 100 and 320, and E3
    // is 320 / 100 = 3.2.
    sums[4].source = sumText(u"PRIORITY"_s);
    sums[5].source = sumText(u"EVAL_CAL_VALUE"_s);
    sums[6].source = sumText(u"EVAL_CAL_VALUE2"_s);

    // Equals the right edge of the name column; change both together.
    constexpr double split = 42.3;
    ReportLayout& l = layout();
    l.pageHeader = titleBand(u"복합부재 상태평가표"_s);
    HeaderBlock block =
        headerBlock(u"복합부재명"_s, &complexMemberName, u"2단계 표번호"_s, &sourceNo, &tableNo);
    // The second name must be in the block before stepColumnHeader receives it.
    block.secondCaption = u"개별시설명"_s;
    block.secondName = &facilityName;
    l.columnHeader = stepColumnHeader(block, columns);
    l.detail = detailBand(columns, {split});
    l.summary.height = Line;
    addSumRow(l.summary, 0, sums);
    l.pageFooter =
        weightedMeanFooter(&remark, u"1. 복합부재 평가지수 (E3) = SUM(E2 * A * W) / SUM(A * W) ="_s,
                           &intermediate, &result, u"2. 복합부재 상태평가등급 ="_s, &grade);
    l.frame = tableFrame({split});
}

// The member with the largest share of SUM(A x W) weighs most in E3.
void TStep_3_PrintForm::opened()
{
    // Takes A * W, not E2 * A * W: with weights of 60 and 40 the first member is marked even if
    // its E2 is far lower.
    m_decidingRow = decidingWeightRow(columnValues(data(), u"EVAL_CAL_VALUE"_s));
}
