/*
 * Checks the transfer command and the functions behind it by copying whole databases between
 * SQLite files and a PostgreSQL server and comparing dumps taken before and after. A test builds a
 * source file filled with values that are hard to copy, prepares a target on the engine of the
 * current global data row, runs the command, and looks at exit code, messages and contents.
 * Successful copies must equal the source row for row; refused, failed or stopped ones must leave
 * the target's dump unchanged. Two tests call transferData directly, and one covers init-db on a
 * server. The temporary directory and the server configuration are made anew for each test row, so
 * no test relies on files of another.
 */
#include "db/DataTransfer.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "db/SchemaVersion.h"
#include "db/ServerCatalog.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "support/Fixtures.h"
#include "support/TestDb.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using tavo::test::CliResult;
using tavo::test::ScratchDb;
using tavo::test::runCli;

namespace {

// Every table, dumped, for comparing whole databases.
QStringList dumpAll(const QSqlDatabase& db)
{
    // Each row is prefixed with its table's name, so a row that lands in the wrong table makes two
    // dumps differ even if its text is the same.
    QStringList all;
    for (const QString& table : tavo::schemaTableNames()) {
        for (const QString& row : tavo::test::dumpTable(db, table))
            all << table + u": "_s + row;
    }
    return all;
}

// Values that a careless copy changes: reals that need all 17 digits, the
// extremes of double, texts with quotes, backslashes and line breaks, empty
// texts apart from nulls.
void insertAwkwardRows(const QSqlDatabase& db)
{
    // 0.1 + 0.2 is stored as 0.30000000000000004, which 15 or 16 digits would round to 0.3. The
    // description also carries %1 and :X, which a copy would damage if it passed values through
    // QString::arg or pasted them into SQL with named placeholders. The lowest int is written as
    // -2147483647 - 1 because 2147483648 does not fit an int literal.
    tavo::SqlStatement(db, u"INSERT INTO DEFECT_LIST (DEFECT_ID, DEFECT_TYPE_ID, DEFECT_INDEX, INSP_TIME_ID, "
                           "DRAWING_ID, DEFECT_WIDTH, DEFECT_HEIGHT, DEFECT_DESC, INPUT_DATE, EVAL_DEGREE, "
                           "FIXED_COMPLETE) VALUES (:DEFECT_ID, :DEFECT_TYPE_ID, :DEFECT_INDEX, :INSP_TIME_ID, "
                           ":DRAWING_ID, :DEFECT_WIDTH, :DEFECT_HEIGHT, :DEFECT_DESC, :INPUT_DATE, :EVAL_DEGREE, "
                           ":FIXED_COMPLETE)"_s)
        .bind(u":DEFECT_ID"_s, u"200703151430001230"_s)
        .bind(u":DEFECT_TYPE_ID"_s, 7)
        .bind(u":DEFECT_INDEX"_s, -2147483647 - 1)
        .bind(u":INSP_TIME_ID"_s, 2147483647)
        .bind(u":DRAWING_ID"_s, 0)
        .bind(u":DEFECT_WIDTH"_s, 0.1 + 0.2)
        .bind(u":DEFECT_HEIGHT"_s, 1.7976931348623157e308)
        .bind(u":DEFECT_DESC"_s, u"따옴표 ' \" 역슬래시 \\ 줄\n바꿈 %1 :X"_s)
        .bind(u":INPUT_DATE"_s, u""_s)
        .bindNull(u":EVAL_DEGREE"_s, QMetaType::QString)
        .bind(u":FIXED_COMPLETE"_s, u"N"_s)
        .exec();
    // The other end of the scale: the smallest normal double, a small negative with an exponent,
    // and a fraction without an exact binary form. EVAL_CAL_VALUE is null next to an
    // EVAL_CAL_VALUE2 of 0.0, so a copy that turns null into zero is noticed.
    tavo::SqlStatement(db, u"INSERT INTO DAM_EVAL_INDV_SECTION (INDV_SECTION_ID, INSP_TIME_ID, EVAL_GRADE, "
                           "EVAL_INDEX, ADJUST_CFNT, PRIORITY, EVAL_CAL_VALUE, EVAL_CAL_VALUE2, TABLE_NO, REMARK) "
                           "VALUES (:INDV_SECTION_ID, :INSP_TIME_ID, :EVAL_GRADE, :EVAL_INDEX, :ADJUST_CFNT, "
                           ":PRIORITY, :EVAL_CAL_VALUE, :EVAL_CAL_VALUE2, :TABLE_NO, :REMARK)"_s)
        .bind(u":INDV_SECTION_ID"_s, 999)
        .bind(u":INSP_TIME_ID"_s, 0)
        .bind(u":EVAL_GRADE"_s, u"X"_s)
        .bind(u":EVAL_INDEX"_s, 2.2250738585072014e-308)
        .bind(u":ADJUST_CFNT"_s, -1.5e-7)
        .bind(u":PRIORITY"_s, 100.0 / 3.0)
        .bindNull(u":EVAL_CAL_VALUE"_s, QMetaType::Double)
        .bind(u":EVAL_CAL_VALUE2"_s, 0.0)
        .bind(u":TABLE_NO"_s, u"2-상류면-999"_s)
        .bindNull(u":REMARK"_s, QMetaType::QString)
        .exec();
    // Photos: every byte value in an image, an empty blob apart from a null one.
    QByteArray bytes;
    // 768 bytes, each value three times. The zero bytes would cut the image short wherever it was
    // handled as a C string.
    for (int i = 0; i < 3 * 256; ++i)
        bytes += char(i % 256);
    // One prepared statement serves both photos. The second run binds just the values that differ
    // and relies on the statement keeping the rest, such as the caption and the size, from the
    // first.
    tavo::SqlStatement photo(db, u"INSERT INTO DEFECT_PHOTO (PHOTO_ID, DEFECT_ID, PHOTO_INDEX, CAPTION, TAKEN_DATE, "
                                  "IMAGE, THUMBNAIL, WIDTH, HEIGHT) VALUES (:PHOTO_ID, :DEFECT_ID, :PHOTO_INDEX, "
                                  ":CAPTION, :TAKEN_DATE, :IMAGE, :THUMBNAIL, :WIDTH, :HEIGHT)"_s);
    photo.bind(u":PHOTO_ID"_s, 1)
        .bind(u":DEFECT_ID"_s, u"200703151430001230"_s)
        .bind(u":PHOTO_INDEX"_s, 0)
        .bind(u":CAPTION"_s, u"상류면 균열 ' \\ "_s)
        .bind(u":TAKEN_DATE"_s, u"20070315143000"_s)
        .bind(u":IMAGE"_s, bytes)
        .bind(u":THUMBNAIL"_s, QByteArray(""))
        .bind(u":WIDTH"_s, 2048)
        .bind(u":HEIGHT"_s, 1536)
        .exec();
    // The last of the 768 bytes is 0xFF (767 % 256 = 255), which is not valid UTF-8 on its own and
    // would not survive a detour through text. The null thumbnail is the counterpart of the empty
    // one in photo 1.
    photo.bind(u":PHOTO_ID"_s, 2)
        .bind(u":PHOTO_INDEX"_s, 1)
        .bind(u":IMAGE"_s, bytes.right(1))
        .bindNull(u":THUMBNAIL"_s, QMetaType::QByteArray)
        .exec();
}

// More defects than one insert statement takes, so that full statements and
// a last, shorter one are both written.
void insertManyDefects(const QSqlDatabase& db)
{
    // One transaction around all the inserts; without it each would be committed by itself.
    tavo::Transaction transaction(db);
    tavo::SqlStatement insert(db, u"INSERT INTO DEFECT_LIST (DEFECT_ID, DEFECT_TYPE_ID, DEFECT_INDEX, INSP_TIME_ID, "
                                   "DRAWING_ID, DEFECT_WIDTH, DEFECT_HEIGHT, DEFECT_DESC, INPUT_DATE, EVAL_DEGREE, "
                                   "FIXED_COMPLETE) VALUES (:DEFECT_ID, 7, :DEFECT_INDEX, 0, 0, :DEFECT_WIDTH, "
                                   ":DEFECT_HEIGHT, :DEFECT_DESC, 'm', 'b', 'N')"_s);
    // The counter is padded to four digits, so i = 7 gives the key 200901010000000007 and the keys
    // stay distinct and of equal length. Dividing by 7 gives mostly widths without a short decimal
    // form, such as 0.14285714285714285 for i = 1.
    for (int i = 0; i < 200; ++i) {
        insert.bind(u":DEFECT_ID"_s, u"20090101000000%1"_s.arg(i, 4, 10, QLatin1Char('0')))
            .bind(u":DEFECT_INDEX"_s, i)
            .bind(u":DEFECT_WIDTH"_s, i / 7.0)
            .bind(u":DEFECT_HEIGHT"_s, -i * 1e-3)
            .bind(u":DEFECT_DESC"_s, u"균열 %1"_s.arg(i))
            .exec();
    }
    // Other connections to the file see these rows only once they are committed.
    transaction.commit();
}

// Leaves a database without the program's tables, so that a transfer into it has to create them.
// The tables go in the order of the schema list and without CASCADE; PostgreSQL refuses to drop a
// table that another one still references by a foreign key.
void dropAllTables(const QSqlDatabase& db)
{
    for (const QString& table : tavo::schemaTableNames())
        tavo::SqlStatement(db, u"DROP TABLE "_s + table).exec();
}

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data supplies the rows for the test
// of the same name, and init and cleanup surround every row. The helpers above the slots are not
// run as tests.
class TestTransfer : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_config; // the environment entry that makes --server reach the test server

    // Only builds the name and creates nothing. Usable between init and cleanup, while m_dir is
    // set.
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // A source file with two facilities and the awkward rows.
    std::unique_ptr<ScratchDb> sourceFile()
    {
        // The source is a SQLite file whichever engine is being tested; the engine row decides the
        // other side. The caller owns the database and must keep it for as long as a transfer
        // reads its path.
        auto source = std::make_unique<ScratchDb>(u"sqlite"_s);
        tavo::test::insertSampleFacility(source->db(), u"가람댐"_s, u"20070315143000"_s);
        tavo::test::insertSampleFacility(source->db(), u"누리댐"_s, u"20080101000000"_s);
        insertAwkwardRows(source->db());
        insertManyDefects(source->db());
        return source;
    }

    // The target as the transfer command names it, for the engine of the row.
    QStringList targetArgs(const ScratchDb& target) const
    {
        // --to-server takes no value: the server to use comes from the configuration that
        // transfer() hands over. A file target is named by its path.
        return target.engine() == u"psql"_s ? QStringList{u"--to-server"_s}
                                            : QStringList{u"--to-db"_s, target.sqlitePath()};
    }

    // Passes the server configuration on each run, including those between two files, so callers
    // need not tell them apart.
    CliResult transfer(const QStringList& args) const
    {
        return runCli(QStringList{u"transfer"_s} + args, {}, {m_config});
    }

private slots:
    // Global data: every test runs once for each engine row added here and reads the current one
    // with QFETCH_GLOBAL.
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        // The directory has to exist first, since the configuration on the next line is placed
        // inside it.
        m_dir = std::make_unique<QTemporaryDir>();
        m_config = tavo::test::serverConfigEnvironment(m_dir->filePath(u"config"_s));
    }
    // Destroying the QTemporaryDir deletes the directory with all files that the test left in it.
    void cleanup() { m_dir.reset(); }

    // File -> file or server (made without tables) -> new file: the last file
    // holds row for row, value for value what the first held.
    void roundTripKeepsEveryValue()
    {
        QFETCH_GLOBAL(QString, engine);
        auto source = sourceFile();
        // Dumped before the command runs, so a transfer that altered its own source would not go
        // unnoticed by shifting the expected values too.
        const QStringList original = dumpAll(source->db());

        QStringList there;
        QStringList back;
        QString middleFile;
        std::unique_ptr<ScratchDb> server;
        if (engine == u"psql"_s) {
            server = std::make_unique<ScratchDb>(engine);
            // The server database starts out with the schema; dropping it makes the first copy
            // create the tables, as it must for a new file.
            dropAllTables(server->db());
            there = {u"--to-server"_s};
            back = {u"--from-server"_s};
        } else {
            middleFile = path(u"middle/TAVODB.db"_s); // neither file nor folder exists yet
            there = {u"--to-db"_s, middleFile};
            back = {u"--from-db"_s, middleFile};
        }
        const CliResult out = transfer(QStringList{u"--from-db"_s, source->sqlitePath()} + there);
        QVERIFY2(out.exitCode == 0, qPrintable(out.err));
        // The multiline option lets ^ and $ match at each line of the report, so the whole line
        // must be the table name, spaces and the count. The 2 stands for the two facilities of
        // sourceFile().
        QVERIFY2(out.out.contains(QRegularExpression(u"^FCLT_INFO +2$"_s, QRegularExpression::MultilineOption)),
                 qPrintable(out.out));
        // The expected count is read from the source, so it stays right when the sample data
        // changes.
        QVERIFY(out.out.contains(QRegularExpression(u"^DEFECT_LIST +%1$"_s.arg(tavo::test::rowCount(source->db(), u"DEFECT_LIST"_s)),
                                                    QRegularExpression::MultilineOption)));

        const QString finalFile = path(u"final.db"_s);
        const CliResult in = transfer(back + QStringList{u"--to-db"_s, finalFile});
        QVERIFY2(in.exitCode == 0, qPrintable(in.err));

        // With a file in the middle there is no ScratchDb to dump here; a value lost in the first
        // copy then shows in the comparison of the final file.
        ScratchDb* middle = server.get();
        if (middle)
            QCOMPARE(dumpAll(middle->db()), original);
        {
            // The block ends the life of the connection object and its query. removeDatabase below
            // requires that nothing uses the connection any more.
            QString error;
            QSqlDatabase db = TMdbDataModule::openSqlite(finalFile, u"final"_s, false, &error);
            QVERIFY2(db.isOpen(), qPrintable(error));
            QCOMPARE(dumpAll(db), original);
            // The indexes came along with the tables.
            QSqlQuery indexes(db);
            // The name pattern leaves out the indexes SQLite makes itself for keys, which are
            // called sqlite_autoindex_ and would be there even if the program's own were missing.
            QVERIFY(indexes.exec(u"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'IX_%'"_s));
            QVERIFY(indexes.next());
            // A lower bound rather than an exact number, so adding an index to the schema does not
            // break the test.
            QVERIFY(indexes.value(0).toInt() > 10);
            db.close();
        }
        QSqlDatabase::removeDatabase(u"final"_s);
    }

    void targetHoldingDataIsRefusedUnlessReplaced()
    {
        QFETCH_GLOBAL(QString, engine);
        auto source = sourceFile();
        ScratchDb target(engine);
        tavo::test::insertSampleFacility(target.db(), u"다른댐"_s);
        const QStringList before = dumpAll(target.db());

        // Both runs share these arguments, so --replace is the sole difference between refusal and
        // success.
        const QStringList args = QStringList{u"--from-db"_s, source->sqlitePath()} + targetArgs(target);
        const CliResult refused = transfer(args);
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(u"이미 자료가 있습니다 (시설물 1개"_s), qPrintable(refused.err));
        QCOMPARE(dumpAll(target.db()), before);

        const CliResult replaced = transfer(args + QStringList{u"--replace"_s});
        QVERIFY2(replaced.exitCode == 0, qPrintable(replaced.err));
        // Equality with the source also shows that the facility held before is gone and was not
        // merged with the new ones.
        QCOMPARE(dumpAll(target.db()), dumpAll(source->db()));
    }

    // Between databases of different schema versions nothing is copied, and
    // the older source is not upgraded by being read.
    void differentSchemaVersionsAreRefused_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<int>("version");
        // Version 1 is produced by removing tables, the newer version by writing a number one
        // above the current one, so that row stays valid when the schema moves on.
        QTest::newRow("older source") << u"source"_s << 1;
        QTest::newRow("older target") << u"target"_s << 1;
        QTest::newRow("newer target") << u"target"_s << tavo::currentSchemaVersion() + 1;
    }
    void differentSchemaVersionsAreRefused()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, side);
        QFETCH(int, version);
        auto source = sourceFile();
        ScratchDb target(engine);
        // A QSqlDatabase copy refers to the same connection, so changes made through it reach the
        // source or target itself.
        const QSqlDatabase changed = side == u"source"_s ? source->db() : target.db();
        // A database without these two tables counts as version 1, as the schemaVersion check at
        // the end confirms.
        if (version == 1) {
            tavo::SqlStatement(changed, u"DROP TABLE DEFECT_PHOTO"_s).exec();
            tavo::SqlStatement(changed, u"DROP TABLE SCHEMA_VERSION"_s).exec();
        } else {
            tavo::Transaction transaction(changed);
            tavo::writeSchemaVersion(changed, version);
            transaction.commit();
        }
        // Only DEFECT_LIST is dumped, because dumpAll would also ask for DEFECT_PHOTO, which one
        // side may no longer have.
        const QStringList sourceBefore = tavo::test::dumpTable(source->db(), u"DEFECT_LIST"_s);
        const QStringList targetBefore = tavo::test::dumpTable(target.db(), u"DEFECT_LIST"_s);

        // --replace is given to show that it does not override the version check.
        const CliResult result = transfer(QStringList{u"--from-db"_s, source->sqlitePath(), u"--replace"_s} +
                                          targetArgs(target));
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(u"스키마 버전(%1)"_s.arg(version)), qPrintable(result.err));
        QVERIFY2(result.err.contains(u"대상은 바뀌지 않았습니다."_s), qPrintable(result.err));
        QCOMPARE(tavo::test::dumpTable(target.db(), u"DEFECT_LIST"_s), targetBefore);
        QCOMPARE(tavo::test::dumpTable(source->db(), u"DEFECT_LIST"_s), sourceBefore);
        // The version is still the one set up above and no .bak-v1 file stands beside the source:
        // two signs that no upgrade took place.
        QCOMPARE(tavo::schemaVersion(changed), version);
        QVERIFY(!QFileInfo::exists(source->sqlitePath() + u".bak-v1"_s));
    }

    void failureLeavesTargetAsItWas_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cause");
        // SQLite stores text that does not look like a number unchanged in an integer column, so
        // the fault only comes to light when the value is copied.
        QTest::newRow("text in an integer column")
            << u"UPDATE DAM_CMPX_FCLT SET CMPX_FCLT_INDEX = 'abc'"_s
            << u"테이블 DAM_CMPX_FCLT의 열 CMPX_FCLT_INDEX에 그 형식에 맞지 않는 값이 있습니다: abc"_s;
        // 1099511627776 is 2 to the power of 40, which SQLite holds without trouble but a 32-bit
        // integer, ending at 2147483647, cannot.
        QTest::newRow("integer beyond 32 bits")
            << u"UPDATE DEFECT_LIST SET DEFECT_INDEX = 1099511627776"_s
            << u"테이블 DEFECT_LIST의 열 DEFECT_INDEX에 그 형식에 맞지 않는 값이 있습니다"_s;
        // An older file without keys may hold a member twice; the target's key refuses it.
        QTest::newRow("key twice") << u"CREATE TABLE X AS SELECT * FROM DAM_INDV_SECTION; DROP TABLE DAM_INDV_SECTION; "
                                      "ALTER TABLE X RENAME TO DAM_INDV_SECTION; "
                                      "INSERT INTO DAM_INDV_SECTION SELECT * FROM DAM_INDV_SECTION LIMIT 1"_s
                                   << QString();
    }
    void failureLeavesTargetAsItWas()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, fault);
        QFETCH(QString, cause);
        auto source = sourceFile();
        // The source file itself lets these in: SQLite keeps what it is given.
        {
            // The SQLite driver runs one statement per exec, so the fault is split at each "; ".
            // For the doubled key that gives four: CREATE TABLE AS copies the rows without the
            // key, the copy takes the old name, and the last insert can then repeat a row. The
            // query is gone before the transfer opens the file.
            QSqlQuery q(source->db());
            for (const QString& statement : fault.split(u"; "_s))
                QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        }
        ScratchDb target(engine);
        tavo::test::insertSampleFacility(target.db(), u"다른댐"_s);
        const QStringList before = dumpAll(target.db());

        const CliResult result = transfer(QStringList{u"--from-db"_s, source->sqlitePath(), u"--replace"_s} +
                                          targetArgs(target));
        // Code 2 marks a copy that began and failed; the refusals in the other tests end with 1.
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.startsWith(u"복사하지 못했습니다. 대상은 바뀌지 않았습니다."_s), qPrintable(result.err));
        // For the doubled key the cause is empty and this check passes with any text, since every
        // string contains the empty one.
        QVERIFY2(result.err.contains(cause), qPrintable(result.err));
        // The cause in Korean comes before the driver's own words, never in their place.
        const QStringList lines = result.err.split(u'\n');
        QVERIFY2(lines.size() > 2, qPrintable(result.err));
        // U+AC00 to U+D7A3 is the range of Hangul syllables; one of them in the second line is
        // enough.
        const bool korean = std::any_of(lines.at(1).cbegin(), lines.at(1).cend(),
                                        [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
        QVERIFY2(korean, qPrintable(result.err));
        // The exact cause must not already stand in the second line. The empty cause has to be
        // left out, because contains would be true for it and the check would fail.
        if (!cause.isEmpty())
            QVERIFY2(!lines.at(1).contains(cause), qPrintable(result.err));
        // --replace allowed the old facility to be removed, yet it must still be there after the
        // failure.
        QCOMPARE(dumpAll(target.db()), before);

        // A file made for the copy does not stay behind half-filled.
        const QString fresh = path(u"fresh/TAVODB.db"_s);
        // This target is a new file on both engine rows, so the clean-up of a created file is
        // tested on the server row too. The fault in the source is still in place and makes the
        // copy fail again.
        QCOMPARE(transfer({u"--from-db"_s, source->sqlitePath(), u"--to-db"_s, fresh}).exitCode, 2);
        QVERIFY(!QFileInfo::exists(fresh));
    }

    void stoppedTransferLeavesTargetAsItWas()
    {
        QFETCH_GLOBAL(QString, engine);
        auto source = sourceFile();
        ScratchDb target(engine);
        tavo::test::insertSampleFacility(target.db(), u"다른댐"_s);
        const QStringList before = dumpAll(target.db());
        // Declared outside the callback so that the last reported progress can be checked after
        // the exception.
        qint64 seen = 0;
        // The callback returns true to go on and false to stop. It agrees while done is 0 and
        // refuses at the first report above 0, upon which transferData throws.
        QVERIFY_THROWS_EXCEPTION(tavo::DbError,
                                 tavo::transferData(source->db(), target.db(), true,
                                                    [&seen](const QString&, qint64 done, qint64) {
                                                        seen = done;
                                                        return done == 0;
                                                    }));
        // Proves that the stop came after something had been copied, so the comparison below
        // really tests the undoing of a begun copy.
        QVERIFY(seen > 0);
        QCOMPARE(dumpAll(target.db()), before);
        // And the connection is free for the next transaction.
        const auto counts = tavo::transferData(source->db(), target.db(), true);
        // One count is returned for each table of the schema. The cast is there because QCOMPARE
        // wants both sides to be of the same type.
        QCOMPARE(qsizetype(counts.size()), tavo::schemaTableNames().size());
        QCOMPARE(dumpAll(target.db()), dumpAll(source->db()));
    }

    void digestIsTheSameOnEveryEngineAndExact()
    {
        QFETCH_GLOBAL(QString, engine);
        auto source = sourceFile();
        ScratchDb target(engine);
        // No replacing is needed, since the target has the schema but no data yet.
        tavo::transferData(source->db(), target.db(), false);
        for (const tavo::TableDef& table : tavo::schemaTables())
            QVERIFY2(tavo::tableDigest(source->db(), table) == tavo::tableDigest(target.db(), table),
                     qPrintable(table.name));

        // One unit in the last place of one real is a different data set.
        const tavo::TableDef& defects = *std::find_if(
            tavo::schemaTables().begin(), tavo::schemaTables().end(),
            [](const tavo::TableDef& t) { return t.name == u"DEFECT_LIST"_s; });
        // The digest before the change serves as reference; it must be taken before the update
        // below.
        const tavo::TableDigest same = tavo::tableDigest(target.db(), defects);
        // nextafter moves the width stored by insertAwkwardRows from 0.30000000000000004 to the
        // next double, 0.3000000000000001. A digest built from rounded text could miss the step.
        tavo::SqlStatement(target.db(), u"UPDATE DEFECT_LIST SET DEFECT_WIDTH = :W WHERE DEFECT_ID = :ID"_s)
            .bind(u":W"_s, std::nextafter(0.1 + 0.2, 1.0))
            .bind(u":ID"_s, u"200703151430001230"_s)
            .exec();
        const tavo::TableDigest changed = tavo::tableDigest(target.db(), defects);
        // The row count cannot tell the two states apart, so the hash alone has to.
        QCOMPARE(changed.rows, same.rows);
        QVERIFY(changed.hash != same.hash);
    }

    // Another application's database is never written: a table or view the
    // program does not know refuses the transfer, --replace or not.
    void foreignTablesRefuseTheTarget_data()
    {
        QTest::addColumn<QString>("foreign");
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("replace");
        QTest::newRow("a table") << u"CREATE TABLE CUSTOMERS (ID INTEGER)"_s << u"CUSTOMERS"_s << false;
        QTest::newRow("a table, --replace") << u"CREATE TABLE CUSTOMERS (ID INTEGER)"_s << u"CUSTOMERS"_s << true;
        QTest::newRow("a view, --replace") << u"CREATE VIEW FACILITIES AS SELECT * FROM FCLT_INFO"_s
                                           << u"FACILITIES"_s << true;
    }
    void foreignTablesRefuseTheTarget()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, foreign);
        QFETCH(QString, named);
        QFETCH(bool, replace);
        auto source = sourceFile();
        ScratchDb target(engine);
        tavo::test::insertSampleFacility(target.db(), u"다른댐"_s);
        // The query is kept until the end of the test, where it removes the foreign table or view
        // again.
        QSqlQuery q(target.db());
        QVERIFY2(q.exec(foreign), qPrintable(q.lastError().text()));
        // Covers the program's own tables; the foreign one is checked by the DROP at the end.
        const QStringList before = dumpAll(target.db());

        QStringList args = QStringList{u"--from-db"_s, source->sqlitePath()} + targetArgs(target);
        if (replace)
            args << u"--replace"_s;
        const CliResult refused = transfer(args);
        QCOMPARE(refused.exitCode, 1);
        // The target also holds a facility, so without --replace there would be two grounds for
        // refusal; the message shows that the foreign table was the one reported. Case is ignored
        // because PostgreSQL folds unquoted names to lower case, turning CUSTOMERS into customers.
        QVERIFY2(refused.err.contains(u"프로그램의 것이 아닌 테이블이 있습니다: "_s + named, Qt::CaseInsensitive),
                 qPrintable(refused.err));
        QCOMPARE(dumpAll(target.db()), before);
        // The second word of the CREATE statement, TABLE or VIEW, gives the kind to drop. DROP
        // fails for a missing name, so this also shows that the refused transfer left the foreign
        // object alone. While the view exists, PostgreSQL would refuse a plain DROP TABLE of
        // FCLT_INFO.
        QVERIFY(q.exec(u"DROP %1 %2"_s.arg(foreign.section(u' ', 1, 1), named)));
    }

    // init-db --server on a server without the catalog makes it (its name
    // kept exactly, quotes and Korean included) and the program's tables in
    // it; a second run is refused.
    void initDbMakesTheServerCatalog()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"psql"_s)
            QSKIP("server only");
        ServerSettings server = tavo::test::testServer();
        // The process id keeps the names of test programs running at the same time on one server
        // apart.
        server.catalog = u"새 \"TAVO\" 댐_%1"_s.arg(QCoreApplication::applicationPid());
        const QString config = m_dir->filePath(u"catalog-config"_s);
        const QString environment = tavo::test::serverConfigEnvironment(config);
        {
            // Only the catalog name is changed in the configuration just written. The block
            // matters: QSettings writes its pending changes at the latest when it is destroyed,
            // and the command must find them in the file.
            QSettings ini(config + u"/BRANEK/TAVO.ini"_s, QSettings::IniFormat);
            ini.setValue(u"Server/catalog"_s, server.catalog);
        }
        const CliResult made = runCli({u"init-db"_s, u"--server"_s}, {}, {environment});
        QVERIFY2(made.exitCode == 0, qPrintable(made.err));
        QVERIFY2(made.out.contains(u"서버에 데이터베이스를 만들었습니다: "_s + server.catalog), qPrintable(made.out));
        {
            // Opening the catalog under the exact name shows that the name was kept. The
            // connection must be closed again, because PostgreSQL does not drop a database that
            // still has users.
            QString error;
            QSqlDatabase db = TMdbDataModule::openServer(server, u"made-catalog"_s, &error);
            QVERIFY2(db.isOpen(), qPrintable(error));
            QVERIFY(tavo::missingTables(db).isEmpty());
            db.close();
        }
        QSqlDatabase::removeDatabase(u"made-catalog"_s);
        const CliResult again = runCli({u"init-db"_s, u"--server"_s}, {}, {environment});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(u"이미 테이블이 있습니다"_s), qPrintable(again.err));

        // A database cannot be dropped over a connection to itself, so the test connects to the
        // server's postgres catalog.
        ServerSettings admin = tavo::test::testServer();
        admin.catalog = u"postgres"_s;
        {
            QString error;
            QSqlDatabase db = TMdbDataModule::openServer(admin, u"drop-catalog"_s, &error);
            QSqlQuery drop(db);
            // Identifiers cannot be bound as parameters, so this name with its spaces and double
            // quotes must be quoted to form part of the statement.
            QVERIFY2(drop.exec(u"DROP DATABASE "_s + tavo::quotedIdentifier(server.catalog)),
                     qPrintable(drop.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"drop-catalog"_s);
    }

    void commandLineMistakesAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no source") << QStringList{u"--to-db"_s, u"b.db"_s};
        QTest::newRow("two sources") << QStringList{u"--from-db"_s, u"a.db"_s, u"--from-server"_s, u"--to-db"_s, u"b.db"_s};
        QTest::newRow("server to itself") << QStringList{u"--from-server"_s, u"--to-server"_s};
        // The two spellings name one file, so comparing the arguments as plain text would not
        // detect it.
        QTest::newRow("file to itself") << QStringList{u"--from-db"_s, u"a.db"_s, u"--to-db"_s, u"./a.db"_s};
    }
    void commandLineMistakesAreRefused()
    {
        QFETCH_GLOBAL(QString, engine);
        // These mistakes do not depend on the engine; running them for one is enough.
        if (engine != u"sqlite"_s)
            QSKIP("engine-independent");
        QFETCH(QStringList, args);
        // Calls runCli directly to pass the temporary directory, which transfer() leaves empty, so
        // that a b.db made by mistake would be found by the check below.
        QCOMPARE(runCli(QStringList{u"transfer"_s} + args, m_dir->path()).exitCode, 1);
        QVERIFY(!QFileInfo::exists(path(u"b.db"_s)));
    }
};

// Supplies main with a QCoreApplication and no GUI. The moc file included below is needed because
// the Q_OBJECT class is defined in a source file instead of a header.
QTEST_GUILESS_MAIN(TestTransfer)
#include "tst_transfer.moc"
