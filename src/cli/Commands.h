#pragma once

#include "cli/CliOptions.h"

#include <QTextStream>
#include <functional>
#include <vector>

class TMdbDataModule;

namespace tavo {
class DbError;
}

namespace tavo::cli {

struct Command
{
    QString name;
    QString usage;
    QString summary;
    OptionSet options;
    std::function<int(const CliOptions&)> run;
    // A command that draws pages needs fonts and so a GUI application; every
    // other one starts on a core application, as quickly as a shell tool.
    bool drawsPages = false;
};

// The command of that name; nullptr when there is none.
const Command* findCommand(const QString& name);

// Every command of tavo-cli, in the order --help lists them.
const std::vector<Command>& commands();

QTextStream& out();
QTextStream& err();

// Opens the database an invocation names (--db PATH or --server) on module.
// Prints the reason and returns false when it cannot be opened.
bool openDatabase(const CliOptions& options, TMdbDataModule& module);

// Prints a failed statement's message to stderr and returns the exit code:
// data in use by another user is a refusal, anything else an error.
int reportDatabaseError(const DbError& error);

// The commands added by each subsystem register here.
void addInitDbCommand(std::vector<Command>& list);
void addDemoCommand(std::vector<Command>& list);
void addEvalCommands(std::vector<Command>& list);
void addExportCommand(std::vector<Command>& list);
void addReportCommand(std::vector<Command>& list);
void addTransferCommand(std::vector<Command>& list);
void addHistoryCommand(std::vector<Command>& list);
void addBookCommand(std::vector<Command>& list);

} // namespace tavo::cli
