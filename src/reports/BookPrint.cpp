/*
 * Defines the two front pages of the printed book, the cover and the contents list, as layouts for
 * the report engine. The constructors lay out bands, rules and columns; the values come later,
 * through the cover's public strings and through setEntries(). The layout refers to them by
 * pointer or by column name, so it can be built before they are known.
 */
#include "reports/BookPrint.h"

#include "reports/EvaluationBook.h"
#include "reports/LayoutParts.h"

using namespace Qt::StringLiterals;

namespace tavo {

using namespace layout;

namespace {

constexpr double CoverFieldsTop = 62.0;
constexpr double CoverRow = 9.0;
constexpr double CoverCaptionRight = 42.0;
constexpr int CoverFieldCount = 10;

} // namespace

BookCoverPrint::BookCoverPrint()
{
    ReportLayout& l = layout();
    ReportBand& title = l.title;
    // The band ends with the field table: 62 + 10 * 9 = 152 mm.
    title.height = CoverFieldsTop + CoverFieldCount * CoverRow;
    title.text(0, Right, 18, 14, ReportAlign::Center, {u"굴림"_s, 24, true, Qt::black},
               fixedText(u"댐 상태평가 보고서"_s));
    title.text(0, Right, 36, 10, ReportAlign::Center, titleFont(), slotText(&damName));

    // The array size and the row count are the same constant. A field added here needs it raised,
    // and one removed needs it lowered, or the last pair would hold a null slot.
    const std::pair<QString, const QString*> fields[CoverFieldCount] = {
        {u"댐  이  름"_s, &damName},
        {u"댐  종  류"_s, &damType},
        {u"관리주체"_s, &authority},
        {u"주        소"_s, &address},
        {u"점검차수명"_s, &inspectionName},
        {u"점검종류"_s, &inspectionType},
        {u"점검기간"_s, &inspectionPeriod},
        {u"종합평가지수"_s, &facilityIndex},
        {u"종합평가등급"_s, &facilityGrade},
        {u"출력일자"_s, &printDate},
    };
    double top = CoverFieldsTop;
    title.hline(0, Right, top, RuleWeight::Heavy);
    for (int i = 0; i < CoverFieldCount; ++i) {
        const auto& [caption, slot] = fields[i];
        title.text(Pad, CoverCaptionRight - Pad, top, CoverRow, ReportAlign::Left, captionFont(),
                   fixedText(caption));
        title.text(CoverCaptionRight + Pad, Right - Pad, top, CoverRow, ReportAlign::Left,
                   slotFont(), slotText(slot));
        top += CoverRow;
        // Each row draws the rule below it, and the last one closes the table with a heavy rule.
        title.hline(0, Right, top, i == CoverFieldCount - 1 ? RuleWeight::Heavy : RuleWeight::Thin);
    }
    // After the loop top is the table's lower edge, 152, so the divider and the frame span exactly
    // the rows.
    title.vline(CoverCaptionRight, CoverFieldsTop, top);
    addFrame(title, CoverFieldsTop, top);
    l.pageFooter.height = 0;
}

QRectF BookCoverPrint::chartArea()
{
    // The chart starts 12 mm below the field table, at 62 + 90 + 12 = 164, and ends 14 mm above
    // the bottom of the printable area. It must follow the table's constants, or the two would
    // overlap.
    const double top = CoverFieldsTop + CoverFieldCount * CoverRow + 12.0;
    return {0, top, Right, ReportPage::PrintableHeight - 14.0 - top};
}

BookContentsPrint::BookContentsPrint()
{
    const auto indented = [](const ReportContext& context) {
        const int depth = context.data->value(context.row, u"DEPTH"_s).toInt();
        // Two blanks per level: an entry of depth 3 is moved in by six.
        return QString(2 * depth, u' ') + context.data->text(context.row, u"TITLE"_s);
    };
    // The inner borders 118 and 168 come back in the detail band and the frame below; move them
    // together, or the rules no longer meet the columns.
    const std::vector<Column> columns = {
        {0, 118.0, u"평가표"_s, {}, indented, ReportAlign::Left},
        {118.0, 168.0, u"표번호"_s, {}, fieldText(u"TABLE_NO"_s), ReportAlign::Left},
        {168.0, Right, u"쪽"_s, {}, fieldText(u"PAGE"_s), ReportAlign::Center},
    };
    ReportLayout& l = layout();
    l.pageHeader = titleBand(u"목      차"_s);
    ReportBand& header = l.columnHeader;
    header.height = HeadingRow;
    header.hline(0, Right, 0, RuleWeight::Heavy);
    addHeadings(header, 0, columns);
    l.detail = detailBand(columns, {118.0, 168.0});
    l.pageFooter.hline(0, Right, 0, RuleWeight::Heavy);
    l.frame = tableFrame({118.0, 168.0});
}

// Replaces the whole list, so it can be called again once the page numbers are final. The number
// of rows depends on the entries alone, not on their pages.
void BookContentsPrint::setEntries(const std::vector<BookEntry>& entries)
{
    ReportData data;
    // These names are the ones the constructor's columns look up, and each row gives its values in
    // this order.
    data.setColumns({u"DEPTH"_s, u"TITLE"_s, u"TABLE_NO"_s, u"PAGE"_s});
    for (const BookEntry& entry : entries) {
        // The first page has a meaning only for an entry that takes pages, hence the test on the
        // count.
        data.addRow({entry.depth, entry.title, entry.tableNo,
                     entry.pages > 0 ? QString::number(entry.firstPage) : noDataText()});
    }
    setData(std::move(data));
}

} // namespace tavo
