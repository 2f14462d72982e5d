/*
 * Copies all data from one database to another, each side being a file or the configured server.
 * Options that contradict each other are refused before anything is opened. Then the source is
 * connected, the target opened, both are checked for damage, and transferData copies. The copy
 * counts as done only after target.finish() succeeds, so every earlier return leaves it
 * unfinished. Refused is returned for a request that cannot be met as it stands, Error for a
 * failure.
 */
#include "cli/Commands.h"

#include "common/Settings.h"
#include "db/DataTransfer.h"
#include "db/DbError.h"
#include "db/FailureText.h"
#include "db/Integrity.h"
#include "db/MdbDataModule.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

int runTransfer(const CliOptions& options)
{
    const bool fromServer = options.flags.contains(u"from-server"_s);
    const bool toServer = options.flags.contains(u"to-server"_s);
    const QString fromFile = options.value(u"from-db"_s);
    const QString toFile = options.value(u"to-db"_s);
    // Each side needs exactly one of its two forms. Equal values mean that neither was given
    // (false and false) or both were (true and true), and either case is refused.
    if (fromServer == options.values.contains(u"from-db"_s) || toServer == options.values.contains(u"to-db"_s)) {
        err() << u"give the source as --from-db PATH or --from-server and the target as --to-db PATH or --to-server"_s
              << Qt::endl;
        return Refused;
    }
    if (fromServer && toServer) {
        err() << u"원본과 대상이 같은 서버 데이터베이스입니다."_s << Qt::endl;
        return Refused;
    }
    // The test above only sees that the option is present; this one catches a path that was given
    // but is empty.
    if ((!fromServer && fromFile.isEmpty()) || (!toServer && toFile.isEmpty())) {
        err() << u"--from-db and --to-db need a file path"_s << Qt::endl;
        return Refused;
    }
    // Absolute paths are compared so that a relative and a full spelling of one file match: in
    // /data, "a.mdb" equals "/data/a.mdb".
    if (!fromServer && !toServer &&
        QFileInfo(fromFile).absoluteFilePath() == QFileInfo(toFile).absoluteFilePath()) {
        err() << u"원본과 대상이 같은 데이터베이스 파일입니다: %1"_s.arg(fromFile) << Qt::endl;
        return Refused;
    }

    ServerSettings server;
    // The settings are read only when one side is the server; between two files the default values
    // are passed along.
    if (fromServer || toServer) {
        auto store = openSettingsStore();
        server = loadServerSettings(*store);
    }

    TMdbDataModule source;
    source.setDatabasePath(fromFile);
    source.setServerSettings(server);
    // The source is only read; one of another version is refused below.
    source.setUpgradeSchema(false);
    if (!source.Connect(fromServer ? 1 : 0)) {
        err() << u"원본 데이터베이스에 연결할 수 없습니다."_s << Qt::endl << source.lastError() << Qt::endl;
        return Error;
    }

    TransferTarget target;
    QString error;
    QString detail;
    // Only openServer fills detail, so for a file just the error text is printed.
    if (!(toServer ? target.openServer(server, {}, error, &detail) : target.openFile(toFile, error))) {
        err() << u"대상 데이터베이스에 연결할 수 없습니다."_s << Qt::endl << error << Qt::endl;
        if (!detail.isEmpty())
            err() << detail << Qt::endl;
        return Error;
    }

    std::vector<TableCount> counts;
    try {
        // A damaged file is neither copied from nor written into.
        for (const auto& [db, path] : {std::pair(source.sharedConnection(), fromFile),
                                       std::pair(target.db(), toFile)}) {
            // Both sides are checked before the first row is copied. For a server side the path
            // handed over is empty.
            if (const QString damage = damageReport(db, path); !damage.isEmpty()) {
                err() << damage << Qt::endl << u"대상은 바뀌지 않았습니다."_s << Qt::endl;
                return Error;
            }
        }
        counts = transferData(source.sharedConnection(), target.db(), options.flags.contains(u"replace"_s));
    } catch (const TransferRefused& refused) {
        err() << refused.text() << Qt::endl;
        // The hint about --replace appears only where that option would lift the refusal.
        if (refused.replaceable())
            err() << u"대상의 자료를 모두 지우고 복사하려면 --replace를 주십시오. 대상은 바뀌지 않았습니다."_s
                  << Qt::endl;
        else
            err() << u"대상은 바뀌지 않았습니다."_s << Qt::endl;
        return Refused;
    } catch (const DbError& e) {
        // Data in use is a refusal and not an error, as the same command may succeed later.
        if (e.inUse()) {
            err() << dataInUseMessage() << Qt::endl << u"대상은 바뀌지 않았습니다."_s << Qt::endl;
            return Refused;
        }
        // What went wrong in Korean first, the driver's own words after it.
        const FailureText cause = describeDbFailure(e);
        err() << u"복사하지 못했습니다. 대상은 바뀌지 않았습니다."_s << Qt::endl << cause.text << Qt::endl;
        if (!cause.detail.isEmpty())
            err() << cause.detail << Qt::endl;
        return Error;
    }
    // This message, unlike those above, does not say that the target is unchanged. The row counts
    // come after it, so they are never printed for a copy that was not finished.
    if (!target.finish(error)) {
        err() << u"복사하지 못했습니다."_s << Qt::endl << error << Qt::endl;
        return Error;
    }

    qint64 rows = 0;
    for (const TableCount& count : counts) {
        out() << count.table.leftJustified(24) << u' ' << count.rows << Qt::endl;
        rows += count.rows;
    }
    // Three tables with 10, 0 and 5 rows are reported as 3 tables and 15 rows.
    out() << u"테이블 %1개, 모두 %2행을 복사했습니다. 테이블마다 행 수와 검사합이 원본과 같습니다."_s
                 .arg(counts.size())
                 .arg(rows)
          << Qt::endl;
    return Done;
}

} // namespace

void addTransferCommand(std::vector<Command>& list)
{
    list.push_back({u"transfer"_s,
                    u"transfer (--from-db PATH | --from-server) (--to-db PATH | --to-server) [--replace]"_s,
                    u"copies every table from one database into another in one transaction, creating "
                    "the target's tables when missing; a target holding data is refused unless --replace "
                    "(which empties it first); prints the rows per table and checks them against the source"_s,
                    {{u"from-db"_s, u"to-db"_s}, {u"from-server"_s, u"to-server"_s, u"replace"_s}},
                    runTransfer});
}

} // namespace tavo::cli
