#include "cli/CliOptions.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

bool CliOptions::intValue(const QString& name, int& out) const
{
    bool ok = false;
    const int v = values.value(name).toInt(&ok);
    if (ok)
        out = v;
    return ok;
}

bool parseOptions(const QStringList& args, const OptionSet& accepted, CliOptions& out, QString& error)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (!arg.startsWith(u"--"_s)) {
            error = u"unexpected argument: %1"_s.arg(arg);
            return false;
        }
        const QString name = arg.mid(2);
        if (accepted.switches.contains(name)) {
            out.flags.insert(name);
        } else if (accepted.valued.contains(name)) {
            if (i + 1 >= args.size()) {
                error = u"option --%1 needs a value"_s.arg(name);
                return false;
            }
            out.values.insert(name, args.at(++i));
        } else {
            error = u"unknown option for %1: %2"_s.arg(out.command, arg);
            return false;
        }
    }
    return true;
}

} // namespace tavo::cli
