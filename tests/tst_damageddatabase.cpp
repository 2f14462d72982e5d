// A database file damaged deep inside (one page overwritten, as a failing
// disk or a copy cut short leaves it): found before anything is written into
// it or copied from it, and at the program's start.

#include "db/Integrity.h"
#include "db/MdbDataModule.h"
#include "reference/DemoDam.h"
#include "support/TestDb.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDamagedDatabase : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_intact;  // a dam of 300 members
    QString m_damaged; // the same with a page near its end overwritten
    int m_facility = -1;
    int m_insp = -1;

    QString copyOf(const QString& path, const QString& name)
    {
        const QString copy = m_dir.filePath(name);
        QFile::remove(copy);
        return QFile::copy(path, copy) ? copy : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_intact = m_dir.filePath(u"intact.db"_s);
        QCOMPARE(tavo::test::runCli({u"init-db"_s, u"--db"_s, m_intact}).exitCode, 0);
        {
            QString error;
            QSqlDatabase db = TMdbDataModule::openSqlite(m_intact, u"fill"_s, false, &error);
            m_facility = tavo::createDemoDam(db, {300, 5}).facilityId;
            QSqlQuery q(db);
            QVERIFY(q.exec(u"SELECT MIN(INSP_TIME_ID) FROM INSP_TIMES"_s) && q.next());
            m_insp = q.value(0).toInt();
            db.close();
        }
        QSqlDatabase::removeDatabase(u"fill"_s);
        m_damaged = copyOf(m_intact, u"damaged.db"_s);
        QFile file(m_damaged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.size() > 40 * 4096);
        QVERIFY(file.seek(file.size() - 3 * 4096));
        QCOMPARE(file.write(QByteArray(4096, '\xAB')), qint64(4096));
    }

    void reportNamesTheFileAndWhatToDo_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<bool>("backup");
        QTest::newRow("intact") << false << false;
        QTest::newRow("damaged, no backup") << true << false;
        QTest::newRow("damaged, with a backup") << true << true;
    }
    void reportNamesTheFileAndWhatToDo()
    {
        QFETCH(bool, damaged);
        QFETCH(bool, backup);
        const QString path = copyOf(damaged ? m_damaged : m_intact, u"checked.db"_s);
        const QString backupPath = path + u".bak-v1"_s;
        QFile::remove(backupPath);
        if (backup)
            QVERIFY(QFile::copy(m_intact, backupPath));
        QString report;
        {
            QString error;
            QSqlDatabase db = TMdbDataModule::openSqlite(path, u"checked"_s, false, &error);
            QVERIFY2(db.isOpen(), qPrintable(error));
            report = tavo::damageReport(db, path);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"checked"_s);
        if (!damaged) {
            QCOMPARE(report, QString());
            return;
        }
        QVERIFY2(report.startsWith(u"데이터베이스 파일이 손상되었습니다: "_s + path), qPrintable(report));
        if (backup)
            QVERIFY2(report.contains(u"백업 파일: "_s + backupPath), qPrintable(report));
        else
            QVERIFY2(report.contains(u"백업 파일이 없습니다."_s), qPrintable(report));
    }

    // Every command that writes refuses the damaged file (exit 2, the
    // report on stderr) and leaves it byte for byte as it was; so does a
    // transfer out of it or into it.
    void writingCommandsRefuseADamagedFile_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("written"); // the file that must stay unchanged
        const QString facility = QString::number(m_facility);
        const QString insp = QString::number(m_insp);
        QTest::newRow("demo") << QStringList{u"demo"_s, u"--db"_s, u"DAMAGED"_s} << u"DAMAGED"_s;
        QTest::newRow("batch") << QStringList{u"batch"_s, u"--db"_s, u"DAMAGED"_s, u"--facility"_s, facility,
                                              u"--insp"_s, insp, u"--step"_s, u"2"_s}
                               << u"DAMAGED"_s;
        QTest::newRow("recalc") << QStringList{u"recalc"_s, u"--db"_s, u"DAMAGED"_s, u"--facility"_s, facility,
                                               u"--insp"_s, insp, u"--step"_s, u"2"_s, u"--node"_s, u"1"_s}
                                << u"DAMAGED"_s;
        QTest::newRow("transfer out of it")
            << QStringList{u"transfer"_s, u"--from-db"_s, u"DAMAGED"_s, u"--to-db"_s, u"INTACT"_s, u"--replace"_s}
            << u"INTACT"_s;
        QTest::newRow("transfer into it")
            << QStringList{u"transfer"_s, u"--from-db"_s, u"INTACT"_s, u"--to-db"_s, u"DAMAGED"_s, u"--replace"_s}
            << u"DAMAGED"_s;
    }
    void writingCommandsRefuseADamagedFile()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, written);
        const QString damaged = copyOf(m_damaged, u"work-damaged.db"_s);
        const QString intact = copyOf(m_intact, u"work-intact.db"_s);
        args.replaceInStrings(u"DAMAGED"_s, damaged).replaceInStrings(u"INTACT"_s, intact);
        const QString target = written == u"DAMAGED"_s ? damaged : intact;
        const QByteArray before = readAll(target);

        const auto result = tavo::test::runCli(args);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(u"데이터베이스 파일이 손상되었습니다: "_s + damaged), qPrintable(result.err));
        QVERIFY(readAll(target) == before);
    }

    // At the program's start the file is read through on a thread of its
    // own: damage the first pages do not show is reported all the same.
    void startFindsDamageInTheBackground()
    {
        const QString path = copyOf(m_damaged, u"start.db"_s);
        TMdbDataModule module;
        module.setDatabasePath(path);
        QVERIFY2(module.Connect(0), qPrintable(module.lastError()));
        QString shown;
        module.checkIntegrityInBackground([&shown](const QString& message) { shown = message; });
        QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 20000);
        QVERIFY2(shown.startsWith(u"데이터베이스 파일이 손상되었습니다: "_s + path), qPrintable(shown));
    }
};

QTEST_GUILESS_MAIN(TestDamagedDatabase)
#include "tst_damageddatabase.moc"
