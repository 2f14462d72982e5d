/*
 * Turns the command line into overrides for one run and writes the help and version texts. One
 * list of options feeds both the parsers and the help, so an option added there is known to each.
 * The two static checks work on the arguments alone and can run before parse, which fills the
 * fields. applyTo then lays those fields over a stored database choice.
 */
#include "app/ProgramOptions.h"

#include "app/ProgramVersion.h"

#include <QCommandLineParser>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

const QCommandLineOption serverOption(u"server"_s, u"공유 서버 데이터베이스를 엽니다."_s);
const QCommandLineOption dbOption(u"db"_s, u"이 데이터베이스 파일을 엽니다."_s, u"PATH"_s);
const QCommandLineOption
    userDataOption(u"user-data"_s,
                   u"사용자 데이터 폴더(~/.local/share/TAVO)에서 작업합니다. 처음 쓸 때 "
                   "데이터베이스와 예제 댐을 만듭니다."_s);
const QCommandLineOption versionOption(u"version"_s, u"프로그램의 버전을 보여 줍니다."_s);

const QCommandLineOption helpOption(QStringList{u"h"_s, u"help"_s}, u"이 도움말을 보여 줍니다."_s);

// The options in the order --help lists them.
const QList<QCommandLineOption>& options()
{
    static const QList<QCommandLineOption> list{serverOption, dbOption, userDataOption,
                                                versionOption, helpOption};
    return list;
}

void describeOptions(QCommandLineParser& parser)
{
    for (const QCommandLineOption& option : options())
        parser.addOption(option);
}

} // namespace

// Starts from the defaults, so a repeated call keeps nothing of an earlier one. After an error
// some fields may already be set, so the returned text has to be checked before they are used.
QString ProgramOptions::parse(const QStringList& arguments)
{
    *this = ProgramOptions();
    QCommandLineParser parser;
    describeOptions(parser);
    // parse() reports a bad command line by returning false, where process() would end the program
    // itself.
    if (!parser.parse(arguments))
        return parser.errorText();
    if (!parser.positionalArguments().isEmpty())
        return u"알 수 없는 인수입니다: %1"_s.arg(parser.positionalArguments().join(u' '));
    help = parser.isSet(helpOption);
    userData = parser.isSet(userDataOption);
    const bool server = parser.isSet(serverOption);
    const bool file = parser.isSet(dbOption);
    if (server && file)
        return u"--server와 --db는 함께 쓸 수 없습니다."_s;
    if (server)
        databaseKind = 1;
    if (file) {
        databasePath = parser.value(dbOption);
        // Both --db= and --db "" parse without an error but give an empty value, which is refused
        // here.
        if (databasePath.isEmpty())
            return u"--db에 데이터베이스 파일의 경로를 주십시오."_s;
        databaseKind = 0;
    }
    return {};
}

QString ProgramOptions::helpText()
{
    // Written out here rather than by QCommandLineParser, whose headings are
    // English and which wants the application object that --help must not
    // need (it runs without a display).
    QStringList names;
    for (const QCommandLineOption& option : options()) {
        QStringList spelled;
        for (const QString& name : option.names())
            spelled << (name.size() == 1 ? u"-"_s : u"--"_s) + name;
        // The names h and help become "-h, --help"; an option that takes a value has its name
        // added, as in "--db PATH".
        QString line = spelled.join(u", "_s);
        if (!option.valueName().isEmpty())
            line += u' ' + option.valueName();
        names << line;
    }
    qsizetype width = 0;
    for (const QString& name : names)
        width = std::max(width, name.size());
    QString text = u"사용법: tavo [옵션]\n\n댐 상태평가 프로그램을 시작합니다.\n\n옵션:\n"_s;
    // names and options() run in the same order, so one index serves both. The longest entry,
    // --user-data, has 11 characters, so each entry is padded to 13 and the descriptions line up
    // two spaces after the longest.
    for (qsizetype i = 0; i < names.size(); ++i)
        text += u"  "_s + names.at(i).leftJustified(width + 2) + options().at(i).description() + u'\n';
    return text;
}

bool ProgramOptions::asksForHelp(const QStringList& arguments)
{
    // Index 0 is the program's name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // What follows a bare -- is a positional argument, even when it looks like an option.
        if (argument == u"--"_s)
            break;
        if (argument == u"-h"_s || argument == u"--help"_s || argument == u"-help"_s ||
            argument == u"-?"_s || argument == u"--help-all"_s)
            return true;
    }
    return false;
}

bool ProgramOptions::asksForVersion(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Qt's own options are unknown here; the parser still reads the others.
    QCommandLineParser parser;
    describeOptions(parser);
    parser.parse(arguments);
    return parser.isSet(versionOption);
}

QString ProgramOptions::versionText()
{
    return u"tavo "_s + programVersion();
}

void ProgramOptions::applyTo(DatabaseChoice& choice) const
{
    // Without --server or --db the stored choice stays as it is.
    if (!databaseKind)
        return;
    choice.kind = *databaseKind;
    // For the server the stored file path is left alone.
    if (choice.kind == 0)
        choice.filePath = databasePath;
}

} // namespace tavo
