#include "db/DatabaseFile.h"

#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "db/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tavo {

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
    // one file.
    const QString partial =
        target.absoluteFilePath() + u".new-%1"_s.arg(QCoreApplication::applicationPid());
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
    QSqlDatabase::removeDatabase(connection);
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
