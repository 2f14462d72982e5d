#pragma once

#include <QString>

namespace tavo {

class DbError;

// A failure as the user is told it: a Korean sentence that says what went
// wrong and what to do, and the driver's own words, shown only on request
// (the message box's details, a second line on the console).
struct FailureText
{
    QString text;
    QString detail;
};

// What a failed database operation comes down to for the user.
enum class DbFailure {
    InUse,            // another user's lock outlasted the wait
    NotADatabase,     // the file is not an SQLite database
    Damaged,          // the file is corrupt
    ReadOnly,         // no right to write (file, folder or server login)
    DiskFull,         // no room left on the disk
    IoError,          // the disk or network drive failed
    CannotOpen,       // SQLite could not open the file
    Unreachable,      // no server answers
    ConnectionLost,   // the server went away in the middle
    CatalogMissing,   // the server has no such database
    LoginRefused,     // the server refuses the login
    PasswordRequired, // the server wants a password nobody gave
    PasswordRefused,  // the password was wrong
    Constraint,       // a stored value broke a rule of the schema
    Other,
};

// Sorts a failure by the driver's code (SQLite's result code, PostgreSQL's
// SQLSTATE) and, where there is none (libpq's connection messages), by the
// driver's text.
DbFailure classifyDbFailure(const QString& code, const QString& driverText);

// The sentence the user reads for a failure: what went wrong, then what to do.
QString dbFailureSentence(DbFailure failure);
// What to do alone, for texts that name what went wrong more closely.
QString dbFailureAdvice(DbFailure failure);

// The user's text for a failed statement or transaction, the driver's text as
// its detail.
FailureText describeDbFailure(const DbError& error);

} // namespace tavo
