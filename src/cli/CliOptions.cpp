/*
 * Turns the words after a command's name into a CliOptions, guided by the OptionSet the command
 * accepts. parseOptions stores values as plain text, and intValue converts them when a command
 * asks for a number.
 */
#include "cli/CliOptions.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

bool isWholeNumber(const QString& text, bool allowMinus)
{
    // Digits only: Qt's own conversion would also take blanks around the
    // number and a leading "+".
    const qsizetype first = allowMinus && text.startsWith(u'-') ? 1 : 0;
    // Refuses text without a digit: "" has size 0 with first 0, "-" has size 1 with first 1.
    if (text.size() == first)
        return false;
    for (qsizetype i = first; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

bool CliOptions::intValue(const QString& name, int& out) const
{
    const QString text = values.value(name);
    bool ok = false;
    // 2147483648 passes the digit check, but toInt clears ok on overflow. out is written on
    // success alone, so a caller's default survives a failure.
    const int v = isWholeNumber(text, true) ? text.toInt(&ok) : 0;
    if (ok)
        out = v;
    return ok;
}

bool parseOptions(const QStringList& args, const OptionSet& accepted, CliOptions& out, QString& error)
{
    qsizetype first = 0;
    if (!accepted.actions.isEmpty()) {
        if (args.isEmpty() || !accepted.actions.contains(args.first())) {
            error = u"%1 needs one of: %2"_s.arg(out.command, accepted.actions.join(u", "_s));
            return false;
        }
        out.action = args.first();
        first = 1;
    }
    for (qsizetype i = first; i < args.size(); ++i) {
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
            // The next word is the value whatever it looks like, so "--insp -5" works. A repeated
            // option replaces the earlier value.
            out.values.insert(name, args.at(++i));
        } else {
            error = u"unknown option for %1: %2"_s.arg(out.command, arg);
            return false;
        }
    }
    return true;
}

} // namespace tavo::cli
