#pragma once

#include "db/MdbDataModule.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tavo::test {

// initTestCase_data(): one row per engine, column "engine": "sqlite" always,
// "psql" when ./test started its PostgreSQL cluster (TAVO_TEST_PG_PORT).
void addEngineData();

// The throw-away PostgreSQL server of ./test; the catalog is one per process.
ServerSettings testServer();
bool serverConfigured();

// A database with the program's schema and no rows, fresh for each test case.
class ScratchDb
{
public:
    explicit ScratchDb(const QString& engine);
    ~ScratchDb();
    ScratchDb(const ScratchDb&) = delete;
    ScratchDb& operator=(const ScratchDb&) = delete;

    QSqlDatabase db() const;
    const QString& engine() const { return m_engine; }
    QString sqlitePath() const; // empty for psql

private:
    QString m_engine;
    QString m_connection;
    std::unique_ptr<QTemporaryDir> m_dir;
};

// All rows of a table as sorted text lines, for comparing whole tables.
QStringList dumpTable(const QSqlDatabase& db, const QString& table);
int rowCount(const QSqlDatabase& db, const QString& table);

// A finished run of a program: its exit code (-1 when it crashed or did not
// finish in time, err then saying so) and its output.
struct ProcessResult
{
    int exitCode = -1;
    QString out;
    QString err;
};
using CliResult = ProcessResult;

// Runs program and waits for it at most timeoutMs. environment: "NAME=value"
// entries set for the run on top of this process's.
ProcessResult runProgram(const QString& program, const QStringList& args,
                         const QString& workingDir = {}, const QStringList& environment = {},
                         int timeoutMs = 120000);
// The same for the tavo-cli of this build.
CliResult runCli(const QStringList& args, const QString& workingDir = {},
                 const QStringList& environment = {});

// A settings folder (XDG_CONFIG_HOME) whose TAVO.ini names the test server,
// for runs of tavo-cli with --server; the entry to give runCli.
QString serverConfigEnvironment(const QString& configDir);

} // namespace tavo::test
