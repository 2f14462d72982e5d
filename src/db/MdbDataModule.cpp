#include "db/MdbDataModule.h"

#include "db/DatabaseChoice.h"
#include "db/DbError.h"
#include "db/Integrity.h"
#include "db/FailureText.h"
#include "db/Schema.h"
#include "db/SchemaVersion.h"
#include "db/ServerFailure.h"
#include "db/ServerWait.h"
#include "db/Transaction.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <thread>

using namespace Qt::StringLiterals;

// An attempt running on its worker thread, and what it was asked to open.
struct TMdbDataModule::Background
{
    int kind = 0;
    QString path;
    ServerSettings server;
    bool upgrade = true;
    Attempt result;
    std::thread worker;
};

TMdbDataModule::TMdbDataModule(QObject* parent) : QObject(parent) {}

TMdbDataModule::~TMdbDataModule()
{
    if (m_integrityCheck.joinable())
        m_integrityCheck.join();
    discardBackground();
    release(m_mdbName);
    release(m_sqlName);
}

QString TMdbDataModule::newConnectionName(int kind)
{
    return u"%1-%2-%3"_s.arg(kind == 0 ? u"adcnMdb"_s : u"adcnSQL"_s)
        .arg(quintptr(this), 0, 16)
        .arg(++m_attempts);
}

void TMdbDataModule::release(QString& connectionName)
{
    if (connectionName.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    if (m_sharedName == connectionName) {
        m_sharedName.clear();
        m_sharedKind = -1;
    }
    connectionName.clear();
}

QSqlDatabase TMdbDataModule::openSqlite(const QString& path, const QString& connectionName,
                                        bool create, QString* error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
    // Through a URI with mode=rw SQLite itself refuses to create a missing file,
    // so even a file removed between the check and the open is not recreated.
    QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    uri += create ? u"?mode=rwc"_s : u"?mode=rw"_s;
    db.setDatabaseName(uri);
    db.setConnectOptions(u"QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1"_s.arg(tavo::Transaction::LockWaitSeconds * 1000));
    if (!db.open() && error)
        *error = db.lastError().text();
    return db;
}

QSqlDatabase TMdbDataModule::openServer(const ServerSettings& settings, const QString& connectionName,
                                        QString* error, tavo::ServerFailure* failure, QString* detail)
{
    if (failure)
        *failure = tavo::ServerFailure::None;
    QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, connectionName);
    db.setDatabaseName(settings.catalog);
    if (!settings.host.isEmpty())
        db.setHostName(settings.host);
    if (settings.port > 0)
        db.setPort(settings.port);
    if (!settings.user.isEmpty())
        db.setUserName(settings.user);
    if (!settings.password.isEmpty())
        db.setPassword(settings.password);
    // A statement waits for another session's lock as long as an SQLite
    // writer waits for the file, then fails with lock_not_available; it runs
    // at most the statement time-out. Keepalives find a server whose machine
    // or network is gone while the connection waits for it.
    db.setConnectOptions(u"connect_timeout=%1;keepalives=1;keepalives_idle=30;keepalives_interval=10;"
                         "keepalives_count=3;options='-c lock_timeout=%2 -c statement_timeout=%3'"_s
                             .arg(ConnectTimeoutSeconds)
                             .arg(tavo::Transaction::LockWaitSeconds * 1000)
                             .arg(qint64(std::max(0, settings.statementSeconds)) * 1000));
    if (!db.isValid()) {
        if (failure)
            *failure = tavo::ServerFailure::DriverMissing;
        if (error)
            *error = tavo::serverFailureText(tavo::ServerFailure::DriverMissing, settings);
        return db;
    }
    if (db.open()) {
        // A server that stops answering is cut off a little after its own limit.
        tavo::ServerWait::setLimit(db.driver(), std::max(0, settings.statementSeconds));
    } else {
        const QString message = db.lastError().databaseText();
        const tavo::ServerFailure kind = tavo::classifyServerFailure(message);
        if (failure)
            *failure = kind;
        if (error)
            *error = tavo::serverFailureText(kind, settings);
        if (detail)
            *detail = message.trimmed();
    }
    return db;
}

QString TMdbDataModule::sqliteFileProblem(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return u"데이터베이스 파일이 없습니다: %1\n파일의 경로를 확인하거나 데이터베이스 설정에서 "
               "다른 파일을 고르세요. 새 데이터베이스 파일은 tavo-cli init-db로 만듭니다."_s.arg(path);
    if (!file.isFile())
        return u"데이터베이스 파일이 아닌 폴더입니다: %1\n폴더 안의 데이터베이스 파일을 "
               "고르세요."_s.arg(path);
    if (!file.isReadable())
        return u"데이터베이스 파일을 읽을 수 없습니다: %1\n파일의 읽기 권한을 확인하세요."_s.arg(path);
    // SQLite would open such a file read-only and fail only at the first save;
    // a writer also needs the folder for its journal.
    if (!file.isWritable())
        return u"데이터베이스 파일이 읽기 전용입니다: %1\n파일의 쓰기 권한을 확인하세요."_s.arg(path);
    if (!QFileInfo(file.absolutePath()).isWritable())
        return u"데이터베이스 파일의 폴더에 쓸 수 없습니다: %1\n폴더의 쓰기 권한을 "
               "확인하세요."_s.arg(file.absolutePath());
    return {};
}

namespace {

// What a failed read of the file says about it; the driver's words go to detail.
QString readProblem(const QSqlError& error, const QString& path, QString& detail)
{
    detail = tavo::DbError::describe(error);
    if (tavo::DbError::isLockConflict(error))
        return u"다른 프로그램이 데이터베이스 파일을 잠그고 있습니다: %1\n그 프로그램을 닫은 뒤 "
               "다시 시도하세요."_s.arg(path);
    using tavo::DbFailure;
    switch (tavo::classifyDbFailure(error.nativeErrorCode(), detail)) {
    case DbFailure::NotADatabase:
        return u"SQLite 데이터베이스 파일이 아닙니다: %1\n"_s.arg(path)
               + tavo::dbFailureAdvice(DbFailure::NotADatabase);
    case DbFailure::Damaged:
        return u"데이터베이스 파일이 손상되었습니다: %1\n"_s.arg(path)
               + tavo::dbFailureAdvice(DbFailure::Damaged);
    default:
        return u"데이터베이스 파일을 열 수 없습니다: %1\n"_s.arg(path)
               + tavo::dbFailureAdvice(DbFailure::CannotOpen);
    }
}

} // namespace

QString TMdbDataModule::sqliteContentProblem(const QSqlDatabase& db, const QString& path,
                                             QString& detail)
{
    // SQLite reads the file only now: the catalogue when the statement is
    // prepared, the first page of each of the program's tables when it runs.
    // That tells a damaged file apart at a cost that does not grow with the
    // file (quick_check reads every page); damage further in surfaces as the
    // error of the statement that reaches it.
    QString probe = u"SELECT 1"_s;
    for (const QString& table : tavo::originalTableNames())
        probe += u", (SELECT 1 FROM %1 NOT INDEXED LIMIT 1)"_s.arg(table);
    QSqlQuery check(db);
    check.setForwardOnly(true);
    if (!check.prepare(probe)) {
        // A table the file lacks is named by the check of the tables.
        if (check.lastError().nativeErrorCode() == u"1"_s && !tablesProblem(db).isEmpty())
            return {};
        return readProblem(check.lastError(), path, detail);
    }
    if (!check.exec())
        return readProblem(check.lastError(), path, detail);
    return {};
}

QString TMdbDataModule::tablesProblem(const QSqlDatabase& db)
{
    // Every version has the original tables; what later versions added is
    // looked at once the version is known.
    const QStringList missing = tavo::missingTables(db, tavo::originalTableNames());
    if (missing.isEmpty())
        return {};
    // An empty database is one not filled yet: say how to fill it.
    if (missing.size() == tavo::originalTableNames().size()) {
        if (db.driver() && db.driver()->dbmsType() == QSqlDriver::PostgreSQL)
            return u"서버의 데이터베이스에 프로그램의 테이블이 없습니다.\n"
                   "도구 > 데이터베이스 설정의 \"현재 데이터를 서버로 복사...\"로 지금 쓰는 데이터를 "
                   "서버에 복사하거나, tavo-cli init-db --server로 빈 테이블을 만드세요."_s;
        return u"데이터베이스 파일에 프로그램의 테이블이 없습니다.\n"
               "프로그램의 데이터베이스 파일을 고르거나, tavo-cli init-db --db 경로로 새 "
               "데이터베이스 파일을 만드세요."_s;
    }
    return u"데이터베이스에 프로그램의 테이블이 없습니다: %1"_s.arg(missing.join(u", "_s));
}

QString TMdbDataModule::schemaProblem(const QSqlDatabase& db, const QString& filePath, bool upgrade,
                                     QString& detail, QString& notice)
{
    try {
        if (!upgrade) {
            if (const int found = tavo::schemaVersion(db); found > tavo::currentSchemaVersion())
                return tavo::SchemaTooNew(found).text();
            return {};
        }
        if (const auto done = tavo::upgradeSchema(db, filePath))
            notice = tavo::schemaUpgradeText(*done);
    } catch (const tavo::SchemaTooNew& refused) {
        return refused.text();
    } catch (const tavo::DbError& e) {
        detail = e.text();
        if (e.inUse())
            return u"데이터베이스를 새 스키마로 올리지 못했습니다. "_s + tavo::dataInUseMessage();
        return u"데이터베이스의 스키마 버전을 확인하거나 새 스키마로 올리지 못했습니다. "
               "데이터베이스는 바뀌지 않았습니다."_s;
    }
    const QStringList missing = tavo::missingTables(db);
    if (!missing.isEmpty())
        return u"데이터베이스에 프로그램의 테이블이 없습니다: %1"_s.arg(missing.join(u", "_s));
    return {};
}

TMdbDataModule::Attempt TMdbDataModule::attempt(int kind, const QString& path,
                                                const ServerSettings& server, const QString& name,
                                                QThread* home, bool upgrade)
{
    Attempt result;
    result.name = name;
    {
        QSqlDatabase db;
        if (kind == 0) {
            result.error = sqliteFileProblem(path);
            if (result.error.isEmpty()) {
                db = openSqlite(path, name, false, nullptr);
                if (!db.isOpen())
                    result.error = readProblem(db.lastError(), path, result.detail);
            }
            if (db.isOpen())
                result.error = sqliteContentProblem(db, path, result.detail);
        } else {
            db = openServer(server, name, &result.error, &result.failure, &result.detail);
        }
        if (db.isOpen() && result.error.isEmpty())
            result.error = tablesProblem(db);
        if (db.isOpen() && result.error.isEmpty())
            result.error = schemaProblem(db, kind == 0 ? path : QString(), upgrade, result.detail,
                                         result.upgradeNotice);
        result.ok = db.isOpen() && result.error.isEmpty();
        if (!result.ok)
            db.close();
        // A connection serves the thread its driver lives in; the thread
        // that opened it lets go of it here (what later Qt versions do in
        // QSqlDatabase::moveToThread).
        else if (home && db.driver()->thread() != home)
            db.driver()->moveToThread(home);
    }
    if (!result.ok && QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    return result;
}

void TMdbDataModule::connectInBackground(const tavo::DatabaseChoice& choice)
{
    discardBackground();
    if (choice.kind != 0 && choice.kind != 1)
        return;
    auto background = std::make_unique<Background>();
    background->kind = choice.kind;
    background->path = choice.filePath;
    background->server = choice.server;
    background->upgrade = m_upgradeSchema;
    const QString name = newConnectionName(choice.kind);
    Background* running = background.get();
    QThread* home = thread();
    running->worker = std::thread([running, name, home] {
        running->result = attempt(running->kind, running->path, running->server, name, home,
                                  running->upgrade);
    });
    m_background = std::move(background);
}

std::optional<TMdbDataModule::Attempt> TMdbDataModule::takeBackground(int kind)
{
    if (!m_background)
        return std::nullopt;
    m_background->worker.join();
    const Background& done = *m_background;
    const bool same = done.kind == kind
                      && (kind == 0 ? done.path == m_databasePath
                                    : tavo::sameLogin(done.server, m_server)
                                          && done.server.password == m_server.password)
                      && done.upgrade == m_upgradeSchema;
    if (!same) {
        discardBackground();
        return std::nullopt;
    }
    Attempt result = std::move(m_background->result);
    m_background.reset();
    return result;
}

void TMdbDataModule::discardBackground()
{
    if (!m_background)
        return;
    if (m_background->worker.joinable())
        m_background->worker.join();
    if (m_background->result.ok)
        QSqlDatabase::removeDatabase(m_background->result.name);
    m_background.reset();
}

bool TMdbDataModule::Connect(int kind)
{
    if (kind != 0 && kind != 1)
        return false;

    std::optional<Attempt> opened = takeBackground(kind);
    if (!opened)
        opened = attempt(kind, m_databasePath, m_server, newConnectionName(kind), nullptr, m_upgradeSchema);
    m_lastServerFailure = opened->failure;
    m_lastUpgradeNotice = opened->ok ? opened->upgradeNotice : QString();
    if (!opened->ok) {
        m_lastError = opened->error;
        m_lastErrorDetail = opened->detail;
        return false;
    }

    const QString& name = opened->name;
    QString& slot = kind == 0 ? m_mdbName : m_sqlName;
    release(slot);
    slot = name;
    m_sharedName = name;
    m_sharedKind = kind;
    m_connected = QSqlDatabase::database(name, false).isOpen();
    m_lastError.clear();
    m_lastErrorDetail.clear();
    if (kind == 1) {
        // Without a configured login libpq chose one (PGUSER or the system's);
        // the status bar names the one the server accepted.
        m_serverLogin = m_server.user;
        QSqlQuery login(QSqlDatabase::database(name, false));
        if (m_serverLogin.isEmpty() && login.exec(u"SELECT current_user"_s) && login.next())
            m_serverLogin = login.value(0).toString();
    }
    return true;
}

bool TMdbDataModule::switchTo(const tavo::DatabaseChoice& choice, const tavo::PasswordPrompt& ask)
{
    if (choice.kind != 0 && choice.kind != 1)
        return false;
    const QString previousPath = m_databasePath;
    const ServerSettings previousServer = m_server;
    m_databasePath = choice.filePath;
    m_server = choice.server;
    // A password typed earlier in this run for the same login is used again.
    if (m_server.password.isEmpty() && tavo::sameLogin(m_server, previousServer))
        m_server.password = previousServer.password;

    const bool ok = tavo::openWithPassword(m_server, ask, [this, &choice](tavo::ServerFailure& failure) {
        const bool opened = Connect(choice.kind);
        failure = m_lastServerFailure;
        return opened;
    });
    if (!ok) {
        m_databasePath = previousPath;
        m_server = previousServer;
        return false;
    }
    // The connection of the other kind, if one was open, is no longer used.
    release(choice.kind == 0 ? m_sqlName : m_mdbName);
    return true;
}

void TMdbDataModule::checkIntegrityInBackground(std::function<void(const QString&)> damaged)
{
    if (m_sharedKind != 0 || m_integrityCheck.joinable())
        return;
    const QString path = m_databasePath;
    const QString name = newConnectionName(0) + u"-check"_s;
    m_integrityCheck = std::thread([this, path, name, damaged = std::move(damaged)] {
        QString report;
        {
            QString error;
            QSqlDatabase db = openSqlite(path, name, false, &error);
            try {
                if (db.isOpen())
                    report = tavo::damageReport(db, path);
            } catch (const tavo::DbError&) {
                // Kept locked by another program: the next start looks again.
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        if (!report.isEmpty())
            QMetaObject::invokeMethod(this, [damaged, report] { damaged(report); }, Qt::QueuedConnection);
    });
}

QString TMdbDataModule::description() const
{
    if (m_sharedKind == 1) {
        ServerSettings shown = m_server;
        shown.user = m_serverLogin;
        return tavo::describeDatabase(1, {}, shown);
    }
    if (m_sharedKind == 0)
        return tavo::describeDatabase(0, m_databasePath, m_server);
    return {};
}

bool TMdbDataModule::Disconnect(int kind)
{
    if (kind != 0 && kind != 1)
        return false;
    const QString& name = kind == 0 ? m_mdbName : m_sqlName;
    if (name.isEmpty())
        return true;
    QSqlDatabase db = QSqlDatabase::database(name, false);
    db.close();
    return !db.isOpen();
}

QSqlDatabase TMdbDataModule::sharedConnection() const
{
    if (m_sharedName.isEmpty())
        return {};
    return QSqlDatabase::database(m_sharedName, false);
}
