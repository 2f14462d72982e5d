#pragma once

#include "evaluation/Generators.h"
#include "evaluation/GradeRules.h"

#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace tavo {

// One evaluation item of an individual member (step 2), as the grid holds it.
struct Step2Row
{
    QString item;     // 평가항목
    QString evalType; // 평가유형
    QString grade;    // 평가등급
    double m = 0;     // 평가점수 (M)
    double f = 0;     // 영향계수 (F)
    double e1 = 0;    // 평가지수 (E1 = M * F)
    int manual = 0;
    int fromDb = 0;
    QString originalItem;
    double storedE1 = 0;
};

namespace Step2Column {
constexpr int Item = 0;
constexpr int EvalType = 1;
constexpr int Grade = 2;
constexpr int M = 3;
constexpr int F = 4;
constexpr int E1 = 5;
} // namespace Step2Column

// Reads the member's items by SORT_ORDER. With the step-2 status clear the
// scores and factors are computed afresh from the grade factors, as a change
// of the evaluation type would. Reading stops silently at an error.
std::vector<Step2Row> loadStep2(const QSqlDatabase& db, int memberId, int inspTimeId,
                                bool step2Done, const GradeFactors& factors);

// What a change of a cell does to its row: a new type or grade looks M and F
// up (upper-case grades only; no match leaves them), and E1 = M x F follows a
// change of type, grade, M or F.
void applyItemRule(Step2Row& row, int column, const GradeFactors& factors);

// E2: the smallest non-zero E1; 0 when there is none.
double computeE2(const std::vector<Step2Row>& rows);
// The result fields: E2 in the general format with two blanks, and its grade.
QString e2FieldText(double e2);

// Rewrites the member's items in one transaction; rows with an empty item are
// skipped but keep their place in SORT_ORDER. Throws DbError after rollback.
void saveStep2(const QSqlDatabase& db, int memberId, const QString& memberName, int inspTimeId,
               const std::vector<Step2Row>& rows);

// Inserts the generated items of every individual member of the facility
// (or of one member) from the defect lists, inside the caller's transaction.
// Throws DbError.
void generateStep2(const QSqlDatabase& db, int facilityId, int inspTimeId,
                   const GradeFactors& factors, std::optional<int> memberId = std::nullopt,
                   const GenerationProgress& progress = {});

// "재계산": deletes the member's items (hand-entered ones too) and generates
// them again, inside the caller's transaction. Throws DbError.
void regenerateStep2(const QSqlDatabase& db, int facilityId, int memberId, int inspTimeId,
                     const GradeFactors& factors);

} // namespace tavo
