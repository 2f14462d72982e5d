#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tavo::cli {

enum ExitCode { Done = 0, Refused = 1, Error = 2 };

// "--name value" options and "--flag" switches after the command name, in any order.
struct CliOptions
{
    QString command;
    QString action; // the word after the command, for a command that takes one
    QHash<QString, QString> values;
    QSet<QString> flags;

    bool has(const QString& name) const { return values.contains(name) || flags.contains(name); }
    QString value(const QString& name, const QString& fallback = {}) const
    {
        return values.value(name, fallback);
    }
    // The integer value of an option; false when missing, not a number
    // written in digits (with a leading "-" at most) or out of range.
    bool intValue(const QString& name, int& out) const;
};

// True when text is a number in digits alone, with a leading "-" when allowMinus.
bool isWholeNumber(const QString& text, bool allowMinus);

struct OptionSet
{
    QStringList valued;   // take a value
    QStringList switches; // stand alone
    QStringList actions{}; // when not empty, one of them comes first ("inputs export")
};

// Returns false with a message when an option is unknown or lacks its value.
bool parseOptions(const QStringList& args, const OptionSet& accepted, CliOptions& out, QString& error);

} // namespace tavo::cli
