#pragma once

#include "evaluation/ResultFields.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace tavo {

// One complex facility of the facility's table (step 6).
struct Step6Row
{
    QString name;   // 복합시설명
    QString grade;  // 종합평가등급
    double ec = 0;  // 평가지수 (Ec)
    double a = 0;   // 조정계수 (A)
    double w = 0;   // 중요도 (W)
    double aw = 0;  // 조정값 (A * W)
    double eaw = 0; // 계산값 (Ec * A * W)
    int manual = 0; // hidden: MANUAL_FLAG
    int fromDb = 0; // hidden: 1 for a row read from the database
    // hidden: the complex facility, -1 for a row entered here; unset in rows
    // inserted since the last load.
    std::optional<int> complexFacilityId;
    QString loadedName; // hidden: the name as loaded
};

namespace Step6Column {
constexpr int Name = 0;
constexpr int Grade = 1;
constexpr int Ec = 2;
constexpr int A = 3;
constexpr int W = 4;
constexpr int AW = 5;
constexpr int EAW = 6;
constexpr int Manual = 7;
constexpr int FromDb = 8;
constexpr int ComplexFacilityId = 9;
constexpr int LoadedName = 10;
} // namespace Step6Column

struct Step6Table
{
    std::vector<Step6Row> rows;
    QString remark;
};

// Reads the facility's step-6 rows in their stored order (rows never placed
// first), values as stored; the remark is the last row's. Stops silently at
// an error.
Step6Table loadStep6(const QSqlDatabase& db, int facilityId, int inspTimeId);

// A x W and Ec x A x W of the row.
void applyStep6RowValues(Step6Row& row);

// Whether a change of the column recomputes its row and the result: Ec, A or W.
bool step6ChangeRecomputes(int column);

// The columns that accept typing: any non-zero manual flag opens the name,
// grade, Ec, A and W; 0 opens A and W.
QList<int> step6EditableColumns(int manual);

// The facility index SUM(Ec x A x W) / SUM(A x W), when SUM(Ec x A x W) is a
// plain, non-zero number.
WeightedMeanResult computeStep6Result(const std::vector<Step6Row>& rows);

// "삽입": a hand-entered row above the selected row (at the end when none is
// selected, the first row of an empty table). Returns its position.
int insertStep6Row(Step6Table& table, int selectedRow);

// "삭제" on a row: the refusals, the question, the deletion of a stored
// hand-entered row in a transaction of its own and the removal from the
// table. Returns the row to select afterwards (-1 when the table is empty),
// nothing when the row stays.
std::optional<int> deleteStep6Row(const QSqlDatabase& db, int facilityId, int inspTimeId,
                                  Step6Table& table, int row);

// Stores every named row in one transaction with its table position: a new
// hand-entered row is inserted with CMPX_FCLT_ID -1; a row of the hierarchy
// is found by its complex facility, a hand-entered one by its loaded name.
// Throws DbError after rolling back.
void saveStep6(const QSqlDatabase& db, int facilityId, int inspTimeId, const Step6Table& table);

} // namespace tavo
