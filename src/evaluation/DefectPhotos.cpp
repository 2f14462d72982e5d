/*
 * Stores the photos of defects in DEFECT_PHOTO and reads them back. Lists carry only the
 * descriptive columns, while the image and the thumbnail are fetched one photo at a time by
 * identifier. Adding a photo takes several statements and runs them in its own transaction; the
 * other functions each run a single statement. Nothing is caught here, so database errors reach
 * the caller.
 */
#include "evaluation/DefectPhotos.h"

#include "common/CommonUtils.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// IMAGE and THUMBNAIL are left out on purpose, so that listing many photos does not load their
// bytes.
const QString PhotoColumns = u"PHOTO_ID, DEFECT_ID, PHOTO_INDEX, CAPTION, TAKEN_DATE, WIDTH, HEIGHT"_s;

// The query must stand on a row and offer all seven names of PhotoColumns. inspectionPhotos spells
// the same columns out with a table prefix, so a column added here has to be added in both places.
DefectPhotoData readPhoto(const SqlStatement& q)
{
    DefectPhotoData d;
    d.photoId = q.intValue(u"PHOTO_ID"_s);
    d.defectId = q.textValue(u"DEFECT_ID"_s);
    d.index = q.intValue(u"PHOTO_INDEX"_s);
    d.caption = q.textValue(u"CAPTION"_s);
    d.takenDate = q.textValue(u"TAKEN_DATE"_s);
    d.width = q.intValue(u"WIDTH"_s);
    d.height = q.intValue(u"HEIGHT"_s);
    return d;
}

// A column name cannot be bound as a parameter, so it is put into the text, while the identifier
// is bound. The alias lets one read serve both columns. An unknown photo gives an empty array, not
// an error.
QByteArray photoBlob(const QSqlDatabase& db, int photoId, const QString& column)
{
    // column is one of two fixed names.
    SqlStatement q(db, u"SELECT %1 AS BLOB_VALUE FROM DEFECT_PHOTO WHERE PHOTO_ID = :PHOTO_ID"_s.arg(column));
    q.bind(u":PHOTO_ID"_s, photoId).exec();
    return q.next() ? q.bytesValue(u"BLOB_VALUE"_s) : QByteArray();
}

} // namespace

bool defectExists(const QSqlDatabase& db, const QString& defectId)
{
    SqlStatement defect(db, u"SELECT COUNT(*) AS N FROM DEFECT_LIST WHERE DEFECT_ID = :DEFECT_ID"_s);
    defect.bind(u":DEFECT_ID"_s, defectId).exec();
    return defect.next() && defect.intValue(u"N"_s) > 0;
}

int addDefectPhoto(const QSqlDatabase& db, const QString& defectId, const PreparedPhoto& photo,
                   const QString& caption)
{
    // Covers the check for the defect, the choice of identifier and position, and the insert, so
    // that they succeed or fail as one. An exception on the way leaves before commit() is reached.
    Transaction transaction(db);
    if (!defectExists(db, defectId))
        throw DbError(u"저장된 결함이 없습니다: %1\n결함 목록을 저장한 뒤 사진을 넣으세요."_s.arg(defectId));
    const int photoId = nextIdentifier(db, u"DEFECT_PHOTO"_s, u"PHOTO_ID"_s, 1);
    SqlStatement last(db, u"SELECT MAX(PHOTO_INDEX) AS LAST_INDEX FROM DEFECT_PHOTO WHERE DEFECT_ID = :DEFECT_ID"_s);
    last.bind(u":DEFECT_ID"_s, defectId).exec();
    // MAX over no rows still returns one row, holding NULL, so the first photo gets position 0.
    // Otherwise the new one goes after the highest: with 0, 1 and 4 present it gets 5, and gaps
    // left by deletions are not filled.
    const int index = last.next() && !last.isNull(u"LAST_INDEX"_s) ? last.intValue(u"LAST_INDEX"_s) + 1 : 0;
    SqlStatement(db, u"INSERT INTO DEFECT_PHOTO (PHOTO_ID, DEFECT_ID, PHOTO_INDEX, CAPTION, TAKEN_DATE, IMAGE, "
                     "THUMBNAIL, WIDTH, HEIGHT) VALUES (:PHOTO_ID, :DEFECT_ID, :PHOTO_INDEX, :CAPTION, "
                     ":TAKEN_DATE, :IMAGE, :THUMBNAIL, :WIDTH, :HEIGHT)"_s)
        .bind(u":PHOTO_ID"_s, photoId)
        .bind(u":DEFECT_ID"_s, defectId)
        .bind(u":PHOTO_INDEX"_s, index)
        .bind(u":CAPTION"_s, caption.trimmed())
        .bind(u":TAKEN_DATE"_s, photo.takenDate)
        .bind(u":IMAGE"_s, photo.jpeg)
        .bind(u":THUMBNAIL"_s, photo.thumbnail)
        .bind(u":WIDTH"_s, photo.width)
        .bind(u":HEIGHT"_s, photo.height)
        .exec();
    transaction.commit();
    return photoId;
}

std::vector<DefectPhotoData> defectPhotos(const QSqlDatabase& db, const QString& defectId)
{
    // PHOTO_ID settles equal positions, so the order is the same at every load.
    SqlStatement q(db, u"SELECT %1 FROM DEFECT_PHOTO WHERE DEFECT_ID = :DEFECT_ID ORDER BY PHOTO_INDEX, PHOTO_ID"_s.arg(PhotoColumns));
    q.bind(u":DEFECT_ID"_s, defectId).exec();
    std::vector<DefectPhotoData> rows;
    while (q.next())
        rows.push_back(readPhoto(q));
    return rows;
}

// An unknown identifier gives an empty optional, so callers can tell a missing photo from one with
// blank fields.
std::optional<DefectPhotoData> defectPhoto(const QSqlDatabase& db, int photoId)
{
    SqlStatement q(db, u"SELECT %1 FROM DEFECT_PHOTO WHERE PHOTO_ID = :PHOTO_ID"_s.arg(PhotoColumns));
    q.bind(u":PHOTO_ID"_s, photoId).exec();
    if (!q.next())
        return std::nullopt;
    return readPhoto(q);
}

QByteArray photoImage(const QSqlDatabase& db, int photoId)
{
    return photoBlob(db, photoId, u"IMAGE"_s);
}

QByteArray photoThumbnail(const QSqlDatabase& db, int photoId)
{
    return photoBlob(db, photoId, u"THUMBNAIL"_s);
}

void setPhotoCaption(const QSqlDatabase& db, int photoId, const QString& caption)
{
    SqlStatement(db, u"UPDATE DEFECT_PHOTO SET CAPTION = :CAPTION WHERE PHOTO_ID = :PHOTO_ID"_s)
        .bind(u":CAPTION"_s, caption.trimmed())
        .bind(u":PHOTO_ID"_s, photoId)
        .exec();
}

bool deleteDefectPhoto(const QSqlDatabase& db, int photoId)
{
    SqlStatement remove(db, u"DELETE FROM DEFECT_PHOTO WHERE PHOTO_ID = :PHOTO_ID"_s);
    remove.bind(u":PHOTO_ID"_s, photoId).exec();
    // False means that no row had this identifier, for instance because the photo was already
    // deleted.
    return remove.numRowsAffected() > 0;
}

// Removes all photos of the defect at once; a defect without photos is no error.
void deleteDefectPhotos(const QSqlDatabase& db, const QString& defectId)
{
    SqlStatement(db, u"DELETE FROM DEFECT_PHOTO WHERE DEFECT_ID = :DEFECT_ID"_s).bind(u":DEFECT_ID"_s, defectId).exec();
}

std::vector<InspectionPhotoData> inspectionPhotos(const QSqlDatabase& db, int facilityId, int inspTimeId)
{
    // The same defects as the step-1 page lists, member by member.
    SqlStatement q(db, u"SELECT p.PHOTO_ID, p.DEFECT_ID, p.PHOTO_INDEX, p.CAPTION, p.TAKEN_DATE, p.WIDTH, "
                        "p.HEIGHT, dl.DRAWING_ID, dl.INSP_TIME_ID FROM DEFECT_PHOTO p "
                        "JOIN DEFECT_LIST dl ON dl.DEFECT_ID = p.DEFECT_ID "
                        "JOIN DAM_INDV_SECTION s ON s.INDV_SECTION_ID = dl.DRAWING_ID "
                        "WHERE s.FCLT_ID = :FCLT_ID AND dl.DEFECT_TYPE_ID NOT IN (0, 1, 2, 3, 4, 5, 6) "
                        "AND (dl.INSP_TIME_ID = :INSP_TIME_ID_1 OR (dl.INSP_TIME_ID < :INSP_TIME_ID_2 "
                        "AND dl.FIXED_COMPLETE = 'N')) "
                        "ORDER BY dl.DRAWING_ID, dl.INSP_TIME_ID, dl.DEFECT_INDEX, p.DEFECT_ID, p.PHOTO_INDEX, "
                        "p.PHOTO_ID"_s);
    // The inspection time is bound twice, once for its own defects and once for older ones still
    // open. For inspection time 7, a defect of time 5 is included with FIXED_COMPLETE 'N' and left
    // out with 'Y', those of time 7 are included either way, and those of time 8 never. Earlier
    // and later are judged by identifier, not by date.
    q.bind(u":FCLT_ID"_s, facilityId)
        .bind(u":INSP_TIME_ID_1"_s, inspTimeId)
        .bind(u":INSP_TIME_ID_2"_s, inspTimeId)
        .exec();
    std::vector<InspectionPhotoData> rows;
    // The last field is the inspection time the defect was recorded under, which can be earlier
    // than the one asked for.
    while (q.next())
        rows.push_back({readPhoto(q), q.intValue(u"DRAWING_ID"_s), q.intValue(u"INSP_TIME_ID"_s)});
    return rows;
}

} // namespace tavo
