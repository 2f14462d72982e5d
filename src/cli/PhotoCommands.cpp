/*
 * Lists, exports and deletes the photos of stored defects, and hands any other photo action on to
 * the page printer. Each action checks its options before it opens the database, and turns a
 * DbError into an exit code through reportDatabaseError. The helpers return exit codes that
 * callers test as truth values, so Done has to stay zero: a result that is not zero is passed
 * straight on as the command's own.
 */
#include "cli/Commands.h"

#include "cli/CsvText.h"
#include "common/AtomicFile.h"
#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "evaluation/DefectPhotos.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

int photoId(const CliOptions& options, int& id)
{
    if (options.intValue(u"photo"_s, id))
        return Done;
    err() << u"--photo is needed as a number"_s << Qt::endl;
    return Refused;
}

int refuseMissingPhoto(int id)
{
    err() << u"사진이 없습니다: %1"_s.arg(id) << Qt::endl;
    return Refused;
}

int listPhotos(const CliOptions& options)
{
    int facility = -1;
    int insp = -1;
    if (!options.intValue(u"facility"_s, facility) || !options.intValue(u"insp"_s, insp)) {
        err() << u"--facility and --insp are needed as numbers"_s << Qt::endl;
        return Refused;
    }
    TMdbDataModule module;
    if (const int refused = openInspection(options, module, facility, insp))
        return refused;
    try {
        // The whole table is built before any of it is printed, so a database error part way
        // leaves no partial CSV on stdout. An inspection time without photos gives the header
        // record alone.
        QString text = csvRecord({u"PHOTO_ID"_s, u"DEFECT_ID"_s, u"INDV_SECTION_ID"_s, u"INSP_TIME_ID"_s,
                                  u"CAPTION"_s, u"TAKEN_DATE"_s, u"WIDTH"_s, u"HEIGHT"_s});
        for (const InspectionPhotoData& row : inspectionPhotos(module.sharedConnection(), facility, insp)) {
            const DefectPhotoData& p = row.photo;
            text += csvRecord({QString::number(p.photoId), p.defectId, QString::number(row.memberId),
                               QString::number(row.inspTimeId), p.caption, p.takenDate, QString::number(p.width),
                               QString::number(p.height)});
        }
        out() << text << Qt::flush;
        return Done;
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
}

int getPhoto(const CliOptions& options)
{
    int id = -1;
    if (const int refused = photoId(options, id))
        return refused;
    const QString path = options.value(u"out"_s);
    if (path.isEmpty()) {
        err() << u"--out IMG.jpg is needed"_s << Qt::endl;
        return Refused;
    }
    TMdbDataModule module;
    if (!openDatabase(options, module))
        return Error;
    // The output path is checked before the image is read, so a refused path costs no query and no
    // write.
    if (const int refused = refuseOutput(path))
        return refused;
    try {
        const QByteArray image = photoImage(module.sharedConnection(), id);
        // An empty image counts as a missing photo, and no file is written for it.
        if (image.isEmpty())
            return refuseMissingPhoto(id);
        QString error;
        // The callback reports success only if the full image was written; a short write makes the
        // command fail with the error text.
        if (!writeFileAtomically(path, [&](QIODevice& file) { return file.write(image) == image.size(); }, &error)) {
            err() << error << Qt::endl;
            return Error;
        }
        return Done;
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
}

int deletePhoto(const CliOptions& options)
{
    int id = -1;
    if (const int refused = photoId(options, id))
        return refused;
    TMdbDataModule module;
    if (!openDatabase(options, module))
        return Error;
    // Comes before the deletion, so a database that does not pass the check is left unchanged.
    if (const int damaged = checkIntact(module))
        return damaged;
    try {
        if (!deleteDefectPhoto(module.sharedConnection(), id))
            return refuseMissingPhoto(id);
        return Done;
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
}

// The fall-through takes every action but the three named, "add" among them. The arguments are
// passed on as given, less the program name at index 0.
int photo(const CliOptions& options)
{
    if (options.action == u"list"_s)
        return listPhotos(options);
    if (options.action == u"get"_s)
        return getPhoto(options);
    if (options.action == u"delete"_s)
        return deletePhoto(options);
    // Reading images needs Qt's image plugins, which tavo-print loads.
    return runPagePrinter(QCoreApplication::arguments().mid(1));
}

} // namespace

// The entry names the options of all four actions together, which is why each function checks for
// the ones it needs itself.
void addPhotoCommand(std::vector<Command>& list)
{
    list.push_back({u"photo"_s,
                    u"photo add --defect DEFECT_ID --file IMG [--caption TEXT] | photo list --facility F --insp T | "
                    "photo get --photo ID --out IMG | photo delete --photo ID  [--db PATH | --server]"_s,
                    u"adds a JPEG, PNG or HEIC photo to a stored defect (prints its identifier), lists the "
                    "photos of an inspection time's defects as CSV, writes a photo's stored JPEG, or deletes it"_s,
                    {{u"db"_s, u"defect"_s, u"file"_s, u"caption"_s, u"facility"_s, u"insp"_s, u"photo"_s, u"out"_s},
                     {u"server"_s},
                     {u"add"_s, u"list"_s, u"get"_s, u"delete"_s}},
                    photo});
}

} // namespace tavo::cli
