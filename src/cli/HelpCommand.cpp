/*
 * Prints the general help, or one command's manual text together with the options that command
 * declares. Unknown names and surplus arguments are refused, while a known command without manual
 * text is an error.
 */
#include "cli/Commands.h"

#include "cli/ManPage.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

int runHelp(const QStringList& args)
{
    if (args.isEmpty()) {
        printHelp(out());
        return Done;
    }
    if (args.size() > 1) {
        err() << u"unexpected argument: %1"_s.arg(args.at(1)) << Qt::endl
              << u"usage: tavo-cli help [COMMAND]"_s << Qt::endl;
        return Refused;
    }
    const QString& name = args.first();
    QStringList options;
    // The name help skips the lookup, so its option list stays empty.
    if (name != u"help"_s) {
        const Command* command = findCommand(name);
        if (!command) {
            err() << u"알 수 없는 명령입니다: %1"_s.arg(name) << Qt::endl;
            printHelp(err());
            return Refused;
        }
        options = command->options.valued + command->options.switches;
    }
    const QString text = commandManual(manPageSource(), name, options);
    if (text.isEmpty()) {
        err() << u"설명서에 %1 명령의 설명이 없습니다."_s.arg(name) << Qt::endl;
        return Error;
    }
    out() << text << Qt::flush;
    return Done;
}

} // namespace tavo::cli
