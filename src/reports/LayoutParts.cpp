/*
 * Assembles report bands from texts and rules placed in millimetres, measured from the table's
 * left edge and the band's own top. Small helpers add one row or line at a given top, and
 * stepColumnHeader, detailBand and weightedMeanFooter stack them into whole bands. Fixed captions
 * are stored as text, while slots are kept as pointers and read at printing, so the strings behind
 * them must outlive the band. Neighbouring bands line up because they share the same edges and row
 * heights.
 */
#include "reports/LayoutParts.h"

#include "evaluation/DecidingRow.h"

using namespace Qt::StringLiterals;

namespace tavo::layout {

namespace {

const QColor navy(0, 0, 128);
const QString gulim = u"굴림"_s;
const QString batang = u"바탕"_s;

// The split of the header block between the names and the table number.
constexpr double TableNoSplit = 156.1;
// Captions of both header rows end here and their slots begin here, which keeps the two slots
// aligned.
constexpr double HeaderSlotFrom = 27.5;
// How far an intermediate value may reach past its place on either side.
constexpr double IntermediateSpread = 8.0;

} // namespace

ReportFont titleFont()
{
    return {gulim, 17, true, Qt::black};
}

ReportFont captionFont()
{
    return {batang, 10, false, Qt::black};
}

ReportFont slotFont()
{
    return {gulim, 10, true, navy};
}

ReportFont plainSlotFont()
{
    return {gulim, 10, false, navy};
}

ReportFont fieldFont()
{
    return {gulim, 10, false, navy};
}

ReportTextSource slotText(const QString* slot)
{
    // The pointer is captured, not the string, so a slot filled after the layout is built still
    // prints its latest text. A null slot prints as empty.
    return [slot](const ReportContext&) { return slot ? *slot : QString(); };
}

ReportBand titleBand(const QString& title)
{
    ReportBand band;
    band.height = 14;
    band.text(0, Right, 1, 11, ReportAlign::Center, titleFont(), fixedText(title));
    return band;
}

void addHeadings(ReportBand& band, double top, const std::vector<Column>& columns)
{
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        // Without a symbol the heading takes the full row height. With one, the row of 10.6 is
        // halved to 5.3 and both lines move 0.4 towards the middle, so they start at 0.4 and 4.9
        // below top and read as a pair.
        if (column.symbol.isEmpty()) {
            band.text(column.left, column.right, top, HeadingRow, ReportAlign::Center,
                      captionFont(), fixedText(column.heading));
        } else {
            const double half = HeadingRow / 2;
            band.text(column.left, column.right, top + 0.4, half, ReportAlign::Center,
                      captionFont(), fixedText(column.heading));
            band.text(column.left, column.right, top + half - 0.4, half, ReportAlign::Center,
                      captionFont(), fixedText(column.symbol));
        }
        // The first column gets no rule at its left, since addFrame draws the heavy edge there.
        if (i > 0)
            band.vline(column.left, top, top + HeadingRow);
    }
    band.hline(0, Right, top + HeadingRow);
    addFrame(band, top, top + HeadingRow);
}

void addCells(ReportBand& band, double top, double height, const std::vector<Column>& columns)
{
    for (const Column& column : columns) {
        // A column without a source stays blank; its rules are drawn by the caller and are not
        // affected.
        if (!column.source)
            continue;
        // Names and descriptions wrap in their column; numbers and grades
        // stay on one line.
        const bool padded = column.align != ReportAlign::Center;
        band.text(padded ? column.left + Pad : column.left,
                  padded ? column.right - Pad : column.right, top, height, column.align,
                  fieldFont(), column.source, padded ? TextFit::Wrap : TextFit::Shrink);
    }
}

void addFrame(ReportBand& band, double top, double bottom)
{
    band.vline(0, top, bottom, RuleWeight::Heavy);
    band.vline(Right, top, bottom, RuleWeight::Heavy);
}

ReportBand detailBand(const std::vector<Column>& columns, const std::vector<double>& inner)
{
    ReportBand band;
    band.height = Line;
    addCells(band, 0, Line, columns);
    // Only the positions in inner get a rule, not every column edge: FacilityTablePrint passes
    // just 42.3, so its number columns run on without rules between them in the data rows.
    for (const double x : inner)
        band.vline(x, 0, Line);
    addFrame(band, 0, Line);
    return band;
}

HeaderBlock headerBlock(const QString& nameCaption, const QString* name,
                        const QString& sourceCaption, const QString* source, const QString* tableNo)
{
    // The second caption and name keep their defaults, so stepColumnHeader gives the single name
    // the whole width. A layout with two names sets both members on the returned block.
    HeaderBlock block;
    block.nameCaption = nameCaption;
    block.name = name;
    block.sourceCaption = sourceCaption;
    block.source = source;
    block.tableNo = tableNo;
    return block;
}

ReportBand stepColumnHeader(const HeaderBlock& block, const std::vector<Column>& columns)
{
    ReportBand band;
    // Two header rows of 7.9 and a heading row of 10.6 give 26.4; the tops used below must add up
    // to this height.
    band.height = 2 * HeaderRow + HeadingRow;
    band.hline(0, Right, 0, RuleWeight::Heavy);
    // Row 1: the name (and step 3's second name) and "표번호".
    band.text(Pad, HeaderSlotFrom, 0, HeaderRow, ReportAlign::Left, captionFont(),
              fixedText(block.nameCaption));
    // The second name's pointer alone chooses the layout; secondCaption is ignored while it is
    // null. With two names, the first slot ends before 78.1 instead of 156.1.
    if (block.secondName) {
        constexpr double split = 78.1;
        constexpr double secondSlotFrom = 105.6;
        band.text(HeaderSlotFrom, split - Pad, 0, HeaderRow, ReportAlign::Left, slotFont(),
                  slotText(block.name), TextFit::Wrap);
        // This rule stops after row 1, because the source slot in row 2 runs across it.
        band.vline(split, 0, HeaderRow);
        band.text(split + Pad, secondSlotFrom, 0, HeaderRow, ReportAlign::Left, captionFont(),
                  fixedText(block.secondCaption));
        band.text(secondSlotFrom, TableNoSplit - Pad, 0, HeaderRow, ReportAlign::Left, slotFont(),
                  slotText(block.secondName), TextFit::Wrap);
    } else {
        band.text(HeaderSlotFrom, TableNoSplit - Pad, 0, HeaderRow, ReportAlign::Left, slotFont(),
                  slotText(block.name), TextFit::Wrap);
    }
    band.text(TableNoSplit, Right, 0, HeaderRow, ReportAlign::Center, captionFont(),
              fixedText(u"표번호"_s));
    band.hline(0, Right, HeaderRow);
    // Row 2: the source tables and the table number.
    band.text(Pad, HeaderSlotFrom, HeaderRow, HeaderRow, ReportAlign::Left, captionFont(),
              fixedText(block.sourceCaption));
    band.text(HeaderSlotFrom, TableNoSplit - Pad, HeaderRow, HeaderRow, ReportAlign::Left,
              slotFont(), slotText(block.source), TextFit::WrapOnce, TableNoSeparator);
    addTableNumber(band, TableNoSplit, Right, HeaderRow, block.tableNo);
    // Spans both header rows. In FacilityTablePrint the last column also starts at 156.1, so the
    // rule continues into the heading row; moving one edge means moving the other.
    band.vline(TableNoSplit, 0, 2 * HeaderRow);
    band.hline(0, Right, 2 * HeaderRow);
    addHeadings(band, 2 * HeaderRow, columns);
    addFrame(band, 0, band.height);
    return band;
}

void addTableNumber(ReportBand& band, double left, double right, double top,
                    const QString* tableNo)
{
    // Half the usual padding on each side, as the text is centred and a list of numbers needs the
    // width: from 156.1 to 189.7 it leaves 32.1 mm.
    band.text(left + Pad / 2, right - Pad / 2, top, HeaderRow, ReportAlign::Center, slotFont(),
              slotText(tableNo), TextFit::Wrap, TableNoSeparator);
}

void addSumRow(ReportBand& band, double top, const std::vector<Column>& columns)
{
    band.hline(0, Right, top);
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        // The first column always holds the caption, so a source set on it is not used.
        if (i == 0) {
            band.text(column.left, column.right, top, Line, ReportAlign::Center, captionFont(),
                      fixedText(u"합계 (SUM)"_s));
            continue;
        }
        // Unlike detailBand, the sum row has a rule at each column, also where the sum is blank.
        band.vline(column.left, top, top + Line);
        if (column.source) {
            band.text(column.left, column.right, top, Line, ReportAlign::Center, fieldFont(),
                      column.source);
        }
    }
    band.hline(0, Right, top + Line);
    addFrame(band, top, top + Line);
}

void addRemarkLine(ReportBand& band, double top, double split, double slotFrom,
                   const QString* remark)
{
    band.text(Pad, split, top, Line, ReportAlign::Left, captionFont(),
              fixedText(u"<평가자 의견>"_s));
    // The rule covers this line only, and slotFrom must lie right of split to keep the remark
    // clear of it: the weighted-mean footer uses 42.3 and 45.0.
    band.vline(split, top, top + Line);
    band.text(slotFrom, Right - Pad, top, Line, ReportAlign::Left, plainSlotFont(),
              slotText(remark), TextFit::Wrap);
}

void addResultLine(ReportBand& band, double top, const QString& caption,
                   const QString* intermediate, const QString* value)
{
    // With no intermediate value the caption may run on to 156.1, otherwise it ends at 117.
    band.text(Pad, intermediate ? IntermediateLeft : ValueLeft, top, Line, ReportAlign::Left,
              captionFont(), fixedText(caption));
    // The widened place runs from 109 to 155: still centred at 132 and short of the value at
    // 156.1, but 8 mm into the caption's span, so a long caption and a long formula can meet.
    if (intermediate) {
        // A formula with numbers of fifteen digits is wider than its place:
        // it may take the blank on either side before its font shrinks.
        band.text(IntermediateLeft - IntermediateSpread, IntermediateRight + IntermediateSpread,
                  top, Line, ReportAlign::Center, plainSlotFont(), slotText(intermediate));
    }
    if (value) {
        band.text(ValueLeft, ValueRight, top, Line, ReportAlign::Center, slotFont(),
                  slotText(value));
    }
}

ReportBand weightedMeanFooter(const QString* remark, const QString& firstLine,
                              const QString* intermediate, const QString* result,
                              const QString& secondLine, const QString* grade)
{
    constexpr double split = 42.3;
    ReportBand band;
    // Three lines of 6.4 plus 1.0 make 20.2. The remark ends at 6.4, the result line runs from 6.9
    // to 13.3 and the grade line to 19.7, which leaves 0.5 free at the rule above and at the one
    // below.
    band.height = 3 * Line + 1.0;
    band.hline(0, Right, 0);
    addRemarkLine(band, 0, split, 45.0, remark);
    band.hline(0, Right, Line);
    addResultLine(band, Line + 0.5, firstLine, intermediate, result);
    addResultLine(band, 2 * Line + 0.5, secondLine, nullptr, grade);
    band.hline(0, Right, band.height, RuleWeight::Heavy);
    addFrame(band, 0, band.height);
    return band;
}

ReportTextSource markedText(ReportTextSource source, const int* decidingRow)
{
    // decidingRow is read for each cell as it is drawn, so the row may be found after the layout
    // is built; the pointer must not be null. The check for row >= 0 keeps a context with row -1
    // from matching a deciding row of -1, which means none.
    return [source = std::move(source), decidingRow](const ReportContext& context) {
        const QString text = source(context);
        return context.row >= 0 && context.row == *decidingRow
                   ? decidingRowSign() + u' ' + text
                   : text;
    };
}

std::vector<double> columnValues(const ReportData& data, const QString& column)
{
    std::vector<double> values;
    // One value is kept per row, in row order, so an index found in the result is also the row
    // number that markedText compares. A value that cannot be converted counts as 0 instead of
    // being dropped, which would shift the later rows.
    values.reserve(size_t(data.rowCount()));
    for (int row = 0; row < data.rowCount(); ++row)
        values.push_back(data.value(row, column).toDouble());
    return values;
}

std::vector<FrameRule> tableFrame(std::vector<double> inner)
{
    // Rules are listed from left to right: an inner of 42.3 gives heavy at 0, thin at 42.3 and
    // heavy at 189.7. An empty inner leaves just the two outer edges.
    std::vector<FrameRule> frame{{0, RuleWeight::Heavy}};
    for (const double x : inner)
        frame.push_back({x, RuleWeight::Thin});
    frame.push_back({Right, RuleWeight::Heavy});
    return frame;
}

} // namespace tavo::layout
