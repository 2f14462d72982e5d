#include "db/MdbDataModule.h"
#include "db/Schema.h"
#include "support/TestDb.h"

#include <QProcess>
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
        static const QRegularExpression usage(u"^  (\\S+)(.*)$"_s, QRegularExpression::MultilineOption);
        for (auto it = usage.globalMatch(result.out); it.hasNext();) {
            const auto match = it.next();
            if (!match.captured(2).contains(u"[--db PATH | --server]"_s))
                withoutDb << match.captured(1);
        }
        QCOMPARE(withoutDb, QStringList{u"transfer"_s});
        QVERIFY2(result.out.contains(u"Every command but transfer takes --db PATH"_s), qPrintable(result.out));
    }

    // report and book are drawn by tavo-print; a tavo-cli without it says so.
    void drawingCommandWithoutItsHelperIsAnError()
    {
        QTemporaryDir dir;
        const QString lonely = dir.filePath(u"tavo-cli"_s);
        QVERIFY(QFile::copy(QStringLiteral(TAVO_CLI_PATH), lonely));
        QProcess process;
        process.start(lonely, {u"book"_s, u"--facility"_s, u"0"_s, u"--insp"_s, u"1"_s, u"--out"_s,
                               dir.filePath(u"book.pdf"_s), u"--db"_s, dir.filePath(u"none.db"_s)});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY2(process.readAllStandardError().contains("tavo-print"), "no word of the helper");
        QVERIFY(!QFileInfo::exists(dir.filePath(u"book.pdf"_s)));
    }

    // Refusals print the reason, and nothing else, on stderr.
    void refusalsSayWhy_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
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
        QTest::newRow("empty --db") << QStringList{u"init-db"_s, u"--db"_s, QString()}
                                    << u"--db에 준 경로가 비어 있습니다"_s;
    }
    void refusalsSayWhy()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        QTemporaryDir dir; // a default database would be made here, never in the build
        const auto result = runCli(args, dir.path());
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.startsWith(reason), qPrintable(result.err));
        QVERIFY2(!result.err.contains(u"QSql"_s) && !result.err.contains(u"QFSFileEngine"_s),
                 qPrintable(result.err));
        QVERIFY2(result.out.isEmpty(), qPrintable(result.out));
        QVERIFY(QDir(dir.path()).isEmpty());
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
        const QString path = dir.filePath(u"new/folder/x.db"_s);
        const auto result = runCli({u"init-db"_s, u"--db"_s, path});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QVERIFY(QFileInfo::exists(path));

        TMdbDataModule module;
        module.setDatabasePath(path);
        QVERIFY2(module.Connect(0), qPrintable(module.lastError()));
        QVERIFY(tavo::missingTables(module.sharedConnection()).isEmpty());
        module.Disconnect(0);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const auto again = runCli({u"init-db"_s, u"--db"_s, path});
        QCOMPARE(again.exitCode, 1);
        QVERIFY(!again.err.isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }

    void initDbDefaultsToTheWorkingDirectory()
    {
        QTemporaryDir dir;
        const auto result = runCli({u"init-db"_s}, dir.path());
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QVERIFY(QFileInfo::exists(dir.filePath(u"Dbase/TAVODB.db"_s)));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
