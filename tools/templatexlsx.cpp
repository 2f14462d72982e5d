// Writes the Excel template Dbase/Template.xlsx of the export: six sheets, one
// per evaluation step, sheets 1 to 5 each beginning with the block of one
// empty table, sheet 6 holding the facility table, and a seventh sheet with
// the grade bounds. Every table carries the formulas of its results, written
// here for the block at row 1 (the export moves them with the rows), with the
// values they come to on an empty table. Cell positions come from
// export/ExcelConst.h, which the export reads too.
//
// usage: templatexlsx OUTPUT.xlsx
#include "export/ExcelConst.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <xlsxwriter.h>

namespace C = tavo::ExcelConst;

namespace {

// A fixed creation time keeps the generated file the same from build to build.
constexpr time_t CreatedAt = 1735689600; // 2025-01-01 00:00 UTC

const char* const FontName = "굴림";
constexpr int Navy = 0x000080;
constexpr int CaptionFill = 0xE8ECF4;

struct Formats
{
    lxw_format* title;
    lxw_format* section; // a bold caption without frame
    lxw_format* caption; // shaded, framed, centred
    lxw_format* name;    // a heading value: framed, bold navy
    lxw_format* heading; // column headings
    lxw_format* text;    // data: framed, navy, left
    lxw_format* centred; // data: framed, navy, centred
    lxw_format* counter; // data: whole number
    lxw_format* decimal; // data: two decimals
    lxw_format* amount;  // data: thousands and two decimals
    lxw_format* framed;  // an empty framed cell
    lxw_format* line;    // a result line below a table
    lxw_format* sources; // a heading value that wraps: the source table numbers
    lxw_format* remark;  // the evaluator's opinion, wrapping
    lxw_format* result;  // a result below a table: two decimals
    lxw_format* general; // a result shown in its shortest form
    lxw_format* whole;   // a result without decimals
    lxw_format* verdict; // a grade or an intermediate text
};

lxw_format* baseFormat(lxw_workbook* book)
{
    lxw_format* f = workbook_add_format(book);
    format_set_font_name(f, FontName);
    format_set_font_size(f, 10);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    return f;
}

lxw_format* framedFormat(lxw_workbook* book)
{
    lxw_format* f = baseFormat(book);
    format_set_border(f, LXW_BORDER_THIN);
    return f;
}

Formats makeFormats(lxw_workbook* book)
{
    Formats f{};
    f.title = baseFormat(book);
    format_set_font_size(f.title, 16);
    format_set_bold(f.title);
    format_set_align(f.title, LXW_ALIGN_CENTER);

    f.section = baseFormat(book);
    format_set_bold(f.section);
    format_set_font_size(f.section, 12);

    f.caption = framedFormat(book);
    format_set_bg_color(f.caption, CaptionFill);
    format_set_align(f.caption, LXW_ALIGN_CENTER);
    format_set_text_wrap(f.caption);

    // Names, table numbers and the texts of data rows wrap in their cells;
    // the export makes a row as tall as its longest text needs.
    f.name = framedFormat(book);
    format_set_bold(f.name);
    format_set_font_color(f.name, Navy);
    format_set_align(f.name, LXW_ALIGN_CENTER);
    format_set_text_wrap(f.name);

    f.heading = framedFormat(book);
    format_set_bg_color(f.heading, CaptionFill);
    format_set_bold(f.heading);
    format_set_align(f.heading, LXW_ALIGN_CENTER);
    format_set_text_wrap(f.heading);

    f.text = framedFormat(book);
    format_set_font_color(f.text, Navy);
    format_set_text_wrap(f.text);

    f.centred = framedFormat(book);
    format_set_font_color(f.centred, Navy);
    format_set_align(f.centred, LXW_ALIGN_CENTER);
    format_set_text_wrap(f.centred);

    f.counter = framedFormat(book);
    format_set_font_color(f.counter, Navy);
    format_set_align(f.counter, LXW_ALIGN_CENTER);
    format_set_num_format(f.counter, "0");

    f.decimal = framedFormat(book);
    format_set_font_color(f.decimal, Navy);
    format_set_align(f.decimal, LXW_ALIGN_CENTER);
    format_set_num_format(f.decimal, "0.00");

    f.amount = framedFormat(book);
    format_set_font_color(f.amount, Navy);
    format_set_align(f.amount, LXW_ALIGN_CENTER);
    format_set_num_format(f.amount, "#,##0.00");

    f.framed = framedFormat(book);

    f.line = baseFormat(book);

    f.sources = framedFormat(book);
    format_set_bold(f.sources);
    format_set_font_color(f.sources, Navy);
    format_set_align(f.sources, LXW_ALIGN_LEFT);
    format_set_text_wrap(f.sources);

    f.remark = baseFormat(book);
    format_set_font_color(f.remark, Navy);
    format_set_align(f.remark, LXW_ALIGN_LEFT);
    format_set_text_wrap(f.remark);
    format_set_bottom(f.remark, LXW_BORDER_HAIR);

    f.result = baseFormat(book);
    format_set_bold(f.result);
    format_set_font_color(f.result, Navy);
    format_set_num_format(f.result, "0.00");

    f.general = baseFormat(book);
    format_set_bold(f.general);
    format_set_font_color(f.general, Navy);

    f.whole = baseFormat(book);
    format_set_bold(f.whole);
    format_set_font_color(f.whole, Navy);
    format_set_num_format(f.whole, "0");

    f.verdict = baseFormat(book);
    format_set_bold(f.verdict);
    format_set_font_color(f.verdict, Navy);
    format_set_align(f.verdict, LXW_ALIGN_RIGHT);
    return f;
}

// "H10": a cell of the block at row 1, by its row offset.
std::string at(int column, int offset)
{
    return std::string(1, char('A' + column - 1)) + std::to_string(offset + 1);
}

// "G7:G8": a column of rows from first to last offset.
std::string range(int column, int first, int last)
{
    return at(column, first) + ":" + at(column, last);
}

// The grade of an index by the bounds on the grade sheet; "N/A" below 1.
std::string gradeOf(const std::string& index)
{
    const std::string sheet = std::string("'") + C::GradeSheetName + "'!";
    return "IF(" + index + ">=1,LOOKUP(" + index + "," + sheet + "$A$2:$A$6," + sheet +
           "$B$2:$B$6),\"N/A\")";
}

// The text of a grade result: the letter and " 등급", or "N/A" when the index
// in the cell is not a number.
std::string gradeLine(const std::string& index)
{
    return "IF(ISNUMBER(" + index + ")," + gradeOf(index) + "&\" 등급\",\"N/A\")";
}

// A4 upright, fitted to the page width, numbered "n / m" at the foot of
// every page. Spreadsheet programs measure column widths by their own fonts;
// shrinking to the width only lets more rows on a page, so the export's page
// breaks (reckoned at 100%) still keep tables whole.
void printSetup(lxw_worksheet* sheet)
{
    worksheet_set_paper(sheet, 9); // A4
    worksheet_set_portrait(sheet);
    worksheet_set_margins(sheet, 0.4, 0.4, 0.5, 0.5);
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_set_footer(sheet, "&C&P / &N");
}

// Positions as the export counts them: rows from the block's first row
// (offset 0), columns from 1.
class Sheet
{
public:
    // Every row of the block gets a fixed height, so that the export can
    // tell where printed pages end. No rows repeat on every page: a sheet
    // holds many tables, each with its own headings, and the export starts a
    // table on a new page where it would not fit whole.
    Sheet(lxw_workbook* book, const char* name, const Formats& formats,
          const C::BlockShape& block)
        : m_sheet(workbook_add_worksheet(book, name)), f(formats)
    {
        printSetup(m_sheet);
        worksheet_set_column(m_sheet, 0, 0, 2, nullptr);
        for (int row = 0; row < block.rows; ++row)
            height(row, RowHeight);
    }

    static constexpr double RowHeight = 18;

    void width(int column, double characters)
    {
        worksheet_set_column(m_sheet, lxw_col_t(column - 1), lxw_col_t(column - 1), characters,
                             nullptr);
    }
    void widths(std::initializer_list<std::pair<int, double>> columns)
    {
        for (const auto& [column, characters] : columns)
            width(column, characters);
    }
    void height(int row, double points)
    {
        worksheet_set_row(m_sheet, lxw_row_t(row), points, nullptr);
    }

    void put(int row, int column, const char* text, lxw_format* format)
    {
        if (*text)
            worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column - 1), text, format);
        else
            worksheet_write_blank(m_sheet, lxw_row_t(row), lxw_col_t(column - 1), format);
    }
    void merge(int row, int column, int lastRow, int lastColumn, const char* text,
               lxw_format* format)
    {
        worksheet_merge_range(m_sheet, lxw_row_t(row), lxw_col_t(column - 1), lxw_row_t(lastRow),
                              lxw_col_t(lastColumn - 1), text, format);
    }
    // A formula with the value it has on the empty table.
    void formula(int row, int column, const std::string& text, lxw_format* format,
                 const char* value)
    {
        worksheet_write_formula_str(m_sheet, lxw_row_t(row), lxw_col_t(column - 1),
                                    text.c_str(), format, value);
    }
    void formula(int row, int column, const std::string& text, lxw_format* format, double value)
    {
        worksheet_write_formula_num(m_sheet, lxw_row_t(row), lxw_col_t(column - 1),
                                    text.c_str(), format, value);
    }
    // An array formula over its own cell, for conditions over a range.
    void arrayFormula(int row, int column, const std::string& text, lxw_format* format)
    {
        const std::string braced = "{=" + text + "}";
        worksheet_write_array_formula_num(m_sheet, lxw_row_t(row), lxw_col_t(column - 1),
                                          lxw_row_t(row), lxw_col_t(column - 1), braced.c_str(),
                                          format, 0);
    }
    // The evaluator's opinion, beside its caption, over the rest of the row.
    void remark(int row, int lastColumn)
    {
        put(row, C::ColB, "<평가자 의견>", f.line);
        merge(row, C::ColC, row, lastColumn, "", f.remark);
    }
    void title(int row, int lastColumn, const char* text)
    {
        height(row, 26);
        merge(row, C::ColB, row, lastColumn, text, f.title);
    }
    // Column headings with an optional second line of symbols; a heading
    // without a symbol spans both lines.
    void headings(int row, std::initializer_list<std::pair<const char*, const char*>> columns,
                  int firstColumn)
    {
        height(row, 20);
        height(row + 1, 16);
        int column = firstColumn;
        for (const auto& [text, symbol] : columns) {
            if (symbol) {
                put(row, column, text, f.heading);
                put(row + 1, column, symbol, f.heading);
            } else {
                merge(row, column, row + 1, column, text, f.heading);
            }
            ++column;
        }
    }
    void lines(int row, std::initializer_list<const char*> texts)
    {
        for (const char* text : texts)
            put(row++, C::ColB, text, f.line);
    }
    void spacer(int row) { height(row, 8); }

private:
    lxw_worksheet* m_sheet;
    const Formats& f;
};

// The products of a data row: blank while the row has no name, so that the
// empty rows under a table stay empty.
std::string rowFormula(int row, const std::string& product)
{
    return "IF($B" + std::to_string(row + 1) + "=\"\",\"\"," + product + ")";
}

// The weighted mean SUM(E x A x W) / SUM(A x W) of steps 3, 5 and 6 with its
// intermediate text and grade, over data rows first to last. tested is the
// column of the sum that must be a plain number above 0 (a sign or an
// exponent would make it none), the other column is the other sum.
void weightedMean(Sheet& s, const Formats& f, int first, int last, int testedColumn,
                  C::CellPos sums, C::CellPos index, C::CellPos grade)
{
    const std::string weights = "SUM(" + range(C::ColG, first, last) + ")";
    const std::string weighted = "SUM(" + range(C::ColH, first, last) + ")";
    const std::string tested = testedColumn == C::ColG ? weights : weighted;
    const std::string at_ = at(index.column, index.row);
    s.formula(index.row, index.column,
              "IF(AND(" + tested + ">=0.00001," + tested + "<1E+15," + weights + "<>0)," +
                  weighted + "/" + weights + ",\"N/A\")",
              f.result, "N/A");
    s.formula(sums.row, sums.column,
              "IF(ISNUMBER(" + at_ + ")," + weighted + "&\" / \"&" + weights + ",\"N/A\")",
              f.verdict, "N/A");
    s.formula(grade.row, grade.column, gradeLine(at_), f.verdict, "N/A");
}

void stepOne(lxw_workbook* book, const Formats& f)
{
    namespace S = C::Step1;
    Sheet s(book, "1단계 손상상태", f, S::Table.block);
    s.widths({{C::ColB, 6.0},
              {C::ColC, 16.0},
              {C::ColD, 30.0},
              {C::ColE, 10.0},
              {C::ColF, 16.0},
              {C::ColG, 10.0},
              {C::ColH, 2.0}});
    s.title(0, C::ColG, "[부재(부위)별 손상상태 평가표 : 1단계 평가표]");
    s.spacer(1);
    s.merge(S::Names.row, C::ColB, S::Names.row, C::ColC, "개별부재 / 복합부재", f.caption);
    s.merge(S::Names.row, S::Names.column, S::Names.row, C::ColE, "", f.name);
    s.merge(S::Names.row, S::TableNo.column, S::Names.row, C::ColG, "표  번  호", f.caption);
    s.merge(S::Sources.row, C::ColB, S::Sources.row, C::ColC, "1단계 표번호", f.caption);
    s.merge(S::Sources.row, S::Sources.column, S::Sources.row, C::ColE, "", f.sources);
    s.merge(S::TableNo.row, S::TableNo.column, S::TableNo.row, C::ColG, "", f.name);
    s.merge(4, C::ColB, 4, C::ColG, "조    사    결    과    표", f.caption);
    s.height(S::FirstDataRow - 1, 20);
    int column = S::Number;
    for (const char* text :
         {"번호", "손상(결함)종류", "손상(결함)내용", "단  위", "크      기", "평가등급"})
        s.put(S::FirstDataRow - 1, column++, text, f.heading);
    // Two empty data rows: each row written inserts a fresh one below the next.
    for (int row = S::FirstDataRow; row < S::FirstDataRow + S::InsertBelow; ++row) {
        s.put(row, S::Number, "", f.counter);
        s.put(row, S::TypeName, "", f.centred);
        s.put(row, S::Description, "", f.text);
        s.put(row, S::Unit, "", f.centred);
        s.put(row, S::Size, "", f.centred);
        s.put(row, S::Degree, "", f.centred);
    }
    const int footer = S::FirstDataRow + S::InsertBelow;
    s.merge(footer, C::ColB, footer, C::ColD, "조사일자 : ", f.text);
    s.merge(footer, C::ColE, footer, C::ColG, "조사자 : ", f.text);
    static_assert(S::FirstDataRow + S::InsertBelow + 1 == S::Table.block.rows);
}

void stepTwo(lxw_workbook* book, const Formats& f)
{
    namespace S = C::Step2;
    Sheet s(book, "2단계 개별부재", f, S::Table.block);
    s.widths({{C::ColB, 18.0},
              {C::ColC, 6.0},
              {C::ColD, 12.0},
              {C::ColE, 6.0},
              {C::ColF, 6.0},
              {C::ColG, 11.0},
              {C::ColH, 11.0},
              {C::ColI, 20.0}});
    s.title(0, C::ColI, "개별부재 상태평가표");
    s.spacer(1);
    s.put(S::Names.row, C::ColB, "개별부재명", f.caption);
    s.merge(S::Names.row, S::Names.column, S::Names.row, C::ColH, "", f.name);
    s.put(S::Names.row, S::TableNo.column, "표  번  호", f.caption);
    s.put(S::Sources.row, C::ColB, "1단계 표번호", f.caption);
    s.merge(S::Sources.row, S::Sources.column, S::Sources.row, C::ColH, "", f.sources);
    s.put(S::TableNo.row, S::TableNo.column, "", f.name);
    const int head = S::FirstDataRow - 2;
    s.headings(head, {{"평가유형", nullptr}}, S::EvalType);
    s.merge(head, S::Item, head + 1, S::Item + 1, "평가항목", f.heading);
    s.merge(head, S::Grade, head + 1, S::Grade + 1, "평가등급", f.heading);
    s.headings(head, {{"평가점수", "M"}, {"영향계수", "F"}, {"평가지수", "E1 = M * F"}}, S::Score);
    // The data row, merged as its headings are; the row below it is empty,
    // so that the ranges of the results stretch over every row written.
    const int row = S::FirstDataRow;
    s.merge(row, S::Item, row, S::Item + 1, "", f.text);
    s.put(row, S::EvalType, "", f.centred);
    s.merge(row, S::Grade, row, S::Grade + 1, "", f.centred);
    s.put(row, S::Score, "", f.decimal);
    s.put(row, S::Factor, "", f.decimal);
    s.formula(row, S::E1, rowFormula(row, at(S::Score, row) + "*" + at(S::Factor, row)),
              f.decimal, "");
    s.lines(S::E2.row, {"1. 개별부재 상태평가지수 (E2) = 상태평가지수 (E1) 중 최소값 =",
                        "2. 개별부재 상태평가등급 = "});
    // E2: the smallest E1 that is not 0, and 0 when there is none.
    const std::string e1 = range(S::E1, row, row + 1);
    s.arrayFormula(S::E2.row, S::E2.column, "MIN(IF(" + e1 + "<>0," + e1 + "))", f.general);
    s.formula(S::E2Grade.row, S::E2Grade.column, gradeLine(at(S::E2.column, S::E2.row)),
              f.verdict, "N/A 등급");
    static_assert(S::FirstDataRow + 2 == S::E2.row && S::E2.row + 3 == S::Table.block.rows);
}

void stepThree(lxw_workbook* book, const Formats& f)
{
    namespace S = C::Weighted;
    const C::CellPos facility = C::Step3::FacilityName;
    Sheet s(book, "3단계 복합부재", f, C::Step3::Table.block);
    s.widths({{C::ColB, 18.0},
              {C::ColC, 12.0},
              {C::ColD, 12.0},
              {C::ColE, 11.0},
              {C::ColF, 11.0},
              {C::ColG, 12.0},
              {C::ColH, 16.0},
              {C::ColI, 2.0}});
    s.title(0, C::ColH, "복합부재 상태평가표");
    s.spacer(1);
    s.put(S::Name.row, C::ColB, "복합부재명", f.caption);
    s.merge(S::Name.row, S::Name.column, S::Name.row, facility.column - 2, "", f.name);
    s.put(S::Name.row, facility.column - 1, "개별시설명", f.caption);
    s.merge(S::Name.row, facility.column, S::Name.row, S::TableNo.column - 1, "", f.name);
    s.put(S::Name.row, S::TableNo.column, "표  번  호", f.caption);
    s.put(S::Sources.row, C::ColB, "2단계 표번호", f.caption);
    s.merge(S::Sources.row, S::Sources.column, S::Sources.row, S::TableNo.column - 1, "",
            f.sources);
    s.put(S::TableNo.row, S::TableNo.column, "", f.name);
    s.headings(S::FirstDataRow - 2,
               {{"개별부재명", nullptr},
                {"상태평가등급", nullptr},
                {"상태평가지수", "E2"},
                {"조정계수", "A"},
                {"중요도(%)", "W"},
                {"계산값", "A * W"},
                {"계산값", "E2 * A * W"}},
               S::RowName);
    const int row = S::FirstDataRow;
    s.put(row, S::RowName, "", f.text);
    s.put(row, S::Grade, "", f.centred);
    s.put(row, S::E, "", f.decimal);
    s.put(row, S::A, "", f.decimal);
    s.put(row, S::W, "", f.decimal);
    s.formula(row, S::AW, rowFormula(row, at(S::A, row) + "*" + at(S::W, row)), f.amount, "");
    s.formula(row, S::EAW, rowFormula(row, at(S::E, row) + "*" + at(S::AW, row)), f.amount, "");
    s.remark(S::Remark.row, C::ColH);
    s.lines(S::Index.row, {"1. 복합부재 평가지수 (E3) = SUM(E2 * A * W) / SUM(A * W) =",
                           "2. 복합부재 상태평가등급 ="});
    weightedMean(s, f, row, row + 1, S::AW, S::Sums, S::Index, S::IndexGrade);
    static_assert(S::FirstDataRow + 2 == S::Remark.row && S::Remark.row + 1 == S::Index.row);
}

void stepFour(lxw_workbook* book, const Formats& f)
{
    namespace S = C::Step4;
    Sheet s(book, "4단계 개별시설", f, S::Table.block);
    s.widths({{C::ColB, 18.0},
              {C::ColC, 8.0},
              {C::ColD, 13.0},
              {C::ColE, 13.0},
              {C::ColF, 13.0},
              {C::ColG, 14.0},
              {C::ColH, 8.0}});
    s.title(0, C::ColH, "개별시설 종합평가표");
    s.spacer(1);
    s.merge(S::Name.row, C::ColB, S::TableNo.row, C::ColB, "개별시설명", f.caption);
    s.merge(S::Name.row, S::Name.column, S::TableNo.row, S::TableNo.column - 1, "", f.name);
    s.merge(S::Name.row, S::TableNo.column, S::Name.row, C::ColH, "표  번  호", f.caption);
    s.merge(S::TableNo.row, S::TableNo.column, S::TableNo.row, C::ColH, "", f.name);
    s.put(S::TableNo.row + 1, C::ColB, "1. 상태평가", f.section);
    s.put(S::Sources.row, C::ColB, "3단계 표번호", f.caption);
    s.merge(S::Sources.row, S::Sources.column, S::Sources.row, C::ColH, "", f.sources);
    const int head = S::FirstDataRow - 2;
    s.merge(head, S::MemberName, head + 1, S::MemberName + 1, "복합부재명", f.heading);
    s.headings(head, {{"상태평가등급", nullptr}, {"상태평가지수", "E3"}, {"길이 (m)", "S"}},
               S::Grade);
    s.merge(head, S::E3S, head, C::ColH, "계산값", f.heading);
    s.merge(head + 1, S::E3S, head + 1, C::ColH, "E3 * S", f.heading);
    // Two empty data rows and a spacer: the ranges below reach the spacer,
    // which each row written pushes down.
    const int first = S::FirstDataRow;
    const int spacer = S::FirstDataRow + S::InsertBelow;
    for (int row = first; row < spacer; ++row) {
        s.merge(row, S::MemberName, row, S::MemberName + 1, "", f.text);
        s.put(row, S::Grade, "", f.centred);
        s.put(row, S::E3, "", f.decimal);
        s.put(row, S::Length, "", f.amount);
        s.merge(row, S::E3S, row, C::ColH, "", f.amount);
        s.formula(row, S::E3S, rowFormula(row, at(S::E3, row) + "*" + at(S::Length, row)),
                  f.amount, "");
    }
    s.remark(S::Remark.row, C::ColH);
    s.lines(S::Max.row,
            {"1. 평가지수 (E3) 최대값 (Max. Value) = ", "2. 평가지수 (E3) 최소값 (Min. Value) = ",
             "3. V1 = 0.3 * (Max - Min) = ", "4. V2 = SUM(E3 * S) / (5 * SUM(S)) =",
             "5. 개별시설 상태평가지수 (E4) = Min + V1 * V2 = ", "6. 개별시설 상태평가 등급 = "});
    {
        const std::string e3 = range(S::E3, first, spacer);
        const std::string sumS = "SUM(" + range(S::Length, first, spacer) + ")";
        const std::string sumES = "SUM(" + range(S::E3S, first, spacer) + ")";
        const std::string ok =
            "AND(" + sumES + ">=0.00001," + sumES + "<1E+15," + sumS + "<>0)";
        const std::string max = at(S::Max.column, S::Max.row);
        const std::string min = at(S::Min.column, S::Min.row);
        const std::string v1 = at(S::V1.column, S::V1.row);
        const std::string v2 = at(S::V2.column, S::V2.row);
        const std::string e4 = at(S::E4.column, S::E4.row);
        const std::string computed = "IF(ISNUMBER(" + max + "),";
        auto shown = [](const std::string& cell) { return "TEXT(" + cell + ",\"0.00\")"; };
        s.arrayFormula(S::Max.row, S::Max.column,
                       "IF(" + ok + ",MAX(IF(" + e3 + "<>0," + e3 + ")),\"N/A\")", f.result);
        s.arrayFormula(S::Min.row, S::Min.column,
                       "IF(" + ok + ",MIN(IF(" + e3 + "<>0," + e3 + ")),\"N/A\")", f.result);
        for (const C::CellPos text : {S::V1Text, S::V2Text, S::E4Text})
            s.merge(text.row, text.column, text.row, text.column + 1, "", f.verdict);
        s.formula(S::V1Text.row, S::V1Text.column,
                  computed + "\"0.3 * (\"&" + shown(max) + "&\" - \"&" + shown(min) +
                      "&\") =\",\"N/A\")",
                  f.verdict, "N/A");
        s.formula(S::V1.row, S::V1.column, computed + "(" + max + "-" + min + ")*0.3,\"N/A\")",
                  f.result, "N/A");
        s.formula(S::V2Text.row, S::V2Text.column,
                  computed + sumES + "&\" / (5 * \"&" + sumS + "&\") =\",\"N/A\")", f.verdict,
                  "N/A");
        s.formula(S::V2.row, S::V2.column, computed + sumES + "/(" + sumS + "*5),\"N/A\")",
                  f.result, "N/A");
        s.formula(S::E4Text.row, S::E4Text.column,
                  computed + shown(min) + "&\" + (\"&" + shown(v1) + "&\" * \"&" + shown(v2) +
                      "&\") =\",\"N/A\")",
                  f.verdict, "N/A");
        // E4 from the values as shown, two decimals each, and shown (and
        // taken on to Ec) with two decimals itself; its grade is that of the
        // value before it is cut, as on the page.
        const std::string e4Value =
            "(ROUND(" + v2 + ",2)*ROUND(" + v1 + ",2)+ROUND(" + min + ",2))";
        s.formula(S::E4.row, S::E4.column, computed + "ROUND(" + e4Value + ",2),\"N/A\")",
                  f.result, "N/A");
        s.formula(S::E4Grade.row, S::E4Grade.column,
                  "IF(ISNUMBER(" + e4 + ")," + gradeOf(e4Value) + "&\" 등급\",\"N/A\")",
                  f.verdict, "N/A");
    }

    const int item = S::FirstStabilityRow;
    s.spacer(S::E4Grade.row + 1);
    s.merge(item - 2, C::ColB, item - 2, C::ColH, "안   전   성   평   가", f.section);
    s.height(item - 1, 20);
    s.merge(item - 1, S::ItemName, item - 1, S::ItemGrade - 1, "평가항목", f.heading);
    s.merge(item - 1, S::ItemGrade, item - 1, S::ItemScore - 1, "평가등급", f.heading);
    s.merge(item - 1, S::ItemScore, item - 1, C::ColH, "평가점수", f.heading);
    s.merge(item, S::ItemName, item, S::ItemGrade - 1, "", f.text);
    s.merge(item, S::ItemGrade, item, S::ItemScore - 1, "", f.centred);
    s.merge(item, S::ItemScore, item, C::ColH, "", f.decimal);
    s.remark(S::StabilityRemark.row, C::ColH);
    s.lines(
        S::N.row,
        {"1. 안전성평가 수행항목수(N)에 따라 Es 수식 선택",
         "     1.1) N=1이면 Es = Min, N=2이면 Es = Min + 0.3 * (Max - Min)",
         "     1.2) N>2이면 Es = Min + 0.3 * (Max - Min) * SUM(M) / (5 * (N - 2))",
         "         (Max, Min = 평가점수 최대, 최소값 : M = 최대, 최소값을 제외한 나머지 중간값)",
         "2. 개별시설 안전성평가지수 (Es) = ", "3. 개별시설 안전성평가등급 = "});
    {
        // Over the item rows and the empty row below them.
        const std::string names = range(S::ItemName, item, item + 1);
        const std::string scores = range(S::ItemScore, item, item + 1);
        const std::string named = "IF(" + names + "<>\"\",";
        const std::string n = "SUM(" + named + "1,0))";
        const std::string min = "MIN(IF(" + scores + "<>0," + scores + "))";
        const std::string max = "MAX(IF(" + scores + "<>0," + scores + "))";
        const std::string spread = "((" + max + "-" + min + ")*0.3)";
        // The middle scores: the whole scores of the named items less their
        // largest (sought from 0) and their smallest (sought from 5).
        const std::string whole = "ROUND(" + scores + ",0)";
        const std::string middle = "(SUM(" + named + whole + "))-MAX(0,MAX(" + named + whole +
                                   ")))-MIN(5,MIN(" + named + whole + ",5))))";
        const std::string es = "IF(" + n + "=1," + min + ",IF(" + n + "=2," + spread + "+" +
                               min + ",IF(" + n + ">=3," + min + "+" + middle + "*" + spread +
                               "/(5*(" + n + "-2)),0)))";
        const std::string esAt = at(S::Es.column, S::Es.row);
        const std::string computed = "IF(ISNUMBER(" + esAt + "),";
        s.arrayFormula(S::Es.row, S::Es.column, "IF(" + es + ">0," + es + ",\"N/A\")", f.result);
        s.arrayFormula(S::N.row, S::N.column, computed + n + ",\"N/A\")", f.whole);
        s.arrayFormula(S::StabilityMin.row, S::StabilityMin.column,
                       computed + min + ",\"N/A\")", f.whole);
        s.arrayFormula(S::StabilityMax.row, S::StabilityMax.column,
                       computed + max + ",\"N/A\")", f.whole);
        s.formula(S::EsGrade.row, S::EsGrade.column, gradeLine(esAt), f.verdict, "N/A");

        // Ec = Min(E4, Es) from both as shown; E4 alone while Es is none.
        const std::string e4 = at(S::E4.column, S::E4.row);
        const std::string e4Shown = "ROUND(" + e4 + ",2)";
        s.formula(S::Ec.row, S::Ec.column,
                  "IF(ISNUMBER(" + e4 + "),IF(" + e4Shown + ">=0," + computed + "MIN(" +
                      e4Shown + ",ROUND(" + esAt + ",2))," + e4Shown + "),\"N/A\"),\"N/A\")",
                  f.result, "N/A");
        s.formula(S::EcGrade.row, S::EcGrade.column, gradeLine(at(S::Ec.column, S::Ec.row)),
                  f.verdict, "N/A");
    }
    s.merge(S::Ec.row - 1, C::ColB, S::Ec.row - 1, C::ColH, "종   합   평   가", f.section);
    s.lines(S::Ec.row,
            {"1. 개별시설 종합평가지수 (Ec) = Min (E4, Es) = ", "2. 개별시설 종합평가등급 ="});
    static_assert(S::FirstDataRow + S::InsertBelow + 1 == S::Remark.row &&
                  S::Remark.row + 1 == S::Max.row && S::E4Grade.row + 4 == S::FirstStabilityRow &&
                  S::FirstStabilityRow + 2 == S::StabilityRemark.row &&
                  S::EcGrade.row + 2 == S::Table.block.rows);
}

// Steps 5 and 6 share their layout; sheet 6 is one such table from row 1.
void weightedTable(Sheet& s, const Formats& f, const char* title, const char* nameCaption,
                   const char* sourceCaption, const char* firstHeading, const char* firstLine,
                   const char* secondLine)
{
    namespace S = C::Weighted;
    s.widths({{C::ColB, 18.0},
              {C::ColC, 12.0},
              {C::ColD, 11.0},
              {C::ColE, 11.0},
              {C::ColF, 11.0},
              {C::ColG, 12.0},
              {C::ColH, 16.0},
              {C::ColI, 2.0}});
    s.title(0, C::ColH, title);
    s.spacer(1);
    s.put(S::Name.row, C::ColB, nameCaption, f.caption);
    s.merge(S::Name.row, S::Name.column, S::Name.row, S::TableNo.column - 1, "", f.name);
    s.put(S::Name.row, S::TableNo.column, "표  번  호", f.caption);
    s.put(S::Sources.row, C::ColB, sourceCaption, f.caption);
    s.merge(S::Sources.row, S::Sources.column, S::Sources.row, S::TableNo.column - 1, "",
            f.sources);
    s.put(S::TableNo.row, S::TableNo.column, "", f.name);
    s.headings(S::FirstDataRow - 2,
               {{firstHeading, nullptr},
                {"종합평가등급", nullptr},
                {"평가지수", "Ec"},
                {"조정계수", "A"},
                {"중요도(%)", "W"},
                {"조정값", "A * W"},
                {"계산값", "Ec * A * W"}},
               S::RowName);
    const int row = S::FirstDataRow;
    s.put(row, S::RowName, "", f.text);
    s.put(row, S::Grade, "", f.centred);
    s.put(row, S::E, "", f.decimal);
    s.put(row, S::A, "", f.decimal);
    s.put(row, S::W, "", f.decimal);
    s.formula(row, S::AW, rowFormula(row, at(S::A, row) + "*" + at(S::W, row)), f.amount, "");
    s.formula(row, S::EAW,
              rowFormula(row, at(S::E, row) + "*" + at(S::A, row) + "*" + at(S::W, row)),
              f.amount, "");
    s.remark(S::Remark.row, C::ColH);
    s.lines(S::Index.row, {firstLine, secondLine});
    weightedMean(s, f, row, row + 1, S::EAW, S::Sums, S::Index, S::IndexGrade);
}

// The bounds of the grades, looked up by the grade formulas of every sheet.
void gradeBounds(lxw_workbook* book, const Formats& f)
{
    lxw_worksheet* sheet = workbook_add_worksheet(book, C::GradeSheetName);
    printSetup(sheet);
    worksheet_set_column(sheet, 0, 1, 14, nullptr);
    worksheet_write_string(sheet, 0, 0, "평가지수 하한", f.heading);
    worksheet_write_string(sheet, 0, 1, "평가등급", f.heading);
    const std::pair<double, const char*> bounds[] = {
        {1.0, "E"}, {1.5, "D"}, {2.5, "C"}, {3.5, "B"}, {4.5, "A"}};
    lxw_row_t row = 1;
    for (const auto& [bound, grade] : bounds) {
        worksheet_write_number(sheet, row, 0, bound, f.decimal);
        worksheet_write_string(sheet, row, 1, grade, f.centred);
        ++row;
    }
    worksheet_write_string(sheet, row + 1, 0, "평가지수 1.0 미만은 N/A", f.line);
    worksheet_print_area(sheet, 0, 0, row + 1, 1);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: templatexlsx OUTPUT.xlsx\n");
        return 1;
    }
    lxw_workbook* book = workbook_new(argv[1]);
    if (!book) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 2;
    }
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>("댐 상태평가표 엑셀 양식");
    properties.created = CreatedAt;
    workbook_set_properties(book, &properties);

    const Formats f = makeFormats(book);
    stepOne(book, f);
    stepTwo(book, f);
    stepThree(book, f);
    stepFour(book, f);
    {
        Sheet s(book, "5단계 복합시설", f, C::Step5::Table.block);
        weightedTable(s, f, "복합시설 종합평가표", "복합시설명", "4단계 표번호", "개별시설명",
                      "1. 복합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) =",
                      "2. 복합시설 종합평가등급 =");
    }
    {
        Sheet s(book, "6단계 통합시설", f, C::Step6::Table.block);
        weightedTable(s, f, "통합시설 종합평가표", "통합시설명", "5단계 표번호", "복합시설명",
                      "1. 통합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) =",
                      "2. 통합시설 종합평가등급 =");
    }
    gradeBounds(book, f);
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], lxw_strerror(error));
        return 2;
    }
    return 0;
}
