#pragma once

#include "common/ElementTree.h"
#include "db/DbError.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tavo {

// The stores of the facility registry. Each change runs in one transaction of
// the connection, rolls back on the first error and rethrows it as DbError;
// showing a message is left to the windows.

// Registers a new facility: its FCLT_INFO row (name and kind trimmed, the other
// texts as typed, regDate and master.completionDate as 14-digit texts), the
// member tree below the root and the default grade factors. The nodes are
// dispatched on their depth below the root (1 complex facility .. 4 individual
// member), not on their records, whose level field the wizard fills with the
// depth. Returns the new facility identifier.
int registerFacility(const QSqlDatabase& db, const FacilityMasterData& master,
                     const QString& regDate, const std::vector<ElementNode>& rootChildren);
// The same rows inside the caller's transaction, for a store that adds more
// to the new facility before it commits.
int insertFacility(const QSqlDatabase& db, const FacilityMasterData& master,
                   const QString& regDate, const std::vector<ElementNode>& rootChildren);

// One line of the facility list.
struct FacilityListRow
{
    int id = -1;
    QString name;     // trimmed FCLT_NAME
    QString typeName; // trimmed FCLT_TYPE_NAME
    QString regDate;  // trimmed REG_DATE, 14 digits
};

// Every facility, the oldest registration first. A database error ends the
// list; the rows read until then are kept and, where failure is given, the
// error is handed to it so that a window can say why the list is short.
std::vector<FacilityListRow> loadFacilityList(const QSqlDatabase& db,
                                              std::optional<DbError>* failure = nullptr);

// Deletes a facility with everything stored for it: structural rows (hand-
// entered individual facilities included), defects, evaluation rows,
// inspection times, grade factors and the facility row.
void deleteFacility(const QSqlDatabase& db, int facilityId);

// Replaces master with the stored values, trimmed. Returns false, leaving
// master empty, when there is no such facility or the query fails.
bool loadFacilityMaster(const QSqlDatabase& db, int facilityId, FacilityMasterData& master);

// Updates every column of FCLT_INFO but FCLT_ID and REG_DATE with the values
// as they stand. One statement, no transaction of its own.
void storeFacilityInfo(const QSqlDatabase& db, int facilityId, const FacilityMasterData& master);

// Stores the edited member tree of a stored facility: new nodes are inserted
// by their level field (0 complex facility .. 3 individual member) below the
// identifier of their parent, new or stored; modified nodes get their name
// (and, for facilities, their manual mark) updated; the others stay as they
// are.
void storeMemberTree(const QSqlDatabase& db, int facilityId,
                     const std::vector<ElementNode>& rootChildren);

// Stores the edited member tree and then the deletion list as the two stores
// above do, in one transaction: the member list's OK stores both or nothing.
void storeMemberChanges(const QSqlDatabase& db, int facilityId,
                        const std::vector<ElementNode>& rootChildren,
                        const QStringList& deletionList);

// Deletes the nodes of a deletion list, entries "identifier^level" in the
// order recorded, with the rows that refer to them. Entries of nodes that were
// never stored (negative identifier) are skipped. A malformed entry fails the
// whole store.
void storeDeletions(const QSqlDatabase& db, const QStringList& deletionList);

} // namespace tavo
