#pragma once

// Where the Excel export writes on the six sheets of the template, and the
// shape of the template's table blocks. The template generator (tools/) lays
// out Dbase/Template.xlsx from the same numbers, so the two cannot drift.
//
// Rows and columns count from 1 (column A is 1). Rows of sheets 1 to 5 are
// offsets from the first row of the table's block; sheet 6 is filled in place
// and its rows are absolute.
//
// The cells below a table (remarks and results) are given where the empty
// block holds them; they move down by the rows the export writes. Their
// formulas, and those of the data rows, are the template's: the export writes
// the values of the rows and the results the formulas come to.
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

// A sheet holding one table per node: the block of one empty table at the top
// of the template sheet, copied below itself for every table written.
struct BlockShape
{
    int sheet;       // position in the workbook, from 1
    int rows;        // height of the block
    int lastColumn;  // columns A to this one are copied
    int deletedRows; // rows deleted at the end from the next block on
    // The column headings, repeated at the top of every printed page.
    int headingFirst;
    int headingLast;
};

// Sheet 1: the defect list (step 1) of an individual member.
namespace Step1 {
constexpr BlockShape Block{1, 9, ColH, 9, 5, 5};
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
} // namespace Step1

// Sheet 2: the individual member evaluation (step 2).
namespace Step2 {
constexpr BlockShape Block{2, 11, ColI, 11, 4, 5};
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
} // namespace Step2

// Sheet 3: the complex member evaluation (step 3).
namespace Step3 {
constexpr BlockShape Block{3, 14, ColI, 14, 4, 5};
constexpr CellPos Name{2, ColC};
constexpr CellPos FacilityName{2, ColF};
constexpr CellPos Sources{3, ColC};
constexpr CellPos TableNo{3, ColH};
constexpr int FirstDataRow = 6;
constexpr int InsertBelow = 1;
constexpr int MemberName = ColB;
constexpr int Grade = ColC;
constexpr int E2 = ColD;
constexpr int A = ColE;
constexpr int W = ColF;
constexpr int AW = ColG;  // formula A * W
constexpr int EAW = ColH; // formula E2 * (A * W)
constexpr CellPos Remark{8, ColC};
constexpr CellPos Sums{9, ColG}; // "SUM(E2 * A * W) / SUM(A * W)"
constexpr CellPos E3{9, ColH};
constexpr CellPos E3Grade{10, ColH};
} // namespace Step3

// Sheet 4: the individual facility evaluation (step 4) with its stability items.
namespace Step4 {
constexpr BlockShape Block{4, 34, ColH, 35, 6, 7};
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
// The stability list starts this many rows below the block's first row, plus
// the number of rows of the first list.
constexpr int FirstStabilityRow = 21;
constexpr int StabilityInsertBelow = 1;
constexpr int ItemName = ColB;
constexpr int ItemGrade = ColD;
constexpr int ItemScore = ColF;
// Below the stability list: also moved down by the rows of the first list.
constexpr CellPos StabilityRemark{23, ColC};
constexpr CellPos N{24, ColH};
constexpr CellPos StabilityMin{25, ColH};
constexpr CellPos StabilityMax{26, ColH};
constexpr CellPos Es{28, ColH};
constexpr CellPos EsGrade{29, ColH};
constexpr CellPos Ec{31, ColH};
constexpr CellPos EcGrade{32, ColH};
} // namespace Step4

// Sheet 5: the complex facility evaluation (step 5).
namespace Step5 {
constexpr BlockShape Block{5, 16, ColI, 16, 4, 5};
constexpr CellPos Name{2, ColC};
constexpr CellPos Sources{3, ColC};
constexpr CellPos TableNo{3, ColH};
constexpr int FirstDataRow = 6;
constexpr int InsertBelow = 1;
constexpr int FacilityName = ColB;
constexpr int Grade = ColC;
constexpr int Ec = ColD;
constexpr int A = ColE;
constexpr int W = ColF;
constexpr int AW = ColG;  // formula A * W
constexpr int EAW = ColH; // formula Ec * A * W
constexpr CellPos Remark{8, ColC};
constexpr CellPos Sums{9, ColG};
constexpr CellPos E5{9, ColH};
constexpr CellPos E5Grade{10, ColH};
} // namespace Step5

// Sheet 6: the facility-wide evaluation (step 6), one table filled in place.
namespace Step6 {
constexpr int Sheet = 6;
constexpr CellPos Name{3, ColC};
constexpr CellPos Sources{4, ColC};
constexpr CellPos TableNo{4, ColH};
constexpr int FirstDataRow = 7;
constexpr int InsertBelow = 1;
constexpr int FacilityName = ColB;
constexpr int Grade = ColC;
constexpr int Ec = ColD;
constexpr int A = ColE;
constexpr int W = ColF;
constexpr int AW = ColG;
constexpr int EAW = ColH;
constexpr CellPos Remark{9, ColC};
constexpr CellPos Sums{10, ColG};
constexpr CellPos Index{10, ColH};
constexpr CellPos IndexGrade{11, ColH};
} // namespace Step6

} // namespace tavo::ExcelConst
