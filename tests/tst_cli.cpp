/*
 * Checks the command line program from outside, by exit code, stdout and stderr of runs made with
 * runCli, and the roff conversion from inside, by calling roffToText and commandManual on small
 * hand-written pages. The command list printed by --help is the source for two of the tests: a
 * pattern takes the command names and usages out of it, and one test feeds each name back to the
 * help command. A new command is therefore covered as soon as it is listed. Tests that create
 * files use a temporary folder of their own and share no state, so they may run in any order.
 */
#include "cli/ManPage.h"
#include "db/MdbDataModule.h"
#include "db/Schema.h"
#include "support/TestDb.h"

#include <QProcess>
#include <QSet>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using tavo::test::runCli;

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void helpListsTheCommands()
    {
        const auto result = runCli({u"--help"_s});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.out.contains(u"init-db"_s), qPrintable(result.out));
        QVERIFY2(result.out.contains(u"--members N (1 to 1000000)"_s), qPrintable(result.out));
    }

    // The closing note names exactly the commands whose usage lacks --db.
    void helpSaysWhichCommandsTakeADatabase()
    {
        const auto result = runCli({u"--help"_s});
        QCOMPARE(result.exitCode, 0);
        QStringList withoutDb;
        // MultilineOption lets ^ and $ match at each line of the output. Exactly two spaces must
        // precede the name, so lines indented deeper are passed over. A line "  init-db [--db PATH
        // | --server]" gives "init-db" as capture 1 and the rest, with its leading space, as
        // capture 2.
        static const QRegularExpression usage(u"^  (\\S+)(.*)$"_s, QRegularExpression::MultilineOption);
        for (auto it = usage.globalMatch(result.out); it.hasNext();) {
            const auto match = it.next();
            // The bracketed group is compared as literal text: a usage that words the choice
            // differently counts as taking no database.
            if (!match.captured(2).contains(u"[--db PATH | --server]"_s))
                withoutDb << match.captured(1);
        }
        // The comparison is ordered, so transfer has to be listed before help. A new command
        // without --db needs a change both here and in the sentence checked below.
        QCOMPARE(withoutDb, (QStringList{u"transfer"_s, u"help"_s}));
        QVERIFY2(result.out.contains(u"Every command but transfer, help takes --db PATH"_s), qPrintable(result.out));
    }

    // report and book are drawn by tavo-print; a tavo-cli without it says so.
    void drawingCommandWithoutItsHelperIsAnError()
    {
        // The program is copied alone into an empty folder, so no tavo-print lies beside it.
        QTemporaryDir dir;
        const QString lonely = dir.filePath(u"tavo-cli"_s);
        QVERIFY(QFile::copy(QStringLiteral(TAVO_CLI_PATH), lonely));
        QProcess process;
        // The database named here does not exist either, yet the message has to be about the
        // helper.
        process.start(lonely, {u"book"_s, u"--facility"_s, u"0"_s, u"--insp"_s, u"1"_s, u"--out"_s,
                               dir.filePath(u"book.pdf"_s), u"--db"_s, dir.filePath(u"none.db"_s)});
        QVERIFY(process.waitForFinished(60000));
        // Code 2 sets this failure apart from the refused arguments below, which exit with 1.
        QCOMPARE(process.exitCode(), 2);
        QVERIFY2(process.readAllStandardError().contains("tavo-print"), "no word of the helper");
        QVERIFY(!QFileInfo::exists(dir.filePath(u"book.pdf"_s)));
    }

    // Refusals print the reason, and nothing else, on stderr.
    void refusalsSayWhy_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        // Shared by the three --members rows. " 5" and "+5" are forms a lenient number parser
        // would take as 5, and 1000001 is one past the upper bound.
        const QString members = u"--members needs a whole number from 1 to 1000000"_s;
        QTest::newRow("no arguments") << QStringList() << u"usage: tavo-cli COMMAND"_s;
        QTest::newRow("--members with a blank") << QStringList{u"demo"_s, u"--members"_s, u" 5"_s} << members;
        QTest::newRow("--members with a plus") << QStringList{u"demo"_s, u"--members"_s, u"+5"_s} << members;
        QTest::newRow("--members above the bound")
            << QStringList{u"demo"_s, u"--members"_s, u"1000001"_s} << members;
        QTest::newRow("--seed with a plus")
            << QStringList{u"demo"_s, u"--seed"_s, u"+1"_s} << u"--seed needs a whole number"_s;
        QTest::newRow("--facility with a blank")
            << QStringList{u"batch"_s, u"--facility"_s, u"1 "_s, u"--insp"_s, u"1"_s, u"--step"_s, u"2"_s}
            << u"--facility"_s;
        // The option has a value here, but an empty one; unknownCommandOrOptionIsRefused covers
        // --db with nothing after it.
        QTest::newRow("empty --db") << QStringList{u"init-db"_s, u"--db"_s, QString()}
                                    << u"--db에 준 경로가 비어 있습니다"_s;
        // The reason is matched as a prefix, so the newline at its end pins the whole first line:
        // without it "evaluate" followed by more words would pass too.
        QTest::newRow("help for an unknown command")
            << QStringList{u"help"_s, u"evaluate"_s} << u"알 수 없는 명령입니다: evaluate\n"_s;
        QTest::newRow("help for two commands")
            << QStringList{u"help"_s, u"demo"_s, u"batch"_s} << u"unexpected argument: batch\n"_s;
    }
    void refusalsSayWhy()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        QTemporaryDir dir; // a default database would be made here, never in the build
        const auto result = runCli(args, dir.path());
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.startsWith(reason), qPrintable(result.err));
        // These are class names from Qt: finding one on stderr means that a warning of the library
        // reached the user beside the program's own message.
        QVERIFY2(!result.err.contains(u"QSql"_s) && !result.err.contains(u"QFSFileEngine"_s),
                 qPrintable(result.err));
        QVERIFY2(result.out.isEmpty(), qPrintable(result.out));
        // A refusal has to come before anything is written, for init-db and demo as well.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // Each command's part of the manual page as text: its synopsis, an item
    // for every option its usage names, and nothing of the roff left.
    void helpPrintsEachCommandsPartOfTheManualPage()
    {
        const auto list = runCli({u"--help"_s});
        QCOMPARE(list.exitCode, 0);
        static const QRegularExpression usage(u"^  (\\S+)(.*)$"_s, QRegularExpression::MultilineOption);
        static const QRegularExpression option(u"--[a-z][a-z-]*"_s);
        // Leftover roff is either a line that begins with a dot, which is a request, or a
        // backslash anywhere, which is an escape.
        static const QRegularExpression roff(u"^\\.|\\\\"_s, QRegularExpression::MultilineOption);
        QStringList commands;
        for (auto it = usage.globalMatch(list.out); it.hasNext();) {
            const auto match = it.next();
            const QString name = match.captured(1);
            commands << name;
            const auto result = runCli({u"help"_s, name});
            QVERIFY2(result.exitCode == 0 && result.err.isEmpty(), qPrintable(name + u": "_s + result.err));
            QVERIFY2(result.out.startsWith(name + u'\n') && result.out.contains(u"tavo-cli "_s + name),
                     qPrintable(result.out));
            QVERIFY2(!roff.match(result.out).hasMatch(), qPrintable(result.out));
            // The options of the items' tags: a line of options with its
            // description indented below it.
            QSet<QString> items;
            const QStringList lines = result.out.split(u'\n');
            // Counts leading spaces by removing them and comparing lengths: "    --db" has 8
            // characters, 4 without the spaces, so its indent is 4.
            auto indent = [](const QString& line) { return line.size() - QString(line).remove(QRegularExpression(u"^ +"_s)).size(); };
            // Stops one short of the last line because each step looks at the line after. An
            // option that merely starts a wrapped line of a description is not taken for a tag,
            // since the next line is not indented deeper.
            for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                if (lines[i].trimmed().startsWith(u"--"_s) && indent(lines[i + 1]) > indent(lines[i])) {
                    for (auto o = option.globalMatch(lines[i]); o.hasNext();)
                        items.insert(o.next().captured());
                }
            }
            // Goes from usage to items only: an item for an option that the usage leaves out is
            // accepted.
            for (auto o = option.globalMatch(match.captured(2)); o.hasNext();) {
                const QString name = o.next().captured();
                QVERIFY2(items.contains(name), qPrintable(u"no item for %1 in\n%2"_s.arg(name, result.out)));
            }
        }
        // Without this check the test would pass on a list the pattern no longer matches, as the
        // loop would then run zero times.
        QVERIFY2(commands.contains(u"help"_s) && commands.size() >= 10, qPrintable(list.out));
    }

    // Requests dropped, paragraphs filled, items and unfilled lines indented.
    void roffBecomesText_data()
    {
        QTest::addColumn<QStringList>("roff");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        // Two-font requests such as .RB join their arguments without a space, so "[" and "\-\-db"
        // become "[--db"; a wanted space has to be quoted, as in " |". A doubled quote inside a
        // quoted argument stands for one quote.
        QTest::newRow("fonts and escapes")
            << QStringList{u".B tavo-cli demo"_s, u".RB [ \\-\\-db"_s, u".IR PATH \" |\""_s,
                           u".BR \\-\\-server ]"_s, u"is \\fBbold\\fR, \\fIslanted\\fP and \\-1\\(em"_s,
                           u".B \"say \"\"hi\"\"\""_s}
            << 78 << u"tavo-cli demo [--db PATH | --server] is bold, slanted and -1— say \"hi\"\n"_s;
        // The line after .TP is the tag and the text after it is indented by four; .PP ends the
        // item and returns to the left margin.
        QTest::newRow("tagged items")
            << QStringList{u"Before."_s, u".TP"_s, u".BI \\-\\-seed \" S\""_s, u"A whole"_s, u"number."_s,
                           u".TP"_s, u".B \\-\\-replace"_s, u"Empties."_s, u".PP"_s, u"After."_s}
            << 78 << u"Before.\n\n--seed S\n    A whole number.\n\n--replace\n    Empties.\n\nAfter.\n"_s;
        // Between .nf and .fi line ends and inner runs of spaces survive, while x and y after it
        // are joined again.
        QTest::newRow("unfilled lines")
            << QStringList{u".nf"_s, u".RS"_s, u"a  \\-b"_s, u"c"_s, u".RE"_s, u".fi"_s, u"x"_s, u"y"_s}
            << 78 << u"    a  -b\n    c\nx y\n"_s;
        // "one two three four" has 18 characters and " five" would make it 23, over the width of
        // 20, so the break falls inside the second input line.
        QTest::newRow("filled to the width")
            << QStringList{u"one two three"_s, u"four five six seven"_s} << 20
            << u"one two three four\nfive six seven\n"_s;
        // .br ends the line without the blank line a new paragraph would bring.
        QTest::newRow("comments and other requests")
            << QStringList{u".\\\" a note"_s, u".TH X 1"_s, u".ad l"_s, u"word"_s, u".br"_s, u"next"_s}
            << 78 << u"word\nnext\n"_s;
    }
    void roffBecomesText()
    {
        QFETCH(QStringList, roff);
        QFETCH(int, width);
        QFETCH(QString, text);
        QCOMPARE(tavo::cli::roffToText(roff, 0, width), text);
    }

    // A command's part adds the general options it takes and does not
    // describe itself, and no other.
    void commandPartAddsTheGeneralOptionsItTakes()
    {
        // --own is described under both the command and OPTIONS, and the command's text has to
        // win. --db comes from OPTIONS because it is asked for; --else is not asked for and stays
        // out, as do the introduction and the other sections.
        const QString page = u".SH COMMANDS\n.SS one\n.B tavo-cli one\n.TP\n.B \\-\\-own\nIts own.\n"
                             ".SS two\nOther.\n.SH OPTIONS\nIntro.\n.TP\n.BI \\-\\-db \" PATH\"\nThe file.\n"
                             ".TP\n.B \\-\\-own\nGeneral own.\n.TP\n.B \\-\\-else\nElse.\n"
                             ".SH EXIT STATUS\n.TP\n.B 0\nDone.\n"_s;
        QCOMPARE(tavo::cli::commandManual(page, u"one"_s, {u"own"_s, u"db"_s}),
                 u"one\n    tavo-cli one\n\n    --own\n        Its own.\n\nOPTIONS\n    --db PATH\n"
                 "        The file.\n"_s);
        // A name with no .SS heading on the page gives an empty string.
        QCOMPARE(tavo::cli::commandManual(page, u"three"_s, {}), QString());
    }

    void unknownCommandOrOptionIsRefused()
    {
        QCOMPARE(runCli({u"no-such-command"_s}).exitCode, 1);
        QCOMPARE(runCli({u"init-db"_s, u"--bogus"_s}).exitCode, 1);
        QCOMPARE(runCli({u"init-db"_s, u"--db"_s}).exitCode, 1);
    }

    void initDbCreatesADatabaseTheProgramOpens()
    {
        QTemporaryDir dir;
        // Neither new nor folder exists yet, so init-db has to create the parents too.
        const QString path = dir.filePath(u"new/folder/x.db"_s);
        const auto result = runCli({u"init-db"_s, u"--db"_s, path});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QVERIFY(QFileInfo::exists(path));

        TMdbDataModule module;
        module.setDatabasePath(path);
        QVERIFY2(module.Connect(0), qPrintable(module.lastError()));
        QVERIFY(tavo::missingTables(module.sharedConnection()).isEmpty());
        // Closed before the bytes are read, so that no connection of this process still has the
        // file open during the second run.
        module.Disconnect(0);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        // A second init-db on the same path must fail and leave the existing file as it was, byte
        // for byte.
        const auto again = runCli({u"init-db"_s, u"--db"_s, path});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(!again.err.isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void initDbDefaultsToTheWorkingDirectory()
    {
        QTemporaryDir dir;
        // With no --db the path is relative to the folder given to runCli as working directory.
        const auto result = runCli({u"init-db"_s}, dir.path());
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QVERIFY(QFileInfo::exists(dir.filePath(u"Dbase/TAVODB.db"_s)));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
