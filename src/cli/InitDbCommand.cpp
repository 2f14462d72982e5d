/*
 * Creates an empty database, either as a local file or as tables in the catalog of the configured
 * server. The --server flag picks between the two, and both refuse a target already in use: an
 * existing file, or a catalog that already holds tables of the schema. The server way may first
 * create the catalog, and then connects a second time before the tables are made.
 */
#include "cli/Commands.h"

#include "common/Settings.h"
#include "db/DatabaseFile.h"
#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "db/Schema.h"
#include "db/ServerCatalog.h"

#include <QFileInfo>
#include <QSqlDatabase>

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

int initSqlite(const QString& path)
{
    if (QFileInfo::exists(path)) {
        err() << u"이미 있는 데이터베이스 파일입니다: %1"_s.arg(path) << Qt::endl;
        return Refused;
    }
    QString error;
    if (!createDatabaseFile(path, error)) {
        err() << error << Qt::endl;
        return Error;
    }
    out() << u"데이터베이스를 만들었습니다: %1"_s.arg(path) << Qt::endl;
    return Done;
}

int initServer()
{
    auto store = openSettingsStore();
    const ServerSettings server = loadServerSettings(*store);
    const QString name = u"tavo-cli-init-server"_s;
    // A failing step sets this instead of returning, so that control still reaches the closing and
    // removal of the named connection at the end.
    int code = Done;
    {
        // The block ends the life of db before removeDatabase runs below; Qt expects no handle to
        // a connection that is being removed.
        QString error;
        ServerFailure failure = ServerFailure::None;
        QSqlDatabase db = TMdbDataModule::openServer(server, name, &error, &failure);
        bool created = false;
        if (!db.isOpen() && failure == ServerFailure::CatalogMissing) {
            // A server from nothing: the catalog first, where the login may.
            if (createServerCatalog(server, error)) {
                created = true;
                out() << u"서버에 데이터베이스를 만들었습니다: %1"_s.arg(server.catalog) << Qt::endl;
                // The failed handle has to be let go before its name can be removed and used again
                // for the second attempt.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                db = TMdbDataModule::openServer(server, name, &error, &failure);
            } else {
                err() << error << Qt::endl;
                code = Error;
            }
        }
        if (code != Done) {
            // said above
        } else if (!db.isOpen()) {
            err() << u"데이터베이스에 연결할 수 없습니다."_s << Qt::endl << error << Qt::endl;
            code = Error;
        } else if (!created && missingTables(db).size() != qsizetype(schemaTables().size())) {
            // Tables are made only when every schema table is missing; with even one present the
            // counts differ and the catalog is left as it is. A catalog created just above skips
            // this test.
            err() << u"서버 데이터베이스에 이미 테이블이 있습니다: %1"_s.arg(server.catalog)
                  << Qt::endl;
            code = Refused;
        } else {
            try {
                createSchema(db);
                out() << u"서버 데이터베이스에 테이블을 만들었습니다: %1"_s.arg(server.catalog)
                      << Qt::endl;
            } catch (const DbError& e) {
                code = reportDatabaseError(e);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return code;
}

} // namespace

void addInitDbCommand(std::vector<Command>& list)
{
    list.push_back({u"init-db"_s,
                    u"init-db [--db PATH | --server]"_s,
                    u"creates an empty database with the program's tables; with --server in the configured "
                    "catalog, creating the catalog first when it is missing and the login may"_s,
                    {{u"db"_s}, {u"server"_s}},
                    [](const CliOptions& options) {
                        if (options.flags.contains(u"server"_s))
                            return initServer();
                        return initSqlite(
                            options.value(u"db"_s, TMdbDataModule::defaultDatabasePath()));
                    }});
}

} // namespace tavo::cli
