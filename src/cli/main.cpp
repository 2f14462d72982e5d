#include "app/ProgramVersion.h"
#include "cli/Commands.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;
using namespace tavo::cli;

int main(int argc, char* argv[])
{
    // The usage needs no application object, so it prints at once.
    const QString first = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (first == u"help"_s) {
        QStringList words;
        for (int i = 2; i < argc; ++i)
            words << QString::fromLocal8Bit(argv[i]);
        return runHelp(words);
    }
    if (argc < 2 || first == u"--help"_s || first == u"-h"_s) {
        // Asked for, the usage is the output; without a command it is a refusal.
        printHelp(argc < 2 ? err() : out());
        return argc < 2 ? Refused : Done;
    }
    if (first == u"--version"_s) {
        out() << u"tavo-cli "_s << tavo::programVersion() << Qt::endl;
        return Done;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"BRANEK"_s);
    QCoreApplication::setApplicationName(u"TAVO"_s);

    QStringList args = QCoreApplication::arguments().mid(1);
    const QString name = args.takeFirst();
    const Command* command = findCommand(name);
    if (!command) {
        err() << u"unknown command: %1"_s.arg(name) << Qt::endl;
        printHelp(err());
        return Refused;
    }
    if (command->drawsPages) {
        // Checked here so that a refusal reads the same; the pages are drawn
        // by tavo-print, which alone loads the drawing libraries.
        return runInvocation(*command, args, [&](const CliOptions&) {
            return runPagePrinter(QCoreApplication::arguments().mid(1));
        });
    }
    return runInvocation(*command, args, command->run);
}
