#pragma once

#include <QString>
#include <functional>
#include <optional>

struct ServerSettings;

namespace tavo {

// Why a connection to the server could not be opened.
enum class ServerFailure {
    None,
    DriverMissing,    // no PostgreSQL driver for Qt installed
    Unreachable,      // no server answers at host and port (or the name is unknown)
    PasswordRequired, // the server asks for a password and libpq found none
    PasswordRefused,  // the password given was wrong
    LoginRefused,     // no such login, or the server's rules refuse it
    CatalogMissing,   // the server has no such database
    Other,
};

// Sorts libpq's connection message into a failure. libpq reports these
// without an SQLSTATE, so its own (untranslated) wording is what is known.
ServerFailure classifyServerFailure(const QString& driverMessage);

// The user's text for a failed connection: what went wrong in Korean and what
// to do about it. The driver's own message is not part of it; it goes into
// the details.
QString serverFailureText(ServerFailure failure, const ServerSettings& server);

// Asks the user for the server's password; refused is true when the one given
// before was wrong. No value: the user cancelled.
using PasswordPrompt = std::function<std::optional<QString>(const ServerSettings& server, bool refused)>;

// Runs open (which reports why it failed) until it succeeds. While it fails
// for want of a password libpq could not find, or for a wrong one, asks for
// one, puts it into server.password and tries again, three times at most.
bool openWithPassword(ServerSettings& server, const PasswordPrompt& ask,
                      const std::function<bool(ServerFailure& failure)>& open);

} // namespace tavo
