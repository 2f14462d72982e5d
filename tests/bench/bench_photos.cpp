// Adds 100 photos of 12 megapixels (4000 x 3000 JPEG files) to defects of a
// file database and prints the time against the floor: Qt alone decoding
// each file, scaling it to 2048 pixels on its longer side and encoding it
// and a thumbnail as JPEG, in this process, on the same files.
//
// "bench_photos N" adds N photos instead.
#include "evaluation/DefectPhotos.h"
#include "evaluation/PhotoImport.h"
#include "support/Fixtures.h"
#include "support/TestDb.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// A photo-like picture: smooth gradients with some texture, so that the
// file is of a camera's size rather than of noise or of a flat colour.
QImage scene(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int t = ((x * 7 + y * 13 + seed * 31) ^ (x * y / 97)) & 0x3f;
            line[x] = qRgb((x * 255 / width + t) & 0xff, (y * 255 / height + t) & 0xff, (seed * 40 + t * 2) & 0xff);
        }
    }
    return image;
}

QByteArray jpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// What Qt alone does for one photo.
qsizetype floorPhoto(const QString& path)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    const QImage scaled = image.scaled(tavo::MaxPhotoSide, tavo::MaxPhotoSide, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
    const QImage thumbnail = scaled.scaled(tavo::ThumbnailSide, tavo::ThumbnailSide, Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
    return jpeg(scaled, 88).size() + jpeg(thumbnail, 80).size();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    QTemporaryDir dir;
    // Ten different files, each added count / 10 times.
    QStringList files;
    qint64 fileBytes = 0;
    for (int i = 0; i < 10; ++i) {
        const QString path = dir.filePath(u"IMG_%1.JPG"_s.arg(i));
        const QByteArray bytes = jpeg(scene(4000, 3000, i), 92);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        fileBytes += bytes.size();
        files << path;
    }
    std::printf("%d photos of 4000 x 3000 pixels, files of %.1f MB on average\n", count,
                double(fileBytes) / files.size() / 1e6);

    tavo::test::ScratchDb scratch(u"sqlite"_s);
    const auto sample = tavo::test::insertSampleFacility(scratch.db());

    QElapsedTimer timer;
    timer.start();
    qsizetype floorBytes = 0;
    for (int i = 0; i < count; ++i)
        floorBytes += floorPhoto(files[i % files.size()]);
    const double floor = double(timer.nsecsElapsed()) / 1e9;

    timer.restart();
    for (int i = 0; i < count; ++i) {
        QString error;
        const auto photo = tavo::preparePhoto(files[i % files.size()], error);
        if (!photo) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        tavo::addDefectPhoto(scratch.db(), sample.defectIds[size_t(i) % sample.defectIds.size()], *photo, {});
    }
    const double added = double(timer.nsecsElapsed()) / 1e9;

    std::printf("Qt alone (decode, scale, encode): %.2f s (%.1f MB written)\n", floor, double(floorBytes) / 1e6);
    std::printf("photos added to the database:     %.2f s\n", added);
    std::printf("ratio added / Qt alone: %.2f\n", added / floor);
    return 0;
}
