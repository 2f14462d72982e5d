#include "cli/Commands.h"
#include "common/Fonts.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <memory>

using namespace Qt::StringLiterals;
using namespace tavo::cli;

namespace {

void printHelp(QTextStream& out)
{
    out << u"usage: tavo-cli COMMAND [options]"_s << Qt::endl << Qt::endl << u"commands:"_s << Qt::endl;
    for (const Command& command : commands())
        out << u"  "_s << command.usage << Qt::endl << u"      "_s << command.summary << Qt::endl;
    out << Qt::endl
        << u"Every command takes --db PATH (default Dbase/TAVODB.db) or --server."_s << Qt::endl
        << u"Exit codes: 0 done, 1 refused, 2 error."_s << Qt::endl;
}

} // namespace

#ifdef Q_OS_UNIX
// Platform: without a session (cron, CI) Linux has no runtime folder and Qt
// warns about it on every run; give it a private one in the temporary folder.
static void ensureRuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QString user = qEnvironmentVariable("USER", u"user"_s);
    const QString dir = QDir::tempPath() + u"/tavo-runtime-"_s + user;
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
}
#else
static void ensureRuntimeDir() {}
#endif

int main(int argc, char* argv[])
{
    const Command* command = argc > 1 ? findCommand(QString::fromLocal8Bit(argv[1])) : nullptr;
    std::unique_ptr<QCoreApplication> app;
    if (command && command->drawsPages) {
        ensureRuntimeDir();
        // Pages are drawn with fonts, which needs a GUI application, never a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
        tavo::installKoreanFontSubstitutes();
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setOrganizationName(u"BRANEK"_s);
    QCoreApplication::setApplicationName(u"TAVO"_s);

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == u"--help"_s || args.first() == u"-h"_s || args.first() == u"help"_s) {
        // Asked for, the usage is the output; without a command it is a refusal.
        printHelp(args.isEmpty() ? err() : out());
        return args.isEmpty() ? Refused : Done;
    }
    const QString name = args.takeFirst();
    if (!command) {
        err() << u"unknown command: %1"_s.arg(name) << Qt::endl;
        printHelp(err());
        return Refused;
    }
    CliOptions options;
    options.command = name;
    QString error;
    if (!parseOptions(args, command->options, options, error)) {
        err() << error << Qt::endl << u"usage: tavo-cli "_s << command->usage << Qt::endl;
        return Refused;
    }
    if (options.values.contains(u"db"_s) && options.value(u"db"_s).isEmpty()) {
        err() << u"the path given with --db is empty"_s << Qt::endl;
        return Refused;
    }
    if (options.values.contains(u"db"_s) && options.flags.contains(u"server"_s)) {
        err() << u"--db and --server exclude each other"_s << Qt::endl;
        return Refused;
    }
    return command->run(options);
}
