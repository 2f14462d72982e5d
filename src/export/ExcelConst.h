#pragma once

#include <span>

// Where the Excel export writes on the six sheets of the template, and the
// shape of the template's tables. The template generator (tools/) lays out
// Dbase/Template.xlsx from the same numbers, so the two cannot drift.
//
// Rows and columns count from 1 (column A is 1). The rows of a table count
// from the first row of its block: on sheets 1 to 5 the block of one empty
// table is copied below itself for every table written; sheet 6 holds one
// table at row 1, filled in place.
//
// A table is a TableShape: its heading cells, its lists of data rows and the
// cells below each list, which the export walks. The cells below a list
// (remarks and results) are given where the empty block holds them; they move
// down by the rows the export writes. Their formulas, and those of the data rows, are
// the template's: the export writes the values of the rows and the results
// the formulas come to. A row that stands for a node with a table of its own
// on the sheet below takes that table's result (E2, E3, Ec, E5) and its grade
// as formulas naming the result cell there, so the workbook is one
// calculation from the defects up to the dam.
namespace tavo::ExcelConst {

constexpr int ColA = 1;
constexpr int ColB = 2;
constexpr int ColC = 3;
constexpr int ColD = 4;
constexpr int ColE = 5;
constexpr int ColF = 6;
constexpr int ColG = 7;
constexpr int ColH = 8;
constexpr int ColI = 9;

constexpr int SheetCount = 6;

// What one printed A4 page holds at the template's scale (100%) and margins
// (0.5 inch above and below), in points of row height, less a little for the
// rounding of spreadsheet programs; and the height of one line of wrapped text.
constexpr double PageHeight = 842 - 72 - 16;
constexpr double LineHeight = 13.5;

// The grade bounds the templates' grade formulas look up: a seventh sheet.
constexpr const char* GradeSheetName = "등급기준";

struct CellPos
{
    int row;
    int column;
};

// What the export writes into a cell of a data row. The cells take the row's
// values in their order.
enum class Fill
{
    Counter, // the row's number in its table, from 1; takes no value
    Text,    // a value as text
    Number,  // a value as a number
    Pair,    // two values as "first x second"
    Product, // the result of the template's formula over the row, blank
             // while the row has no name; takes the row's next product
};

struct RowCell
{
    int column;
    Fill fill;
};

// A list of data rows: the template holds its first, still empty row; every
// row written copies the empty row below it first. The cells below the list
// (remarks and results) move down by the rows written into it and into the
// lists above it.
struct RowList
{
    int firstRow;    // below the rows written into the lists above it
    int insertBelow; // the empty row goes this many rows below the row written
    std::span<const RowCell> cells;
    std::span<const CellPos> below;
};

// A sheet holding one table per node: the block of one empty table at the top
// of the template sheet, copied below itself for every table written.
struct BlockShape
{
    int sheet;       // position in the workbook, from 1
    int rows;        // height of the block
    int lastColumn;  // columns A to this one are copied
    int deletedRows; // rows deleted at the end from the next block on
};

struct TableShape
{
    BlockShape block;
    CellPos name;       // the node's name
    CellPos parentName; // the name of the node above it; row 0: not shown
    CellPos sources;    // the source table numbers, wrapping
    CellPos tableNo;
    std::span<const RowList> lists;
    bool filledInPlace = false; // one table at row 1, nothing copied
};

// Sheet 1: the defect list (step 1) of an individual member.
namespace Step1 {
constexpr CellPos Names{2, ColD}; // member " / " complex member
constexpr CellPos Sources{3, ColD};
constexpr CellPos TableNo{3, ColF};
constexpr int FirstDataRow = 6;
constexpr int InsertBelow = 2; // the empty row goes two rows below the row written
constexpr int Number = ColB;
constexpr int TypeName = ColC;
constexpr int Description = ColD;
constexpr int Unit = ColE;
constexpr int Size = ColF;
constexpr int Degree = ColG;
constexpr RowCell Row[] = {{Number, Fill::Counter},   {TypeName, Fill::Text},
                           {Description, Fill::Text}, {Unit, Fill::Text},
                           {Size, Fill::Pair},        {Degree, Fill::Text}};
constexpr RowList Lists[] = {{FirstDataRow, InsertBelow, Row, {}}};
constexpr TableShape Table{{1, 9, ColH, 9}, Names, {}, Sources, TableNo, Lists};
} // namespace Step1

// Sheet 2: the individual member evaluation (step 2).
namespace Step2 {
constexpr CellPos Names{2, ColC};
constexpr CellPos Sources{3, ColC};
constexpr CellPos TableNo{3, ColI};
constexpr int FirstDataRow = 6;
constexpr int InsertBelow = 1;
constexpr int Item = ColB;
constexpr int EvalType = ColD;
constexpr int Grade = ColE;
constexpr int Score = ColG;
constexpr int Factor = ColH;
constexpr int E1 = ColI; // formula M * F
constexpr CellPos E2{8, ColI};
constexpr CellPos E2Grade{9, ColI};
constexpr RowCell Row[] = {{Item, Fill::Text},    {EvalType, Fill::Text}, {Grade, Fill::Text},
                           {Score, Fill::Number}, {Factor, Fill::Number}, {E1, Fill::Product}};
constexpr CellPos Below[] = {E2, E2Grade};
constexpr RowList Lists[] = {{FirstDataRow, InsertBelow, Row, Below}};
constexpr TableShape Table{{2, 11, ColI, 11}, Names, {}, Sources, TableNo, Lists};
} // namespace Step2

// Sheets 3, 5 and 6: the weighted mean SUM(E * A * W) / SUM(A * W) of steps
// 3, 5 and 6, whose tables share their layout.
namespace Weighted {
constexpr CellPos Name{2, ColC};
constexpr CellPos Sources{3, ColC};
constexpr CellPos TableNo{3, ColH};
constexpr int FirstDataRow = 6;
constexpr int InsertBelow = 1;
constexpr int RowName = ColB;
constexpr int Grade = ColC;
constexpr int E = ColD; // E2 on sheet 3, Ec on sheets 5 and 6
constexpr int A = ColE;
constexpr int W = ColF;
constexpr int AW = ColG;  // formula A * W
constexpr int EAW = ColH; // formula E * A * W
constexpr CellPos Remark{8, ColC};
constexpr CellPos Sums{9, ColG}; // "SUM(E * A * W) / SUM(A * W)"
constexpr CellPos Index{9, ColH};
constexpr CellPos IndexGrade{10, ColH};
constexpr RowCell Row[] = {{RowName, Fill::Text}, {Grade, Fill::Text}, {E, Fill::Number},
                           {A, Fill::Number},     {W, Fill::Number},   {AW, Fill::Product},
                           {EAW, Fill::Product}};
constexpr CellPos Below[] = {Remark, Sums, Index, IndexGrade};
constexpr RowList Lists[] = {{FirstDataRow, InsertBelow, Row, Below}};

constexpr TableShape table(BlockShape block, CellPos parentName = {})
{
    return {block, Name, parentName, Sources, TableNo, Lists};
}
} // namespace Weighted

// Sheet 3: the complex member evaluation (step 3).
namespace Step3 {
constexpr CellPos FacilityName{2, ColF};
constexpr TableShape Table = Weighted::table({3, 14, ColI, 14}, FacilityName);
} // namespace Step3

// Sheet 4: the individual facility evaluation (step 4) with its stability items.
namespace Step4 {
constexpr CellPos Name{2, ColC};
constexpr CellPos Sources{5, ColC};
constexpr CellPos TableNo{3, ColG};
constexpr int FirstDataRow = 8;
constexpr int InsertBelow = 2;
constexpr int MemberName = ColB;
constexpr int Grade = ColD;
constexpr int E3 = ColE;
constexpr int Length = ColF;
constexpr int E3S = ColG; // formula E3 * S
constexpr CellPos Remark{11, ColC};
constexpr CellPos Max{12, ColH};
constexpr CellPos Min{13, ColH};
constexpr CellPos V1Text{14, ColF};
constexpr CellPos V1{14, ColH};
constexpr CellPos V2Text{15, ColF};
constexpr CellPos V2{15, ColH};
constexpr CellPos E4Text{16, ColF};
constexpr CellPos E4{16, ColH};
constexpr CellPos E4Grade{17, ColH};
// The stability list, below the rows of the first list.
constexpr int FirstStabilityRow = 21;
constexpr int StabilityInsertBelow = 1;
constexpr int ItemName = ColB;
constexpr int ItemGrade = ColD;
constexpr int ItemScore = ColF;
// Below the stability list: moved down by the rows of both lists.
constexpr CellPos StabilityRemark{23, ColC};
constexpr CellPos N{24, ColH};
constexpr CellPos StabilityMin{25, ColH};
constexpr CellPos StabilityMax{26, ColH};
constexpr CellPos Es{28, ColH};
constexpr CellPos EsGrade{29, ColH};
constexpr CellPos Ec{31, ColH};
constexpr CellPos EcGrade{32, ColH};
constexpr RowCell MemberRow[] = {{MemberName, Fill::Text},
                                 {Grade, Fill::Text},
                                 {E3, Fill::Number},
                                 {Length, Fill::Number},
                                 {E3S, Fill::Product}};
constexpr RowCell ItemRow[] = {
    {ItemName, Fill::Text}, {ItemGrade, Fill::Text}, {ItemScore, Fill::Number}};
constexpr CellPos BelowMembers[] = {Remark, Max, Min, V1Text, V1, V2Text, V2, E4Text, E4, E4Grade};
constexpr CellPos BelowItems[] = {StabilityRemark, N,  StabilityMin, StabilityMax, Es,
                                  EsGrade,         Ec, EcGrade};
constexpr RowList Lists[] = {{FirstDataRow, InsertBelow, MemberRow, BelowMembers},
                             {FirstStabilityRow, StabilityInsertBelow, ItemRow, BelowItems}};
constexpr TableShape Table{{4, 34, ColH, 35}, Name, {}, Sources, TableNo, Lists};
} // namespace Step4

// Sheet 5: the complex facility evaluation (step 5).
namespace Step5 {
constexpr TableShape Table = Weighted::table({5, 16, ColI, 16});
} // namespace Step5

// Sheet 6: the facility-wide evaluation (step 6), a sheet-5 table in place.
namespace Step6 {
constexpr TableShape Table = [] {
    TableShape table = Step5::Table;
    table.block.sheet = 6;
    table.filledInPlace = true;
    return table;
}();
} // namespace Step6

} // namespace tavo::ExcelConst
