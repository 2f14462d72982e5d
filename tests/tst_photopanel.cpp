/*
 * Drives the photo panel of a defect and its list model against a scratch database, once per
 * engine from addEngineData. Pictures are drawn in memory, encoded as JPEG and, where the panel
 * takes files, written to a temporary folder. Edits and deletions are checked in the model and
 * again in the database, so a change that reached just the display fails. ScriptedMessages records
 * the messages shown and supplies answers set beforehand, so no test waits for a click.
 */
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "evaluation/DefectPhotoPanelWidget.h"
#include "evaluation/PhotoImport.h"
#include "support/Fixtures.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using tavo::test::ScratchDb;

namespace {

// JPEG loses some detail, which does not matter here: these tests look at sizes and counts, not at
// colours.
QByteArray jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // Ends the whole run on failure. QVERIFY is no choice here, as it returns without a value and
    // this function must return a path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

class TestPhotoPanel : public QObject
{
    Q_OBJECT

private slots:
    // Global data: the slots below run once per engine row and read it with QFETCH_GLOBAL.
    void initTestCase_data() { tavo::test::addEngineData(); }

    // Add several files at once (the refused one named), edit a caption in
    // place, see one at full size, delete one after the question.
    void userWorksWithTheDefectsPhotos()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        const auto sample = tavo::test::insertSampleFacility(scratch.db());
        const QString defect = sample.defectIds.front();
        QTemporaryDir dir;
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString first = writeFile(dir, u"a.jpg"_s, jpeg(picture));
        const QString text = writeFile(dir, u"메모.txt"_s, "memo");
        const QString second = writeFile(dir, u"b.jpg"_s, jpeg(picture.scaled(100, 200)));

        tavo::DefectPhotoPanelWidget panel;
        // The last argument tells the panel that the defect is stored, so photos can be attached
        // to it.
        panel.setDefect(scratch.db(), defect, true);
        tavo::test::ScriptedMessages messages;
        // The refused file sits in the middle, which shows that it does not stop the ones after
        // it. The result counts the files added.
        QCOMPARE(panel.addFiles({first, text, second}), 2);
        QCOMPARE(messages.shown().size(), 1);
        QVERIFY2(messages.lastText().contains(text) && !messages.lastText().contains(first), qPrintable(messages.lastText()));
        tavo::DefectPhotoModel* model = panel.model();
        QCOMPARE(model->rowCount(), 2);

        // Setting the caption trims the blanks and stores it at once, without a separate save.
        QVERIFY(model->setData(model->index(1), u"  우측 균열 "_s, Qt::EditRole));
        QCOMPARE(tavo::defectPhotos(scratch.db(), defect).at(1).caption, u"우측 균열"_s);
        QCOMPARE(model->data(model->index(1), Qt::DisplayRole).toString(), u"우측 균열"_s);

        // The call has to return with the dialog still open, or the lines below could not reach
        // it.
        panel.showLarge(0);
        auto* large = panel.findChild<QDialog*>(u"dlg_Photo"_s);
        QVERIFY(large);
        // 300 by 200 is the size of the first file, so the dialog shows the picture itself.
        QCOMPARE(large->findChild<QLabel*>()->pixmap().size(), QSize(300, 200));
        large->close();

        panel.view()->setCurrentIndex(model->index(0));
        // Queued before the deletion, because the question is asked inside that call.
        messages.answer(true);
        panel.deleteSelected();
        QCOMPARE(model->rowCount(), 1);
        const auto left = tavo::defectPhotos(scratch.db(), defect);
        QCOMPARE(left.size(), size_t(1));
        // The surviving caption belongs to the second photo, so the selected row was the one
        // removed.
        QCOMPARE(left[0].caption, u"우측 균열"_s);
    }

    // A row added since the last save has no stored defect: nothing is added.
    void unsavedDefectTakesNoPhotos()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        QTemporaryDir dir;
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString path = writeFile(dir, u"a.jpg"_s, jpeg(picture));
        tavo::DefectPhotoPanelWidget panel;
        // No defect with this identifier was inserted, and false tells the panel so.
        panel.setDefect(scratch.db(), u"202401010000000000"_s, false);
        tavo::test::ScriptedMessages messages;
        QCOMPARE(panel.addFiles({path}), 0);
        QCOMPARE(messages.lastText(), u"결함 목록을 저장한 뒤 사진을 넣으세요."_s);
        QCOMPARE(tavo::test::rowCount(scratch.db(), u"DEFECT_PHOTO"_s), 0);
    }

    // Thumbnails are read when a row is drawn, once while cached, and the
    // cache holds a bounded number of them.
    void thumbnailsAreReadOnDemand()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        const auto sample = tavo::test::insertSampleFacility(scratch.db());
        const QString defect = sample.defectIds.front();
        QImage small(8, 8, QImage::Format_RGB32);
        small.fill(Qt::blue);
        tavo::PreparedPhoto photo{jpeg(small), jpeg(small), 8, 8, {}};
        // Fifty more than the cache holds, so filling it must push out the earliest entries.
        const int count = tavo::DefectPhotoModel::CachedThumbnails + 50;
        for (int i = 0; i < count; ++i)
            tavo::addDefectPhoto(scratch.db(), defect, photo, QString::number(i));

        // The model is used without a view, so nothing else asks for thumbnails and the counter
        // reflects the calls below.
        tavo::DefectPhotoModel model;
        model.setDefect(scratch.db(), defect);
        QCOMPARE(model.rowCount(), count);
        QCOMPARE(model.thumbnailReads(), 0);
        QVERIFY(!model.data(model.index(0), Qt::DecorationRole).value<QPixmap>().isNull());
        // The second request for the same row is answered from the cache and leaves the counter at
        // 1.
        model.data(model.index(0), Qt::DecorationRole);
        QCOMPARE(model.thumbnailReads(), 1);
        for (int i = 1; i < count; ++i)
            model.data(model.index(i), Qt::DecorationRole);
        // Rows 1 to count - 1 cost one read apiece, on top of the single read for row 0.
        QCOMPARE(model.thumbnailReads(), count);
        // The first was pushed out by the later ones.
        model.data(model.index(0), Qt::DecorationRole);
        QCOMPARE(model.thumbnailReads(), count + 1);
    }
};

QTEST_MAIN(TestPhotoPanel)
#include "tst_photopanel.moc"
