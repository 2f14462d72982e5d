#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <optional>
#include <vector>

namespace tavo {

// A photo ready to be stored: the image re-encoded as JPEG at most
// MaxPhotoSide pixels on its longer side, its thumbnail, its size and the
// date it was taken ("yyyyMMddhhmmss", empty when unknown).
struct PreparedPhoto
{
    QByteArray jpeg;
    QByteArray thumbnail;
    int width = 0;
    int height = 0;
    QString takenDate;
};

// One stored photo without its image.
struct DefectPhotoData
{
    int photoId = -1;
    QString defectId;
    int index = 0;
    QString caption;
    QString takenDate;
    int width = 0;
    int height = 0;
};

// A photo of a defect in the step-1 list of an inspection time, with where
// its defect belongs: the member and the inspection time the defect was
// found in (an earlier one for a carried-over defect).
struct InspectionPhotoData
{
    DefectPhotoData photo;
    int memberId = -1;
    int inspTimeId = -1;
};

// Whether the defect row is stored. Throws DbError.
bool defectExists(const QSqlDatabase& db, const QString& defectId);

// Stores the photo after the defect's last one, in one transaction; returns
// its identifier. A defect that is not stored is refused with DbError.
int addDefectPhoto(const QSqlDatabase& db, const QString& defectId, const PreparedPhoto& photo,
                   const QString& caption);

// The photos of a defect in their order, without images. Throws DbError.
std::vector<DefectPhotoData> defectPhotos(const QSqlDatabase& db, const QString& defectId);
std::optional<DefectPhotoData> defectPhoto(const QSqlDatabase& db, int photoId);

// The stored JPEG of the photo, or its thumbnail; empty when there is no
// such photo. Throws DbError.
QByteArray photoImage(const QSqlDatabase& db, int photoId);
QByteArray photoThumbnail(const QSqlDatabase& db, int photoId);

void setPhotoCaption(const QSqlDatabase& db, int photoId, const QString& caption);
// False when there was no such photo. Throws DbError.
bool deleteDefectPhoto(const QSqlDatabase& db, int photoId);

// Deletes the photos of a defect inside the caller's transaction.
void deleteDefectPhotos(const QSqlDatabase& db, const QString& defectId);

// The photos of the defects that the step-1 lists of the facility's
// individual members hold for the inspection time: its own defects and the
// unrepaired ones carried over from earlier inspection times, ordered by
// member, defect and photo. Throws DbError.
std::vector<InspectionPhotoData> inspectionPhotos(const QSqlDatabase& db, int facilityId, int inspTimeId);

} // namespace tavo
