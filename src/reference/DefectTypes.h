#pragma once

#include "common/CommonData.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavo {

// The values of the defect type dialog as the user left them; evalType is
// empty while no evaluation type is selected.
struct DefectTypeFields
{
    QString name;
    QString unit;
    QString evalType;
};

enum class DefectTypeField
{
    Name,
    Unit,
    EvalType
};

// The first input the dialog refuses: the box to show and the field to focus.
struct DefectTypeInputError
{
    DefectTypeField field;
    QString title;
    QString message;
};

enum class DefectTypeDeletion
{
    Deleted,
    InUse
};

inline const QString DefectTypeDeleteTitle = QStringLiteral("손상타입 삭제");
inline const QString DefectTypeDeleteQuestion =
    QStringLiteral("선택하신 손상타입을 삭제하시겠습니까?");
inline const QString DefectTypeInUseMessage =
    QStringLiteral("입력된 손상이 있는 손상타입은 삭제할 수 없습니다.");

// The evaluation types in the order the dialog lists them.
QStringList defectEvalTypes();

// Every defect type in identifier order, texts trimmed. A database error ends
// the reading; the rows read so far stay.
std::vector<DftTypeData> loadDefectTypes(const QSqlDatabase& db);

// One stored defect type for editing, texts trimmed; nothing when there is no
// such row or the query fails.
std::optional<DftTypeData> loadDefectType(const QSqlDatabase& db, int defectTypeId);

// The identifier a new defect type gets: 7 for an empty catalogue. Throws DbError.
int nextDefectTypeId(const QSqlDatabase& db);

// Store name and unit trimmed and the evaluation type as chosen. Throw DbError.
void insertDefectType(const QSqlDatabase& db, int defectTypeId, const DefectTypeFields& fields);
void updateDefectType(const QSqlDatabase& db, int defectTypeId, const DefectTypeFields& fields);

// Stores a new defect type under the next identifier, allocated in the same
// transaction so that two clients never get the same one, and returns it.
// Throws DbError; nothing is stored then.
int storeNewDefectType(const QSqlDatabase& db, const DefectTypeFields& fields);

// Deletes the defect type unless a recorded defect still names it; then the
// catalogue is left as it was and InUse comes back (the window shows
// DefectTypeInUseMessage titled DefectTypeDeleteTitle). One transaction of its
// own. Throws DbError.
DefectTypeDeletion deleteDefectType(const QSqlDatabase& db, int defectTypeId);

// The checks of the dialog's OK, in order. Only a field with no character at
// all is empty: blanks pass.
std::optional<DefectTypeInputError> validateDefectType(const DefectTypeFields& fields);

} // namespace tavo
