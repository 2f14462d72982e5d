/*
 * Holds what the commands share: the registry, the running of an invocation, the opening of the
 * database and the mapping of failures to exit codes. runInvocation parses the options, refuses
 * conflicting database choices and keeps a ConsoleMessages alive while the command runs. The
 * helpers that check data work on a module that openDatabase has connected. Those returning int
 * give Done, which is 0, on success, so a caller can test the result with a plain if and return
 * any other value as its own exit code.
 */
#include "cli/Commands.h"

#include "common/OutputPath.h"
#include "common/ProgramFiles.h"
#include "common/Settings.h"
#include "db/DbError.h"
#include "db/Integrity.h"
#include "db/FailureText.h"
#include "db/MdbDataModule.h"
#include "reference/InspTimes.h"

#include <QCoreApplication>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace tavo::cli {

QTextStream& out()
{
    // Created on the first call and shared by all callers. QTextStream buffers its text, so lines
    // end with Qt::endl, which also flushes them.
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

ConsoleMessages::ConsoleMessages()
{
    // The sink in place before is kept so that the destructor can put it back. Nested objects must
    // therefore end in the reverse order of their creation.
    m_previous = Messages::setSink(this);
}

ConsoleMessages::~ConsoleMessages()
{
    Messages::setSink(m_previous);
}

void ConsoleMessages::show(MessageKind, const QString&, const QString& text)
{
    // Message texts may carry "\r\n", as the one in inspectionOfFacility does; a console line
    // needs the LF alone. The kind and the title are dropped.
    err() << QString(text).replace(u"\r\n"_s, u"\n"_s).trimmed() << Qt::endl;
}

void ConsoleMessages::showDetailed(MessageKind kind, const QString& title, const QString& text,
                                   const QString& detail)
{
    show(kind, title, text);
    err() << detail.trimmed() << Qt::endl;
}

bool ConsoleMessages::ask(const QString&, const QString& text)
{
    // Returns without reading stdin, so a command started from a script does not wait here for an
    // answer.
    show(MessageKind::Plain, {}, text);
    return false;
}

const std::vector<Command>& commands()
{
    // Built once, on the first call, and constant afterwards. findCommand hands out pointers into
    // this vector, which stay valid because nothing is added to it later.
    static const std::vector<Command> list = [] {
        std::vector<Command> l;
        addInitDbCommand(l);
        addDemoCommand(l);
        addEvalCommands(l);
        addInputsCommand(l);
        addExportCommand(l);
        addReportCommand(l);
        addTransferCommand(l);
        addBookCommand(l);
        addHistoryCommand(l);
        addPhotoCommand(l);
        addPortfolioCommand(l);
        addForecastCommand(l);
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

void printHelp(QTextStream& stream)
{
    stream << u"usage: tavo-cli COMMAND [options] | help [COMMAND] | --help | --version"_s << Qt::endl << Qt::endl << u"commands:"_s << Qt::endl;
    // Collected from the registered options, so the closing sentence about --db follows the
    // registry when a command is added. "help" is added by hand below because it is not in
    // commands().
    QStringList withoutDb;
    for (const Command& command : commands()) {
        stream << u"  "_s << command.usage << Qt::endl << u"      "_s << command.summary << Qt::endl;
        if (!command.options.valued.contains(u"db"_s))
            withoutDb << command.name;
    }
    stream << u"  help [COMMAND]"_s << Qt::endl
           << u"      prints the command's part of the manual page; without one, this list"_s
           << Qt::endl;
    withoutDb << u"help"_s;
    stream << Qt::endl;
    stream << u"Every command but %1 takes --db PATH (default Dbase/TAVODB.db) or --server."_s.arg(
            withoutDb.join(u", "_s));
    stream << Qt::endl << u"Exit codes: 0 done, 1 refused, 2 error."_s << Qt::endl;
}

int runInvocation(const Command& command, const QStringList& args, const CommandRun& run)
{
    CliOptions options;
    options.command = command.name;
    QString error;
    if (!parseOptions(args, command.options, options, error)) {
        err() << error << Qt::endl << u"usage: tavo-cli "_s << command.usage << Qt::endl;
        return Refused;
    }
    // An empty value is told apart from a missing option: without --db, openDatabase takes the
    // default path, but --db "" may come from an unset script variable and must not end up there
    // unnoticed.
    if (options.values.contains(u"db"_s) && options.value(u"db"_s).isEmpty()) {
        err() << u"--db에 준 경로가 비어 있습니다"_s << Qt::endl;
        return Refused;
    }
    // openDatabase looks at --server first and would ignore the path without a word if both got
    // through.
    if (options.values.contains(u"db"_s) && options.flags.contains(u"server"_s)) {
        err() << u"--db and --server exclude each other"_s << Qt::endl;
        return Refused;
    }
    // Must live until run returns, since its destructor restores the previous sink. run comes from
    // the caller, not from command.run; an empty std::function would throw std::bad_function_call
    // here.
    ConsoleMessages messages;
    return run(options);
}

int runPagePrinter(const QStringList& args)
{
    const QString name = u"tavo-print"_s;
    const QString program = helperProgram(name, QCoreApplication::applicationDirPath());
    if (program.isEmpty()) {
        err() << u"%1 is not installed beside tavo-cli or in its helper folder"_s.arg(name) << Qt::endl;
        return Error;
    }
    QProcess process;
    // The helper ends when this process does, killed or not (see tavo-print).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Added to a copy of the current environment, because setProcessEnvironment replaces the whole
    // environment of the child. It has to be set before start().
    environment.insert(u"TAVO_PRINT_PARENT"_s, QString::number(QCoreApplication::applicationPid()));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, args);
    // -1 waits without a time limit; the default would give up after 30 seconds. The wait also
    // fails when the program could not be started, and exitCode() means something only after a
    // normal exit.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
        err() << u"%1: %2"_s.arg(program, process.errorString()) << Qt::endl;
        return Error;
    }
    return process.exitCode();
}

bool openDatabase(const CliOptions& options, TMdbDataModule& module)
{
    // With --server the connection settings come from the settings store; otherwise the path from
    // --db is used, or the default one. Either must be set on module before Connect.
    const bool server = options.flags.contains(u"server"_s);
    if (server) {
        auto store = openSettingsStore();
        module.setServerSettings(loadServerSettings(*store));
    } else {
        module.setDatabasePath(options.value(u"db"_s, TMdbDataModule::defaultDatabasePath()));
    }
    // The notice goes to stderr, which leaves stdout to the command's results.
    if (module.Connect(server ? 1 : 0)) {
        if (!module.lastUpgradeNotice().isEmpty())
            err() << module.lastUpgradeNotice() << Qt::endl;
        return true;
    }
    err() << u"데이터베이스에 연결할 수 없습니다."_s << Qt::endl;
    if (!module.lastError().isEmpty())
        err() << module.lastError() << Qt::endl;
    // The driver's own words last, for whoever has to fix it.
    if (!module.lastErrorDetail().isEmpty())
        err() << module.lastErrorDetail() << Qt::endl;
    return false;
}

int checkIntact(const TMdbDataModule& module)
{
    try {
        // An empty report means no damage was found. A failure of the check itself takes the path
        // of any other database error, so data in use gives Refused and not Error.
        const QString damage = damageReport(module.sharedConnection(), module.databasePath());
        if (damage.isEmpty())
            return Done;
        err() << damage << Qt::endl;
        return Error;
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
}

bool inspectionOfFacility(const QSqlDatabase& db, int facilityId, int inspTimeId)
{
    // Searching the facility's own list refuses an identifier that belongs to another facility as
    // well as an unknown one.
    for (const InspectionTimeData& time : loadInspectionTimes(db, facilityId)) {
        if (time.id == inspTimeId)
            return true;
    }
    Messages::information(u"등록된 점검차수가 없습니다. \r\n점검차수 입력 후 사용하세요."_s);
    return false;
}

int openInspection(const CliOptions& options, TMdbDataModule& module, int facilityId,
                   int inspTimeId)
{
    if (!openDatabase(options, module))
        return Error;
    try {
        if (!inspectionOfFacility(module.sharedConnection(), facilityId, inspTimeId))
            return Refused;
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
    return Done;
}

int openInspectionOutput(const CliOptions& options, const QString& outExample,
                         TMdbDataModule& module, InspectionOutput& request)
{
    request.out = options.value(u"out"_s);
    // Checked before the database is opened, so a missing option is reported without a connection
    // being made. request may be partly filled when this refuses.
    if (!options.intValue(u"facility"_s, request.facility) ||
        !options.intValue(u"insp"_s, request.insp) || request.out.isEmpty()) {
        err() << u"--facility and --insp are needed as numbers, and --out %1"_s.arg(outExample)
              << Qt::endl;
        return Refused;
    }
    // A nonzero code has already been explained on stderr by openInspection, so it is passed on
    // without another message.
    if (const int refused = openInspection(options, module, request.facility, request.insp))
        return refused;
    return refuseOutput(request.out);
}

int refuseOutput(const QString& out, const QString& templatePath)
{
    const OutputCheck check = checkOutputPath(out, templatePath);
    if (check.ok())
        return Done;
    err() << check.message << Qt::endl;
    return Refused;
}

int reportDatabaseError(const DbError& error)
{
    // Tested first, because data in use is worth another try later and gets exit code 1, while
    // other failures get 2.
    if (error.inUse()) {
        err() << dataInUseMessage() << Qt::endl;
        return Refused;
    }
    const FailureText cause = describeDbFailure(error);
    err() << cause.text << Qt::endl;
    if (!cause.detail.isEmpty())
        err() << cause.detail << Qt::endl;
    return Error;
}

} // namespace tavo::cli
