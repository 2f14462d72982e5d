/*
 * Lays out a defect table on the report engine: a header block repeated on every page, one ruled
 * row per defect, and a footer with the inspection dates. The constructor builds every band once,
 * and its texts read the form's slots and row state when pages are generated, so slots may be
 * filled in after construction. beginGeneration restarts the numbering, then each row runs
 * beforePrint, its texts and rules, and afterPrint. Carried-over defects are merged into the same
 * data rows, so they pass through the same detail band.
 */
#include "reports/Step_1_Print.h"

#include "evaluation/Step1Table.h"
#include "reports/LayoutParts.h"

using namespace Qt::StringLiterals;
using namespace tavo;
using namespace tavo::layout;

namespace {
// The column of the rows' data that holds a carried-over defect's mark.
const QString CarriedColumn = u"CARRIED_FROM"_s;
} // namespace

TStep_1_PrintForm::TStep_1_PrintForm()
{
    // The text ends inside the WHERE clause, so lines added to the query can go on with further
    // AND conditions. The inner join drops defects whose type has no DEFECT_TYPE row.
    query() = ReportQuery(
        u"SELECT dl.DEFECT_ID, dt.DEFECT_TYPE_NAME AS dtn,        dl.DEFECT_DESC, "
        "dl.DEFECT_WIDTH, dl.DEFECT_HEIGHT,        dl.EVAL_DEGREE AS ed, dl.INPUT_DATE "
        "FROM DEFECT_LIST dl, DEFECT_TYPE dt WHERE dl.DEFECT_TYPE_ID = dt.DEFECT_TYPE_ID   "
        "AND dl.DEFECT_TYPE_ID <> 1 "_s,
        {u"DEFECT_ID"_s, u"dtn"_s, u"DEFECT_DESC"_s, u"DEFECT_WIDTH"_s, u"DEFECT_HEIGHT"_s, u"ed"_s,
         u"INPUT_DATE"_s});

    // Keeps a pointer to a member of this form and reads it at print time, so the text shows what
    // beforePrint stored for the current row.
    const auto computed = [](const QString* text) {
        return [text](const ReportContext&) { return *text; };
    };
    const std::vector<Column> columns = {
        {0, 10.6, u"번호"_s, {}, computed(&m_rowNumber), ReportAlign::Center},
        {10.6, 41.8, u"손상(결함)종류"_s, {}, fieldText(u"dtn"_s), ReportAlign::Center},
        {41.8,
         92.6,
         u"손상(결함)내용"_s,
         {},
         [](const ReportContext& context) {
             const QString description = context.data->text(context.row, u"DEFECT_DESC"_s);
             const QString mark = context.data->text(context.row, CarriedColumn);
             // With description "crack" and mark "A" the cell reads "crack (A)"; without a
             // description the mark stands alone, without parentheses.
             if (mark.isEmpty())
                 return description;
             return description.isEmpty() ? mark : description + u" ("_s + mark + u')';
         },
         ReportAlign::Left},
        {92.6, 127.0, u"단  위"_s, {}, fieldText(u"INPUT_DATE"_s), ReportAlign::Center},
        {127.0, 172.0, u"크      기"_s, {}, computed(&m_size), ReportAlign::Center},
        {172.0, Right, u"평가등급"_s, {}, fieldText(u"ed"_s), ReportAlign::Center},
    };

    ReportLayout& l = layout();
    l.pageHeader = titleBand(u"[부재(부위)별 손상상태 평가표 : 1단계 평가표]"_s);

    // Header block: captions, then the names and the table number below them,
    // then "조사결과표" across the table.
    ReportBand& header = l.columnHeader;
    header.height = 3 * HeaderRow + HeadingRow;
    header.hline(0, Right, 0, RuleWeight::Heavy);
    const double cells[] = {0, 74.1, 153.5, Right};
    const QString captions[] = {u"부위(망번호) / 개별부재"_s, u"복합부재 / 개별시설물"_s,
                                u"표번호"_s};
    for (int i = 0; i < 3; ++i) {
        header.text(cells[i], cells[i + 1], 0, HeaderRow, ReportAlign::Center, captionFont(),
                    fixedText(captions[i]));
    }
    header.hline(0, Right, HeaderRow);
    header.text(cells[0] + Pad, cells[1] - Pad, HeaderRow, HeaderRow, ReportAlign::Center,
                slotFont(), slotText(&memberName), TextFit::Wrap);
    header.text(
        cells[1] + Pad, cells[2] - Pad, HeaderRow, HeaderRow, ReportAlign::Center, slotFont(),
        [this](const ReportContext&) { return complexMemberName + u" / "_s + facilityName; },
        TextFit::Wrap);
    addTableNumber(header, cells[2], cells[3], HeaderRow, &tableNo);
    // The verticals stop after two rows because the third is a single cell across the table.
    header.vline(cells[1], 0, 2 * HeaderRow);
    header.vline(cells[2], 0, 2 * HeaderRow);
    header.hline(0, Right, 2 * HeaderRow);
    header.text(0, Right, 2 * HeaderRow, HeaderRow, ReportAlign::Center, captionFont(),
                fixedText(u"조    사    결    과    표"_s));
    header.hline(0, Right, 3 * HeaderRow);
    addHeadings(header, 3 * HeaderRow, columns);
    addFrame(header, 0, header.height);

    // Rows ruled at every column boundary and underneath; heavy under the last.
    std::vector<double> inner;
    // Starts at 1 because the first column's left edge is the table's outer edge; the inner
    // boundaries are 10.6, 41.8, 92.6, 127.0 and 172.0.
    for (size_t i = 1; i < columns.size(); ++i)
        inner.push_back(columns[i].left);
    l.detail = detailBand(columns, inner);
    // This rule and the next share one position under opposite conditions on m_lastRow, so a row
    // gets exactly one of them.
    l.detail.hline(0, Right, Line, RuleWeight::Thin, [this] { return !m_lastRow; });
    l.detail.hline(0, Right, Line, RuleWeight::Heavy, [this] { return m_lastRow; });
    l.detail.beforePrint = [this](const ReportContext& context) {
        m_rowNumber = QString::number(rowCounter);
        m_size = context.data->text(context.row, u"DEFECT_WIDTH"_s) + u" x "_s +
                 context.data->text(context.row, u"DEFECT_HEIGHT"_s);
        // Compared before afterPrint advances the counter: with recordCount 3, the third row has
        // rowCounter 3 and matches.
        m_lastRow = rowCounter == recordCount;
    };
    l.detail.afterPrint = [this](const ReportContext&) { ++rowCounter; };

    // Footer: the inspection dates, and the inspector left blank for the pen.
    constexpr double split = 92.6;
    ReportBand& footer = l.pageFooter;
    footer.height = Line + 2.0;
    footer.hline(0, Right, 0);
    footer.text(Pad, split, 0, footer.height, ReportAlign::Left, captionFont(),
                [this](const ReportContext&) { return u"조사일자 : "_s + inspectionDates; });
    footer.vline(split, 0, footer.height);
    footer.text(130.4, Right, 0, footer.height, ReportAlign::Left, captionFont(),
                fixedText(u"조사자 : "_s));
    footer.hline(0, Right, footer.height, RuleWeight::Heavy);
    addFrame(footer, 0, footer.height);
    // Continues the footer's divider up to the last band; 92.6 is also a column boundary, so the
    // line runs straight through the rows.
    l.frame = tableFrame({split});
}

void TStep_1_PrintForm::beginGeneration()
{
    // Without this reset, printing after a preview of three rows would start numbering at 4.
    rowCounter = 1;
}

void TStep_1_PrintForm::opened()
{
    recordCount = data().rowCount();
}

// Rebuilds the whole data set: existing rows first, then the new ones. The report must be open
// beforehand, since the column list comes from its data. A second call finds the mark column
// present, keeps the earlier marks and appends below them.
void TStep_1_PrintForm::appendCarriedOver(const std::vector<DefectRow>& defects,
                                          const QStringList& marks)
{
    ReportData rows;
    QStringList columns = data().columns();
    const bool hasMark = data().column(CarriedColumn) >= 0;
    if (!hasMark)
        columns << CarriedColumn;
    rows.setColumns(columns);
    for (int r = 0; r < data().rowCount(); ++r) {
        QVariantList values;
        for (const QString& column : data().columns())
            values << data().value(r, column);
        // Pads existing rows so that each has as many values as there are columns.
        if (!hasMark)
            values << QString();
        rows.addRow(values);
    }
    for (size_t i = 0; i < defects.size(); ++i) {
        const DefectRow& d = defects[i];
        QVariantList values;
        for (const QString& column : columns) {
            // Upper-cased because engines fold names differently, so "dtn" and "DTN" both match.
            // The unit goes into INPUT_DATE, the column printed under "단  위", and a defect beyond
            // the end of marks gets an empty mark.
            const QString c = column.toUpper();
            if (c == u"DEFECT_ID"_s)
                values << d.defectId;
            else if (c == u"DTN"_s)
                values << d.typeName;
            else if (c == u"DEFECT_DESC"_s)
                values << d.description;
            else if (c == u"DEFECT_WIDTH"_s)
                values << d.width;
            else if (c == u"DEFECT_HEIGHT"_s)
                values << d.height;
            else if (c == u"ED"_s)
                values << d.degree;
            else if (c == u"INPUT_DATE"_s)
                values << d.unit;
            else if (column == CarriedColumn)
                values << (i < size_t(marks.size()) ? marks[qsizetype(i)] : QString());
            else
                values << QVariant();
        }
        rows.addRow(values);
    }
    // Must come last, as the loops above still read the old rows through data().
    setData(std::move(rows));
}
