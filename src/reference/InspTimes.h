#pragma once

#include "common/CommonData.h"
#include "db/DbError.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace tavo {

// The values of the inspection time dialog as the user left them.
struct InspectionTimeFields
{
    QString name;
    QString typeName;
    QDateTime start;
    QDateTime end;
};

enum class InspectionTimeField
{
    Name,
    Type
};

// The first input the dialog refuses: the box to show and the field to focus.
struct InspectionTimeInputError
{
    InspectionTimeField field;
    QString title;
    QString message;
};

// Texts of the deletion question.
inline const QString InspectionTimeDeleteTitle = QStringLiteral("점검차수 삭제");
inline const QString InspectionTimeDeleteQuestion =
    QStringLiteral("선택하신 점검차수를 삭제하시겠습니까?\r\n이 점검차수에 입력된 손상 내역과 평가 "
                   "결과도 함께 삭제됩니다.");

// The inspection times of a facility in identifier order, texts trimmed and
// dates as stored. A database error ends the reading; the rows read so far stay
// and the error is handed to failure where it is given.
std::vector<InspectionTimeData> loadInspectionTimes(const QSqlDatabase& db, int facilityId,
                                                    std::optional<DbError>* failure = nullptr);

// One stored inspection time of the facility for editing; nothing when there
// is no such row or the query fails.
std::optional<InspectionTimeData> loadInspectionTime(const QSqlDatabase& db, int facilityId,
                                                     int inspTimeId);

// The identifier a new inspection time gets: counted over every facility, 0
// for an empty table. Throws DbError.
int nextInspectionTimeId(const QSqlDatabase& db);

// Store the fields with trimmed texts and 14-digit dates. Throw DbError.
void insertInspectionTime(const QSqlDatabase& db, int inspTimeId, int facilityId,
                          const InspectionTimeFields& fields);
void updateInspectionTime(const QSqlDatabase& db, int inspTimeId, int facilityId,
                          const InspectionTimeFields& fields);

// Stores a new inspection time of the facility under the next identifier,
// allocated in the same transaction so that two clients never get the same
// one, and returns it. Throws DbError; nothing is stored then.
int storeNewInspectionTime(const QSqlDatabase& db, int facilityId,
                           const InspectionTimeFields& fields);

// Deletes the inspection time of the facility together with every defect and
// evaluation row filed under its identifier on that facility's nodes, in one
// transaction of its own. Other facilities keep their rows even where they use
// the same identifier. Throws DbError; nothing is deleted then.
void deleteInspectionTime(const QSqlDatabase& db, int facilityId, int inspTimeId);

// The checks of the dialog's OK, in order. Only a field with no character at
// all is empty: blanks pass.
std::optional<InspectionTimeInputError> validateInspectionTime(const QString& name,
                                                               const QString& typeName);

// "yyyyMMddhhmmss", 24-hour clock.
QString inspectionDateText(const QDateTime& value);
// A stored 14-digit text as a date and time; invalid when the text is not one.
QDateTime inspectionDateFromText(const QString& text);
// Where both date pickers of a new inspection time start: today, at midnight.
QDateTime initialInspectionDate();

} // namespace tavo
