#pragma once

#include "common/CommonData.h"

#include <QSqlDatabase>
#include <functional>
#include <vector>

namespace tavo {

// Called now and then with the number of rows written so far, so that a long
// generation can show progress and keep the window painting.
using GenerationProgress = std::function<void(int rowsWritten)>;

// Row generators of steps 3 and 4. They insert without deleting first and run
// inside the caller's transaction; a guard that fails shows nothing itself but
// throws EvalRefusal with the program's message. Database errors throw DbError.

// Step 3 for every individual member of the facility: one row per member with
// a non-zero E1, E2 its smallest; refused ("2단계 평가가 끝나지 않았습니다.") while
// any step-2 item of the facility has E1 empty or 0.
void generateStep3(const QSqlDatabase& db, int facilityId, int inspTimeId,
                   const GenerationProgress& progress = {});

// "재계산" of a complex member inside the caller's transaction: rebuilds the
// rows of its individual members, keeping each member's W from the records of
// the table as last loaded. Throws DbError.
void regenerateStep3(const QSqlDatabase& db, int facilityId, int complexMemberId, int inspTimeId,
                     const std::vector<TIndvSctnEvalResult>& records);

// Step 4 for every complex member of the facility with saved step-3 rows;
// refused while a step-3 row has A x W empty or 0 (the message names the node).
void generateStep4(const QSqlDatabase& db, int facilityId, int inspTimeId,
                   const GenerationProgress& progress = {});

// "재계산" of an individual facility inside the caller's transaction: the same
// guard limited to it, then its complex members' rows rebuilt, lengths carried
// over from the records of the table as last loaded. Throws EvalRefusal when
// the guard fails and DbError.
void recalculateStep4(const QSqlDatabase& db, int facilityId, int individualFacilityId,
                      int inspTimeId, const std::vector<TCmxpSctnEvalResult>& records);

} // namespace tavo
