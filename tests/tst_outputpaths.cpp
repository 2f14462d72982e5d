// Outputs (workbooks, PDFs) replace only what is theirs: the database in use,
// the template, folders, pipes and sockets are refused by name, in the core
// writer and through every command that takes --out; a link to a regular
// file is written through.
#include "common/AtomicFile.h"
#include "common/OutputPath.h"
#include "support/Fixtures.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using tavo::OutputRefusal;

// Registers the enum as a meta type, through which addColumn and QFETCH store and check the
// refusal column.
Q_DECLARE_METATYPE(tavo::OutputRefusal)

namespace {

// Empty bytes stand both for an empty file and for one that cannot be opened.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held, and counts a short write as failure. The file is closed, and so
// flushed, on return.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A copy of the built template in folder, so that a fault replaces only the copy.
QString templateCopy(const QDir& folder)
{
    // The template is looked up relative to the command line program, in the Dbase folder beside
    // it.
    const QString built = QDir(QFileInfo(QString::fromUtf8(TAVO_CLI_PATH)).absolutePath())
                              .filePath(u"Dbase/Template.xlsx"_s);
    const QString copy = folder.filePath(u"Template.xlsx"_s);
    // The condition covers both calls: a copy already there is reused, because QFile::copy does
    // not overwrite. A second call for the same folder therefore gives the same path, which the
    // template case relies on.
    return QFile::exists(copy) || QFile::copy(built, copy) ? copy : QString();
}

// What lies at a path, to see that a refused output left it alone.
QString kindOf(const QString& path)
{
    const QFileInfo info(path);
    // Links are tested first because the checks below follow them. The recursion names what lies
    // at the end, such as "link to file", or "link to nothing" when the target is missing.
    if (info.isSymbolicLink())
        return u"link to "_s + kindOf(info.symLinkTarget());
    if (!info.exists())
        return u"nothing"_s;
    if (info.isDir())
        return u"folder"_s;
    // FIFOs and sockets exist but are neither folder nor regular file, so they end up as special.
    return info.isFile() ? u"file"_s : u"special"_s;
}

// The places an output may be asked to go, made in folder beside the
// database dbPath. Returns the path to write, or empty when the system
// cannot make the place (the case is then skipped).
QString makePlace(const QString& place, const QDir& folder, const QString& dbPath)
{
    // The common name for places made here. The database, its journal, the template and the bare
    // FIFO have paths of their own.
    const QString target = folder.filePath(u"target"_s);
    if (place == u"database"_s)
        return dbPath;
    if (place == u"link to the database"_s)
        return QFile::link(dbPath, target) ? target : QString();
    // Just the name is built; no journal is created.
    if (place == u"database journal"_s)
        return dbPath + u"-journal"_s;
    if (place == u"template"_s)
        return templateCopy(folder);
    if (place == u"folder"_s)
        return QDir().mkpath(target) ? target : QString();
    if (place == u"regular file"_s)
        return writeFile(target, "previous") ? target : QString();
    // Both steps must succeed. If the link cannot be made, the empty result skips the case
    // although real.bin was written.
    if (place == u"link to a regular file"_s)
        return writeFile(folder.filePath(u"real.bin"_s), "previous") &&
                       QFile::link(folder.filePath(u"real.bin"_s), target)
                   ? target
                   : QString();
    if (place == u"new file"_s)
        return target;
#ifdef Q_OS_UNIX
    // Qt's own link call makes symbolic links, so the hard link needs the system call. It fails
    // when database and folder lie on different file systems, and the case is then skipped.
    if (place == u"hard link to the database"_s)
        return ::link(QFile::encodeName(dbPath).constData(), QFile::encodeName(target).constData()) == 0
                   ? target
                   : QString();
    // Both cases need the pipe itself; the second then puts a symbolic link in front of it.
    if (place == u"FIFO"_s || place == u"link to a FIFO"_s) {
        const QString fifo = folder.filePath(u"fifo"_s);
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0)
            return {};
        if (place == u"FIFO"_s)
            return fifo;
        return QFile::link(fifo, target) ? target : QString();
    }
    if (place == u"socket"_s) {
        const QByteArray name = QFile::encodeName(target);
        // Zeroing the whole structure also ends the path copied in below, since memcpy brings no
        // terminator.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Equal length is refused as well, because the terminating zero needs a byte of its own.
        if (size_t(name.size()) >= sizeof address.sun_path)
            return {};
        memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding is what creates the socket file. It is not tried when the socket could not be
        // opened.
        const bool bound = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&address),
                                            sizeof address) == 0;
        if (s >= 0)
            ::close(s); // the socket file stays
        return bound ? target : QString();
    }
#endif
    // Reached for an unknown place and, where the Unix block is not compiled, for hard links,
    // FIFOs and sockets.
    return {};
}

} // namespace

// Both tests follow one pattern: make a place, note its kind and the bytes that must survive, try
// to write there, then compare. The first calls the check and the writer in this process; the
// second starts the command line program, so it sees exit codes and messages as a user would.
class TestOutputPaths : public QObject
{
    Q_OBJECT

private slots:
    // The core writer every output goes through, with the database open in
    // this process as the program and tavo-print have it.
    void writerRefusesWhatIsNotItsOwn_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<OutputRefusal>("refusal");
        QTest::newRow("the open database") << u"database"_s << OutputRefusal::OpenDatabase;
        QTest::newRow("the database through a symbolic link")
            << u"link to the database"_s << OutputRefusal::OpenDatabase;
        QTest::newRow("the database through a hard link")
            << u"hard link to the database"_s << OutputRefusal::OpenDatabase;
        // The refusal has to come from the name, as there is no file to inspect.
        QTest::newRow("the database's journal, not there yet")
            << u"database journal"_s << OutputRefusal::OpenDatabase;
        QTest::newRow("the template") << u"template"_s << OutputRefusal::Template;
        QTest::newRow("a folder") << u"folder"_s << OutputRefusal::Directory;
        QTest::newRow("a FIFO") << u"FIFO"_s << OutputRefusal::NotRegularFile;
        QTest::newRow("a link to a FIFO") << u"link to a FIFO"_s << OutputRefusal::NotRegularFile;
        QTest::newRow("a socket") << u"socket"_s << OutputRefusal::NotRegularFile;
        QTest::newRow("a regular file") << u"regular file"_s << OutputRefusal::None;
        QTest::newRow("a link to a regular file, written through")
            << u"link to a regular file"_s << OutputRefusal::None;
        QTest::newRow("a new file") << u"new file"_s << OutputRefusal::None;
    }
    void writerRefusesWhatIsNotItsOwn()
    {
        QFETCH(QString, place);
        QFETCH(OutputRefusal, refusal);
        // SQLite is fixed here, since the cases need a database that is a file with a path.
        tavo::test::ScratchDb scratch(u"sqlite"_s);
        QTemporaryDir dir;
        const QString path = makePlace(place, QDir(dir.path()), scratch.sqlitePath());
        if (path.isEmpty())
            QSKIP("this system cannot make the place");
        // Taken before the writer runs, because a refusal is judged by comparing with it.
        const QString kindBefore = kindOf(path);
        const QByteArray dbBefore = readFile(scratch.sqlitePath());
        // Every case needs the template's path for the check, not just the one that writes over
        // it. For that one, this returns the copy makePlace made.
        const QString templatePath = templateCopy(QDir(dir.path()));
        QVERIFY(!templatePath.isEmpty());

        // Asked before writing, so the place is still untouched. The writer then has to reach the
        // same verdict and message by itself.
        const tavo::OutputCheck check = tavo::checkOutputPath(path, templatePath);
        QCOMPARE(check.refusal, refusal);
        QString error;
        // The callback reports success when all three bytes were taken.
        const bool written = tavo::writeFileAtomically(
            path, [](QIODevice& device) { return device.write("new") == 3; }, &error,
            templatePath);
        QCOMPARE(written, refusal == OutputRefusal::None);
        if (refusal == OutputRefusal::None) {
            QCOMPARE(readFile(path), QByteArray("new"));
            // A link stays a link; its target holds the new file.
            QCOMPARE(kindOf(path), kindBefore == u"nothing"_s ? u"file"_s : kindBefore);
            return;
        }
        // The same wording from both routes means a caller may check early or let the writer
        // refuse.
        QCOMPARE(error, check.message);
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
        QCOMPARE(kindOf(path), kindBefore);
        QCOMPARE(readFile(scratch.sqlitePath()), dbBefore);
        // The refused attempt must not have cost this process its connection.
        QVERIFY(scratch.db().isOpen());
    }

    // Every command with --out refuses before it writes (exit 1, the reason
    // on stderr naming the path) and leaves the place as it was.
    void commandsRefuseWhatIsNotTheirs_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("export over the database")
            << u"export"_s << u"database"_s << 1 << u"사용 중인 데이터베이스"_s;
        QTest::newRow("report over the database through a link")
            << u"report"_s << u"link to the database"_s << 1 << u"사용 중인 데이터베이스"_s;
        QTest::newRow("book over the database through a hard link")
            << u"book"_s << u"hard link to the database"_s << 1 << u"사용 중인 데이터베이스"_s;
        QTest::newRow("export over its template")
            << u"export"_s << u"template"_s << 1 << u"엑셀 템플릿"_s;
        QTest::newRow("book into a folder") << u"book"_s << u"folder"_s << 1 << u"폴더"_s;
        QTest::newRow("report into a FIFO") << u"report"_s << u"FIFO"_s << 1 << u"일반 파일"_s;
        // The one row that succeeds. It shows that a link as such is no reason to refuse.
        QTest::newRow("export through a link to a regular file")
            << u"export"_s << u"link to a regular file"_s << 0 << QString();
    }
    void commandsRefuseWhatIsNotTheirs()
    {
        QFETCH(QString, command);
        QFETCH(QString, place);
        QFETCH(int, exitCode);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        // The database file lies in the test's own folder, so that a link to
        // it can be made beside it.
        const QString db = dir.filePath(u"TAVODB.db"_s);
        // Declared outside the block because its identifiers are needed after the scratch database
        // is gone.
        tavo::test::SampleFacility f;
        {
            tavo::test::ScratchDb scratch(u"sqlite"_s);
            f = tavo::test::insertSampleFacility(scratch.db());
            // Closed before copying, so that the copy is taken from a file this process no longer
            // has open.
            scratch.db().close();
            QVERIFY(QFile::copy(scratch.sqlitePath(), db));
        }
        const QString path = makePlace(place, QDir(dir.path()), db);
        if (path.isEmpty())
            QSKIP("this system cannot make the place");
        const QString kindBefore = kindOf(path);
        const QByteArray dbBefore = readFile(db);
        const QString templatePath = templateCopy(QDir(dir.path()));
        QVERIFY(!templatePath.isEmpty());
        const QByteArray templateBefore = readFile(templatePath);

        // Arguments shared by the three commands; what just one of them needs is added below.
        QStringList args{command, u"--facility"_s, QString::number(f.facilityId), u"--insp"_s,
                         QString::number(f.inspectionTimes.at(1)), u"--out"_s, path,
                         u"--db"_s, db};
        // The node is an individual member's identifier, which belongs with level 3.
        if (command == u"report"_s)
            args << u"--level"_s << u"3"_s << u"--node"_s
                 << QString::number(f.individualMembers.at(0));
        // Export is pointed at the copy, so that in the template case the output and the template
        // are the same file.
        if (command == u"export"_s)
            args << u"--template"_s << templatePath;
        const auto run = tavo::test::runCli(args);
        // On a wrong exit code the program's own error text becomes the failure message.
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
        // Database and template must be unchanged after success as well as after refusal.
        QCOMPARE(readFile(db), dbBefore);
        QCOMPARE(readFile(templatePath), templateBefore);
        if (exitCode == 0) {
            QCOMPARE(kindOf(path), kindBefore);
            // An .xlsx workbook is a ZIP archive, and those begin with PK. This also tells the new
            // file from the old text "previous".
            QVERIFY(readFile(path).startsWith("PK"));
            return;
        }
        QVERIFY2(run.err.contains(reason) && run.err.contains(QDir::toNativeSeparators(path)),
                 qPrintable(run.err));
        QCOMPARE(kindOf(path), kindBefore);
    }
};

// Runs with a core application and no windows, which is enough for file work and child processes.
QTEST_GUILESS_MAIN(TestOutputPaths)
#include "tst_outputpaths.moc"
