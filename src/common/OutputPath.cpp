#include "common/OutputPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QUrl>
#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// The file a writer of path finally replaces: symbolic links followed, also
// one that points nowhere yet (the writer creates its target), and the
// folder made canonical for a file that does not exist.
QString finalPath(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymbolicLink())
            break;
        const QString target = info.symLinkTarget();
        if (target.isEmpty())
            break;
        current = target;
    }
    const QFileInfo info(current);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(current) : QDir(folder).filePath(info.fileName());
}

std::filesystem::path nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// The same file by name or, where both exist, by device and inode (or the
// file index on Windows), so that a hard link is recognised too.
bool sameFile(const QString& resolved, const QString& other)
{
    if (other.isEmpty())
        return false;
    const QString otherResolved = finalPath(other);
    if (resolved == otherResolved)
        return true;
    std::error_code error;
    return std::filesystem::equivalent(nativePath(resolved), nativePath(otherResolved), error) &&
           !error;
}

OutputCheck refusal(OutputRefusal why, const QString& message, const QString& path)
{
    return {why, message.arg(QDir::toNativeSeparators(path))};
}

} // namespace

QStringList openDatabaseFiles()
{
    QStringList files;
    for (const QString& name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isValid() || !db.isOpen() || db.driverName() != u"QSQLITE"_s)
            continue;
        QString file = db.databaseName();
        // The program opens its files through a URI that carries the open mode.
        if (file.startsWith(u"file:"_s))
            file = QUrl(file).toLocalFile();
        if (file.isEmpty() || file == u":memory:"_s)
            continue;
        file = QFileInfo(file).absoluteFilePath();
        files << file << file + u"-journal"_s << file + u"-wal"_s << file + u"-shm"_s;
    }
    return files;
}

OutputCheck checkOutputPath(const QString& path, const QString& templatePath)
{
    const QString resolved = finalPath(path);
    const QFileInfo info(resolved);
    if (info.isDir())
        return refusal(OutputRefusal::Directory,
                       u"%1은(는) 폴더입니다. 저장할 파일의 이름을 지정하세요."_s, path);
    // Replacing a pipe, a device or a socket with a file would break whatever
    // uses it; only regular files (and names not taken) are written.
    if (info.exists() && !info.isFile())
        return refusal(OutputRefusal::NotRegularFile,
                       u"%1은(는) 일반 파일이 아니므로(장치, 파이프 또는 소켓) 저장할 수 "
                       "없습니다. 다른 파일 이름을 지정하세요."_s,
                       path);
    for (const QString& database : openDatabaseFiles()) {
        if (sameFile(resolved, database))
            return refusal(OutputRefusal::OpenDatabase,
                           u"%1은(는) 사용 중인 데이터베이스 파일입니다. 다른 파일 이름을 "
                           "지정하세요."_s,
                           path);
    }
    if (sameFile(resolved, templatePath))
        return refusal(OutputRefusal::Template,
                       u"%1은(는) 엑셀 템플릿 파일입니다. 다른 파일 이름을 지정하세요."_s, path);
    return {};
}

} // namespace tavo
