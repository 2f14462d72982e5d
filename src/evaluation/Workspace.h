#pragma once

#include "common/CommonData.h"

#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace tavo {

// The facility fields of the workspace header, trimmed; empty without a row.
struct FacilityHeader
{
    QString name;
    QString typeName;
    QString classification;
    QString mainUse;
    QString completionDate; // shown through dateDisplay
    QString manageAuthority;
    QString address;
    QString location;
};

// Fields read before an error are kept; errors are swallowed.
FacilityHeader loadFacilityHeader(const QSqlDatabase& db, int facilityId);

// The inspection times and defect types the workspace holds are read with
// loadInspectionTimes() and loadDefectTypes() of reference/.

// The unit and identifier of the first defect type (ascending identifier)
// whose name equals name: empty and 0 when none does.
QString defectTypeUnit(const std::vector<DftTypeData>& types, const QString& name);
int defectTypeId(const std::vector<DftTypeData>& types, const QString& name);

// The caption of a step's table in the workspace, "통합시설 종합평가표 [6단계
// 평가표]" for step 6; empty for any other number.
QString stepTableCaption(int step);

// "<step>-<name>-<id>", the printed number of an evaluation table.
QString tableNumber(int step, const QString& name, int id);

// The TABLE_NO values the level below stored for the node and inspection
// time, joined by " / " in the order the node's table lists those rows.
// Throws DbError.
QString sourceTableNumbers(const QSqlDatabase& db, int nodeLevel, int nodeId, int inspTimeId);

} // namespace tavo
