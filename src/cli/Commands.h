#pragma once

#include "cli/CliOptions.h"
#include "common/Messages.h"

#include <QDate>
#include <QSqlDatabase>
#include <QTextStream>
#include <functional>
#include <vector>

class TMdbDataModule;

namespace tavo {
class DbError;
}

namespace tavo::cli {

using CommandRun = std::function<int(const CliOptions&)>;

struct Command
{
    QString name;
    QString usage;
    QString summary;
    OptionSet options;
    // Empty for a command that draws pages: tavo-print runs those (see
    // runPagePrinter), so that tavo-cli itself links no drawing code.
    CommandRun run;
    bool drawsPages = false;
};

// The command of that name; nullptr when there is none.
const Command* findCommand(const QString& name);

// Every command of tavo-cli, in the order --help lists them.
const std::vector<Command>& commands();

// The usage of every command, for --help and for a refused invocation.
void printHelp(QTextStream& stream);

// "tavo-cli help [COMMAND]": the command's part of the manual page on
// stdout, or without a command the list of commands. args are the words
// after "help". Returns the exit code.
int runHelp(const QStringList& args);

// Parses args (the options after the command's name), refuses what the
// command does not take, and runs run with the program's messages going to
// stderr. Returns the exit code.
int runInvocation(const Command& command, const QStringList& args, const CommandRun& run);

// Runs tavo-print with args (the command's name and its options) on this
// program's streams and returns its exit code.
int runPagePrinter(const QStringList& args);

QTextStream& out();
QTextStream& err();

// The program's messages (message boxes in the windows) printed to stderr, a
// question answered No; installed by runInvocation for the whole command.
class ConsoleMessages : public MessageSink
{
public:
    ConsoleMessages();
    ~ConsoleMessages() override;
    void show(MessageKind kind, const QString& title, const QString& text) override;
    // The detail on the line after the message.
    void showDetailed(MessageKind kind, const QString& title, const QString& text,
                      const QString& detail) override;
    bool ask(const QString& title, const QString& text) override;

private:
    MessageSink* m_previous = nullptr;
};

// Opens the database an invocation names (--db PATH or --server) on module.
// Prints the reason and returns false when it cannot be opened.
bool openDatabase(const CliOptions& options, TMdbDataModule& module);

// Before a command writes into the database open on module: an SQLite file
// is read through (quick_check), so that damage is found before more is
// written into it. Returns Done, or the exit code after printing why not.
int checkIntact(const TMdbDataModule& module);

// Whether insp is an inspection time of the facility; prints the program's
// message when it is not. Throws DbError.
bool inspectionOfFacility(const QSqlDatabase& db, int facilityId, int inspTimeId);

// Opens the database on module and checks that the inspection time belongs
// to the facility. Returns Done, or the exit code after printing why not.
int openInspection(const CliOptions& options, TMdbDataModule& module, int facilityId,
                   int inspTimeId);

// What a command that writes the evaluation of one inspection time into a
// file needs: --facility and --insp as numbers, --out as the file.
struct InspectionOutput
{
    int facility = -1;
    int insp = -1;
    QString out;
};

// Reads those options (outExample names the file in the refusal, as
// "FILE.pdf"), opens the database on module and checks that the inspection
// time belongs to the facility. Returns Done, or the exit code after printing
// why not.
int openInspectionOutput(const CliOptions& options, const QString& outExample,
                         TMdbDataModule& module, InspectionOutput& request);

// Done when out may take the command's file; otherwise prints why not (the
// open database, the template, a folder, a pipe or device: checkOutputPath)
// and returns Refused. Call it once the database is open.
int refuseOutput(const QString& out, const QString& templatePath = {});

// Prints a failed statement's message to stderr and returns the exit code:
// data in use by another user is a refusal, anything else an error.
int reportDatabaseError(const DbError& error);

// --today YYYY-MM-DD, or the clock's date without the option. Prints why not
// and returns false when the text is not a date.
bool todayOption(const CliOptions& options, QDate& today);

// The commands added by each subsystem register here.
void addInitDbCommand(std::vector<Command>& list);
void addDemoCommand(std::vector<Command>& list);
void addEvalCommands(std::vector<Command>& list);
void addInputsCommand(std::vector<Command>& list);
void addExportCommand(std::vector<Command>& list);
void addReportCommand(std::vector<Command>& list);
void addTransferCommand(std::vector<Command>& list);
void addHistoryCommand(std::vector<Command>& list);
void addPhotoCommand(std::vector<Command>& list);
void addPortfolioCommand(std::vector<Command>& list);
void addForecastCommand(std::vector<Command>& list);
void addBookCommand(std::vector<Command>& list);

} // namespace tavo::cli
