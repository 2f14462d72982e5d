/*
 * Follows a defect photo from the bytes of a picture file to its removal, on each engine from
 * addEngineData. Files are built in memory, some with handmade EXIF data, then prepared, stored
 * under a defect and read back through the store functions or through tavo-cli. Later tests remove
 * or repair the owning defect by different routes and check which photos remain. m_dir holds a
 * temporary folder that init renews and cleanup drops, so test rows can reuse file names.
 */
#include "db/SqlStatement.h"
#include "evaluation/DefectPhotos.h"
#include "evaluation/PhotoImport.h"
#include "evaluation/Step1Table.h"
#include "facility/FacilityStore.h"
#include "reference/InspTimes.h"
#include "support/Fixtures.h"
#include "support/TestDb.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using tavo::test::ScratchDb;

namespace {

// Appends the low byte first, so 0x0112 becomes 12 01. Bits above the sixteenth are dropped.
void putLe16(QByteArray& a, quint32 v)
{
    a.append(char(v & 0xff));
    a.append(char((v >> 8) & 0xff));
}

// The four-byte form: 8 becomes 08 00 00 00.
void putLe32(QByteArray& a, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        a.append(char((v >> (8 * i)) & 0xff));
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 95 keeps the JPEG's reds and blues pure enough for the thresholds in colourAt.
    image.save(&buffer, format, 95);
    return bytes;
}

// A JPEG as a camera writes it: an EXIF block (little-endian TIFF) with the
// orientation in IFD0 and, when given, DateTimeOriginal in the EXIF IFD.
QByteArray cameraJpeg(const QImage& image, int orientation, const QByteArray& taken)
{
    // "II" declares little-endian order, which the putLe helpers then keep. 42 is TIFF's fixed
    // mark and 8 the offset of IFD0, straight after this header.
    QByteArray tiff("II");
    putLe16(tiff, 42);
    putLe32(tiff, 8);
    // Header 8, entry count 2, two entries of 12 and the next-IFD offset of 4 make 38. TIFF
    // offsets count from the "II", not from the start of the JPEG. Adding an entry to IFD0 means
    // changing this sum.
    const quint32 exifIfd = 8 + 2 + 2 * 12 + 4;
    putLe16(tiff, 2);
    // An entry is tag, type, count and a four-byte value, and entries stand in ascending tag
    // order.
    putLe16(tiff, 0x0112); // Orientation, SHORT
    putLe16(tiff, 3);
    putLe32(tiff, 1);
    // A SHORT fills the first half of the four-byte value field; the zero after it pads the rest.
    putLe16(tiff, quint32(orientation));
    putLe16(tiff, 0);
    putLe16(tiff, 0x8769); // the EXIF IFD, LONG
    putLe16(tiff, 4);
    putLe32(tiff, 1);
    putLe32(tiff, exifIfd);
    // Zero ends the chain: no further IFD follows.
    putLe32(tiff, 0);
    // EXIF text counts its terminating zero, so a date of 19 characters takes 20 bytes.
    const QByteArray date = taken + '\0';
    // Without a date the EXIF IFD is still written, with no entries, so the pointer in IFD0 stays
    // valid.
    putLe16(tiff, taken.isEmpty() ? 0 : 1);
    if (!taken.isEmpty()) {
        putLe16(tiff, 0x9003); // DateTimeOriginal, ASCII
        putLe16(tiff, 2);
        putLe32(tiff, quint32(date.size()));
        // The text is too long for the four-byte field, so its offset goes there: 38 + 2 + 12 + 4
        // = 56, where the date is appended below.
        putLe32(tiff, exifIfd + 2 + 12 + 4);
    }
    putLe32(tiff, 0);
    if (!taken.isEmpty())
        tiff += date;
    // The explicit length of 6 keeps both zero bytes; without it the text would end after "Exif".
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1");
    // JPEG lengths are high byte first, unlike the TIFF data, and include their own two bytes but
    // not the marker. With a date the block is 6 + 76 = 82 bytes, so the length is 84, written 00
    // 54.
    segment.append(char((app1.size() + 2) >> 8));
    segment.append(char((app1.size() + 2) & 0xff));
    segment += app1;
    QByteArray jpeg = encoded(image, "JPEG");
    // The start-of-image marker takes the first two bytes.
    jpeg.insert(2, segment); // right after the start of image
    return jpeg;
}

// Left half red, right half blue: which way it was turned shows.
QImage halves(int width, int height)
{
    // With a width of 40, columns 0 to 19 are red and 20 to 39 blue.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    }
    return image;
}

QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The fixed seed gives the same picture in each run. Noise compresses badly, so a shortened
    // file really loses picture data.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    }
    return image;
}

// "r" or "b": the colour a pixel of the stored image clearly has.
QChar colourAt(const QImage& image, double fx, double fy)
{
    // Positions are fractions of the size and must stay below 1, because 1.0 would fall just
    // outside the image.
    const QRgb pixel = image.pixel(int(fx * image.width()), int(fy * image.height()));
    if (qRed(pixel) > 200 && qBlue(pixel) < 60)
        return u'r';
    if (qBlue(pixel) > 200 && qRed(pixel) < 60)
        return u'b';
    // Neither colour clearly wins. No expected string contains this mark, so such a pixel fails
    // the comparison.
    return u'?';
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failure here leaves just this helper; the test is marked as failed, but the caller carries
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The defects of the sample facility by inspection time, as stored.
QStringList defectsOf(const QSqlDatabase& db, int inspTimeId)
{
    // The fixed order makes front() pick the same defect on each engine.
    tavo::SqlStatement q(db, u"SELECT DEFECT_ID FROM DEFECT_LIST WHERE INSP_TIME_ID = :INSP_TIME_ID ORDER BY DEFECT_ID"_s);
    q.bind(u":INSP_TIME_ID"_s, inspTimeId).exec();
    QStringList ids;
    while (q.next())
        ids << q.textValue(u"DEFECT_ID"_s);
    return ids;
}

// An upright photo with a date, for tests that care about who owns it rather than how it looks.
// Preparation failing would make those tests meaningless, so it ends the run.
tavo::PreparedPhoto smallPhoto()
{
    QString error;
    const auto photo = tavo::preparePhotoData(cameraJpeg(halves(40, 20), 1, "2021:04:05 06:07:08"), u"a.jpg"_s, error);
    if (!photo)
        qFatal("%s", qPrintable(error));
    return *photo;
}

} // namespace

class TestPhotos : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    // The stored photo shows upright, at most 2048 pixels on its longer
    // side, with the date the camera wrote; the file stays as it was.
    void photoIsStoredUpright_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QString>("colours"); // at 1/4 and 3/4 of the longer side
        QTest::addColumn<QString>("taken");
        const QImage wide = halves(40, 20);
        QTest::newRow("upright") << cameraJpeg(wide, 1, "2021:04:05 06:07:08") << QSize(40, 20) << u"rb"_s
                                 << u"20210405060708"_s;
        // Orientation 6 asks for a quarter turn clockwise: the red left side moves to the top, and
        // 40 × 20 becomes 20 × 40.
        QTest::newRow("turned right") << cameraJpeg(wide, 6, "2019:12:31 23:59:58") << QSize(20, 40) << u"rb"_s
                                      << u"20191231235958"_s;
        // Orientation 8 turns the other way, which puts blue on top.
        QTest::newRow("turned left") << cameraJpeg(wide, 8, "2019:12:31 23:59:58") << QSize(20, 40) << u"br"_s
                                     << u"20191231235958"_s;
        // Orientation 2 swaps left and right and keeps the size. No date was written, so none may
        // be stored.
        QTest::newRow("mirrored") << cameraJpeg(wide, 2, {}) << QSize(40, 20) << u"br"_s << QString();
        // The longer side is halved from 4096 to 2048, and the shorter follows from 1024 to 512.
        QTest::newRow("large") << cameraJpeg(halves(4096, 1024), 1, "2020:01:02 03:04:05") << QSize(2048, 512)
                               << u"rb"_s << u"20200102030405"_s;
        QTest::newRow("png") << encoded(halves(3000, 3000), "PNG") << QSize(2048, 2048) << u"rb"_s << QString();
    }
    void photoIsStoredUpright()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QByteArray, file);
        QFETCH(QSize, stored);
        QFETCH(QString, colours);
        QFETCH(QString, taken);
        // The extension names no picture format, so the type has to be found from the content. The
        // blank and the Korean letters test the path handling.
        const QString path = m_dir->filePath(u"사진 1.img"_s);
        writeFile(path, file);

        QString error;
        const auto photo = tavo::preparePhoto(path, error);
        QVERIFY2(photo, qPrintable(error));
        ScratchDb scratch(engine);
        const auto sample = tavo::test::insertSampleFacility(scratch.db());
        const QString defect = sample.defectIds.front();
        // Given with blanks at both ends, which the stored caption must not have.
        const int id = tavo::addDefectPhoto(scratch.db(), defect, *photo, u" 상류면 균열 "_s);

        const auto listed = tavo::defectPhotos(scratch.db(), defect);
        QCOMPARE(listed.size(), size_t(1));
        QCOMPARE(listed[0].photoId, id);
        QCOMPARE(listed[0].caption, u"상류면 균열"_s);
        QCOMPARE(listed[0].takenDate, taken);
        QCOMPARE(QSize(listed[0].width, listed[0].height), stored);

        // Decoding explicitly as JPEG shows that the PNG row was converted on the way in.
        const QImage image = QImage::fromData(tavo::photoImage(scratch.db(), id), "JPEG");
        QCOMPARE(image.size(), stored);
        const bool tall = stored.height() > stored.width();
        // The samples lie on the middle line of the longer side, a quarter in from either end,
        // away from the border where JPEG blends the colours.
        const QString seen = tall ? QString(colourAt(image, 0.5, 0.25)) + colourAt(image, 0.5, 0.75)
                                  : QString(colourAt(image, 0.25, 0.5)) + colourAt(image, 0.75, 0.5);
        QCOMPARE(seen, colours);
        const QImage thumbnail = QImage::fromData(tavo::photoThumbnail(scratch.db(), id), "JPEG");
        QVERIFY(!thumbnail.isNull());
        QVERIFY(qMax(thumbnail.width(), thumbnail.height()) <= tavo::ThumbnailSide);
        // The thumbnail has to be turned the same way as the picture. For the square row both
        // sides are false.
        QCOMPARE(tall, thumbnail.height() > thumbnail.width());

        QFile original(path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), file);
    }

    // What is not a photo the program can store is refused with the file's
    // name and the reason, before anything is decoded at full size.
    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        const QByteArray jpeg = encoded(noise(200, 200), "JPEG");
        QByteArray bomb = encoded(noise(16, 16), "JPEG");
        // FF C0 opens the frame header. After the marker come two length bytes and one for
        // precision, so height starts at offset 5 and width at 7.
        const qsizetype frame = bomb.indexOf("\xFF\xC0");
        QVERIFY(frame > 0);
        for (int i : {5, 7}) { // height and width: 60000 each
            // 0xEA60 is 60000. The header then claims 3.6 billion pixels, over 14 GB at four bytes
            // each, while the file stays tiny, so the refusal has to rest on the header.
            bomb[frame + i] = char(0xEA);
            bomb[frame + i + 1] = char(0x60);
        }
        QTest::newRow("text") << QByteArray("PHOTO_ID,DEFECT_ID\n1,2\n") << u"사진 파일이 아닙니다"_s;
        QTest::newRow("empty") << QByteArray() << u"사진 파일이 아닙니다"_s;
        // A readable picture, but of a format that is not accepted.
        QTest::newRow("bitmap") << encoded(noise(20, 20), "BMP") << u"사진 파일이 아닙니다"_s;
        // Three fifths of the file keep the header intact, so the loss shows up once the picture
        // data is decoded.
        QTest::newRow("truncated") << jpeg.left(jpeg.size() * 3 / 5) << u"손상되었거나 끝까지 저장되지 않았습니다"_s;
        // The first bytes are those of a JPEG, so the reason is damage and not "no photo file".
        QTest::newRow("damaged") << QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(3000, '\x17')
                                 << u"손상되었거나 끝까지 저장되지 않았습니다"_s;
        QTest::newRow("pixel bomb") << bomb << u"사진이 너무 큽니다 (60000 × 60000 화소"_s;
    }
    void hostileFilesAreRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const QString path = m_dir->filePath(u"현장 사진.jpg"_s);
        writeFile(path, file);
        QString error;
        QVERIFY(!tavo::preparePhoto(path, error));
        // The message must open with the path as the system writes it; the reason may stand
        // anywhere in it.
        QVERIFY2(error.startsWith(u"사진을 넣을 수 없습니다: "_s + QDir::toNativeSeparators(path)), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // Photos go with the rows they belong to, in the same transaction.
    void photosFollowTheirDefect_data()
    {
        QTest::addColumn<QString>("removal");
        QTest::newRow("defect") << u"defect"_s;
        QTest::newRow("dropped by the step-1 save") << u"save"_s;
        QTest::newRow("member") << u"member"_s;
        QTest::newRow("facility") << u"facility"_s;
        QTest::newRow("inspection time") << u"inspection"_s;
    }
    void photosFollowTheirDefect()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, removal);
        ScratchDb scratch(engine);
        const QSqlDatabase db = scratch.db();
        const auto sample = tavo::test::insertSampleFacility(db);
        // A second facility whose photo must survive, to catch a removal that takes too much.
        const auto other = tavo::test::insertSampleFacility(db, u"다른댐"_s);
        const int member = sample.individualMembers.front();
        const int insp = sample.inspectionTimes.back();
        // The member's defect of the last inspection time, and one elsewhere.
        QString gone;
        {
            tavo::SqlStatement q(db, u"SELECT DEFECT_ID FROM DEFECT_LIST WHERE DRAWING_ID = :M AND INSP_TIME_ID = :T"_s);
            q.bind(u":M"_s, member).bind(u":T"_s, insp).exec();
            QVERIFY(q.next());
            gone = q.textValue(u"DEFECT_ID"_s);
        }
        const tavo::PreparedPhoto photo = smallPhoto();
        // Two photos on one defect, so a removal that takes just the first is noticed.
        tavo::addDefectPhoto(db, gone, photo, u"a"_s);
        tavo::addDefectPhoto(db, gone, photo, u"b"_s);
        const QString kept = other.defectIds.front();
        const int keptPhoto = tavo::addDefectPhoto(db, kept, photo, u"c"_s);

        if (removal == u"defect"_s) {
            tavo::deleteDefect(db, gone);
        } else if (removal == u"save"_s) {
            // The step-1 save treats the list as the whole truth: a stored defect missing from it
            // is deleted. The size check confirms that exactly one row was left out.
            std::vector<tavo::DefectRow> rows = tavo::loadDefectList(db, member, insp);
            const auto before = rows.size();
            std::erase_if(rows, [&](const tavo::DefectRow& row) { return row.defectId == gone; });
            QCOMPARE(rows.size(), before - 1);
            tavo::saveDefectList(db, member, insp, rows, {});
        } else if (removal == u"member"_s) {
            // The key joins the identifier and the level with a caret: member 12 at level 3 is
            // 12^3.
            tavo::storeDeletions(db, {u"%1^3"_s.arg(member)});
        } else if (removal == u"facility"_s) {
            tavo::deleteFacility(db, sample.facilityId);
        } else {
            tavo::deleteInspectionTime(db, sample.facilityId, insp);
        }
        QVERIFY(tavo::defectPhotos(db, gone).empty());
        // Counting the whole table also finds rows left behind that a query by defect might not
        // show.
        QCOMPARE(tavo::test::rowCount(db, u"DEFECT_PHOTO"_s), 1);
        QVERIFY(tavo::defectPhoto(db, keptPhoto));
    }

    // A defect carried into a later inspection time brings its photos along,
    // with the inspection time it was found in; the step-1 save of the later
    // time leaves them alone.
    void carriedDefectsShowTheirPhotos()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        const QSqlDatabase db = scratch.db();
        const auto sample = tavo::test::insertSampleFacility(db);
        const int first = sample.inspectionTimes.front();
        const int second = sample.inspectionTimes.back();
        const QString earlier = defectsOf(db, first).front();
        const int id = tavo::addDefectPhoto(db, earlier, smallPhoto(), u"첫 점검"_s);

        // The photo hangs on a defect of the first inspection, yet the list is requested for the
        // second.
        const auto listed = tavo::inspectionPhotos(db, sample.facilityId, second);
        QCOMPARE(listed.size(), size_t(1));
        QCOMPARE(listed[0].photo.photoId, id);
        // The time reported is that of the finding, not the one asked for.
        QCOMPARE(listed[0].inspTimeId, first);
        QCOMPARE(listed[0].photo.takenDate, u"20210405060708"_s);

        int member = -1;
        {
            tavo::SqlStatement q(db, u"SELECT DRAWING_ID FROM DEFECT_LIST WHERE DEFECT_ID = :D"_s);
            q.bind(u":D"_s, earlier).exec();
            QVERIFY(q.next());
            member = q.intValue(u"DRAWING_ID"_s);
        }
        QCOMPARE(listed[0].memberId, member);
        // Loads and saves the later list unchanged, as a user would who just presses save.
        tavo::saveDefectList(db, member, second, tavo::loadDefectList(db, member, second), {});
        QCOMPARE(tavo::inspectionPhotos(db, sample.facilityId, second).size(), size_t(1));
        // Repaired, it is no longer carried and neither are its photos.
        tavo::SqlStatement(db, u"UPDATE DEFECT_LIST SET FIXED_COMPLETE = 'Y' WHERE DEFECT_ID = :D"_s)
            .bind(u":D"_s, earlier)
            .exec();
        QVERIFY(tavo::inspectionPhotos(db, sample.facilityId, second).empty());
        // Repair affects later inspections; the one that found the defect keeps its photo.
        QCOMPARE(tavo::inspectionPhotos(db, sample.facilityId, first).size(), size_t(1));
    }

    // Through tavo-cli: add prints the identifier, list prints it as CSV,
    // get writes the stored JPEG, delete removes it; refusals exit 1.
    void commandLineRoundTrip()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        const auto sample = tavo::test::insertSampleFacility(scratch.db());
        const int insp = sample.inspectionTimes.back();
        const QString defect = defectsOf(scratch.db(), insp).front();
        // How the program reaches the database: by file for SQLite, by server settings for the
        // other engine. The settings travel in the environment, from a configuration written to
        // the test's own folder.
        QStringList where{u"--db"_s, scratch.sqlitePath()};
        QStringList environment;
        if (engine == u"psql"_s) {
            where = {u"--server"_s};
            environment << tavo::test::serverConfigEnvironment(m_dir->filePath(u"config"_s));
        }
        // Appends the database choice to each command, so the calls below name just what they
        // test.
        const auto cli = [&](const QStringList& args) { return tavo::test::runCli(args + where, {}, environment); };
        const QString image = m_dir->filePath(u"IMG_0001.JPG"_s);
        // Orientation 6 makes the stored size 20 × 40, which the listing has to report.
        writeFile(image, cameraJpeg(halves(40, 20), 6, "2022:08:09 10:11:12"));

        // The comma and the quotes in the caption force quoting in the CSV output.
        const auto added = cli({u"photo"_s, u"add"_s, u"--defect"_s, defect, u"--file"_s, image, u"--caption"_s,
                                u"균열, \"폭\" 0.3mm"_s});
        QVERIFY2(added.exitCode == 0, qPrintable(added.err));
        // The output is the identifier and a line end, so it must be trimmed before use.
        const QString id = added.out.trimmed();
        QVERIFY2(tavo::defectPhoto(scratch.db(), id.toInt()), qPrintable(added.out));

        const auto listed = cli({u"photo"_s, u"list"_s, u"--facility"_s, QString::number(sample.facilityId),
                                 u"--insp"_s, QString::number(insp)});
        QCOMPARE(listed.exitCode, 0);
        int member = -1;
        {
            tavo::SqlStatement q(scratch.db(), u"SELECT DRAWING_ID FROM DEFECT_LIST WHERE DEFECT_ID = :D"_s);
            q.bind(u":D"_s, defect).exec();
            QVERIFY(q.next());
            member = q.intValue(u"DRAWING_ID"_s);
        }
        // A quoted CSV field doubles its inner quotes. The first arg call fills %1 and %2
        // together, and the next two fill %3 and %4.
        QCOMPARE(listed.out, u"PHOTO_ID,DEFECT_ID,INDV_SECTION_ID,INSP_TIME_ID,CAPTION,TAKEN_DATE,WIDTH,HEIGHT\n"
                              "%1,%2,%3,%4,\"균열, \"\"폭\"\" 0.3mm\",20220809101112,20,40\n"_s
                                 .arg(id, defect)
                                 .arg(member)
                                 .arg(insp));

        const QString copy = m_dir->filePath(u"out/copy.jpg"_s);
        // Made before the get command runs, so the command finds the output folder in place.
        QDir().mkpath(m_dir->filePath(u"out"_s));
        const auto got = cli({u"photo"_s, u"get"_s, u"--photo"_s, id, u"--out"_s, copy});
        QVERIFY2(got.exitCode == 0, qPrintable(got.err));
        QFile written(copy);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The file must match the stored photo byte for byte, so it is not encoded again on the
        // way out.
        QCOMPARE(written.readAll(), tavo::photoImage(scratch.db(), id.toInt()));

        const QString text = m_dir->filePath(u"메모.txt"_s);
        writeFile(text, "not a photo");
        const auto refused = cli({u"photo"_s, u"add"_s, u"--defect"_s, defect, u"--file"_s, text});
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(text), qPrintable(refused.err));
        // A good picture with an unknown defect: the refusal comes from the identifier this time.
        const auto noDefect = cli({u"photo"_s, u"add"_s, u"--defect"_s, u"19990101000000000"_s, u"--file"_s, image});
        QCOMPARE(noDefect.exitCode, 1);
        // Neither refused add may leave a row, so the first photo is still the only one.
        QCOMPARE(tavo::test::rowCount(scratch.db(), u"DEFECT_PHOTO"_s), 1);

        QCOMPARE(cli({u"photo"_s, u"delete"_s, u"--photo"_s, id}).exitCode, 0);
        QCOMPARE(tavo::test::rowCount(scratch.db(), u"DEFECT_PHOTO"_s), 0);
        // The identifier is gone now, so a second delete is an error and not a silent success, and
        // so is the get after it.
        QCOMPARE(cli({u"photo"_s, u"delete"_s, u"--photo"_s, id}).exitCode, 1);
        QCOMPARE(cli({u"photo"_s, u"get"_s, u"--photo"_s, id, u"--out"_s, copy}).exitCode, 1);
    }
};

QTEST_MAIN(TestPhotos)
#include "tst_photos.moc"
