#pragma once

#include "evaluation/DefectPhotos.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

namespace tavo {

// The longest side of a stored photo and of its thumbnail, in pixels.
constexpr int MaxPhotoSide = 2048;
constexpr int ThumbnailSide = 320;
// Larger files or images are refused before they are decoded, so that a
// photo never takes more than a few hundred megabytes of memory.
constexpr qint64 MaxPhotoFileBytes = 64LL * 1024 * 1024;
constexpr qint64 MaxPhotoPixels = 40'000'000;

// Reads a JPEG, PNG or HEIC photo (HEIC where an image plugin of Qt reads
// it), turns it upright by its EXIF orientation, scales it to at most
// MaxPhotoSide on its longer side and encodes it and its thumbnail as JPEG;
// the taken-date comes from EXIF. The file is only read. Anything that is
// not such a photo, damaged, cut short or too large gives nothing and error
// a Korean sentence naming the file.
std::optional<PreparedPhoto> preparePhoto(const QString& path, QString& error);
// The same for a file's bytes; name is what the messages call the file.
std::optional<PreparedPhoto> preparePhotoData(const QByteArray& bytes, const QString& name, QString& error);

// The EXIF data a photo carries that the program uses: the orientation
// (1 to 8, 1 when absent) and the taken-date ("yyyyMMddhhmmss", empty when
// absent).
struct PhotoExif
{
    int orientation = 1;
    QString takenDate;
};
PhotoExif readPhotoExif(const QByteArray& bytes);

// The image turned as an EXIF orientation says, so that it shows upright.
QImage orientedImage(const QImage& image, int orientation);

} // namespace tavo
