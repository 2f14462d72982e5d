/*
 * Sorts a database failure into a DbFailure kind and words that kind for the user as a headline
 * with advice. The driver's code is tried first, as an SQLite number or a five-character SQLSTATE;
 * the message text is searched only when the code settles nothing, and what is still unknown
 * becomes Other. describeDbFailure runs these steps for a DbError and pairs the sentence with the
 * error's own text. Nothing is kept between calls.
 */
#include "db/FailureText.h"

#include "db/DbError.h"
#include "db/ServerFailure.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// SQLite's primary result codes (the low byte of an extended code).
enum SqliteCode {
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteIoError = 10,
    SqliteCorrupt = 11,
    SqliteFull = 13,
    SqliteCantOpen = 14,
    SqliteConstraint = 19,
    SqliteNotADatabase = 26,
};

// The mask drops the extended part: 2067 is 8 * 256 + 19, so it is read as 19, a constraint
// failure. A code without a case, such as 1, SQLite's general error, gives nullopt and leaves the
// decision to the text.
std::optional<DbFailure> fromSqliteCode(int code)
{
    switch (code & 0xff) {
    case SqliteBusy:
    case SqliteLocked:
        return DbFailure::InUse;
    case SqliteReadOnly:
        return DbFailure::ReadOnly;
    case SqliteIoError:
        return DbFailure::IoError;
    case SqliteCorrupt:
        return DbFailure::Damaged;
    case SqliteFull:
        return DbFailure::DiskFull;
    case SqliteCantOpen:
        return DbFailure::CannotOpen;
    case SqliteConstraint:
        return DbFailure::Constraint;
    case SqliteNotADatabase:
        return DbFailure::NotADatabase;
    }
    return std::nullopt;
}

std::optional<DbFailure> fromSqlState(const QString& state)
{
    if (state == u"55P03"_s || state == u"40P01"_s)
        return DbFailure::InUse;
    // Must come before the 08 prefix test, which would otherwise report a connection that was
    // never made as one that was lost. 08006 passes this line and is caught there.
    if (state == u"08001"_s)
        return DbFailure::Unreachable;
    // The 57P states are listed singly because others of class 57, such as 57014 for a cancelled
    // query, do not mean the connection is gone.
    if (state.startsWith(u"08"_s) || state == u"57P01"_s || state == u"57P02"_s || state == u"57P03"_s)
        return DbFailure::ConnectionLost;
    if (state == u"3D000"_s)
        return DbFailure::CatalogMissing;
    if (state == u"28P01"_s)
        return DbFailure::PasswordRefused;
    if (state == u"28000"_s)
        return DbFailure::LoginRefused;
    // The whole class counts, for example 23505 for a duplicate key and 23503 for a missing
    // foreign key row.
    if (state.startsWith(u"23"_s))
        return DbFailure::Constraint;
    if (state == u"53100"_s)
        return DbFailure::DiskFull;
    // A read-only transaction and a missing privilege share one kind, which is why the ReadOnly
    // advice also mentions the login's rights.
    if (state == u"25006"_s || state == u"42501"_s)
        return DbFailure::ReadOnly;
    if (state == u"XX001"_s || state == u"XX002"_s)
        return DbFailure::Damaged;
    return std::nullopt;
}

// The first matching phrase wins, and case is ignored. The phrases listed here are English, so a
// message in another language passes them all.
std::optional<DbFailure> fromText(const QString& text)
{
    const auto has = [&text](QStringView part) { return text.contains(part, Qt::CaseInsensitive); };
    // SQLite's own words, for failures that reach the program without a code.
    if (has(u"database is locked") || has(u"database table is locked"))
        return DbFailure::InUse;
    if (has(u"file is not a database"))
        return DbFailure::NotADatabase;
    if (has(u"disk image is malformed"))
        return DbFailure::Damaged;
    if (has(u"readonly database") || has(u"read-only"))
        return DbFailure::ReadOnly;
    if (has(u"database or disk is full") || has(u"no space left on device"))
        return DbFailure::DiskFull;
    if (has(u"disk I/O error"))
        return DbFailure::IoError;
    if (has(u"unable to open database file"))
        return DbFailure::CannotOpen;
    // The first phrase is SQLite's, the second PostgreSQL's, as in "violates unique constraint".
    if (has(u"constraint failed") || has(u"violates"))
        return DbFailure::Constraint;
    // libpq on a connection that was open: the server or the network went away.
    if (has(u"server closed the connection unexpectedly") || has(u"no connection to the server") ||
        has(u"terminating connection") || has(u"SSL SYSCALL error") || has(u"connection not open"))
        return DbFailure::ConnectionLost;
    // Asked last, so the phrases above take precedence over its verdict. The three results that
    // only break have no kind assigned here and end as nullopt.
    switch (classifyServerFailure(text)) {
    case ServerFailure::Unreachable:
        return DbFailure::Unreachable;
    case ServerFailure::CatalogMissing:
        return DbFailure::CatalogMissing;
    case ServerFailure::LoginRefused:
        return DbFailure::LoginRefused;
    case ServerFailure::PasswordRequired:
        return DbFailure::PasswordRequired;
    case ServerFailure::PasswordRefused:
        return DbFailure::PasswordRefused;
    case ServerFailure::None:
    case ServerFailure::DriverMissing:
    case ServerFailure::Other:
        break;
    }
    return std::nullopt;
}

} // namespace

DbFailure classifyDbFailure(const QString& code, const QString& driverText)
{
    const QString trimmed = code.trimmed();
    // SQLite's codes are short numbers; SQLSTATEs always have five characters.
    bool numeric = false;
    const int sqlite = trimmed.size() < 5 ? trimmed.toInt(&numeric) : 0;
    std::optional<DbFailure> failure;
    // 23505 has five characters and so goes to fromSqlState; taken as a number, its low byte 209
    // would match no SQLite case. An empty code takes neither branch.
    if (numeric)
        failure = fromSqliteCode(sqlite);
    else if (trimmed.size() == 5)
        failure = fromSqlState(trimmed);
    // Also reached when the code was well formed but has no kind assigned, not just when it was
    // missing.
    if (!failure)
        failure = fromText(driverText);
    return failure.value_or(DbFailure::Other);
}

namespace {

struct Wording
{
    QString headline; // what went wrong
    QString advice;   // what the user can do about it
};

Wording wording(DbFailure failure)
{
    switch (failure) {
    case DbFailure::InUse:
        // The message already asks the user to try again, so the advice stays empty and
        // dbFailureSentence returns the headline alone, without a trailing space.
        return {dataInUseMessage(), {}};
    case DbFailure::NotADatabase:
        return {u"SQLite 데이터베이스 파일이 아닙니다."_s,
                u"프로그램의 데이터베이스 파일(TAVODB.db)을 고르세요."_s};
    case DbFailure::Damaged:
        return {u"데이터베이스 파일이 손상되었습니다."_s,
                u"백업해 둔 파일로 바꾸거나 관리자에게 문의하세요."_s};
    case DbFailure::ReadOnly:
        return {u"데이터베이스에 쓸 수 없습니다."_s,
                u"파일과 폴더의 쓰기 권한을, 서버라면 로그인의 권한을 확인하세요."_s};
    case DbFailure::DiskFull:
        return {u"디스크 공간이 부족합니다."_s, u"디스크에 빈 공간을 만든 뒤 다시 시도하세요."_s};
    case DbFailure::IoError:
        return {u"데이터베이스 파일을 읽거나 쓰지 못했습니다."_s,
                u"디스크나 네트워크 드라이브가 연결되어 있는지 확인한 뒤 다시 시도하세요."_s};
    case DbFailure::CannotOpen:
        return {u"데이터베이스 파일을 열 수 없습니다."_s,
                u"파일이 있는지, 읽고 쓸 수 있는지 확인하세요."_s};
    case DbFailure::Unreachable:
        return {u"서버에 연결할 수 없습니다."_s, u"서버 주소와 포트, 서버가 실행 중인지 확인하세요."_s};
    case DbFailure::ConnectionLost:
        return {u"서버와의 연결이 끊어졌습니다."_s,
                u"네트워크와 서버가 실행 중인지 확인한 뒤 다시 시도하세요."_s};
    case DbFailure::CatalogMissing:
        return {u"서버에 프로그램의 데이터베이스가 없습니다."_s,
                u"설명서의 \"사무실 서버 준비\"에 따라 데이터베이스를 만드세요."_s};
    case DbFailure::LoginRefused:
        return {u"서버가 로그인을 거부했습니다."_s,
                u"로그인 이름과 서버의 접속 허용 설정(pg_hba.conf)을 확인하세요."_s};
    case DbFailure::PasswordRequired:
        return {u"서버가 암호를 요구합니다."_s,
                u"암호를 입력하거나 암호 파일(.pgpass)에 넣어 두세요."_s};
    case DbFailure::PasswordRefused:
        return {u"서버가 암호를 거부했습니다."_s, u"암호를 확인한 뒤 다시 시도하세요."_s};
    case DbFailure::Constraint:
        return {u"입력한 값이 데이터베이스의 규칙에 맞지 않아 저장하지 못했습니다."_s,
                u"값을 확인한 뒤 다시 시도하세요."_s};
    case DbFailure::Other:
        break;
    }
    // Serves Other and any value without a case above. The switch has no default label, so a
    // compiler can warn when a new kind lacks its wording.
    return {u"데이터베이스 오류발생: 작업을 마치지 못했고 데이터는 바뀌지 않았습니다."_s,
            u"다시 시도하고, 계속되면 '자세히'의 내용을 관리자에게 알리세요."_s};
}

} // namespace

QString dbFailureAdvice(DbFailure failure)
{
    // Empty for InUse, so a caller must be ready to show no advice.
    return wording(failure).advice;
}

QString dbFailureSentence(DbFailure failure)
{
    const Wording words = wording(failure);
    return words.advice.isEmpty() ? words.headline : words.headline + u' ' + words.advice;
}

FailureText describeDbFailure(const DbError& error)
{
    // The inUse flag outranks code and text: a DbError made from a plain message may carry the
    // flag with no code, and its wording need not match any phrase in fromText.
    const DbFailure failure =
        error.inUse() ? DbFailure::InUse : classifyDbFailure(error.code(), error.text());
    return {dbFailureSentence(failure), error.text().trimmed()};
}

} // namespace tavo
