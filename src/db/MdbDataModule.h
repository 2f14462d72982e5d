#pragma once

#include "db/ServerFailure.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// Where the shared server database lives. The password is never part of it:
// libpq takes it from its password file, service file or environment.
struct ServerSettings
{
    QString driver = QStringLiteral("QPSQL");
    QString host = QStringLiteral("localhost");
    int port = 5432;
    QString user; // empty: libpq's default, the login name of the process
    QString catalog = QStringLiteral("TAVODAM");
    // How long one statement may run, in seconds (0: no limit); far above
    // the longest statement of a batch of the largest dam measured.
    int statementSeconds = 300;
    // Typed by the user when the server asked and libpq found none; held in
    // memory for this run only, never stored, logged or shown.
    QString password;
};

namespace tavo {
struct DatabaseChoice;
} // namespace tavo

// Owns the database connections. Kind 0 is the SQLite file Dbase/TAVODB.db
// below the working directory, kind 1 the server catalog. The connection opened
// last is the shared connection every window runs its statements on.
class TMdbDataModule : public QObject
{
    Q_OBJECT
public:
    static constexpr int ConnectTimeoutSeconds = 5;
    static QString defaultDatabasePath() { return QStringLiteral("Dbase/TAVODB.db"); }

    explicit TMdbDataModule(QObject* parent = nullptr);
    ~TMdbDataModule() override;

    void setDatabasePath(const QString& path) { m_databasePath = path; }
    const QString& databasePath() const { return m_databasePath; }
    void setServerSettings(const ServerSettings& settings) { m_server = settings; }
    // Whether Connect brings a database of an older schema up to the newest
    // (the default); without it such a database opens as it is, for readers
    // that must not write it. A newer database is refused either way.
    void setUpgradeSchema(bool upgrade) { m_upgradeSchema = upgrade; }
    // What the last Connect did to the schema, for telling the user; empty
    // when it changed nothing.
    const QString& lastUpgradeNotice() const { return m_lastUpgradeNotice; }
    const ServerSettings& serverSettings() const { return m_server; }

    // Returns false and changes nothing when the database cannot be opened, is
    // not one the program can use (not an SQLite file, damaged, locked by
    // another program, read-only) or lacks the program's tables; lastError()
    // then names the cause. Never creates a file.
    bool Connect(int kind);
    bool Disconnect(int kind);

    // Opens the chosen database and makes it the shared connection; the one
    // open before is closed only once the new one is open. On failure nothing
    // changes. Where the server wants a password libpq cannot find, ask is
    // called for it (again after a wrong one).
    bool switchTo(const tavo::DatabaseChoice& choice, const tavo::PasswordPrompt& ask = {});
    // Starts opening the chosen database on a worker thread and returns at
    // once, so that the program's start builds its window meanwhile. The next
    // Connect of the same database (through switchTo) waits for that attempt
    // and takes its connection or its failure; one of another database
    // discards it. A server that wants a password is asked by that Connect.
    void connectInBackground(const tavo::DatabaseChoice& choice);
    // The kind of the shared connection, -1 when none is open.
    int sharedKind() const { return m_sharedKind; }
    // The shared database as the status bar names it.
    QString description() const;

    // Reads the shared SQLite file through (quick_check) on a thread and a
    // connection of its own and returns at once; when it finds damage,
    // damaged is called with the user's message on this module's thread.
    // Does nothing for the server. The module waits for the check when it goes.
    void checkIntegrityInBackground(std::function<void(const QString& message)> damaged);

    QSqlDatabase sharedConnection() const;
    bool connected() const { return m_connected; }
    void setConnected(bool connected) { m_connected = connected; }

    // Why the last Connect failed, in words for the user; never holds a password.
    const QString& lastError() const { return m_lastError; }
    // The driver's own words about it, for the message's details; may be empty.
    const QString& lastErrorDetail() const { return m_lastErrorDetail; }

    // Opens a connection of the kind without checking the tables (for creating them).
    static QSqlDatabase openSqlite(const QString& path, const QString& connectionName,
                                   bool create, QString* error);
    // The error is the user's text (serverFailureText); failure says what kind,
    // detail holds libpq's own message.
    static QSqlDatabase openServer(const ServerSettings& settings, const QString& connectionName,
                                   QString* error, tavo::ServerFailure* failure = nullptr,
                                   QString* detail = nullptr);
    // Why the last server Connect failed (None after success or a file error).
    tavo::ServerFailure lastServerFailure() const { return m_lastServerFailure; }

private:
    // One opening of a connection: the checks of Connect and their outcome.
    struct Attempt
    {
        QString name;
        bool ok = false;
        QString error;
        QString detail;
        QString upgradeNotice;
        tavo::ServerFailure failure = tavo::ServerFailure::None;
    };
    struct Background;

    // Opens and checks the connection name; a failed one is removed again.
    // An opened one is handed to the thread home, where it is used.
    static Attempt attempt(int kind, const QString& path, const ServerSettings& server,
                           const QString& name, QThread* home, bool upgrade);
    // The background attempt, waited for, when it opened what kind names now.
    std::optional<Attempt> takeBackground(int kind);
    void discardBackground();

    // The causes of a failed Connect, each checked in this order; an empty
    // text when the check passes. detail receives the driver's words.
    static QString sqliteFileProblem(const QString& path);
    static QString sqliteContentProblem(const QSqlDatabase& db, const QString& path, QString& detail);
    static QString tablesProblem(const QSqlDatabase& db);
    // Upgrades an older schema when upgrade is set; a newer one is refused.
    static QString schemaProblem(const QSqlDatabase& db, const QString& filePath, bool upgrade,
                                 QString& detail, QString& notice);

    static constexpr int SqliteCorrupt = 11;
    static constexpr int SqliteNotADatabase = 26;

    QString newConnectionName(int kind);
    void release(QString& connectionName);

    QString m_databasePath = defaultDatabasePath();
    ServerSettings m_server;
    QString m_mdbName;
    QString m_sqlName;
    QString m_sharedName;
    bool m_connected = false;
    int m_sharedKind = -1;
    QString m_serverLogin; // the login the server connection runs as
    tavo::ServerFailure m_lastServerFailure = tavo::ServerFailure::None;
    int m_attempts = 0;
    QString m_lastError;
    QString m_lastErrorDetail;
    QString m_lastUpgradeNotice;
    bool m_upgradeSchema = true;
    std::unique_ptr<Background> m_background;
    std::thread m_integrityCheck;
};
