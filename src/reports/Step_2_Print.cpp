/*
 * Builds the printed table of evaluation items from a query and a set of page bands. The
 * constructor runs before any value is known, so the bands receive the addresses of the object's
 * strings and of m_decidingRow, not their contents. Once the rows are loaded, opened() picks the
 * row to mark.
 */
#include "reports/Step_2_Print.h"

#include "evaluation/DecidingRow.h"
#include "reports/LayoutParts.h"

using namespace Qt::StringLiterals;
using namespace tavo;
using namespace tavo::layout;

TStep_2_PrintForm::TStep_2_PrintForm()
{
    query() =
        ReportQuery(u"SELECT DEFECT_TYPE_NAME,        EVAL_TYPE, EVAL_GRADE, EVAL_INDEX,        "
                    "ADJUST_CFNT, EVAL_CAL_VALUE, MANUAL_FLAG FROM DAM_EVAL_DEFECT "_s,
                    {u"DEFECT_TYPE_NAME"_s, u"EVAL_TYPE"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s,
                     u"ADJUST_CFNT"_s, u"EVAL_CAL_VALUE"_s, u"MANUAL_FLAG"_s});

    // Each column starts where the one before it ends. Header and detail share this list, which
    // keeps headings above their values. M * F is only a caption; the product is read from
    // EVAL_CAL_VALUE.
    const std::vector<Column> columns = {
        {0, 52.9, u"평가항목"_s, {}, markedText(fieldText(u"DEFECT_TYPE_NAME"_s), &m_decidingRow),
         ReportAlign::Left},
        {52.9, 76.7, u"평가유형"_s, {}, fieldText(u"EVAL_TYPE"_s), ReportAlign::Center},
        {76.7, 103.2, u"평가등급"_s, {}, fieldText(u"EVAL_GRADE"_s), ReportAlign::Center},
        {103.2, 129.6, u"평가점수"_s, u"M"_s, fieldText(u"EVAL_INDEX"_s), ReportAlign::Center},
        {129.6, 156.1, u"영향계수"_s, u"F"_s, fieldText(u"ADJUST_CFNT"_s), ReportAlign::Center},
        {156.1, Right, u"평가지수"_s, u"E1 = M * F"_s, fieldText(u"EVAL_CAL_VALUE"_s),
         ReportAlign::Center},
    };

    ReportLayout& l = layout();
    l.pageHeader = titleBand(u"개별부재 상태평가표"_s);
    l.columnHeader = stepColumnHeader(
        headerBlock(u"개별부재명"_s, &memberText, u"1단계 표번호"_s, &sourceNo, &tableNo), columns);
    l.detail = detailBand(columns, {});

    ReportBand& footer = l.pageFooter;
    // Two result lines, with 0.5 free above the first and below the second.
    footer.height = 2 * Line + 1.0;
    footer.hline(0, Right, 0);
    addResultLine(footer, 0.5, u"1. 개별부재 상태평가지수 (E2) = 상태평가지수 (E1) 중 최소값 ="_s,
                  nullptr, &result);
    addResultLine(footer, Line + 0.5, u"2. 개별부재 상태평가등급 = "_s, nullptr, &grade);
    footer.hline(0, Right, footer.height, RuleWeight::Heavy);
    addFrame(footer, 0, footer.height);
    l.frame = tableFrame();
}

// The item with the smallest E1 gives E2.
void TStep_2_PrintForm::opened()
{
    // Replaces the initial -1 that the name column's marker points to.
    m_decidingRow = decidingMinimumRow(columnValues(data(), u"EVAL_CAL_VALUE"_s));
}
