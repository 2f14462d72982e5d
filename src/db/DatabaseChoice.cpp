/*
 * Plain helpers that word a database location and a connection failure for the user and compare
 * two server logins.
 */
#include "db/DatabaseChoice.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tavo {

QString describeDatabase(int kind, const QString& filePath, const ServerSettings& server)
{
    if (kind == 1) {
        // With only catalog c and user u set, the result is u@localhost:5432/c.
        const QString address = u"%1:%2/%3"_s.arg(server.host.isEmpty() ? u"localhost"_s : server.host)
                                    .arg(server.port > 0 ? server.port : 5432)
                                    .arg(server.catalog);
        return server.user.isEmpty() ? address : server.user + u'@' + address;
    }
    return QDir::toNativeSeparators(QFileInfo(filePath).absoluteFilePath());
}

QString connectionFailedText(const QString& cause)
{
    const QString headline = u"데이터베이스에 연결할 수 없습니다."_s;
    return cause.isEmpty() ? headline : headline + u'\n' + cause;
}

bool sameLogin(const ServerSettings& a, const ServerSettings& b)
{
    // Fields are compared as stored, without describeDatabase's defaults, so an empty host and
    // localhost count as different.
    return a.driver == b.driver && a.host == b.host && a.port == b.port && a.user == b.user &&
           a.catalog == b.catalog;
}

} // namespace tavo
