/*
 * Prints a table whose sums, remark and six result lines form one summary band. The constructor
 * stacks that band from the top down and takes its height from where the last line ends. Rows,
 * sums and result lines only show values worked out elsewhere, except the two column totals. The
 * result strings are bound by address, and opened() chooses the marked row from the lengths.
 */
#include "reports/Step_4_Print.h"

#include "evaluation/DecidingRow.h"
#include "reports/LayoutParts.h"

using namespace Qt::StringLiterals;
using namespace tavo;
using namespace tavo::layout;

TStep_4_PrintForm::TStep_4_PrintForm()
{
    query() = ReportQuery(
        u"SELECT dcs.CMPX_SECTION_ID, dcs.CMPX_SECTION_NAME,        decs.EVAL_GRADE, "
        "decs.EVAL_INDEX, decs.CMPX_SECTION_LENGTH,        decs.EVAL_CAL_VALUE, decs.REMARK "
        "FROM DAM_INDV_FCLT dif, DAM_CMPX_SECTION dcs,      DAM_EVAL_CMPX_SECTION decs "
        "WHERE dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID   "
        "AND dcs.CMPX_SECTION_ID = decs.CMPX_SECTION_ID "_s,
        {u"CMPX_SECTION_ID"_s, u"CMPX_SECTION_NAME"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s,
         u"CMPX_SECTION_LENGTH"_s, u"EVAL_CAL_VALUE"_s, u"REMARK"_s});

    // Shared by the E3 * S cells and their total, so both print alike.
    const QString twoDecimals = u",0.00;-,0.00"_s;
    const std::vector<Column> columns = {
        {0, 47.6, u"복합부재명"_s, {}, markedText(fieldText(u"CMPX_SECTION_NAME"_s), &m_decidingRow),
         ReportAlign::Left},
        {47.6, 86.0, u"상태평가등급"_s, {}, fieldText(u"EVAL_GRADE"_s), ReportAlign::Center},
        {86.0, 121.7, u"상태평가지수"_s, u"E3"_s, fieldText(u"EVAL_INDEX"_s, twoDecimals),
         ReportAlign::Center},
        {121.7, 156.1, u"길이 (m)"_s, u"S"_s, fieldText(u"CMPX_SECTION_LENGTH"_s),
         ReportAlign::Center},
        {156.1, Right, u"계산값"_s, u"E3 * S"_s, fieldText(u"EVAL_CAL_VALUE"_s, twoDecimals),
         ReportAlign::Center},
    };
    // As the sum row needs only the column positions, every source is cleared before the two
    // totals are set.
    std::vector<Column> sums = columns;
    for (Column& column : sums)
        column.source = nullptr;
    // Index 3 is S and 4 is E3 * S, the two sums V2 needs. With E3 of 4 and 2 and S of 30 and 10
    // they are 40 and 140, so V2 = 140 / (5 * 40) = 0.7, V1 = 0.3 * (4 - 2) = 0.6 and E4 = 2 + 0.6
    // * 0.7 = 2.42.
    sums[3].source = sumText(u"CMPX_SECTION_LENGTH"_s);
    sums[4].source = sumText(u"EVAL_CAL_VALUE"_s, twoDecimals);

    constexpr double split = 47.6;
    ReportLayout& l = layout();
    l.pageHeader = titleBand(u"개별시설 종합평가표"_s);
    l.columnHeader = stepColumnHeader(
        headerBlock(u"개별시설명"_s, &facilityName, u"3단계 표번호"_s, &sourceNo, &tableNo),
        columns);
    l.detail = detailBand(columns, {split});

    // The sums, the remark and the six result lines, once after the last row.
    ReportBand& summary = l.summary;
    addSumRow(summary, 0, sums);
    addRemarkLine(summary, Line, split, 50.3, &remark);
    summary.hline(0, Right, 2 * Line);
    const QString lines[] = {
        u"1. 평가지수 (E3) 최대값 (Max. Value) = "_s,
        u"2. 평가지수 (E3) 최소값 (Min. Value) = "_s,
        u"3. V1 = 0.3 * (Max - Min) = "_s,
        u"4. V2 = SUM(E3 * S) / (5 * SUM(S)) ="_s,
        u"5. 개별시설 상태평가지수 (E4) = Min + V1 * V2 = "_s,
        u"6. 개별시설 상태평가 등급 = "_s,
    };
    // Runs parallel to lines and value, index by index. Only V1, V2 and E4 show a worked formula;
    // a null entry leaves it out.
    const QString* intermediate[] = {nullptr,           nullptr,           &intermediates[0],
                                     &intermediates[1], &intermediates[2], nullptr};
    const QString* value[] = {&results[0], &results[1], &results[2],
                              &results[3], &results[4], &grade};
    // Starts below the sum row and the remark line. Six steps later top is 8 * Line + 0.5, which
    // makes the band 8 * Line + 1.0 high.
    double top = 2 * Line + 0.5;
    for (int i = 0; i < 6; ++i, top += Line)
        addResultLine(summary, top, lines[i], intermediate[i], value[i]);
    summary.height = top + 0.5;
    summary.hline(0, Right, summary.height, RuleWeight::Heavy);
    addFrame(summary, 0, summary.height);

    // A page that the table continues from is closed at the bottom; the last
    // page ends with the result lines.
    l.pageFooter.hline(0, Right, 0, RuleWeight::Heavy);
    l.footerOnLastPage = false;
    l.frame = tableFrame();
}

// The complex member with the largest share of SUM(S) weighs most in V2.
void TStep_4_PrintForm::opened()
{
    // Uses S alone, so a long member is marked whatever its E3.
    m_decidingRow = decidingWeightRow(columnValues(data(), u"CMPX_SECTION_LENGTH"_s));
}
