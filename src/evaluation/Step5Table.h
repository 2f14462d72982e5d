#pragma once

#include "common/CommonData.h"
#include "evaluation/ResultFields.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace tavo {

// One individual facility of a complex facility's table (step 5).
struct Step5Row
{
    QString name;        // 개별시설명
    QString grade;       // 종합평가등급
    double ec = 0;       // 평가지수 (Ec)
    double a = 0;        // 조정계수 (A)
    double w = 0;        // 중요도 (W)
    double aw = 0;       // 조정값 (A * W)
    double eaw = 0;      // 계산값 (Ec * A * W)
    int facilityId = -1; // hidden: -1 for a hand-entered row not yet saved
    int manual = 0;      // hidden: 1 for a hand-entered row
};

namespace Step5Column {
constexpr int Name = 0;
constexpr int Grade = 1;
constexpr int Ec = 2;
constexpr int A = 3;
constexpr int W = 4;
constexpr int AW = 5;
constexpr int EAW = 6;
constexpr int FacilityId = 7;
constexpr int Manual = 8;
} // namespace Step5Column

struct Step5Table
{
    std::vector<Step5Row> rows;
    QString remark;
};

// Reads the step-5 rows of the complex facility's individual facilities,
// hand-entered ones included, by individual facility identifier, with both
// products recomputed; the remark is the last row's. Stops silently at an error.
Step5Table loadStep5(const QSqlDatabase& db, int complexFacilityId, int inspTimeId);

// After a save changed the Ec of an individual facility's step-5 row: the
// row's A x W and Ec x A x W are recomputed with its stored A and W, and when
// its complex facility has a step-6 row, that row takes the E5 and grade the
// step-5 page now computes, with its Ec x A x W recomputed from the A and W
// stored there. Runs in the caller's transaction; throws DbError.
void followStep5Row(const QSqlDatabase& db, int individualFacilityId, int inspTimeId);

// A x W and Ec x A x W of the row.
void applyStep5RowValues(Step5Row& row);

// The columns that accept typing in a row: a hand-entered row its name,
// grade, Ec, A and W; any other row A and W.
QList<int> step5EditableColumns(int manual);

// E5 = SUM(Ec x A x W) / SUM(A x W), when SUM(Ec x A x W) is a plain,
// non-zero number.
WeightedMeanResult computeStep5Result(const std::vector<Step5Row>& rows);

// Appends an empty hand-entered row (identifier -1) and returns its position.
int addStep5ManualRow(Step5Table& table);

// "삭제" on a row: refuses with a message when there are no rows or the row is
// generated, asks, then deletes the row's step-5 row (errors ignored) and
// removes it from the table. True when the row was removed.
bool deleteStep5Row(const QSqlDatabase& db, int inspTimeId, Step5Table& table, int row);

// The page's save, two blocks each in its own transaction. Block 1 stores the
// named rows: a new hand-entered row becomes an individual facility with
// MANUAL_FLAG 1 under the complex facility and gets its step-5 row; a stored
// row gets its index, A, W, products and the remark (and, when entered by
// hand, its name and grade). Block 2 inserts or updates the complex
// facility's step-6 row with E5 read back from its field (0 unless a plain
// number) and the first character of the grade field; an updated row keeps
// the A and W set on the step-6 page and its Ec x A x W is recomputed with
// them. A failing block rolls back and throws DbError; block 2 does not run
// after block 1 failed.
void saveStep5(const QSqlDatabase& db, int facilityId, const DamElementData& complexFacility,
               int inspTimeId, const Step5Table& table, const QString& e5Field,
               const QString& gradeField);

} // namespace tavo
