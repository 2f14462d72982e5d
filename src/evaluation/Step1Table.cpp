/*
 * Reads, numbers, extends and rewrites a member's rows in DEFECT_LIST. One query feeds both
 * readers: loadDefectList keeps what was read before an error and numbers it for display, while
 * carriedOverDefects lets the error out and returns only the rows of earlier inspection times. New
 * rows exist in memory alone until saveDefectList deletes the stored rows of the inspection time
 * and inserts the given ones under their identifiers. Rows carried over pass through a save
 * untouched, because both its delete and its inserts are limited to the one inspection time.
 */
#include "evaluation/Step1Table.h"

#include "common/CommonUtils.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "evaluation/DefectPhotos.h"
#include "evaluation/RowOrder.h"
#include "evaluation/Workspace.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Appends the member's rows in the page's order; throws DbError, the rows read
// so far staying in rows.
void readDefects(const QSqlDatabase& db, int memberId, int inspTimeId, std::vector<DefectRow>& rows)
{
    // The inner join leaves out a defect whose type has no row in DEFECT_TYPE. A defect of an
    // earlier inspection time needs FIXED_COMPLETE equal to 'N', so one with NULL there is not
    // carried over.
    SqlStatement q(
        db,
        u"SELECT dl.DEFECT_ID, dt.DEFECT_TYPE_NAME ,        dl.DEFECT_DESC,        dl.DEFECT_WIDTH, dl.DEFECT_HEIGHT,        dl.EVAL_DEGREE, dl.INPUT_DATE,        dl.INSP_TIME_ID,        dl.FIXED_COMPLETE FROM DEFECT_LIST dl, DEFECT_TYPE dt WHERE dl.DEFECT_TYPE_ID = dt.DEFECT_TYPE_ID   AND dl.DEFECT_TYPE_ID <> 0   AND dl.DEFECT_TYPE_ID <> 1   AND dl.DEFECT_TYPE_ID <> 2   AND dl.DEFECT_TYPE_ID <> 3   AND dl.DEFECT_TYPE_ID <> 4   AND dl.DEFECT_TYPE_ID <> 5   AND dl.DEFECT_TYPE_ID <> 6   AND dl.DRAWING_ID = :DRAWING_ID   AND (dl.INSP_TIME_ID = :INSP_TIME_ID_1    OR (dl.INSP_TIME_ID < :INSP_TIME_ID_2 AND dl.FIXED_COMPLETE = 'N')) "_s +
            defectListOrder());
    q.bind(u":DRAWING_ID"_s, memberId)
        .bind(u":INSP_TIME_ID_1"_s, inspTimeId)
        .bind(u":INSP_TIME_ID_2"_s, inspTimeId)
        .exec();
    while (q.next()) {
        DefectRow row;
        // Trimmed here and again where saveDefectList reads the stored identifiers, so that the
        // two compare equal.
        row.defectId = q.textValue(u"DEFECT_ID"_s).trimmed();
        row.typeName = q.trimmedText(u"DEFECT_TYPE_NAME"_s);
        row.description = q.trimmedText(u"DEFECT_DESC"_s);
        row.width = q.realValue(u"DEFECT_WIDTH"_s);
        row.height = q.realValue(u"DEFECT_HEIGHT"_s);
        row.degree = q.trimmedText(u"EVAL_DEGREE"_s);
        row.unit = q.trimmedText(u"INPUT_DATE"_s);
        row.inspTimeId = q.intValue(u"INSP_TIME_ID"_s);
        row.fixed = q.trimmedText(u"FIXED_COMPLETE"_s);
        rows.push_back(row);
    }
}

} // namespace

std::vector<DefectRow> loadDefectList(const QSqlDatabase& db, int memberId, int inspTimeId)
{
    std::vector<DefectRow> rows;
    try {
        // The vector is filled by reference, so the rows read before a failure are still here to
        // be numbered and returned.
        readDefects(db, memberId, inspTimeId, rows);
    } catch (const DbError&) {
    }
    numberDefectRows(rows);
    return rows;
}

std::vector<DefectRow> carriedOverDefects(const QSqlDatabase& db, int memberId, int inspTimeId)
{
    std::vector<DefectRow> rows;
    readDefects(db, memberId, inspTimeId, rows);
    // The query lets through only the inspection time itself and unrepaired defects of earlier
    // ones, so removing the former leaves exactly the carried-over rows.
    std::erase_if(rows,
                  [inspTimeId](const DefectRow& row) { return row.inspTimeId == inspTimeId; });
    return rows;
}

QString carriedOverMark(const QString& inspectionName)
{
    return u"이월: "_s + inspectionName;
}

void numberDefectRows(std::vector<DefectRow>& rows)
{
    const int n = int(rows.size());
    // With three rows the top one gets "3" and the last "1". A fourth row put on top becomes "4"
    // and the others keep their numbers.
    for (int i = 0; i < n; ++i)
        rows[i].number = QString::number(n - i);
}

QString newDefectId(const QDateTime& now)
{
    static QDateTime last;
    QDateTime stamp = now;
    // Also covers a clock that was set back: the time goes on from the last one issued. Two calls
    // at millisecond 123 use 123 and 124.
    if (last.isValid() && stamp <= last)
        stamp = last.addMSecs(1);
    last = stamp;
    return stamp.toString(u"yyyyMMddhhmmsszzz"_s) + zeroPaddedRandom(1);
}

int addDefectRow(std::vector<DefectRow>& rows, int inspTimeId, const QDateTime& now)
{
    DefectRow row;
    row.defectId = newDefectId(now);
    row.fixed = u"N"_s;
    row.inspTimeId = inspTimeId;
    // Makes saveDefectList check that the identifier is still free before it stores the row.
    row.added = true;
    rows.insert(rows.begin(), row);
    numberDefectRows(rows);
    return 0;
}

namespace {

// The identifier a new defect is stored under: its own unless another client
// stored a defect in the same millisecond, then the next free one. Runs under
// the identifier lock, so no other client can take it before this commits.
QString freeDefectId(const QSqlDatabase& db, const QString& proposed)
{
    // Taken before the first count, since an identifier found free without the lock could be used
    // by another client before the insert.
    Transaction::lock(db, WriteLock::identifiers());
    SqlStatement taken(db, u"SELECT COUNT(*) AS N FROM DEFECT_LIST WHERE DEFECT_ID = :DEFECT_ID"_s);
    QString id = proposed;
    for (;;) {
        taken.bind(u":DEFECT_ID"_s, id).exec();
        if (!taken.next() || taken.intValue(u"N"_s) == 0)
            return id;
        // Each round proposes a different identifier, because newDefectId does not issue the same
        // time twice, so the loop moves on past those taken.
        id = newDefectId(QDateTime::currentDateTime());
    }
}

} // namespace

void saveDefectList(const QSqlDatabase& db, int memberId, int inspTimeId,
                    const std::vector<DefectRow>& rows, const std::vector<DftTypeData>& types)
{
    Transaction transaction(db, WriteLock::evaluation(inspTimeId));
    // The rows are written anew under their identifiers; a stored defect the
    // save does not write again is gone, and its photos with it.
    QStringList dropped;
    {
        // Only defects of this inspection time are collected, so the photos of carried-over
        // defects are not touched by the save.
        SqlStatement stored(db, u"SELECT DEFECT_ID FROM DEFECT_LIST WHERE DRAWING_ID = :INDV_SECTION_ID "
                                "AND INSP_TIME_ID = :INSP_TIME_ID"_s);
        stored.bind(u":INDV_SECTION_ID"_s, memberId).bind(u":INSP_TIME_ID"_s, inspTimeId).exec();
        // Compared as the page holds them: without blanks.
        while (stored.next())
            dropped << stored.textValue(u"DEFECT_ID"_s).trimmed();
    }
    for (const DefectRow& row : rows) {
        // This test must match the conditions of the insert loop below. A row spared here but not
        // inserted would leave photos without a defect, and a row inserted but not spared would
        // lose its photos. An added row is left out because its final identifier is settled only
        // at the insert.
        if (!row.added && row.inspTimeId == inspTimeId && !row.number.isEmpty() && !row.typeName.isEmpty() &&
            !row.degree.isEmpty())
            dropped.removeAll(row.defectId);
    }
    for (const QString& defectId : std::as_const(dropped))
        deleteDefectPhotos(db, defectId);
    SqlStatement(
        db,
        u"DELETE FROM DEFECT_LIST WHERE DRAWING_ID = :INDV_SECTION_ID   AND INSP_TIME_ID = :INSP_TIME_ID "_s)
        .bind(u":INDV_SECTION_ID"_s, memberId)
        .bind(u":INSP_TIME_ID"_s, inspTimeId)
        .exec();
    for (const DefectRow& row : rows) {
        // A row without type or degree is not stored, and if it was stored before, the delete
        // above has removed it.
        if (row.number.isEmpty() || row.typeName.isEmpty() || row.degree.isEmpty())
            continue;
        if (row.inspTimeId != inspTimeId)
            continue; // carried over from an earlier inspection time: kept as stored
        // Runs after the delete, so the count no longer sees this member's own old rows of the
        // inspection time.
        const QString defectId = row.added ? freeDefectId(db, row.defectId) : row.defectId;
        // The grid holds the type by name, so it is turned back into its identifier through types.
        // The shown row number is stored as DEFECT_INDEX: "3" becomes 3.
        SqlStatement(
            db,
            u"INSERT INTO DEFECT_LIST  (DEFECT_ID, DEFECT_TYPE_ID, DEFECT_INDEX, INSP_TIME_ID, DEFECT_WIDTH,  DEFECT_HEIGHT, DEFECT_DESC, DRAWING_ID, INPUT_DATE, EVAL_DEGREE, FIXED_COMPLETE) VALUES  (:DEFECT_ID, :DEFECT_TYPE_ID, :DEFECT_INDEX, :INSP_TIME_ID, :DEFECT_WIDTH,  :DEFECT_HEIGHT, :DEFECT_DESC, :DRAWING_ID, :INPUT_DATE, :EVAL_DEGREE, :FIXED_COMPLETE) "_s)
            .bind(u":DEFECT_ID"_s, defectId)
            .bind(u":DEFECT_TYPE_ID"_s, defectTypeId(types, row.typeName))
            .bind(u":DEFECT_INDEX"_s, row.number.toInt())
            .bind(u":INSP_TIME_ID"_s, inspTimeId)
            .bind(u":DEFECT_WIDTH"_s, row.width)
            .bind(u":DEFECT_HEIGHT"_s, row.height)
            .bind(u":DEFECT_DESC"_s, row.description)
            .bind(u":DRAWING_ID"_s, memberId)
            .bind(u":INPUT_DATE"_s, row.unit)
            .bind(u":EVAL_DEGREE"_s, row.degree)
            .bind(u":FIXED_COMPLETE"_s, row.fixed)
            .exec();
    }
    transaction.commit();
}

// Goes by the identifier alone and does not touch rows held in memory, so a caller that shows the
// list has to remove the row and renumber the rest itself. An identifier that is not stored simply
// deletes no row.
void deleteDefect(const QSqlDatabase& db, const QString& defectId)
{
    // The row and its photos go together or not at all.
    Transaction transaction(db);
    deleteDefectPhotos(db, defectId);
    SqlStatement(db, u"DELETE FROM DEFECT_LIST WHERE DEFECT_ID = :DEFECT_ID "_s)
        .bind(u":DEFECT_ID"_s, defectId)
        .exec();
    transaction.commit();
}

} // namespace tavo
