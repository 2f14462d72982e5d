#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <vector>

namespace tavo::test {

// A small stored facility with rows in every table, inserted directly (no
// store of the program is used), for tests that need a realistic data set.
//
//   facility "<name>"
//   ├─ complexFacilities[0] "본댐" (MANUAL_FLAG 0)
//   │   ├─ individualFacilities[0] "콘크리트댐" (MANUAL_FLAG 0)
//   │   │   └─ complexMembers[0] "댐체"
//   │   │       ├─ individualMembers[0] "상류면"  DRAWING_FILE "<id>.gab"
//   │   │       └─ individualMembers[1] "하류면"
//   │   └─ manualIndividualFacilities[0] "수동시설1" (MANUAL_FLAG 1, step 5 by hand)
//   └─ complexFacilities[1] "부대시설" (MANUAL_FLAG 1)
//       └─ manualIndividualFacilities[1] "수동시설2" (MANUAL_FLAG 1)
//
// Two inspection times; for each of them: one defect (type 7) per
// individual member in DEFECT_LIST, DAM_EVAL_DEFECT and DAM_EVAL_INDV_SECTION
// rows per individual member, a DAM_EVAL_CMPX_SECTION row per complex member,
// one stability item per hierarchy individual facility, DAM_EVAL_INDV_FCLT
// rows for all three individual facilities (MANUAL_FLAG as their facility's),
// DAM_EVAL_CMPX_FCLT rows for both complex facilities plus one row entered by
// hand in step 6 (CMPX_FCLT_ID -1). Plus the default grade factors, and the
// shared defect type 7 "균열" when DEFECT_TYPE has no row 7 yet.
//
// Identifiers come from the largest stored ones plus one, so several sample
// facilities can live in one database; the rows are inserted in one
// transaction (none may be running).
struct SampleFacility
{
    int facilityId = -1;
    std::vector<int> inspectionTimes;
    std::vector<int> complexFacilities;
    std::vector<int> individualFacilities;       // of the member hierarchy
    std::vector<int> manualIndividualFacilities; // entered by hand in step 5
    std::vector<int> complexMembers;
    std::vector<int> individualMembers;
    QStringList defectIds;
};

// An empty name gives "시험댐", an empty regDate "20070315143000".
SampleFacility insertSampleFacility(const QSqlDatabase& db, const QString& name = QString(),
                                    const QString& regDate = QString());

// Every table of the schema that insertSampleFacility fills.
QStringList sampleTables();

// The rows of table (as dumpTable gives them) that belong to facility: found
// by FCLT_ID where the table has it, otherwise by the identifier of the node
// they refer to. DEFECT_TYPE is shared and gives no rows.
QStringList facilityRows(const QSqlDatabase& db, const QString& table,
                         const SampleFacility& facility);

// Keeps the lines of a dumpTable result whose cell "column=value" has one of
// the values.
QStringList rowsWhere(const QStringList& dump, const QString& column, const QList<int>& values);

} // namespace tavo::test
