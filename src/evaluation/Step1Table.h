#pragma once

#include "common/CommonData.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace tavo {

// One row of the defect list of an individual member (step 1), as the grid
// holds it: texts as shown, the two measures as numbers.
struct DefectRow
{
    QString number;   // "No.": the row number, counting down from the top
    QString typeName; // defect type name
    QString description;
    QString unit; // shown with the defect; stored in INPUT_DATE
    double width = 0;
    double height = 0;
    QString degree;      // "a".."e"
    QString defectId;    // hidden
    QString fixed;       // "N" or "Y"
    int inspTimeId = -1; // hidden: the inspection time the row belongs to
    bool added = false;  // added by hand since the last load (tinted)
};

// The member's defects of the inspection time and the unrepaired ones of
// earlier inspection times, types 0 to 6 left out, numbered n..1 in the order
// of defectListOrder(): the inspection time's own first. Reading stops
// silently at an error.
std::vector<DefectRow> loadDefectList(const QSqlDatabase& db, int memberId, int inspTimeId);

// Of that list, the unrepaired defects carried over from earlier inspection
// times, which the step-2 items count beside the inspection time's own, in
// the list's order (row numbers not set). Throws DbError.
std::vector<DefectRow> carriedOverDefects(const QSqlDatabase& db, int memberId, int inspTimeId);

// The mark of a carried-over defect in print: "이월: " and the name of the
// inspection time it was found in.
QString carriedOverMark(const QString& inspectionName);

// Renumbers the rows n..1 from the top.
void numberDefectRows(std::vector<DefectRow>& rows);

// A new row at the top (or the only row) for the inspection time, with a new
// identifier, both measures 0 and repair flag "N"; returns its position.
int addDefectRow(std::vector<DefectRow>& rows, int inspTimeId, const QDateTime& now);

// "yyyyMMddhhmmsszzz" + "0". Identifiers are unique within the process: when
// the clock gives the identifier issued last, the time moves on a millisecond.
QString newDefectId(const QDateTime& now);

// Rewrites the member's rows of the inspection time in one transaction: only
// rows of that inspection time with number, type and degree are written.
// Throws DbError after rolling back.
void saveDefectList(const QSqlDatabase& db, int memberId, int inspTimeId,
                    const std::vector<DefectRow>& rows, const std::vector<DftTypeData>& types);

// Deletes one defect at once, outside any transaction. Throws DbError.
void deleteDefect(const QSqlDatabase& db, const QString& defectId);

} // namespace tavo
