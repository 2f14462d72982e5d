#pragma once

#include "common/CommonData.h"
#include "evaluation/ResultFields.h"

#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace tavo {

// One individual member of a complex member's table (step 3).
struct Step3Row
{
    int memberId = -1; // hidden column
    QString name;      // 개별부재명
    QString grade;     // 평가등급, the stored grade of E2
    double e2 = 0;     // 평가지수 (E2)
    double a = 0;      // 조정계수 (A)
    double w = 0;      // 중요도 % (W)
    double aw = 0;     // 계산값 (A * W)
    double eaw = 0;    // 계산값 (E2 * A * W)
};

namespace Step3Column {
constexpr int Name = 0;
constexpr int Grade = 1;
constexpr int E2 = 2;
constexpr int A = 3;
constexpr int W = 4;
constexpr int AW = 5;
constexpr int EAW = 6;
constexpr int MemberId = 7;
} // namespace Step3Column

struct Step3Table
{
    std::vector<Step3Row> rows;
    QString remark; // 평가자 의견, one text for the whole complex member
};

// Reads the complex member's rows by member identifier. A is set from the
// grade (the stored coefficient is not shown) and the products follow; the
// remark is the last row's. records is emptied and gets one record per row.
// Reading stops silently at an error.
Step3Table loadStep3(const QSqlDatabase& db, int complexMemberId, int inspTimeId,
                     std::vector<TIndvSctnEvalResult>& records);

// A from the grade: 1, 2, 3, 6, 6 for "A".."E"; any other grade leaves it.
void setCoefficientFromGrade(Step3Row& row);

// What a change of a cell does to its row: a new A or W recomputes the two
// products, a new grade sets A. True when the result fields follow.
bool applyStep3Change(Step3Row& row, int column);

// E3 = SUM(E2 x A x W) / SUM(A x W), when the sum of A x W is a plain,
// non-zero number.
WeightedMeanResult computeStep3Result(const std::vector<Step3Row>& rows);

// Updates A, W, both products and the remark of every row in one
// transaction. Throws DbError after rolling back.
void saveStep3(const QSqlDatabase& db, int inspTimeId, const Step3Table& table);

} // namespace tavo
