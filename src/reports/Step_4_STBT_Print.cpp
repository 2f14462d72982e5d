/*
 * Prints a table of scored items and, beneath it, two result blocks in a single page footer. The
 * footer is stacked with a running top, and its height is fixed only after the last line is
 * placed. The values come from strings bound by address; the formulas in the captions are not
 * computed here. After loading, opened() marks the row with the lowest score.
 */
#include "reports/Step_4_STBT_Print.h"

#include "evaluation/DecidingRow.h"
#include "reports/LayoutParts.h"

using namespace Qt::StringLiterals;
using namespace tavo;
using namespace tavo::layout;

TStep_4_STBT_PrintForm::TStep_4_STBT_PrintForm()
{
    query() =
        ReportQuery(u"SELECT INDV_FCLT_ID, INSP_TIME_ID, STBT_EVAL_ITEM_NAME,        EVAL_GRADE, "
                    "EVAL_INDEX, REMARK FROM DAM_EVAL_STBT_ITEMS "_s,
                    {u"INDV_FCLT_ID"_s, u"INSP_TIME_ID"_s, u"STBT_EVAL_ITEM_NAME"_s,
                     u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"REMARK"_s});

    const std::vector<Column> columns = {
        {0, 47.6, u"평가항목"_s, {}, markedText(fieldText(u"STBT_EVAL_ITEM_NAME"_s), &m_decidingRow),
         ReportAlign::Left},
        {47.6, 119.1, u"평가등급"_s, {}, fieldText(u"EVAL_GRADE"_s), ReportAlign::Center},
        {119.1,
         Right,
         u"평가점수"_s,
         {},
         fieldText(u"EVAL_INDEX"_s, u",0.00;-,0.00"_s),
         ReportAlign::Center},
    };

    constexpr double split = 47.6;
    ReportLayout& l = layout();

    // The title between double heavy rules, on the first page only.
    constexpr double doubled = 0.8;
    // Rules lie at 0 and 0.8 above the text and at 13.7 below it. The heavy rule at the top of the
    // heading row completes the lower pair.
    ReportBand& title = l.title;
    title.height = 14.5;
    title.hline(0, Right, 0, RuleWeight::Heavy);
    title.hline(0, Right, doubled, RuleWeight::Heavy);
    title.text(0, Right, 1.8, 11, ReportAlign::Center, titleFont(),
               fixedText(u"안   전   성   평   가"_s));
    title.hline(0, Right, title.height - doubled, RuleWeight::Heavy);
    addFrame(title, 0, title.height);

    ReportBand& header = l.columnHeader;
    header.height = HeadingRow;
    header.hline(0, Right, 0, RuleWeight::Heavy);
    addHeadings(header, 0, columns);
    l.detail = detailBand(columns, {split});

    // Footer on every page: the stability result, then the comprehensive result.
    ReportBand& footer = l.pageFooter;
    footer.hline(0, Right, 0);
    addRemarkLine(footer, 0, split, 50.3, &remark);
    footer.hline(0, Right, Line);
    // One footer line. A null value leaves only the caption, and an empty label leaves the caption
    // and the value.
    struct StabilityLine
    {
        QString caption;
        QString label;
        const QString* value;
    };
    // Min and Max stand at the right of the two formula lines only to save space; they are not the
    // results of those formulas. For scores 2, 3 and 5, N is 3 and the middle score is 3, so Es =
    // 2 + 0.3 * (5 - 2) * 3 / (5 * 1) = 2.54. N = 2 needs the first formula, as N - 2 would divide
    // by zero.
    const StabilityLine lines[] = {
        {u"1. 안전성평가 수행항목수(N)에 따라 Es 수식 선택"_s, {}, &results[0]},
        {u"     1.1) N=1이면 Es = Min, N=2이면 Es = Min + 0.3 * (Max - Min)"_s, u"Min = "_s,
         &results[1]},
        {u"     1.2) N>2이면 Es = Min + 0.3 * (Max - Min) * SUM(M) / (5 * (N - 2))"_s, u"Max = "_s,
         &results[2]},
        {u"         (Max, Min = 평가점수 최대, 최소값 : M = 최대, 최소값을 제외한 나머지 중간값)"_s,
         {},
         nullptr},
        {u"2. 개별시설 안전성평가지수 (Es) = "_s, {}, &results[3]},
        {u"3. 개별시설 안전성평가등급 = "_s, {}, &grade},
    };
    constexpr double labelLeft = 145.0;
    double top = Line + 0.5;
    for (const StabilityLine& line : lines) {
        // The caption runs up to whatever follows it: the page edge, the value or the label.
        const double captionRight = !line.value            ? Right
                                    : line.label.isEmpty() ? ValueLeft
                                                           : labelLeft;
        footer.text(Pad, captionRight, top, Line, ReportAlign::Left, captionFont(),
                    fixedText(line.caption));
        if (!line.label.isEmpty()) {
            footer.text(labelLeft, ValueLeft, top, Line, ReportAlign::Right, captionFont(),
                        fixedText(line.label));
        }
        if (line.value) {
            footer.text(ValueLeft, ValueRight, top, Line, ReportAlign::Center, slotFont(),
                        slotText(line.value));
        }
        top += Line;
    }
    // The six lines end here, at 7 * Line + 1.0. The second title takes the next 12.0: 0.5 of
    // space, 11 of text and 0.5 to the rule.
    top += 0.5;
    footer.hline(0, Right, top, RuleWeight::Heavy);
    footer.text(0, Right, top + 0.5, 11, ReportAlign::Center, titleFont(),
                fixedText(u"종   합   평   가"_s));
    top += 12.0;
    footer.hline(0, Right, top);
    addResultLine(footer, top + 0.5, u"1. 개별시설 종합평가지수 (Ec) = Min (E4, Es) = "_s, nullptr,
                  &overallResult);
    addResultLine(footer, top + 0.5 + Line, u"2. 개별시설 종합평가등급 ="_s, nullptr,
                  &overallGrade);
    // Must come before the closing rule and the frame, which both read the height.
    footer.height = top + 2 * Line + 1.0;
    footer.hline(0, Right, footer.height, RuleWeight::Heavy);
    addFrame(footer, 0, footer.height);
    l.frame = tableFrame();
}

// Es starts from the smallest score.
void TStep_4_STBT_PrintForm::opened()
{
    // Marks the Min row even when N > 2, where Max and the middle scores also enter Es.
    m_decidingRow = decidingMinimumRow(columnValues(data(), u"EVAL_INDEX"_s));
}
