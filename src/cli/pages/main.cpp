// tavo-print: the commands of tavo-cli that draw pages (report, book). It is
// a program of its own so that tavo-cli loads no drawing library; tavo-cli
// runs it with its own arguments.

#include "cli/Commands.h"
#include "cli/pages/PageCommands.h"
#include "common/Fonts.h"
#include "common/ProcessPlatform.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

using namespace Qt::StringLiterals;
using namespace tavo::cli;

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
    // Started by tavo-cli, this helper must not outlive it: a killed command
    // leaves no process that writes its file later.
    if (const qint64 parent = qEnvironmentVariableIntValue("TAVO_PRINT_PARENT"); parent > 0)
        tavo::platform::endWithParent(parent);
    ensureRuntimeDir();
    // Pages are drawn with fonts, which needs a GUI application, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"BRANEK"_s);
    QCoreApplication::setApplicationName(u"TAVO"_s);
    tavo::installKoreanFontSubstitutes();

    QStringList args = QCoreApplication::arguments().mid(1);
    const QString name = args.isEmpty() ? QString() : args.takeFirst();
    const Command* command = findCommand(name);
    CommandRun run;
    if (name == u"report"_s)
        run = runReport;
    else if (name == u"book"_s)
        run = runBook;
    else if (name == u"photo"_s)
        run = runPhotoAdd;
    if (!command || !run) {
        err() << u"tavo-print runs the commands of tavo-cli that draw pages: "
                 "tavo-print report|book [options]"_s
              << Qt::endl;
        return Refused;
    }
    return runInvocation(*command, args, run);
}
