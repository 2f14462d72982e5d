#include "app/ProgramOptions.h"

#include "app/ProgramVersion.h"

#include <QCommandLineParser>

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

void describeOptions(QCommandLineParser& parser)
{
    parser.addOption(serverOption);
    parser.addOption(dbOption);
    parser.addOption(userDataOption);
    parser.addOption(versionOption);
    parser.addHelpOption();
}

} // namespace

QString ProgramOptions::parse(const QStringList& arguments)
{
    *this = ProgramOptions();
    QCommandLineParser parser;
    describeOptions(parser);
    if (!parser.parse(arguments))
        return parser.errorText();
    if (!parser.positionalArguments().isEmpty())
        return u"알 수 없는 인수입니다: %1"_s.arg(parser.positionalArguments().join(u' '));
    help = parser.isSet(u"help"_s);
    userData = parser.isSet(userDataOption);
    const bool server = parser.isSet(serverOption);
    const bool file = parser.isSet(dbOption);
    if (server && file)
        return u"--server와 --db는 함께 쓸 수 없습니다."_s;
    if (server)
        databaseKind = 1;
    if (file) {
        databasePath = parser.value(dbOption);
        if (databasePath.isEmpty())
            return u"--db에 데이터베이스 파일의 경로를 주십시오."_s;
        databaseKind = 0;
    }
    return {};
}

QString ProgramOptions::helpText()
{
    QCommandLineParser parser;
    describeOptions(parser);
    return parser.helpText();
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
    if (!databaseKind)
        return;
    choice.kind = *databaseKind;
    if (choice.kind == 0)
        choice.filePath = databasePath;
}

} // namespace tavo
