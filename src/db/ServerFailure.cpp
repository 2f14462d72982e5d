/*
 * Sorts a failed server connection by the wording of its message, words it for the user, and
 * repeats the attempt while a password is what is lacking. The class found steers both other
 * parts: it picks the text, and it decides whether asking for a password can help.
 */
#include "db/ServerFailure.h"

#include "db/FailureText.h"
#include "db/MdbDataModule.h"

using namespace Qt::StringLiterals;

namespace tavo {

// The first match wins, so the order of the tests matters. A message that tells of a refused
// connection on one address and a wrong password on another counts as PasswordRefused.
ServerFailure classifyServerFailure(const QString& message)
{
    if (message.isEmpty())
        return ServerFailure::None;
    const auto has = [&message](QStringView part) { return message.contains(part, Qt::CaseInsensitive); };
    if (has(u"no password supplied"))
        return ServerFailure::PasswordRequired;
    // Must come before the general "authentication failed" below, which this wording contains;
    // otherwise a wrong password would be LoginRefused and never asked for again.
    if (has(u"password authentication failed"))
        return ServerFailure::PasswordRefused;
    if (has(u"database \"") && has(u"\" does not exist"))
        return ServerFailure::CatalogMissing;
    if ((has(u"role \"") && has(u"\" does not exist")) || has(u"no pg_hba.conf entry") ||
        has(u"authentication failed"))
        return ServerFailure::LoginRefused;
    if (has(u"connection refused") || has(u"could not translate host name") ||
        has(u"timeout expired") || has(u"no route to host") || has(u"network is unreachable") ||
        has(u"could not connect to server") || has(u"server closed the connection"))
        return ServerFailure::Unreachable;
    return ServerFailure::Other;
}

QString serverFailureText(ServerFailure failure, const ServerSettings& server)
{
    // An empty host and port 0 are shown as localhost:5432, PostgreSQL's usual defaults.
    const QString address = u"%1:%2"_s.arg(server.host.isEmpty() ? u"localhost"_s : server.host)
                                .arg(server.port > 0 ? server.port : 5432);
    const QString user = server.user.isEmpty() ? u"(기본 로그인)"_s : server.user;
    switch (failure) {
    case ServerFailure::None:
        return {};
    case ServerFailure::DriverMissing:
        return u"PostgreSQL 드라이버(%1)가 설치되어 있지 않습니다. Qt의 PostgreSQL 드라이버"
               "(Debian에서는 libqt6sql6-psql)를 설치하세요."_s.arg(server.driver);
    case ServerFailure::Unreachable:
        return u"서버 %1에 연결할 수 없습니다. "_s.arg(address) + dbFailureAdvice(DbFailure::Unreachable);
    case ServerFailure::PasswordRequired:
        return u"서버 %1가 로그인 %2의 암호를 요구합니다. "_s.arg(address, user)
               + dbFailureAdvice(DbFailure::PasswordRequired);
    case ServerFailure::PasswordRefused:
        return u"서버 %1가 로그인 %2의 암호를 거부했습니다. "_s.arg(address, user)
               + dbFailureAdvice(DbFailure::PasswordRefused);
    case ServerFailure::LoginRefused:
        return u"서버 %1가 로그인 %2을(를) 거부했습니다. "_s.arg(address, user)
               + dbFailureAdvice(DbFailure::LoginRefused);
    case ServerFailure::CatalogMissing:
        return u"서버 %1에 데이터베이스 %2이(가) 없습니다. "_s.arg(address, server.catalog)
               + dbFailureAdvice(DbFailure::CatalogMissing);
    // Leaves the switch for the general text at the end.
    case ServerFailure::Other:
        break;
    }
    return u"서버 %1에 연결하지 못했습니다. "_s.arg(address) + dbFailureAdvice(DbFailure::Other);
}

bool openWithPassword(ServerSettings& server, const PasswordPrompt& ask,
                      const std::function<bool(ServerFailure& failure)>& open)
{
    // The first attempt uses the settings as they came. With three prompts after it, open runs
    // four times at most.
    ServerFailure failure = ServerFailure::None;
    if (open(failure))
        return true;
    for (int attempt = 0; ask && attempt < 3; ++attempt) {
        // Checked again before each prompt, since a retry can fail for another reason:
        // PasswordRequired asks with refused false, a following PasswordRefused asks with refused
        // true, and Unreachable ends the loop.
        if (failure != ServerFailure::PasswordRequired && failure != ServerFailure::PasswordRefused)
            return false;
        const std::optional<QString> password = ask(server, failure == ServerFailure::PasswordRefused);
        if (!password)
            return false;
        // Stays in the caller's settings after the return, also when the last attempt failed.
        server.password = *password;
        if (open(failure))
            return true;
    }
    return false;
}

} // namespace tavo
