// Writes the Excel template Dbase/Template.xlsx of the export: six sheets, one
// per evaluation step, sheets 1 to 5 each beginning with the block of one
// empty table, sheet 6 holding the facility table. Cell positions come from
// export/ExcelConst.h, which the export reads too.
//
// usage: templatexlsx OUTPUT.xlsx
#include "export/ExcelConst.h"

#include <cstdio>
#include <initializer_list>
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

    f.name = framedFormat(book);
    format_set_bold(f.name);
    format_set_font_color(f.name, Navy);
    format_set_align(f.name, LXW_ALIGN_CENTER);

    f.heading = framedFormat(book);
    format_set_bg_color(f.heading, CaptionFill);
    format_set_bold(f.heading);
    format_set_align(f.heading, LXW_ALIGN_CENTER);
    format_set_text_wrap(f.heading);

    f.text = framedFormat(book);
    format_set_font_color(f.text, Navy);

    f.centred = framedFormat(book);
    format_set_font_color(f.centred, Navy);
    format_set_align(f.centred, LXW_ALIGN_CENTER);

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
    return f;
}

// Positions as the export counts them: rows from the block's first row
// (offset 0), columns from 1.
class Sheet
{
public:
    Sheet(lxw_workbook* book, const char* name, const Formats& formats)
        : m_sheet(workbook_add_worksheet(book, name)), f(formats)
    {
        worksheet_set_paper(m_sheet, 9); // A4
        worksheet_set_portrait(m_sheet);
        worksheet_set_margins(m_sheet, 0.4, 0.4, 0.5, 0.5);
        worksheet_fit_to_pages(m_sheet, 1, 0);
        worksheet_set_column(m_sheet, 0, 0, 2, nullptr);
    }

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

void stepOne(lxw_workbook* book, const Formats& f)
{
    namespace S = C::Step1;
    Sheet s(book, "1단계 손상상태", f);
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
    s.merge(S::Sources.row, S::Sources.column, S::Sources.row, C::ColE, "", f.name);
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
    static_assert(S::FirstDataRow + S::InsertBelow + 1 == S::Block.rows);
}

void stepTwo(lxw_workbook* book, const Formats& f)
{
    namespace S = C::Step2;
    Sheet s(book, "2단계 개별부재", f);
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
    s.merge(S::Sources.row, S::Sources.column, S::Sources.row, C::ColH, "", f.name);
    s.put(S::TableNo.row, S::TableNo.column, "", f.name);
    const int head = S::FirstDataRow - 2;
    s.headings(head, {{"평가유형", nullptr}}, S::EvalType);
    s.merge(head, S::Item, head + 1, S::Item + 1, "평가항목", f.heading);
    s.merge(head, S::Grade, head + 1, S::Grade + 1, "평가등급", f.heading);
    s.headings(head, {{"평가점수", "M"}, {"영향계수", "F"}, {"평가지수", "E1 = M * F"}}, S::Score);
    const int row = S::FirstDataRow;
    s.put(row, S::Item, "", f.text);
    s.put(row, S::Item + 1, "", f.framed);
    s.put(row, S::EvalType, "", f.centred);
    s.put(row, S::Grade, "", f.centred);
    s.put(row, S::Grade + 1, "", f.framed);
    s.put(row, S::Score, "", f.decimal);
    s.put(row, S::Factor, "", f.decimal);
    s.put(row, S::E1, "", f.decimal);
    s.lines(row + 2, {"1. 개별부재 상태평가지수 (E2) = 상태평가지수 (E1) 중 최소값 =",
                      "2. 개별부재 상태평가등급 = "});
    static_assert(S::FirstDataRow + 5 == S::Block.rows);
}

void stepThree(lxw_workbook* book, const Formats& f)
{
    namespace S = C::Step3;
    Sheet s(book, "3단계 복합부재", f);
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
    s.merge(S::Name.row, S::Name.column, S::Name.row, S::FacilityName.column - 2, "", f.name);
    s.put(S::Name.row, S::FacilityName.column - 1, "개별시설명", f.caption);
    s.merge(S::Name.row, S::FacilityName.column, S::Name.row, S::TableNo.column - 1, "", f.name);
    s.put(S::Name.row, S::TableNo.column, "표  번  호", f.caption);
    s.put(S::Sources.row, C::ColB, "2단계 표번호", f.caption);
    s.merge(S::Sources.row, S::Sources.column, S::Sources.row, S::TableNo.column - 1, "", f.name);
    s.put(S::TableNo.row, S::TableNo.column, "", f.name);
    s.headings(S::FirstDataRow - 2,
               {{"개별부재명", nullptr},
                {"상태평가등급", nullptr},
                {"상태평가지수", "E2"},
                {"조정계수", "A"},
                {"중요도(%)", "W"},
                {"계산값", "A * W"},
                {"계산값", "E2 * A * W"}},
               S::MemberName);
    const int row = S::FirstDataRow;
    s.put(row, S::MemberName, "", f.text);
    s.put(row, S::Grade, "", f.centred);
    s.put(row, S::E2, "", f.decimal);
    s.put(row, S::A, "", f.decimal);
    s.put(row, S::W, "", f.decimal);
    s.put(row, S::AW, "", f.amount);
    s.put(row, S::EAW, "", f.amount);
    s.lines(row + 2, {"<평가자 의견>", "1. 복합부재 평가지수 (E3) = SUM(E2 * A * W) / SUM(A * W) =",
                      "2. 복합부재 상태평가등급 ="});
    static_assert(S::FirstDataRow + 8 == S::Block.rows);
}

void stepFour(lxw_workbook* book, const Formats& f)
{
    namespace S = C::Step4;
    Sheet s(book, "4단계 개별시설", f);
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
    s.merge(S::Sources.row, S::Sources.column, S::Sources.row, C::ColH, "", f.name);
    const int head = S::FirstDataRow - 2;
    s.merge(head, S::MemberName, head + 1, S::MemberName + 1, "복합부재명", f.heading);
    s.headings(head,
               {{"상태평가등급", nullptr},
                {"상태평가지수", "E3"},
                {"길이 (m)", "S"},
                {"계산값", "E3 * S"}},
               S::Grade);
    for (int row = S::FirstDataRow; row < S::FirstDataRow + S::InsertBelow; ++row) {
        s.put(row, S::MemberName, "", f.text);
        s.put(row, S::MemberName + 1, "", f.framed);
        s.put(row, S::Grade, "", f.centred);
        s.put(row, S::E3, "", f.decimal);
        s.put(row, S::Length, "", f.amount);
        s.put(row, S::E3S, "", f.amount);
    }
    s.lines(S::FirstDataRow + S::InsertBelow,
            {"<평가자 의견>",
             "1. 평가지수 (E3) 최대값 (Max. Value) = ", "2. 평가지수 (E3) 최소값 (Min. Value) = ",
             "3. V1 = 0.3 * (Max - Min) = ", "4. V2 = SUM(E3 * S) / (5 * SUM(S)) =",
             "5. 개별시설 상태평가지수 (E4) = Min + V1 * V2 = ", "6. 개별시설 상태평가 등급 = "});

    const int item = S::FirstStabilityRow;
    s.spacer(item - 3);
    s.merge(item - 2, C::ColB, item - 2, C::ColH, "안   전   성   평   가", f.section);
    s.height(item - 1, 20);
    s.merge(item - 1, S::ItemName, item - 1, S::ItemGrade - 1, "평가항목", f.heading);
    s.merge(item - 1, S::ItemGrade, item - 1, S::ItemScore - 1, "평가등급", f.heading);
    s.merge(item - 1, S::ItemScore, item - 1, C::ColH, "평가점수", f.heading);
    s.put(item, S::ItemName, "", f.text);
    s.put(item, S::ItemName + 1, "", f.framed);
    s.put(item, S::ItemGrade, "", f.centred);
    s.put(item, S::ItemGrade + 1, "", f.framed);
    s.put(item, S::ItemScore, "", f.decimal);
    s.put(item, S::ItemScore + 1, "", f.framed);
    s.put(item, S::ItemScore + 2, "", f.framed);
    s.lines(
        item + 1,
        {"<평가자 의견>", "1. 안전성평가 수행항목수(N)에 따라 Es 수식 선택",
         "     1.1) N=1이면 Es = Min, N=2이면 Es = Min + 0.3 * (Max - Min)",
         "     1.2) N>2이면 Es = Min + 0.3 * (Max - Min) * SUM(M) / (5 * (N - 2))",
         "         (Max, Min = 평가점수 최대, 최소값 : M = 최대, 최소값을 제외한 나머지 중간값)",
         "2. 개별시설 안전성평가지수 (Es) = ", "3. 개별시설 안전성평가등급 = "});
    const int overall = item + 8;
    s.merge(overall, C::ColB, overall, C::ColH, "종   합   평   가", f.section);
    s.lines(overall + 1,
            {"1. 개별시설 종합평가지수 (Ec) = Min (E4, Es) = ", "2. 개별시설 종합평가등급 ="});
    static_assert(C::Step4::FirstStabilityRow + 13 == C::Step4::Block.rows);
}

// Steps 5 and 6 share their layout; sheet 6 is one such table from row 1.
void weightedTable(Sheet& s, const Formats& f, const char* title, const char* nameCaption,
                   const char* sourceCaption, const char* firstHeading, const char* firstLine,
                   const char* secondLine)
{
    namespace S = C::Step5;
    static_assert(C::Step6::Name.row - 1 == S::Name.row &&
                  C::Step6::FirstDataRow - 1 == S::FirstDataRow &&
                  C::Step6::TableNo.column == S::TableNo.column && C::Step6::Ec == S::Ec);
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
    s.merge(S::Sources.row, S::Sources.column, S::Sources.row, S::TableNo.column - 1, "", f.name);
    s.put(S::TableNo.row, S::TableNo.column, "", f.name);
    s.headings(S::FirstDataRow - 2,
               {{firstHeading, nullptr},
                {"종합평가등급", nullptr},
                {"평가지수", "Ec"},
                {"조정계수", "A"},
                {"중요도(%)", "W"},
                {"조정값", "A * W"},
                {"계산값", "Ec * A * W"}},
               S::FacilityName);
    const int row = S::FirstDataRow;
    s.put(row, S::FacilityName, "", f.text);
    s.put(row, S::Grade, "", f.centred);
    s.put(row, S::Ec, "", f.decimal);
    s.put(row, S::A, "", f.decimal);
    s.put(row, S::W, "", f.decimal);
    s.put(row, S::AW, "", f.amount);
    s.put(row, S::EAW, "", f.amount);
    s.lines(row + 2, {"<평가자 의견>", firstLine, secondLine});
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
        Sheet s(book, "5단계 복합시설", f);
        weightedTable(s, f, "복합시설 종합평가표", "복합시설명", "4단계 표번호", "개별시설명",
                      "1. 복합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) =",
                      "2. 복합시설 종합평가등급 =");
    }
    {
        Sheet s(book, "6단계 통합시설", f);
        weightedTable(s, f, "통합시설 종합평가표", "통합시설명", "5단계 표번호", "복합시설명",
                      "1. 통합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) =",
                      "2. 통합시설 종합평가등급 =");
    }
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR) {
        std::fprintf(stderr, "cannot write %s: %s\n", argv[1], lxw_strerror(error));
        return 2;
    }
    return 0;
}
