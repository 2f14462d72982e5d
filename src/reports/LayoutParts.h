#pragma once

#include "reports/ReportEngine.h"

#include <QString>
#include <vector>

namespace tavo::layout {

// The pieces the seven evaluation table layouts are made of: fonts, the
// table frame, header blocks, heading rows, data rows and result lines.

// The right edge of every table; the left edge is 0.
constexpr double Right = 189.7;
// Heights of a header block row, a heading row and a data or result line.
constexpr double HeaderRow = 7.9;
constexpr double HeadingRow = 10.6;
constexpr double Line = 6.4;
// Room between a cell's rule and a left-aligned text.
constexpr double Pad = 1.5;
// Where result values stand: the intermediate value centred at about 132 mm,
// the value centred at about 172 mm.
constexpr double IntermediateLeft = 117.0;
constexpr double IntermediateRight = 147.0;
constexpr double ValueLeft = 156.1;
constexpr double ValueRight = Right;

ReportFont titleFont();     // 굴림 17 pt bold
ReportFont captionFont();   // 바탕 10 pt: fixed captions
ReportFont slotFont();      // 굴림 10 pt bold navy: texts from the workspace
ReportFont plainSlotFont(); // 굴림 10 pt navy: remarks and intermediate values
ReportFont fieldFont();     // 굴림 10 pt navy: database fields and sums

// A slot: the text the dispatch writes into the layout, read when printed.
ReportTextSource slotText(const QString* slot);

// One column of a table: span, heading (and its symbol line), what a row
// shows and how it is aligned.
struct Column
{
    double left = 0;
    double right = 0;
    QString heading;
    QString symbol; // second heading line; empty for none
    ReportTextSource source;
    ReportAlign align = ReportAlign::Center;
};

// The page title, centred.
ReportBand titleBand(const QString& title);

// The heading row of the columns at top: thin rules between the columns and
// under the row, heavy rules at both edges.
void addHeadings(ReportBand& band, double top, const std::vector<Column>& columns);

// The texts of a row of the columns at top.
void addCells(ReportBand& band, double top, double height, const std::vector<Column>& columns);

// Heavy rules at both edges from top to bottom.
void addFrame(ReportBand& band, double top, double bottom);

// A data row: the heavy frame at both edges and thin rules at inner.
ReportBand detailBand(const std::vector<Column>& columns, const std::vector<double>& inner);

// The header block of steps 2 to 6 with the heading row below it: row 1 the
// name caption and slot and "표번호", row 2 the source caption and slot and
// the table number, split by a rule at 156.1 mm.
struct HeaderBlock
{
    QString nameCaption;
    const QString* name = nullptr;
    QString sourceCaption;
    const QString* source = nullptr;
    const QString* tableNo = nullptr;
    // Step 3: a second name in row 1, after a rule at 78.1 mm.
    QString secondCaption;
    const QString* secondName = nullptr;
};
HeaderBlock headerBlock(const QString& nameCaption, const QString* name,
                        const QString& sourceCaption, const QString* source,
                        const QString* tableNo);
ReportBand stepColumnHeader(const HeaderBlock& block, const std::vector<Column>& columns);

// What separates the table numbers of a list; lines break only there.
inline const QString TableNoSeparator = QStringLiteral(" / ");

// The table number slot of a header block in [left, right] from top: it
// wraps rather than shrinking below a readable size, between table numbers
// where it holds several.
void addTableNumber(ReportBand& band, double left, double right, double top,
                    const QString* tableNo);

// The "합계 (SUM)" row under the columns: the caption in the first column and
// the sums in the columns that have a source.
void addSumRow(ReportBand& band, double top, const std::vector<Column>& columns);

// "<평가자 의견>" in the cell left of split and the remark from slotFrom.
void addRemarkLine(ReportBand& band, double top, double split, double slotFrom,
                   const QString* remark);

// A result line: the caption from the left, an optional intermediate value
// and the value at the right.
void addResultLine(ReportBand& band, double top, const QString& caption,
                   const QString* intermediate, const QString* value);

// The footer of steps 3, 5 and 6: the remark, then the result line with the
// intermediate value and the result, then the grade line.
ReportBand weightedMeanFooter(const QString* remark, const QString& firstLine,
                              const QString* intermediate, const QString* result,
                              const QString& secondLine, const QString* grade);

// source, with "▶ " before it in the row *decidingRow: the row that decides
// the table's result.
ReportTextSource markedText(ReportTextSource source, const int* decidingRow);
// The values of a column of the rows, for finding the deciding row.
std::vector<double> columnValues(const ReportData& data, const QString& column);

// The frame of tables whose inner rule at split reaches the footer.
std::vector<FrameRule> tableFrame(std::vector<double> inner = {});

} // namespace tavo::layout
