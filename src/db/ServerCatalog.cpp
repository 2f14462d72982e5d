/*
 * Creates a database on a PostgreSQL server and turns the ways this can fail into a text for the
 * user. The name is checked before anything is sent; then a short-lived connection to the
 * maintenance database runs CREATE DATABASE, and that connection is removed again on success and
 * failure alike.
 */
#include "db/ServerCatalog.h"

#include "db/DbError.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// The longest identifier PostgreSQL keeps; a longer one would be cut silently.
constexpr int MaxIdentifierBytes = 63;

} // namespace

QString quotedIdentifier(const QString& name)
{
    // The name a"b becomes "a""b".
    return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"';
}

bool createServerCatalog(const ServerSettings& server, QString& error)
{
    const QString& catalog = server.catalog;
    // The limit counts UTF-8 bytes, not characters: 21 Hangul syllables of 3 bytes make 63 and
    // pass, 22 make 66 and are refused.
    if (catalog.isEmpty() || catalog.contains(QChar(0)) || catalog.toUtf8().size() > MaxIdentifierBytes) {
        error = u"서버 데이터베이스 이름으로 쓸 수 없습니다: %1 (1 ~ %2바이트, NUL 문자 없이)"_s.arg(catalog).arg(
            MaxIdentifierBytes);
        return false;
    }
    ServerSettings maintenance = server;
    maintenance.catalog = u"postgres"_s;
    const QString name = u"tavo-create-catalog"_s;
    bool ok = false;
    {
        QSqlDatabase db = TMdbDataModule::openServer(maintenance, name, &error);
        if (db.isOpen()) {
            // template0 is named because PostgreSQL lets a copy of it have another encoding than
            // the template's own.
            QSqlQuery create(db);
            // The name is an identifier, quoted, never a value spliced as text.
            ok = create.exec(u"CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0"_s.arg(
                quotedIdentifier(catalog)));
            const QString code = create.lastError().nativeErrorCode();
            if (!ok && code == u"42P04"_s) { // made by another session meanwhile
                ok = true;
            } else if (!ok && code == u"42501"_s) {
                error = u"로그인 %1에는 서버에 데이터베이스를 만들 권한이 없습니다. 서버 관리자에게 "
                        "데이터베이스 %2을(를) 만들어 달라고 하거나 CREATEDB 권한을 받으십시오."_s.arg(
                            server.user.isEmpty() ? u"(기본 로그인)"_s : server.user, catalog);
            } else if (!ok) {
                error = u"서버에 데이터베이스 %1을(를) 만들지 못했습니다. (%2)"_s.arg(
                    catalog, DbError::describe(create.lastError()));
            }
            db.close();
        } else {
            error = u"데이터베이스 %1이(가) 없어 만들려고 했지만 서버의 관리용 데이터베이스 postgres에 "
                    "연결할 수 없습니다. %2"_s.arg(catalog, error);
        }
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed, so both live
    // in the block above.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace tavo
