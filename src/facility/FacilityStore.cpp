/*
 * Writes, reads and deletes facilities and the four-level member tree below them. A new facility
 * gets its master row first, then its nodes from the top down, because each child row stores the
 * identifier just given to its parent. Edits walk the same tree and choose per node between
 * insert, update and nothing, while deletions arrive as a separate list of identifiers and levels.
 * The stores that change several rows open a Transaction and commit as their last step, except
 * insertFacility, which leaves both to its caller. The helpers throw DbError and never commit, so
 * an error anywhere leaves the commit unreached.
 */
#include "facility/FacilityStore.h"

#include "common/CommonUtils.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "facility/NodeInsert.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// The identifiers a query returns in one column, read to the end before the
// caller runs statements of its own for them.
std::vector<int> identifiers(const QSqlDatabase& db, const QString& sql, const QString& parameter,
                             int value, const QString& column)
{
    // The statement is local, so it is gone before the caller starts deleting; deleteFacility
    // relies on this at every level of its walk.
    SqlStatement query(db, sql);
    query.bind(parameter, value).exec();
    std::vector<int> ids;
    while (query.next())
        ids.push_back(query.intValue(column));
    // Empty when nothing matches, which makes the caller's loop a no-op.
    return ids;
}

// Runs one statement with a single integer parameter and reads no result. A DELETE that matches no
// row is not an error in SQL, so callers need not check first whether a node has defects or
// evaluation rows.
void runWithId(const QSqlDatabase& db, const QString& sql, const QString& parameter, int value)
{
    SqlStatement(db, sql).bind(parameter, value).exec();
}

// depth: 1 for the children of the root.
void insertByDepth(const QSqlDatabase& db, const std::vector<ElementNode>& nodes, int depth,
                   int facilityId, int parentId)
{
    // Depth-first, parent before children: insertNode has to return the parent's identifier before
    // the children can be written. A node at depth 1 goes in as level 0 and its child at depth 2
    // as level 1. A node at depth 5 would become level 4, for which insertNode throws, so the
    // caller's transaction is not committed.
    for (const ElementNode& node : nodes) {
        const int id = insertNode(db, depth - 1, node.data, facilityId, parentId);
        insertByDepth(db, node.children, depth + 1, facilityId, id);
    }
}

// Updates the stored row of one edited node, choosing the table by its level field. Each
// structural UPDATE matches on the node's identifier and on node.parent, so both must hold stored
// values; for a complex facility node.parent is the facility identifier. CMPX_FCLT_INDEX and the
// other index columns are not written, so a changed order is not stored here.
void updateNode(const QSqlDatabase& db, const DamElementData& node)
{
    // The flag columns hold 1 or 0, the form deletionStatements tests with MANUAL_FLAG = 1.
    const int manual = node.manual ? 1 : 0;
    switch (node.level) {
    // The name is kept twice, in the structural row and in the evaluation rows, so both statements
    // must change together.
    case Level::ComplexFacility:
        SqlStatement(db, u"UPDATE DAM_CMPX_FCLT SET  CMPX_FCLT_NAME = :CMPX_FCLT_NAME,  "
                         "MANUAL_FLAG = :MANUAL_FLAG WHERE  CMPX_FCLT_ID = :CMPX_FCLT_ID  AND "
                         "FCLT_ID = :FCLT_ID "_s)
            .bind(u":CMPX_FCLT_NAME"_s, node.name)
            .bind(u":MANUAL_FLAG"_s, manual)
            .bind(u":CMPX_FCLT_ID"_s, node.id)
            .bind(u":FCLT_ID"_s, node.parent)
            .exec();
        // The step-6 rows of every inspection time show the name and the mark.
        SqlStatement(db, u"UPDATE DAM_EVAL_CMPX_FCLT SET  CMPX_FCLT_NAME = :CMPX_FCLT_NAME,  "
                         "MANUAL_FLAG = :MANUAL_FLAG WHERE  CMPX_FCLT_ID = :CMPX_FCLT_ID  AND "
                         "FCLT_ID = :FCLT_ID "_s)
            .bind(u":CMPX_FCLT_NAME"_s, node.name)
            .bind(u":MANUAL_FLAG"_s, manual)
            .bind(u":CMPX_FCLT_ID"_s, node.id)
            .bind(u":FCLT_ID"_s, node.parent)
            .exec();
        return;
    // insertIndividualFacility stores MANUAL_FLAG as 0 whatever the node says, so among these
    // stores this update is what can set it to 1.
    case Level::IndividualFacility:
        SqlStatement(db, u"UPDATE DAM_INDV_FCLT SET  INDV_FCLT_NAME = :INDV_FCLT_NAME,  "
                         "MANUAL_FLAG = :MANUAL_FLAG WHERE  INDV_FCLT_ID = :INDV_FCLT_ID  AND "
                         "CMPX_FCLT_ID = :CMPX_FCLT_ID "_s)
            .bind(u":INDV_FCLT_NAME"_s, node.name)
            .bind(u":MANUAL_FLAG"_s, manual)
            .bind(u":INDV_FCLT_ID"_s, node.id)
            .bind(u":CMPX_FCLT_ID"_s, node.parent)
            .exec();
        // A facility marked as entered by hand takes its step-5 rows along.
        SqlStatement(db, u"UPDATE DAM_EVAL_INDV_FCLT SET  MANUAL_FLAG = :MANUAL_FLAG WHERE  "
                         "INDV_FCLT_ID = :INDV_FCLT_ID "_s)
            .bind(u":MANUAL_FLAG"_s, manual)
            .bind(u":INDV_FCLT_ID"_s, node.id)
            .exec();
        return;
    // Members have no manual mark in their tables; only the name changes, and it is not copied to
    // the evaluation tables here.
    case Level::ComplexMember:
        SqlStatement(db, u"UPDATE DAM_CMPX_SECTION SET  CMPX_SECTION_NAME = :CMPX_SECTION_NAME "
                         "WHERE  CMPX_SECTION_ID = :CMPX_SECTION_ID  AND INDV_FCLT_ID = "
                         ":INDV_FCLT_ID "_s)
            .bind(u":CMPX_SECTION_NAME"_s, node.name)
            .bind(u":CMPX_SECTION_ID"_s, node.id)
            .bind(u":INDV_FCLT_ID"_s, node.parent)
            .exec();
        return;
    // The drawing file name stays as it was set on insertion, since it is built from the
    // identifier and not from the member's name.
    case Level::IndividualMember:
        SqlStatement(db, u"UPDATE DAM_INDV_SECTION SET  INDV_SECTION_NAME = :INDV_SECTION_NAME "
                         "WHERE  INDV_SECTION_ID = :INDV_SECTION_ID  AND CMPX_SECTION_ID = "
                         ":CMPX_SECTION_ID "_s)
            .bind(u":INDV_SECTION_NAME"_s, node.name)
            .bind(u":INDV_SECTION_ID"_s, node.id)
            .bind(u":CMPX_SECTION_ID"_s, node.parent)
            .exec();
        return;
    }
    // Reached only by a level outside the four cases, each of which returns. Throwing keeps the
    // surrounding transaction from committing a partly stored tree.
    throw DbError(u"no member level %1"_s.arg(node.level));
}

// Stores the nodes of one tree level and then, through recursion, what lies below them.
// parentValue is the identifier of the node above, or the facility identifier at the top. The tree
// is const, so new identifiers and cleared flags are not written back: storing the same tree a
// second time would insert its new nodes again.
void storeNodes(const QSqlDatabase& db, const std::vector<ElementNode>& nodes, int facilityId,
                int parentValue)
{
    // isNew wins over isModified: a node that is both is inserted once with its current name and
    // needs no update. The identifier returned by the insert replaces the node's own for the
    // recursion. If a new complex facility receives 7, a new individual facility below it is
    // stored with CMPX_FCLT_ID 7.
    for (const ElementNode& node : nodes) {
        int id = node.data.id;
        if (node.data.isNew)
            id = insertNode(db, node.data.level, node.data, facilityId, parentValue);
        else if (node.data.isModified)
            updateNode(db, node.data);
        // Runs for unchanged nodes too, because a new or modified node may hang below one that
        // needs no statement.
        storeNodes(db, node.children, facilityId, id);
    }
}

// The statements that delete one node of a level, each binding its
// identifier to :ID.
QStringList deletionStatements(int level)
{
    // Structural children that show in the tree are not covered by their parent's statements; they
    // go only through entries of their own in the deletion list.
    switch (level) {
    // The order matters: the first statement finds the evaluation rows through DAM_INDV_FCLT, so
    // it has to run before the second one removes those rows.
    case Level::ComplexFacility:
        // The individual facilities entered by hand never show in the tree, so
        // they go with their complex facility.
        return {u"DELETE FROM DAM_EVAL_INDV_FCLT WHERE INDV_FCLT_ID IN  ( SELECT INDV_FCLT_ID    "
                "FROM DAM_INDV_FCLT    WHERE      CMPX_FCLT_ID = :ID      AND MANUAL_FLAG = 1 ) "_s,
                u"DELETE FROM DAM_INDV_FCLT WHERE  CMPX_FCLT_ID = :ID  AND MANUAL_FLAG = 1 "_s,
                u"DELETE FROM DAM_CMPX_FCLT WHERE CMPX_FCLT_ID = :ID "_s,
                u"DELETE FROM DAM_EVAL_CMPX_FCLT WHERE CMPX_FCLT_ID = :ID "_s};
    // Three tables are keyed by this identifier: the structure, its evaluation and its
    // DAM_EVAL_STBT_ITEMS rows. The sections below it are left alone.
    case Level::IndividualFacility:
        return {u"DELETE FROM DAM_INDV_FCLT WHERE INDV_FCLT_ID = :ID "_s,
                u"DELETE FROM DAM_EVAL_INDV_FCLT WHERE INDV_FCLT_ID = :ID "_s,
                u"DELETE FROM DAM_EVAL_STBT_ITEMS WHERE INDV_FCLT_ID = :ID "_s};
    case Level::ComplexMember:
        return {u"DELETE FROM DAM_CMPX_SECTION WHERE CMPX_SECTION_ID = :ID "_s,
                u"DELETE FROM DAM_EVAL_CMPX_SECTION WHERE CMPX_SECTION_ID = :ID "_s};
    // Defects refer to their member through DRAWING_ID, so :ID is matched against that column as
    // well. DEFECT_PHOTO knows only the defect, which is why its rows must be removed while
    // DEFECT_LIST can still be searched.
    case Level::IndividualMember:
        return {u"DELETE FROM DAM_INDV_SECTION WHERE INDV_SECTION_ID = :ID "_s,
                u"DELETE FROM DAM_EVAL_INDV_SECTION WHERE INDV_SECTION_ID = :ID "_s,
                u"DELETE FROM DAM_EVAL_DEFECT WHERE INDV_SECTION_ID = :ID "_s,
                // The photos go with their defects.
                u"DELETE FROM DEFECT_PHOTO WHERE DEFECT_ID IN (SELECT DEFECT_ID FROM DEFECT_LIST WHERE DRAWING_ID = :ID)"_s,
                u"DELETE FROM DEFECT_LIST WHERE DRAWING_ID = :ID "_s};
    }
    throw DbError(u"no member level %1"_s.arg(level));
}

// Converts one half of a deletion entry. Surrounding blanks are allowed, but an empty text, one
// such as 12a or a number beyond the range of int throws. The whole entry goes into the message,
// not just the half that failed.
int parseNumber(const QString& text, const QString& entry)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw DbError(u"malformed deletion entry: %1"_s.arg(entry));
    return value;
}

} // namespace

// Wraps insertFacility in a transaction of its own. The identifier is returned only after the
// commit, so a caller that receives one can rely on the rows being stored.
int registerFacility(const QSqlDatabase& db, const FacilityMasterData& master,
                     const QString& regDate, const std::vector<ElementNode>& rootChildren)
{
    Transaction transaction(db);
    const int facilityId = insertFacility(db, master, regDate, rootChildren);
    transaction.commit();
    return facilityId;
}

// Needs an open transaction in the caller: the identifier is chosen first and used by the
// statements after it, and a failure midway would otherwise leave a facility without its tree or
// factors.
int insertFacility(const QSqlDatabase& db, const FacilityMasterData& master,
                   const QString& regDate, const std::vector<ElementNode>& rootChildren)
{
    const int facilityId = nextIdentifier(db, u"FCLT_INFO"_s, u"FCLT_ID"_s, 0);
    SqlStatement(db, u"INSERT INTO FCLT_INFO  (FCLT_ID, FCLT_NAME, FCLT_TYPE_NAME, REG_DATE,   "
                     "DAM_TYPE, CLASSIFICATION, MAIN_USE, MANAGE_AUTHORITY, DAM_ADDRESS,   "
                     "DAM_LOCATION, COMPLETION_DATE) VALUES  (:FCLT_ID, :FCLT_NAME, "
                     ":FCLT_TYPE_NAME, :REG_DATE,   :DAM_TYPE, :CLASSIFICATION, :MAIN_USE, "
                     ":MANAGE_AUTHORITY, :DAM_ADDRESS,   :DAM_LOCATION, :COMPLETION_DATE) "_s)
        .bind(u":FCLT_ID"_s, facilityId)
        .bind(u":FCLT_NAME"_s, master.name.trimmed())
        .bind(u":FCLT_TYPE_NAME"_s, master.typeName.trimmed())
        .bind(u":REG_DATE"_s, regDate)
        .bind(u":DAM_TYPE"_s, master.damType)
        .bind(u":CLASSIFICATION"_s, master.classification)
        .bind(u":MAIN_USE"_s, master.mainUse)
        .bind(u":MANAGE_AUTHORITY"_s, master.manageAuthority)
        .bind(u":DAM_ADDRESS"_s, master.address)
        .bind(u":DAM_LOCATION"_s, master.location)
        .bind(u":COMPLETION_DATE"_s, master.completionDate)
        .exec();
    // The facility identifier is passed twice, once as the owner written into every node row and
    // once as the parent of the top level.
    insertByDepth(db, rootChildren, 1, facilityId, facilityId);
    // Every new facility starts with the default grade factors.
    SqlStatement(db, u"INSERT INTO EVAL_GRADE_FACTOR  (FCLT_ID,  INDEX_1_A, INDEX_1_B, INDEX_1_C, "
                     "INDEX_1_D, INDEX_1_E,  FACT_1_A, FACT_1_B, FACT_1_C, FACT_1_D, FACT_1_E,  "
                     "INDEX_2_A, INDEX_2_B, INDEX_2_C, INDEX_2_D, INDEX_2_E,  FACT_2_A, FACT_2_B, "
                     "FACT_2_C, FACT_2_D, FACT_2_E,  INDEX_3_A, INDEX_3_B, INDEX_3_C, INDEX_3_D, "
                     "INDEX_3_E,  FACT_3_A, FACT_3_B, FACT_3_C, FACT_3_D, FACT_3_E) VALUES ( "
                     ":FCLT_ID,  5, 4, 3, 2, 1,  1.0, 1.1, 1.2, 1.4, 2.0,  5, 4, 3, 2, 1,  1.0, "
                     "1.0, 1.0, 1.0, 1.0,  5, 4, 3, 2, 1, 1.0,  1.1, 1.3, 1.7, 3.0 )"_s)
        .bind(u":FCLT_ID"_s, facilityId)
        .exec();
    return facilityId;
}

// A DbError ends the reading but not the call. On success failure is left untouched, so the caller
// has to pass an empty optional to tell the two outcomes apart.
std::vector<FacilityListRow> loadFacilityList(const QSqlDatabase& db,
                                              std::optional<DbError>* failure)
{
    std::vector<FacilityListRow> rows;
    try {
        // REG_DATE is a 14-digit text written with the year first, so ordering it as text also
        // orders it by time.
        SqlStatement query(db, u"SELECT * FROM FCLT_INFO ORDER BY REG_DATE ASC "_s);
        query.exec();
        while (query.next()) {
            // The row is added only after its four columns were read, so an error in the middle of
            // one never leaves a half-filled line.
            FacilityListRow row;
            row.id = query.intValue(u"FCLT_ID"_s);
            row.name = query.trimmedText(u"FCLT_NAME"_s);
            row.typeName = query.trimmedText(u"FCLT_TYPE_NAME"_s);
            row.regDate = query.trimmedText(u"REG_DATE"_s);
            rows.push_back(row);
        }
    } catch (const DbError& e) {
        // The list shows what was read.
        if (failure)
            *failure = e;
    }
    return rows;
}

// Works from the leaves upward. The evaluation and defect rows are found by member or facility
// identifiers, and those can only be looked up while the structural rows exist. The nested loops
// therefore clear the dependent tables and leave the structure alone; the closing loop removes it.
void deleteFacility(const QSqlDatabase& db, int facilityId)
{
    Transaction transaction(db);
    const auto complexFacilities =
        identifiers(db, u"SELECT * FROM DAM_CMPX_FCLT WHERE FCLT_ID = :FCLT_ID "_s, u":FCLT_ID"_s,
                    facilityId, u"CMPX_FCLT_ID"_s);
    for (const int complexFacility : complexFacilities) {
        // Walks the hand-entered individual facilities too: they have
        // evaluation rows of their own.
        const auto individualFacilities =
            identifiers(db, u"SELECT * FROM DAM_INDV_FCLT WHERE CMPX_FCLT_ID = :CMPX_FCLT_ID "_s,
                        u":CMPX_FCLT_ID"_s, complexFacility, u"INDV_FCLT_ID"_s);
        for (const int individualFacility : individualFacilities) {
            const auto complexMembers = identifiers(
                db, u"SELECT * FROM DAM_CMPX_SECTION WHERE INDV_FCLT_ID = :INDV_FCLT_ID "_s,
                u":INDV_FCLT_ID"_s, individualFacility, u"CMPX_SECTION_ID"_s);
            for (const int complexMember : complexMembers) {
                const auto members = identifiers(
                    db,
                    u"SELECT * FROM DAM_INDV_SECTION WHERE CMPX_SECTION_ID = :CMPX_SECTION_ID "_s,
                    u":CMPX_SECTION_ID"_s, complexMember, u"INDV_SECTION_ID"_s);
                // For a member with identifier 12, photos go first through the defects whose
                // DRAWING_ID is 12, then those defects, then the two evaluation tables. Swapping
                // the first two would leave the photos unreachable.
                for (const int member : members) {
                    runWithId(db,
                              u"DELETE FROM DEFECT_PHOTO WHERE DEFECT_ID IN (SELECT DEFECT_ID FROM "
                              "DEFECT_LIST WHERE DRAWING_ID = :DRAWING_ID)"_s,
                              u":DRAWING_ID"_s, member);
                    runWithId(db, u"DELETE FROM DEFECT_LIST WHERE DRAWING_ID = :DRAWING_ID "_s,
                              u":DRAWING_ID"_s, member);
                    runWithId(db,
                              u"DELETE FROM DAM_EVAL_INDV_SECTION WHERE INDV_SECTION_ID = "
                              ":INDV_SECTION_ID "_s,
                              u":INDV_SECTION_ID"_s, member);
                    runWithId(db,
                              u"DELETE FROM DAM_EVAL_DEFECT WHERE INDV_SECTION_ID = "
                              ":INDV_SECTION_ID "_s,
                              u":INDV_SECTION_ID"_s, member);
                }
                runWithId(db,
                          u"DELETE FROM DAM_EVAL_CMPX_SECTION WHERE CMPX_SECTION_ID = "
                          ":CMPX_SECTION_ID "_s,
                          u":CMPX_SECTION_ID"_s, complexMember);
            }
            // Deleted per individual facility because these two tables are addressed by
            // INDV_FCLT_ID, not by the facility.
            runWithId(db, u"DELETE FROM DAM_EVAL_INDV_FCLT WHERE INDV_FCLT_ID = :INDV_FCLT_ID "_s,
                      u":INDV_FCLT_ID"_s, individualFacility);
            runWithId(db, u"DELETE FROM DAM_EVAL_STBT_ITEMS WHERE INDV_FCLT_ID = :INDV_FCLT_ID "_s,
                      u":INDV_FCLT_ID"_s, individualFacility);
        }
    }
    // These tables carry FCLT_ID themselves, so one statement each is enough. Selecting
    // DAM_EVAL_CMPX_FCLT by facility also catches the hand-entered step-6 rows, whose CMPX_FCLT_ID
    // of -1 the walk above would not meet. The facility row goes last, after everything that names
    // it.
    for (const QString& sql : {u"DELETE FROM DAM_EVAL_CMPX_FCLT WHERE FCLT_ID = :FCLT_ID "_s,
                               u"DELETE FROM DAM_INDV_SECTION WHERE FCLT_ID = :FCLT_ID "_s,
                               u"DELETE FROM DAM_INDV_FCLT WHERE FCLT_ID = :FCLT_ID "_s,
                               u"DELETE FROM DAM_CMPX_SECTION WHERE FCLT_ID = :FCLT_ID "_s,
                               u"DELETE FROM DAM_CMPX_FCLT WHERE FCLT_ID = :FCLT_ID "_s,
                               u"DELETE FROM INSP_TIMES WHERE FCLT_ID = :FCLT_ID "_s,
                               u"DELETE FROM EVAL_GRADE_FACTOR WHERE FCLT_ID = :FCLT_ID "_s,
                               u"DELETE FROM FCLT_INFO WHERE FCLT_ID = :FCLT_ID "_s})
        runWithId(db, sql, u":FCLT_ID"_s, facilityId);
    transaction.commit();
}

bool loadFacilityMaster(const QSqlDatabase& db, int facilityId, FacilityMasterData& master)
{
    // Cleared before the query, so that the caller never keeps the values of a facility loaded
    // earlier when this call returns false.
    master = FacilityMasterData();
    try {
        SqlStatement query(db, u"SELECT * FROM FCLT_INFO WHERE FCLT_ID=:FCLT_ID "_s);
        query.bind(u":FCLT_ID"_s, facilityId).exec();
        if (!query.next())
            return false;
        // Filled apart from master and copied over at the end: an error while reading a later
        // column then leaves master empty instead of partly filled.
        FacilityMasterData loaded;
        loaded.name = query.trimmedText(u"FCLT_NAME"_s);
        loaded.typeName = query.trimmedText(u"FCLT_TYPE_NAME"_s);
        loaded.damType = query.trimmedText(u"DAM_TYPE"_s);
        loaded.classification = query.trimmedText(u"CLASSIFICATION"_s);
        loaded.mainUse = query.trimmedText(u"MAIN_USE"_s);
        loaded.manageAuthority = query.trimmedText(u"MANAGE_AUTHORITY"_s);
        loaded.address = query.trimmedText(u"DAM_ADDRESS"_s);
        loaded.location = query.trimmedText(u"DAM_LOCATION"_s);
        loaded.completionDate = query.trimmedText(u"COMPLETION_DATE"_s);
        master = loaded;
        return true;
    } catch (const DbError&) {
        // The error itself is dropped; the caller cannot tell a failed query from a missing
        // facility.
        return false;
    }
}

// Unlike insertFacility, this does not trim the name and type. The loaders trim on reading, so
// outer blanks stored here do not show up there.
void storeFacilityInfo(const QSqlDatabase& db, int facilityId, const FacilityMasterData& master)
{
    SqlStatement(db, u"UPDATE FCLT_INFO SET  FCLT_NAME=:FCLT_NAME , FCLT_TYPE_NAME=:FCLT_TYPE_NAME "
                     ", DAM_TYPE=:DAM_TYPE , CLASSIFICATION=:CLASSIFICATION , MAIN_USE=:MAIN_USE , "
                     "MANAGE_AUTHORITY=:MANAGE_AUTHORITY , DAM_ADDRESS=:DAM_ADDRESS , "
                     "DAM_LOCATION=:DAM_LOCATION , COMPLETION_DATE=:COMPLETION_DATE WHERE "
                     "FCLT_ID=:FCLT_ID "_s)
        .bind(u":FCLT_NAME"_s, master.name)
        .bind(u":FCLT_TYPE_NAME"_s, master.typeName)
        .bind(u":DAM_TYPE"_s, master.damType)
        .bind(u":CLASSIFICATION"_s, master.classification)
        .bind(u":MAIN_USE"_s, master.mainUse)
        .bind(u":MANAGE_AUTHORITY"_s, master.manageAuthority)
        .bind(u":DAM_ADDRESS"_s, master.address)
        .bind(u":DAM_LOCATION"_s, master.location)
        .bind(u":COMPLETION_DATE"_s, master.completionDate)
        .bind(u":FCLT_ID"_s, facilityId)
        .exec();
}

// The facility identifier serves as owner and as top-level parent. The deletion list is not
// handled here, so nodes removed from the tree keep their rows.
void storeMemberTree(const QSqlDatabase& db, int facilityId,
                     const std::vector<ElementNode>& rootChildren)
{
    Transaction transaction(db);
    storeNodes(db, rootChildren, facilityId, facilityId);
    transaction.commit();
}

namespace {

// Runs inside the caller's transaction. Entry 12^3 executes the five statements for an individual
// member with :ID set to 12.
void deleteListed(const QSqlDatabase& db, const QStringList& deletionList)
{
    for (const QString& entry : deletionList) {
        QStringList parts;
        split(entry, u"^"_s, parts);
        if (parts.size() != 2)
            throw DbError(u"malformed deletion entry: %1"_s.arg(entry));
        const int id = parseNumber(parts.at(0), entry);
        // The level is checked before the sign of the identifier, so -1^2 is skipped but -1^7
        // fails the store although it has nothing to delete.
        const QStringList statements = deletionStatements(parseNumber(parts.at(1), entry));
        // A node added and deleted again before it was stored has nothing to
        // delete; running its statements with -1 would hit the step-6 rows
        // entered by hand, which carry CMPX_FCLT_ID -1.
        if (id < 0)
            continue;
        // Run in list order, which the statements with subqueries depend on.
        for (const QString& sql : statements)
            runWithId(db, sql, u":ID"_s, id);
    }
}

} // namespace

void storeDeletions(const QSqlDatabase& db, const QStringList& deletionList)
{
    Transaction transaction(db);
    deleteListed(db, deletionList);
    transaction.commit();
}

// Calls the helpers instead of storeMemberTree and storeDeletions, since each of those commits a
// transaction of its own and a failing deletion would then leave the tree changes stored.
void storeMemberChanges(const QSqlDatabase& db, int facilityId,
                        const std::vector<ElementNode>& rootChildren,
                        const QStringList& deletionList)
{
    Transaction transaction(db);
    storeNodes(db, rootChildren, facilityId, facilityId);
    deleteListed(db, deletionList);
    transaction.commit();
}

} // namespace tavo
