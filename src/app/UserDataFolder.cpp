/*
 * Makes a data folder ready and moves the program into it. enterUserDataFolder leads: it takes the
 * relative database name from the choice, has the folder and the file prepared, changes the
 * working directory and reports the outcome. UserDataStart carries the state between these steps,
 * and an empty error in it means that the next step may go on.
 */
#include "app/UserDataFolder.h"

#include "common/Messages.h"
#include "db/DatabaseFile.h"
#include "reference/DemoDam.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tavo {

QString userDataFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(u"TAVO"_s);
}

UserDataStart prepareUserDataFolder(const QString& folder, const QString& database)
{
    UserDataStart start;
    // Made absolute at once, so the folder still means the same place after the working directory
    // changes.
    start.folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!QDir().mkpath(start.folder)) {
        start.error = u"폴더를 만들 수 없습니다: %1"_s.arg(QDir::toNativeSeparators(start.folder));
        return start;
    }
    if (database.isEmpty())
        return start;
    const QString path = QDir(start.folder).filePath(database);
    if (QFileInfo::exists(path))
        return start;
    QString error;
    // When creation fails but the file is there after all, error stays empty and createdDatabase
    // false: the start counts as good, without the first-use message.
    if (createDatabaseFile(path, error, [](const QSqlDatabase& db) { createDemoDam(db); }))
        start.createdDatabase = true;
    else if (!QFileInfo::exists(path)) // another start may have made it meanwhile
        start.error = error;
    return start;
}

QString databaseToPrepare(const DatabaseChoice& choice)
{
    // Dbase/TAVODB.db is returned as it is; an absolute path, an empty one or a kind other than 0
    // gives an empty name, and then only the folder is made.
    if (choice.kind != 0 || choice.filePath.isEmpty() || QDir::isAbsolutePath(choice.filePath))
        return {};
    return choice.filePath;
}

QString userDataCreatedMessage(const QString& folder, const QString& database)
{
    return u"데이터 폴더를 처음 사용합니다.\n%1\n\n이 폴더에 데이터베이스(%2)를 만들고 예제 댐을 "
           "넣었습니다. \"파일 > 열기\"로 예제 댐을 열 수 있습니다."_s.arg(
               QDir::toNativeSeparators(folder), QDir::toNativeSeparators(database));
}

QString userDataFailedMessage(const UserDataStart& start)
{
    return u"데이터 폴더를 준비할 수 없습니다.\n%1\n\n%2"_s.arg(
        QDir::toNativeSeparators(start.folder), start.error);
}

bool enterUserDataFolder(const DatabaseChoice& choice, QString& notice)
{
    const QString database = databaseToPrepare(choice);
    UserDataStart start = prepareUserDataFolder(userDataFolder(), database);
    // A relative database path is resolved against the working directory, so this step makes it
    // point into the folder just prepared.
    if (start.ok() && !QDir::setCurrent(start.folder))
        start.error = u"작업 폴더로 정할 수 없습니다."_s;
    if (!start.ok()) {
        Messages::error(userDataFailedMessage(start));
        return false;
    }
    if (start.createdDatabase)
        notice = userDataCreatedMessage(start.folder, database);
    return true;
}

} // namespace tavo
