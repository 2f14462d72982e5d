#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

namespace tavo {

// A failed statement or transaction step. Carries the driver's own text, which
// the windows show after "데이터베이스 오류발생".
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    explicit DbError(const QSqlError& error) : DbError(describe(error)) {}

    const QString& text() const { return m_text; }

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

private:
    QString m_text;
};

} // namespace tavo
