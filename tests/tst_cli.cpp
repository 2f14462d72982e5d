#include "db/MdbDataModule.h"
#include "db/Schema.h"
#include "support/TestDb.h"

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
