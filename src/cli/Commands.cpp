#include "cli/Commands.h"

#include "common/Settings.h"
#include "db/DbError.h"
#include "db/MdbDataModule.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

const std::vector<Command>& commands()
{
    static const std::vector<Command> list = [] {
        std::vector<Command> l;
        addInitDbCommand(l);
        addDemoCommand(l);
        addEvalCommands(l);
        addExportCommand(l);
        addReportCommand(l);
        addTransferCommand(l);
        addBookCommand(l);
        addHistoryCommand(l);
        return l;
    }();
    return list;
}

const Command* findCommand(const QString& name)
{
    for (const Command& command : commands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

bool openDatabase(const CliOptions& options, TMdbDataModule& module)
{
    const bool server = options.flags.contains(u"server"_s);
    if (server) {
        auto store = openSettingsStore();
        module.setServerSettings(loadServerSettings(*store));
    } else {
        module.setDatabasePath(options.value(u"db"_s, TMdbDataModule::defaultDatabasePath()));
    }
    if (module.Connect(server ? 1 : 0))
        return true;
    err() << u"데이터베이스에 연결할 수 없습니다."_s << Qt::endl;
    if (!module.lastError().isEmpty())
        err() << module.lastError() << Qt::endl;
    return false;
}

int reportDatabaseError(const DbError& error)
{
    if (error.inUse()) {
        err() << dataInUseMessage() << Qt::endl;
        return Refused;
    }
    err() << u"데이터베이스 오류발생"_s << error.text() << Qt::endl;
    return Error;
}

} // namespace tavo::cli
