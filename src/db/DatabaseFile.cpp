/*
 * Builds a new SQLite database under a temporary name beside its final path and renames it once
 * the schema and any extra rows are in. The temporary name ends in the process id, which keeps
 * simultaneous runs apart and lets a later run tell the leftovers of dead processes from files
 * still being built.
 */
#include "db/DatabaseFile.h"

#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "db/Schema.h"
#include "common/ProcessPlatform.h"
#include "common/TestHold.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

const QString partialMark = u".new-"_s;

} // namespace

QString partialDatabasePath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath() + partialMark +
           QString::number(QCoreApplication::applicationPid());
}

void removeStalePartialFiles(const QString& path)
{
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    // The wildcard below only narrows the listing; this pattern decides. For a.db it accepts
    // a.db.new-412 and a.db.new-412-journal, but not a.db.new-412.bak.
    const QRegularExpression partial(u"^"_s + QRegularExpression::escape(target.fileName() + partialMark) +
                                     u"([0-9]+)(-journal)?$"_s);
    const QStringList names = folder.entryList({target.fileName() + partialMark + u'*'},
                                               QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = partial.match(name);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        if (pid != QCoreApplication::applicationPid() && !platform::processRunning(pid))
            QFile::remove(folder.filePath(name));
    }
}

bool createDatabaseFile(const QString& path, QString& error,
                        const std::function<void(const QSqlDatabase&)>& fill)
{
    const QFileInfo target(path);
    if (target.exists()) {
        error = u"이미 있는 데이터베이스 파일입니다: %1"_s.arg(path);
        return false;
    }
    if (!QDir().mkpath(target.absolutePath())) {
        error = u"폴더를 만들 수 없습니다: %1"_s.arg(target.absolutePath());
        return false;
    }

    // One name per process, so two starts at the same moment do not write into
    // one file; what killed runs left is cleared first.
    removeStalePartialFiles(path);
    const QString partial = partialDatabasePath(path);
    // The cleanup above skips this process's own id, so a leftover from an earlier process that
    // had the same id goes here.
    QFile::remove(partial);
    const QString connection = u"tavo-create-%1"_s.arg(partial);
    bool ok = false;
    {
        QSqlDatabase db = TMdbDataModule::openSqlite(partial, connection, true, &error);
        if (db.isOpen()) {
            try {
                createSchema(db);
                if (fill)
                    fill(db);
                ok = true;
            } catch (const DbError& e) {
                error = e.text();
            }
            db.close();
        }
    }
    // The block above has already destroyed db; Qt requires that no QSqlDatabase still refers to a
    // connection being removed.
    QSqlDatabase::removeDatabase(connection);
    if (ok)
        holdForTest("database-file-built");
    // QFile::rename does not overwrite, so a file that took the name since the first check is kept
    // and this creation fails.
    if (ok && !QFile::rename(partial, target.absoluteFilePath())) {
        ok = false;
        error = target.exists() ? u"이미 있는 데이터베이스 파일입니다: %1"_s.arg(path)
                                : u"파일을 만들 수 없습니다: %1"_s.arg(path);
    }
    if (!ok)
        QFile::remove(partial);
    return ok;
}

} // namespace tavo
