/*
 * Turns the outcome of SQLite's quick check into one message for the user. Result rows and an
 * error of the query itself collect in one list, and the closing advice depends on whether a
 * backup lies beside the file.
 */
#include "db/Integrity.h"

#include "db/DbError.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace tavo {

QString newestBackup(const QString& path)
{
    const QFileInfo file(path);
    // QDir::Time sorts by modification time, latest first, so the first entry is the newest
    // whatever its suffix.
    const QFileInfoList backups = file.absoluteDir().entryInfoList(
        {file.fileName() + u".bak*"_s}, QDir::Files, QDir::Time);
    return backups.isEmpty() ? QString() : QDir::toNativeSeparators(backups.first().absoluteFilePath());
}

QString damageReport(const QSqlDatabase& db, const QString& path)
{
    if (!db.driver() || db.driver()->dbmsType() != QSqlDriver::SQLite)
        return {};
    QStringList found;
    {
        QSqlQuery check(db);
        check.setForwardOnly(true);
        // The first few findings say enough; the count only bounds the report.
        if (check.exec(u"PRAGMA quick_check(5)"_s)) {
            while (check.next()) {
                // One row can hold several findings separated by line breaks, so each becomes its
                // own entry.
                for (const QString& line : check.value(0).toString().split(u'\n', Qt::SkipEmptyParts)) {
                    if (!line.startsWith(u"***"_s)) // "*** in database main ***"
                        found << line.trimmed();
                }
            }
            if (found == QStringList{u"ok"_s})
                return {};
        }
        // Reached also when reading stops midway, so earlier findings stay in the report. A lock
        // says nothing about damage and must not be reported as such.
        if (check.lastError().isValid()) {
            if (DbError::isLockConflict(check.lastError()))
                throw DbError(check.lastError());
            found << DbError::describe(check.lastError());
        }
    }
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    // Both values go in with one call, so a "%2" inside the path is not replaced by the findings.
    QString text = u"데이터베이스 파일이 손상되었습니다: %1\n검사 결과: %2\n"_s.arg(
        shown, found.join(u"; "_s).left(400));
    const QString backup = newestBackup(path);
    if (!backup.isEmpty())
        text += u"백업 파일: %1\n프로그램을 닫고 손상된 파일을 다른 이름으로 옮겨 보관한 뒤, "
                "백업 파일을 %2(으)로 복사해 쓰십시오. 백업 이후에 입력한 자료는 다시 입력해야 합니다."_s
                    .arg(backup, QFileInfo(path).fileName());
    else
        text += u"백업 파일이 없습니다. 이 파일에 더 저장하지 말고 다른 이름으로 복사해 보관한 뒤, "
                "관리자에게 복구(sqlite3의 .recover)를 맡기십시오."_s;
    return text;
}

} // namespace tavo
