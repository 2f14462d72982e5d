/*
 * Stores an image file as a photo of a stored defect and prints what addDefectPhoto returns. The
 * options are checked first, then the image, the database and the defect, and each step that fails
 * returns its exit code before the next one starts.
 */
#include "cli/Commands.h"
#include "cli/pages/PageCommands.h"

#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "evaluation/PhotoImport.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

int runPhotoAdd(const CliOptions& options)
{
    // Trimmed, so an id of blanks alone counts as missing; the file name stays as typed.
    const QString defect = options.value(u"defect"_s).trimmed();
    const QString file = options.value(u"file"_s);
    if (options.action != u"add"_s || defect.isEmpty() || file.isEmpty()) {
        err() << u"photo add needs --defect DEFECT_ID and --file IMG"_s << Qt::endl;
        return Refused;
    }
    // The file is read and turned into the stored photo before the database
    // is written, so that a refused file writes nothing.
    QString error;
    const std::optional<PreparedPhoto> photo = preparePhoto(file, error);
    if (!photo) {
        err() << error << Qt::endl;
        return Refused;
    }
    TMdbDataModule module;
    if (!openDatabase(options, module))
        return Error;
    if (const int damaged = checkIntact(module))
        return damaged;
    try {
        const QSqlDatabase db = module.sharedConnection();
        // Looked up before the insert, so an unknown id ends in Refused with its own message
        // instead of a database error.
        if (!defectExists(db, defect)) {
            err() << u"저장된 결함이 없습니다: %1"_s.arg(defect) << Qt::endl;
            return Refused;
        }
        out() << addDefectPhoto(db, defect, *photo, options.value(u"caption"_s)) << Qt::endl;
        return Done;
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
}

} // namespace tavo::cli
