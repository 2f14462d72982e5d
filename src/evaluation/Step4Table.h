#pragma once

#include "common/CommonData.h"

#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace tavo {

// One complex member of an individual facility's condition table (step 4).
struct Step4Row
{
    int complexMemberId = -1; // hidden column
    QString name;             // 복합부재명
    QString grade;            // 상태평가등급, the stored grade of E3
    double e3 = 0;            // 상태평가지수 (E3)
    double length = 0;        // 길이 m (S)
    double e3s = 0;           // 계산값 (E3 * S)
};

namespace Step4Column {
constexpr int Name = 0;
constexpr int Grade = 1;
constexpr int E3 = 2;
constexpr int Length = 3;
constexpr int E3S = 4;
constexpr int ComplexMemberId = 5;
} // namespace Step4Column

// One stability item (안전성평가).
struct StabilityRow
{
    QString name;     // 평가항목
    QString grade;    // 평가등급
    double score = 0; // 평가점수
};

namespace StabilityColumn {
constexpr int Name = 0;
constexpr int Grade = 1;
constexpr int Score = 2;
} // namespace StabilityColumn

struct Step4Table
{
    std::vector<Step4Row> rows;
    QString conditionRemark;
    std::vector<StabilityRow> items;
    QString stabilityRemark;
};

// Reads the step-4 rows of the individual facility's complex members by
// complex member identifier (E3 x S recomputed) and its stability items.
// records is emptied and gets one record per condition row. Each part stops
// silently at an error with what it has read.
Step4Table loadStep4(const QSqlDatabase& db, int individualFacilityId, int inspTimeId,
                     std::vector<TCmxpSctnEvalResult>& records);

// E3 x S of the row into the row.
void applyRowValue(Step4Row& row);

// The largest and the smallest value that is not 0, in row order; 0 for both
// when every value is 0.
struct NonZeroRange
{
    double largest = 0;
    double smallest = 0;
};
NonZeroRange nonZeroRange(const std::vector<double>& values);

// Rows 1 to 6 of the condition tab. Every text is "N/A  " when SUM(E3 x S)
// is not a plain, non-zero number or SUM(S) is 0.
struct ConditionResult
{
    bool computable = false;
    // The values behind the texts, unrounded (for the exported workbook).
    NonZeroRange e3;
    double v1Value = 0;
    double v2Value = 0;
    double e4Value = 0;
    QString max;
    QString min;
    QString v1Formula;
    QString v1;
    QString v2Formula;
    QString v2;
    QString e4Formula;
    QString e4;
    QString grade;
};
ConditionResult computeCondition(const std::vector<Step4Row>& rows);

// A grade chosen in column 1 sets the score (A 5 .. E 1); any other text
// leaves it.
void applyStabilityGrade(StabilityRow& row);

// N, Min, Max, Es and its grade; all five "N/A  " unless Es > 0.
struct StabilityResult
{
    bool computable = false;
    double es = 0;
    int count = 0;      // N
    NonZeroRange scores; // Min and Max
    QString n;
    QString min;
    QString max;
    QString esText;
    QString grade;
};
StabilityResult computeStability(const std::vector<StabilityRow>& items);

// Ec = Min(E4, Es) from the two fields as shown; "N/A  " for both when E4
// is not a plain number.
struct ComprehensiveResult
{
    bool computable = false;
    QString ec;
    QString grade;
};
ComprehensiveResult computeComprehensive(const QString& e4Field, const QString& esField);

// All three results of a table as the page shows them after loading.
struct Step4Results
{
    ConditionResult condition;
    StabilityResult stability;
    ComprehensiveResult comprehensive;
};
Step4Results computeStep4(const Step4Table& table);

// The page's save, three blocks each in its own transaction: the lengths,
// products and remark of the step-4 rows; the stability items rewritten; and,
// when the Ec field holds a plain number, the individual facility's step-5
// row inserted or updated with Ec read back and the first character of the
// grade field, and what was computed from that row following it
// (followStep5Row). The first block that fails rolls back and throws DbError; the
// later blocks do not run.
void saveStep4(const QSqlDatabase& db, int individualFacilityId, const QString& name,
               int inspTimeId, const Step4Table& table, const QString& ecField,
               const QString& gradeField);

} // namespace tavo
