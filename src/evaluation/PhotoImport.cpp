/*
 * Turns a photo file or its bytes into an upright, size-limited JPEG with a thumbnail and the time
 * it was taken. The checks run from cheap to costly: file size, format, header dimensions and
 * completeness are tested before any pixels are decoded. The image is then decoded at a reduced
 * size, turned by its EXIF orientation and encoded twice. Each failure sets the error text and
 * returns no photo.
 */
#include "evaluation/PhotoImport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTransform>

#include <libexif/exif-data.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

QString refusal(const QString& name, const QString& reason)
{
    // Both values go in with one arg call, so a file name that itself contains %2 is not replaced
    // by the reason.
    return u"사진을 넣을 수 없습니다: %1\n%2"_s.arg(QDir::toNativeSeparators(name), reason);
}

QString notAPhoto()
{
    return u"JPEG, PNG 또는 HEIC 사진 파일이 아닙니다."_s;
}

QString damaged()
{
    return u"사진 파일이 손상되었거나 끝까지 저장되지 않았습니다."_s;
}

// A JPEG cut short ends inside its last scan: no end marker follows the last
// start of scan (entropy-coded data never holds 0xFF 0xD9). Qt's decoder
// would fill the missing part grey instead of failing.
bool jpegComplete(const QByteArray& bytes)
{
    const qsizetype scan = bytes.lastIndexOf("\xFF\xDA");
    return scan >= 0 && bytes.lastIndexOf("\xFF\xD9") > scan;
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // An empty array signals failure; preparePhotoData tests for it.
    if (!writer.write(image))
        return {};
    return out;
}

// Shrinks to fit a square of the given side and never enlarges. With side 1000, 4000 x 3000
// becomes 1000 x 750; 5000 x 1 would round to a height of 0, which expandedTo lifts to 1.
QSize boundedSize(const QSize& size, int side)
{
    if (size.width() <= side && size.height() <= side)
        return size;
    return size.scaled(side, side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QString exifText(ExifData* data, ExifTag tag)
{
    // The entry belongs to the EXIF data and must not be freed here. Its bytes are read by length,
    // as the text need not end with a NUL.
    ExifEntry* entry = exif_data_get_entry(data, tag);
    if (!entry || entry->format != EXIF_FORMAT_ASCII || !entry->data || entry->size == 0)
        return {};
    return QString::fromLatin1(reinterpret_cast<const char*>(entry->data), qsizetype(entry->size)).trimmed();
}

} // namespace

// Returns the defaults for whatever is absent or malformed, so a photo without usable EXIF data is
// not an error.
PhotoExif readPhotoExif(const QByteArray& bytes)
{
    PhotoExif exif;
    const auto unref = [](ExifData* d) {
        if (d)
            exif_data_unref(d);
    };
    std::unique_ptr<ExifData, decltype(unref)> data(
        exif_data_new_from_data(reinterpret_cast<const unsigned char*>(bytes.constData()), unsigned(bytes.size())),
        unref);
    if (!data)
        return exif;
    // Format and size are checked first because exif_get_short reads two bytes without a check of
    // its own. The byte order varies from file to file and has to come from the data.
    if (ExifEntry* entry = exif_data_get_entry(data.get(), EXIF_TAG_ORIENTATION);
        entry && entry->format == EXIF_FORMAT_SHORT && entry->size >= 2) {
        const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
        if (value >= 1 && value <= 8)
            exif.orientation = value;
    }
    // "YYYY:MM:DD HH:MM:SS": when the picture was taken, else when it was made.
    static const QRegularExpression stamp(u"^(\\d{4}):(\\d{2}):(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})"_s);
    // The order of the tags is the preference. A year of 0000 counts as not set, so the second tag
    // still gets its turn. The six captures are joined without separators into fourteen digits;
    // the date stays empty when neither tag fits.
    for (const ExifTag tag : {EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_DATE_TIME}) {
        const QRegularExpressionMatch match = stamp.match(exifText(data.get(), tag));
        if (match.hasMatch() && match.captured(1) != u"0000"_s) {
            for (int i = 1; i <= 6; ++i)
                exif.takenDate += match.captured(i);
            break;
        }
    }
    return exif;
}

// Undoes the EXIF orientation. Cases 5 and 7 need a turn followed by a mirror, and swapping the
// two steps would give each the other's result. Cases 5 to 8 exchange width and height.
QImage orientedImage(const QImage& image, int orientation)
{
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(QTransform().rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(QTransform().rotate(90));
    case 7:
        return image.transformed(QTransform().rotate(270)).mirrored(true, false);
    case 8:
        return image.transformed(QTransform().rotate(270));
    default:
        return image;
    }
}

std::optional<PreparedPhoto> preparePhoto(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = u"사진 파일을 열 수 없습니다: %1\n%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return std::nullopt;
    }
    // Tested before readAll, so an oversized file is never loaded into memory.
    if (file.size() > MaxPhotoFileBytes) {
        error = refusal(path, u"파일이 너무 큽니다 (%1 MB, 최대 %2 MB)."_s.arg(file.size() / (1024 * 1024))
                                  .arg(MaxPhotoFileBytes / (1024 * 1024)));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = u"사진 파일을 읽을 수 없습니다: %1\n%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
        return std::nullopt;
    }
    return preparePhotoData(bytes, path, error);
}

std::optional<PreparedPhoto> preparePhotoData(const QByteArray& bytes, const QString& name, QString& error)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is taken from the bytes, so a wrong file extension neither admits nor blocks a
    // photo.
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    // A JPEG is turned below by the EXIF data read here; a HEIC file keeps
    // its orientation in its container, which Qt's plugin reads itself.
    reader.setAutoTransform(format != "jpeg");
    if (!reader.canRead() || !QList<QByteArray>{"jpeg", "png", "heic", "heif"}.contains(format)) {
        error = refusal(name, notAPhoto());
        return std::nullopt;
    }
    const QSize size = reader.size(); // from the header, nothing decoded yet
    if (!size.isValid() || size.isEmpty()) {
        error = refusal(name, damaged());
        return std::nullopt;
    }
    // The cast widens the product before multiplying: 50000 x 50000 is 2.5 billion, more than a
    // 32-bit int holds. Testing here keeps a small file with huge dimensions from being decoded.
    if (qint64(size.width()) * size.height() > MaxPhotoPixels) {
        error = refusal(name, u"사진이 너무 큽니다 (%1 × %2 화소, 최대 %3만 화소)."_s.arg(size.width())
                                  .arg(size.height())
                                  .arg(MaxPhotoPixels / 10000));
        return std::nullopt;
    }
    // Other formats have no such test and depend on the decoder to report damage.
    if (format == "jpeg" && !jpegComplete(bytes)) {
        error = refusal(name, damaged());
        return std::nullopt;
    }
    // A JPEG decodes straight at the smaller size, which saves most of the time and memory.
    const QSize target = boundedSize(size, MaxPhotoSide);
    if (target != size)
        reader.setScaledSize(target);
    QImage image = reader.read();
    if (image.isNull()) {
        error = refusal(name, damaged());
        return std::nullopt;
    }
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    const PhotoExif exif = format == "jpeg" ? readPhotoExif(bytes) : PhotoExif();
    // Turning after the reduction handles fewer pixels, and the limit still holds because
    // MaxPhotoSide applies to both sides alike.
    image = orientedImage(image, exif.orientation);

    PreparedPhoto photo;
    // Read after the turn, so the stored dimensions match the encoded JPEG and not the header of
    // the source.
    photo.width = image.width();
    photo.height = image.height();
    photo.takenDate = exif.takenDate;
    photo.jpeg = encodeJpeg(image, 88);
    // Made from the reduced and turned image, so it needs no second decode and is upright as well.
    photo.thumbnail = encodeJpeg(image.scaled(boundedSize(image.size(), ThumbnailSide), Qt::IgnoreAspectRatio,
                                              Qt::SmoothTransformation),
                                 80);
    // A photo is returned only with both encodings present, so the caller never gets one without
    // its thumbnail.
    if (photo.jpeg.isEmpty() || photo.thumbnail.isEmpty()) {
        error = refusal(name, u"사진을 JPEG로 저장하지 못했습니다."_s);
        return std::nullopt;
    }
    return photo;
}

} // namespace tavo
