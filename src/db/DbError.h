#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

namespace tavo {

// What a writer is told when another user still holds the lock it waited for.
inline QString dataInUseMessage()
{
    return QStringLiteral("다른 사용자가 데이터를 사용 중입니다. 잠시 후 다시 시도하세요.");
}

// A failed statement or transaction step. Carries the driver's own text, which
// the windows show after "데이터베이스 오류발생", and whether the failure was a
// lock held by another connection past the wait.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& text, bool inUse = false, const QString& code = {})
        : std::runtime_error(text.toStdString()), m_text(text), m_inUse(inUse), m_code(code)
    {
    }
    explicit DbError(const QSqlError& error)
        : DbError(describe(error), isLockConflict(error), error.nativeErrorCode())
    {
    }

    const QString& text() const { return m_text; }
    bool inUse() const { return m_inUse; }
    // The driver's code: SQLite's (extended) result code or PostgreSQL's
    // SQLSTATE; empty when the failure did not come from the driver.
    const QString& code() const { return m_code; }

    static QString describe(const QSqlError& error)
    {
        const QString db = error.databaseText().trimmed();
        const QString driver = error.driverText().trimmed();
        if (db.isEmpty())
            return driver;
        if (driver.isEmpty() || db.contains(driver))
            return db;
        return db + QLatin1Char(' ') + driver;
    }

    // SQLite's SQLITE_BUSY and SQLITE_LOCKED (with their extended codes) and
    // PostgreSQL's lock_not_available (lock_timeout) and deadlock_detected.
    static bool isLockConflict(const QSqlError& error)
    {
        const QString code = error.nativeErrorCode();
        if (code == QLatin1String("55P03") || code == QLatin1String("40P01"))
            return true;
        // SQLite's codes are short numbers; SQLSTATEs always have five characters.
        bool numeric = false;
        const int sqliteCode = code.size() < 5 ? code.toInt(&numeric) : 0;
        return numeric && ((sqliteCode & 0xff) == 5 || (sqliteCode & 0xff) == 6);
    }

private:
    QString m_text;
    bool m_inUse = false;
    QString m_code;
};

} // namespace tavo
