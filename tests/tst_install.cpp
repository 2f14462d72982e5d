/*
 * Tests what a user gets from an installation: where program files are found, how a first start
 * makes the data folder and its database, whether the manuals agree with the programs' help
 * output, and what the package holds and depends on. The earlier tests work in temporary folders
 * or on the build folder. The later ones pass through REQUIRE_PACKAGE, which has package() extract
 * or install a tree and list its files; the first caller does that work and the others share the
 * result. relation() reads that same shared state, so it must come after package(). The programs
 * run as separate processes and are judged by exit code, output and the files they leave.
 */
#include "app/UserDataFolder.h"
#include "common/ProgramFiles.h"
#include "db/DatabaseFile.h"
#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "db/Schema.h"
#include "db/SqlStatement.h"
#include "reference/InspTimes.h"
#include "support/TestDb.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;
using tavo::test::runCli;

namespace {

// Makes the missing parent folders first, so callers can name a deep path in an empty temporary
// folder. QVERIFY returns from this helper alone: on a failed open the test is marked failed, but
// the caller still runs on.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that cannot be opened reads as an empty array, the same as an empty file. Callers that
// compare contents before and after rely on the file being there.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opens the database through the program's own data module and counts the rows of FCLT_INFO. The
// result -1 means no connection or no row, which keeps a broken file apart from a valid database
// with 0 facilities.
int facilityCount(const QString& databasePath)
{
    TMdbDataModule module;
    module.setDatabasePath(databasePath);
    if (!module.Connect(0))
        return -1;
    tavo::SqlStatement q(module.sharedConnection(), u"SELECT COUNT(*) AS CNT FROM FCLT_INFO"_s);
    q.exec();
    const int count = q.next() ? q.intValue(u"CNT"_s) : -1;
    module.Disconnect(0);
    return count;
}

const QString defaultDatabase = TMdbDataModule::defaultDatabasePath();

using Run = tavo::test::ProcessResult;

// Installing and dpkg-deb may take a while on a busy machine.
Run run(const QString& program, const QStringList& args, const QString& workingDir = {},
        const QStringList& environment = {})
{
    return tavo::test::runProgram(program, args, workingDir, environment, 240000);
}

// The build passes these in. The one version value is compared with the --version output, the
// metainfo release and the manual page footers, so a place left behind at a version change fails
// its test.
const QString projectVersion = QStringLiteral(TAVO_PROJECT_VERSION);
const QString appId = QStringLiteral(TAVO_APP_ID);

// A manual page as plain text: troff's escaped hyphens and font changes
// taken out, so that "\-\-db" reads "--db".
QString manPageText(const QString& name)
{
    // With the markup gone, option names can be searched for as the help output prints them:
    // "\fB\-\-db\fR" first becomes "\fB--db\fR" and then "--db". A page that cannot be read gives
    // an empty text.
    QString page =
        QString::fromUtf8(readFile(QStringLiteral(TAVO_SOURCE_DIR "/docs/man/") + name));
    page.replace(u"\\-"_s, u"-"_s);
    page.remove(QRegularExpression(u"\\\\f[BIRP]"_s));
    return page;
}

// The fields of the binary package's stanza in debian/control, continuation
// lines joined.
QHash<QString, QString> controlFields(const QString& package)
{
    // A stanza starts at its "Package:" line and lasts until the next one; blank lines are skipped
    // and do not end it. An unknown package gives an empty hash.
    QHash<QString, QString> fields;
    const QString control = QString::fromUtf8(readFile(QStringLiteral(TAVO_SOURCE_DIR "/debian/control")));
    bool inside = false;
    QString last;
    for (const QString& line : control.split(u'\n')) {
        if (line.startsWith(u"Package:"_s))
            inside = line.mid(8).trimmed() == package;
        // The skip of blank lines also protects line.front() below, which needs a line with at
        // least one character.
        if (!inside || line.trimmed().isEmpty())
            continue;
        // A line that starts with white space continues the field named last, so its text is
        // joined to that value with one space.
        if (line.front().isSpace()) {
            fields[last] += u' ' + line.trimmed();
        } else {
            last = line.section(u':', 0, 0);
            // Taking everything from the first colon on keeps later colons in the value. "Depends:
            // ${shlibs:Depends}, a" gives "${shlibs:Depends}, a", which relation() needs whole to
            // find the variable.
            fields[last] = line.section(u':', 1).trimmed();
        }
    }
    return fields;
}

// The installed programs, helpers and modules, by their path in the package.
bool isProgramOrModule(const QString& file)
{
    // Decides which files are handed to dpkg-shlibdeps and readelf. A library must end in ".so"
    // exactly; a name such as "libx.so.1" counts only if it lies below usr/bin or usr/libexec.
    return file.startsWith(u"usr/bin/"_s) || file.startsWith(u"usr/libexec/"_s)
        || file.endsWith(u".so"_s);
}

// The package names of a relation field ("a (>= 1), b | c"), alternatives included.
QStringList relationNames(const QString& field)
{
    // The example splits into "a (>= 1)", "b" and "c"; cutting each at its first space drops the
    // version and leaves a, b, c. The second cut drops an architecture qualifier, so "a:any"
    // becomes "a". Trimming comes first because a leading space would make the first name empty,
    // and skipping empty parts tolerates the stray comma that a removed variable leaves.
    static const QRegularExpression separator(u"\\s*[,|]\\s*"_s);
    QStringList names;
    for (const QString& entry : field.trimmed().split(separator, Qt::SkipEmptyParts))
        names << entry.section(u' ', 0, 0).section(u':', 0, 0);
    return names;
}

// The lines of one section (".SH NAME" up to the next ".SH").
QStringList sectionLines(const QString& page, const QString& name)
{
    // The heading must match the name exactly and unquoted. ".SS" subheadings do not start with
    // ".SH " and so stay among the lines, which the test of the commands uses. A missing section
    // gives an empty list.
    QStringList lines;
    bool inside = false;
    for (const QString& line : page.split(u'\n')) {
        if (line.startsWith(u".SH "_s))
            inside = line.mid(4).trimmed() == name;
        else if (inside)
            lines << line;
    }
    return lines;
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot whose name ends in _data
// supplies the rows for the test of the same name. package() and relation() stand outside the
// slots section, so they are not run as tests.
class TestInstall : public QObject
{
    Q_OBJECT
private slots:
    void programFilesAreFoundBesideTheProgramThenInstalled_data();
    void programFilesAreFoundBesideTheProgramThenInstalled();
    void createdDatabaseFileIsCompleteOrAbsent();
    void firstStartMakesTheUserDataFolderWithTheDemonstrationDam();
    void laterStartsLeaveTheUserDataUntouched();
    void userDataFolderThatCannotBeMadeIsReported();
    void onlyADatabaseFileNamedRelativeIsPrepared_data();
    void onlyADatabaseFileNamedRelativeIsPrepared();
    void userDataFolderFollowsXdgDataHome();
    void manPageDescribesEveryCommandOptionAndExitCode();
    void programManPageDescribesEveryOption();
    void manualShowsThePicturesTheBuildDrew();
    void programsPrintTheirVersionWithoutADisplay_data();
    void programsPrintTheirVersionWithoutADisplay();

    void packageHoldsTheInstalledFiles_data();
    void packageHoldsTheInstalledFiles();
    void packageInstallsOnlyTheTwoPrograms();
    void packageDependsOnWhatTheProgramNeeds_data();
    void packageDependsOnWhatTheProgramNeeds();
    void everyProgramAndModuleNamesTheCLibrary();
    void installedIconsHaveTheirSizes();
    void installedCliWorksWithTheInstalledTemplate();
    void desktopEntryIsValidAndStartsInTheUserDataFolder();
    void metainfoIsValidAndNamesTheDesktopEntry();
    void manPagesAreInstalledWithTheVersion_data();
    void manPagesAreInstalledWithTheVersion();

private:
    // The installed files once: the Debian package named by TAVO_TEST_PACKAGE
    // (scripts/package.sh) extracted, or else this build installed into a
    // folder of the test's. False (with the reason kept) when that fails.
    bool package();
    // The package's relations (Depends, Recommends, Suggests) by field.
    QStringList relation(const QString& field);

    // Owns the tree below m_root and removes it when the test object is destroyed, so the
    // extracted files stay available to each package test.
    QTemporaryDir m_packageDir;
    QString m_deb; // empty when the build was installed instead
    QString m_root; // the installed tree
    QStringList m_files; // its files, relative to m_root
    // Empty means success, so it doubles as the stored result of package(). Each failure path puts
    // a text here.
    QString m_packageFailure;
    bool m_packageTried = false;
    // Names by field, kept because working out Depends can start dpkg-shlibdeps, and the
    // dependency test asks for it once or more in every row.
    QHash<QString, QStringList> m_relations;
};

// Each row says which of the two copies exists and which path must come back. The copy beside the
// program wins over the installed one, and with neither present the path beside the program is
// returned although no file is there.
void TestInstall::programFilesAreFoundBesideTheProgramThenInstalled_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("build folder") << true << false << u"bin/Help/Manual.pdf"_s;
    QTest::newRow("build folder first") << true << true << u"bin/Help/Manual.pdf"_s;
    QTest::newRow("installed") << false << true << u"share/tavo/Manual.pdf"_s;
    QTest::newRow("neither: where it was looked for") << false << false << u"bin/Help/Manual.pdf"_s;
}

// Builds a small prefix with bin and, as the row asks, the file below bin/Help or share/tavo. The
// lookup gets the bin folder explicitly, so the result does not depend on where the test program
// itself lies.
void TestInstall::programFilesAreFoundBesideTheProgramThenInstalled()
{
    QFETCH(bool, beside);
    QFETCH(bool, installed);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    const QDir root(prefix.path());
    root.mkpath(u"bin"_s);
    if (beside)
        writeFile(root.filePath(u"bin/Help/Manual.pdf"_s), "pdf");
    if (installed)
        writeFile(root.filePath(u"share/tavo/Manual.pdf"_s), "pdf");
    const QString found =
        tavo::programFile(u"Help/Manual.pdf"_s, u"Manual.pdf"_s, root.filePath(u"bin"_s));
    // Both sides are cleaned so that a path reached by way of ".." equals the direct one:
    // "bin/../share/tavo/Manual.pdf" and "share/tavo/Manual.pdf" name the same file.
    QCOMPARE(QDir::cleanPath(found), QDir::cleanPath(root.filePath(expected)));
}

// Uses one path for three calls in a row: a filling step that fails, a plain creation, and a
// creation over an existing file. The order matters, since the second call also proves that the
// failure left nothing in the way, and the third needs the file made by the second.
void TestInstall::createdDatabaseFileIsCompleteOrAbsent()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"new/Dbase/TAVODB.db"_s);
    QString error;
    // The callback inserts a row before it throws, so the failure comes when the new database
    // already has content. The text of the exception must arrive in error.
    const bool created = tavo::createDatabaseFile(path, error, [](const QSqlDatabase& db) {
        tavo::SqlStatement(db, u"INSERT INTO FCLT_INFO (FCLT_ID) VALUES (1)"_s).exec();
        throw tavo::DbError(u"filling failed"_s);
    });
    QVERIFY(!created);
    QCOMPARE(error, u"filling failed"_s);
    // The folder may remain, but no file may: neither a half-filled database nor a working file
    // beside it.
    QCOMPARE(QDir(dir.filePath(u"new/Dbase"_s)).entryList(QDir::Files), QStringList());

    QVERIFY2(tavo::createDatabaseFile(path, error), qPrintable(error));
    QCOMPARE(facilityCount(path), 0);
    QCOMPARE(QDir(dir.filePath(u"new/Dbase"_s)).entryList(QDir::Files),
             QStringList{u"TAVODB.db"_s});

    // An existing database must be refused with its path in the message, and the byte comparison
    // shows that the refused call did not write to it.
    const QByteArray before = readFile(path);
    QVERIFY(!tavo::createDatabaseFile(path, error));
    QVERIFY(error.contains(path));
    QCOMPARE(readFile(path), before);
}

// Starts from a path whose parent folders do not exist either. A count of 1 tells the
// demonstration dam from the 0 of a bare schema, and the message for the user must show the folder
// in the platform's own notation.
void TestInstall::firstStartMakesTheUserDataFolderWithTheDemonstrationDam()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"home/.local/share/TAVO"_s);
    const tavo::UserDataStart start = tavo::prepareUserDataFolder(folder, defaultDatabase);
    QVERIFY2(start.ok(), qPrintable(start.error));
    QVERIFY(start.createdDatabase);
    QCOMPARE(start.folder, QDir::cleanPath(folder));
    QCOMPARE(facilityCount(QDir(folder).filePath(u"Dbase/TAVODB.db"_s)), 1);
    QVERIFY(tavo::userDataCreatedMessage(start.folder, defaultDatabase)
                .contains(QDir::toNativeSeparators(folder)));
}

// Compares whole file contents, not row counts, so a database rewritten with the same rows would
// be noticed too.
void TestInstall::laterStartsLeaveTheUserDataUntouched()
{
    QTemporaryDir dir;
    const QString database = dir.filePath(u"Dbase/TAVODB.db"_s);
    QVERIFY(tavo::prepareUserDataFolder(dir.path(), defaultDatabase).createdDatabase);
    const QByteArray before = readFile(database);
    const tavo::UserDataStart again = tavo::prepareUserDataFolder(dir.path(), defaultDatabase);
    QVERIFY2(again.ok(), qPrintable(again.error));
    QVERIFY(!again.createdDatabase);
    QCOMPARE(readFile(database), before);

    // Even a file that is no database is the user's and stays as it is; the
    // program's connection then says it cannot open it.
    writeFile(database, "not a database");
    const tavo::UserDataStart third = tavo::prepareUserDataFolder(dir.path(), defaultDatabase);
    QVERIFY(third.ok() && !third.createdDatabase);
    QCOMPARE(readFile(database), QByteArray("not a database"));
}

// A plain file stands where a folder is needed, so making the folder fails whatever rights the
// user has. A read-only folder would not stop root, and the test could then pass or fail depending
// on who runs it.
void TestInstall::userDataFolderThatCannotBeMadeIsReported()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(u"occupied"_s), "a file where the folder should be");
    const tavo::UserDataStart start =
        tavo::prepareUserDataFolder(dir.filePath(u"occupied/TAVO"_s), defaultDatabase);
    QVERIFY(!start.ok());
    QVERIFY(!start.createdDatabase);
    QVERIFY(tavo::userDataFailedMessage(start).contains(start.error));

    // A Dbase that is a file: the database cannot be made, and nothing else is.
    writeFile(dir.filePath(u"data/Dbase"_s), "a file where the folder should be");
    const tavo::UserDataStart blocked =
        tavo::prepareUserDataFolder(dir.filePath(u"data"_s), defaultDatabase);
    // The listing covers files and folders, so it shows that the failed start left the blocking
    // file alone and added nothing beside it.
    QVERIFY(!blocked.ok());
    QCOMPARE(QDir(dir.filePath(u"data"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"Dbase"_s});
}

// An empty third column means that no database is prepared. A relative file name comes back
// unchanged, while a full path or a server gives the empty text.
void TestInstall::onlyADatabaseFileNamedRelativeIsPrepared_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("filePath");
    QTest::addColumn<QString>("prepared");
    QTest::newRow("default file") << 0 << defaultDatabase << defaultDatabase;
    QTest::newRow("other relative file") << 0 << u"data/dam.db"_s << u"data/dam.db"_s;
    // rootPath() makes the name absolute on the platform at hand, for example "/data/dam.db" on
    // Unix.
    QTest::newRow("file named in full") << 0 << QDir::rootPath() + u"data/dam.db"_s << QString();
    // Has the same file path as the first row and differs in the kind alone, so the choice of a
    // server must outweigh the file name.
    QTest::newRow("server") << 1 << defaultDatabase << QString();
}

void TestInstall::onlyADatabaseFileNamedRelativeIsPrepared()
{
    QFETCH(int, kind);
    QFETCH(QString, filePath);
    QFETCH(QString, prepared);
    tavo::DatabaseChoice choice;
    choice.kind = kind;
    choice.filePath = filePath;
    QCOMPARE(tavo::databaseToPrepare(choice), prepared);

    // Without a database to prepare the folder is made and left empty.
    if (prepared.isEmpty()) {
        QTemporaryDir dir;
        const tavo::UserDataStart start =
            tavo::prepareUserDataFolder(dir.filePath(u"TAVO"_s), prepared);
        QVERIFY(start.ok() && !start.createdDatabase);
        QVERIFY(QDir(dir.filePath(u"TAVO"_s)).isEmpty());
    }
}

// Compares only after the variable is restored, because a failed QCOMPARE returns at once and
// would leave later tests with the temporary folder. A variable that was unset comes back empty,
// which the XDG base directory rules treat the same way.
void TestInstall::userDataFolderFollowsXdgDataHome()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    QTemporaryDir dir;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit());
    const QString folder = tavo::userDataFolder();
    qputenv("XDG_DATA_HOME", previous);
    QCOMPARE(folder, QDir(dir.path()).filePath(u"TAVO"_s));
#else
    QSKIP("XDG_DATA_HOME names the data folder on free desktops only");
#endif
}

// Takes the program's own help output as the reference and looks up its commands, options and exit
// codes in the manual page, so a change to the command line fails here until the page follows.
void TestInstall::manPageDescribesEveryCommandOptionAndExitCode()
{
    const auto help = runCli({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    const QString page = manPageText(u"tavo-cli.1"_s);
    QVERIFY(!page.isEmpty());

    QStringList commands;
    // Exactly two spaces and then a word mark a command in the help text. A line indented by three
    // or more does not match, because its third character is a space.
    static const QRegularExpression commandLine(u"^  (\\S+)"_s,
                                                QRegularExpression::MultilineOption);
    for (auto it = commandLine.globalMatch(help.out); it.hasNext();)
        commands << it.next().captured(1);
    // Guards the comparison below: if the help layout changed and nothing matched, two empty lists
    // would otherwise agree.
    QVERIFY2(commands.size() >= 6, qPrintable(help.out));
    QStringList documented;
    for (const QString& line : sectionLines(page, u"COMMANDS"_s)) {
        if (line.startsWith(u".SS "_s))
            documented << line.mid(4).trimmed();
    }
    // Each command in a section of its own, and no section for a command that is gone.
    documented.sort();
    // Both lists are sorted because the page may present the commands in another order than the
    // help does.
    commands.sort();
    QCOMPARE(documented, commands);

    static const QRegularExpression option(u"--[a-z][a-z-]*"_s);
    for (auto it = option.globalMatch(help.out); it.hasNext();) {
        const QString name = it.next().captured();
        QVERIFY2(page.contains(name), qPrintable(u"the manual page lacks %1"_s.arg(name)));
    }

    // The codes must follow "Exit codes:" on the same line, each as a number, a space and a word.
    // From "0 done, 1 failed" the pattern below takes 0 and 1.
    static const QRegularExpression exitCodes(u"Exit codes:(.*)$"_s,
                                              QRegularExpression::MultilineOption);
    const QString codes = exitCodes.match(help.out).captured(1);
    const QStringList exitSection = sectionLines(page, u"EXIT STATUS"_s);
    static const QRegularExpression code(u"(\\d+) \\w+"_s);
    int seen = 0;
    for (auto it = code.globalMatch(codes); it.hasNext(); ++seen) {
        const QString number = it.next().captured(1);
        // contains() on a list compares whole lines, so exit code 1 needs a line that is exactly
        // ".B 1" and is not satisfied by ".B 10".
        QVERIFY2(exitSection.contains(u".B "_s + number),
                 qPrintable(u"the manual page lacks exit status %1"_s.arg(number)));
    }
    QVERIFY2(seen >= 3, qPrintable(help.out));
}

// Every picture the manual names was drawn by the build, and the printable
// manual carries each of them.
void TestInstall::manualShowsThePicturesTheBuildDrew()
{
    const QDir help(QStringLiteral(TAVO_BUILD_DIR "/bin/Help"));
    QFile markdown(help.filePath(u"Manual.md"_s));
    QVERIFY(markdown.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(markdown.readAll());
    QStringList named;
    // Takes the target out of a Markdown picture: "![Main window](images/main.png)" gives
    // "images/main.png". The targets are then resolved against the Help folder, where the manual
    // itself lies.
    static const QRegularExpression picture(u"!\\[[^\\]]*\\]\\(([^)]+)\\)"_s);
    for (const QRegularExpressionMatch& m : picture.globalMatch(text))
        named << m.captured(1);
    // The windows the manual describes, one picture each at least.
    QVERIFY2(named.size() >= 15, qPrintable(named.join(u' ')));
    for (const QString& path : named) {
        const QImage image(help.filePath(path));
        // A file that is missing or cannot be decoded gives a null image. The width limit also
        // rejects a picture that was written but is too small to show a window.
        QVERIFY2(!image.isNull() && image.width() >= 100, qPrintable(path));
    }

    // The Markdown and picture checks above run in any case; without the tool only the look into
    // the PDF is skipped.
    if (QStandardPaths::findExecutable(u"pdfimages"_s).isEmpty())
        QSKIP("pdfimages (poppler-utils) is not installed");
    QProcess list;
    list.start(u"pdfimages"_s, {u"-list"_s, help.filePath(u"Manual.pdf"_s)});
    QVERIFY(list.waitForFinished(60000));
    QCOMPARE(list.exitCode(), 0);
    // Two heading lines, then one line per image drawn.
    const QStringList lines =
        QString::fromUtf8(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // With 15 pictures named, 17 non-empty lines are expected. pdfimages lists a soft mask as a
    // row of its own, so a picture embedded with transparency would upset the count.
    QCOMPARE(lines.size() - 2, int(named.size()));
}

// Stricter than the test for tavo-cli in where it looks: an option must appear in the OPTIONS
// section, not just somewhere on the page. The count at the end keeps an empty or changed help
// output from passing.
void TestInstall::programManPageDescribesEveryOption()
{
    const Run help = run(QStringLiteral(TAVO_PROGRAM_PATH), {u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    const QString page = manPageText(u"tavo.1"_s);
    const QStringList options = sectionLines(page, u"OPTIONS"_s);
    static const QRegularExpression option(u"--[a-z][a-z-]*"_s);
    int seen = 0;
    for (auto it = option.globalMatch(help.out); it.hasNext(); ++seen) {
        const QString name = it.next().captured();
        QVERIFY2(options.join(u'\n').contains(name),
                 qPrintable(u"the manual page lacks %1"_s.arg(name)));
    }
    QVERIFY2(seen >= 5, qPrintable(help.out));
}

void TestInstall::programsPrintTheirVersionWithoutADisplay_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::newRow("tavo") << QStringLiteral(TAVO_PROGRAM_PATH) << u"tavo"_s;
    QTest::newRow("tavo-cli") << QStringLiteral(TAVO_CLI_PATH) << u"tavo-cli"_s;
}

void TestInstall::programsPrintTheirVersionWithoutADisplay()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    // The X11 plugin without a display to go to: a program that made its
    // window system connection first would end in Qt's platform error.
    const Run version = run(program, {u"--version"_s}, {},
                            {u"QT_QPA_PLATFORM=xcb"_s, u"DISPLAY="_s, u"WAYLAND_DISPLAY="_s});
    // Error output is compared first, so that a failure shows the program's own message instead of
    // a bare exit code.
    QCOMPARE(version.err, QString());
    QCOMPARE(version.exitCode, 0);
    // The whole output must be one line of name and version, such as "tavo 0.1" with its line end,
    // so nothing else may be printed to standard output.
    QCOMPARE(version.out, name + u' ' + projectVersion + u'\n');
}

bool TestInstall::package()
{
    // A failed attempt is not repeated: later callers get the stored reason at once, without
    // another run of a slow tool.
    if (m_packageTried)
        return m_packageFailure.isEmpty();
    m_packageTried = true;
    const auto fail = [this](const QString& why) {
        m_packageFailure = why;
        return false;
    };
    // Both branches below fill this folder with the same layout, starting at usr, so the tests can
    // use paths like usr/bin/tavo without knowing where the tree came from.
    m_root = m_packageDir.filePath(u"root"_s);
    m_deb = qEnvironmentVariable("TAVO_TEST_PACKAGE");
    if (!m_deb.isEmpty()) {
        const Run extract = run(u"dpkg-deb"_s, {u"-x"_s, m_deb, m_root});
        if (extract.exitCode != 0)
            return fail(u"dpkg-deb -x %1: %2"_s.arg(m_deb, extract.err));
    } else {
        // What the package's build installs into its tree, the same rules.
        const Run install =
            run(QStringLiteral(TAVO_CMAKE),
                {u"--install"_s, QStringLiteral(TAVO_BUILD_DIR), u"--prefix"_s, u"/usr"_s},
                {}, {u"DESTDIR="_s + m_root});
        if (install.exitCode != 0)
            return fail(u"cmake --install failed:\n"_s + install.out + install.err);
    }
    // QDir::System adds links whose target is absent, which QDir::Files alone passes over. An
    // absolute link in a package can be such a link while the tree is merely extracted.
    QDirIterator it(m_root, QDir::Files | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        m_files << QDir(m_root).relativeFilePath(it.next());
    // The iterator promises no order; sorting makes the lists shown in failure messages readable
    // and the same from run to run.
    m_files.sort();
    return true;
}

// Needs package() to have succeeded, since it reads m_deb, m_root and m_files. A built package is
// asked for its final field; for an installed build the field comes from debian/control with its
// variables filled in here. A field that is absent gives an empty list.
QStringList TestInstall::relation(const QString& field)
{
    if (m_relations.contains(field))
        return m_relations.value(field);
    QString value;
    if (!m_deb.isEmpty()) {
        value = run(u"dpkg-deb"_s, {u"-f"_s, m_deb, field}).out;
    } else {
        value = controlFields(u"tavo"_s).value(field);
        // debhelper fills this variable while a package is built. Here it has no value, and left
        // in place it would be taken for a package name.
        value.remove(u"${misc:Depends}"_s);
        if (value.contains(u"${shlibs:Depends}"_s)) {
            // The libraries the programs and the module link, as the
            // package's build finds them.
            QStringList args{u"-O"_s};
            for (const QString& file : std::as_const(m_files)) {
                if (isProgramOrModule(file))
                    args << u"-e"_s + QDir(m_root).filePath(file);
            }
            // dpkg-shlibdeps reads debian/control relative to its working folder, hence the source
            // folder. With -O it prints the result instead of writing a file, and each -e names
            // one binary to examine.
            const Run shlibs =
                run(u"dpkg-shlibdeps"_s, args, QStringLiteral(TAVO_SOURCE_DIR));
            // This method returns a list, so it cannot use QVERIFY. It warns and goes on; the
            // names of the linked libraries are then missing and the rows that ask for them fail,
            // with the warning as the explanation.
            if (shlibs.exitCode != 0)
                qWarning("dpkg-shlibdeps: %s", qPrintable(shlibs.err));
            // The printed line has the form "shlibs:Depends=a (>= 1), b". The part after the
            // equals sign takes the variable's place, and the other entries of the field stay
            // around it.
            value.replace(u"${shlibs:Depends}"_s,
                          shlibs.out.trimmed().section(u"shlibs:Depends="_s, 1));
        }
    }
    m_relations.insert(field, relationNames(value));
    return m_relations.value(field);
}

// A macro and not a function, because QFAIL returns from the function it stands in: the test
// itself must end here, not a helper. The do-while makes it a single statement that takes a
// semicolon.
#define REQUIRE_PACKAGE()                                                                          \
    do {                                                                                           \
        if (!package())                                                                            \
            QFAIL(qPrintable(m_packageFailure));                                                   \
    } while (false)

// The column holds a regular expression, so fixed paths are escaped to keep their dots literal.
// The chart module's row leaves one folder level optional and accepts both usr/lib/tavo and
// usr/lib/x86_64-linux-gnu/tavo.
void TestInstall::packageHoldsTheInstalledFiles_data()
{
    QTest::addColumn<QString>("path");
    for (const QString& path :
         {u"usr/bin/tavo"_s, u"usr/bin/tavo-cli"_s, u"usr/share/tavo/Template.xlsx"_s,
          u"usr/share/tavo/Manual.pdf"_s, u"usr/share/tavo/Manual.md"_s,
          u"usr/share/tavo/images/workspace-step1.png"_s,
          u"usr/share/applications/"_s + appId + u".desktop"_s,
          u"usr/share/metainfo/"_s + appId + u".metainfo.xml"_s,
          u"usr/share/icons/hicolor/16x16/apps/tavo.png"_s,
          u"usr/share/icons/hicolor/48x48/apps/tavo.png"_s,
          u"usr/share/icons/hicolor/256x256/apps/tavo.png"_s, u"usr/libexec/tavo/tavo-print"_s})
        QTest::newRow(qPrintable(path)) << QRegularExpression::escape(path);
    // The package's build puts libraries below the architecture's folder.
    QTest::newRow("chart module") << u"usr/lib/([a-z0-9_-]+/)?tavo/tavo-historychart\\.so"_s;
}

void TestInstall::packageHoldsTheInstalledFiles()
{
    QFETCH(QString, path);
    REQUIRE_PACKAGE();
    // The pattern must cover the whole path; unanchored, usr/bin/tavo would also find
    // usr/bin/tavo-cli and the count would be 2 instead of 1.
    const QStringList found =
        m_files.filter(QRegularExpression(QRegularExpression::anchoredPattern(path)));
    QVERIFY2(found.size() == 1, qPrintable(m_files.join(u'\n')));
    QVERIFY(QFileInfo(QDir(m_root).filePath(found.first())).size() > 0);
}

void TestInstall::packageInstallsOnlyTheTwoPrograms()
{
    REQUIRE_PACKAGE();
    // No tests, benchmarks or build tools.
    QCOMPARE(QDir(QDir(m_root).filePath(u"usr/bin"_s)).entryList(QDir::Files),
             (QStringList{u"tavo"_s, u"tavo-cli"_s}));
}

void TestInstall::packageDependsOnWhatTheProgramNeeds_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("dependency");
    // Linked libraries, found by dpkg-shlibdeps.
    QTest::newRow("widgets") << u"Depends"_s << u"libqt6widgets6"_s;
    QTest::newRow("sql") << u"Depends"_s << u"libqt6sql6"_s;
    QTest::newRow("print support") << u"Depends"_s << u"libqt6printsupport6"_s;
    QTest::newRow("pugixml") << u"Depends"_s << u"libpugixml1v5"_s;
    QTest::newRow("charts, by the history module") << u"Depends"_s << u"libqt6charts6"_s;
    // Loaded at run time, listed: what the program cannot start or work without.
    QTest::newRow("libzip") << u"Depends"_s << u"libzip4"_s;
    QTest::newRow("sqlite driver") << u"Depends"_s << u"libqt6sql6-sqlite"_s;
    QTest::newRow("window system") << u"Depends"_s << u"qt6-qpa-plugins"_s;
    QTest::newRow("Korean fonts") << u"Depends"_s << u"fonts-nanum"_s;
    // What most installations want, but the program starts without: the
    // server's driver (the file is the default), the Korean texts of Qt's
    // standard dialogs, the desktop's opener.
    QTest::newRow("postgresql driver") << u"Recommends"_s << u"libqt6sql6-psql"_s;
    QTest::newRow("Korean translations") << u"Recommends"_s << u"qt6-translations-l10n"_s;
    QTest::newRow("opener") << u"Recommends"_s << u"xdg-utils"_s;
    QTest::newRow("spreadsheet") << u"Suggests"_s << u"libreoffice-calc"_s;
    QTest::newRow("PDF viewer") << u"Suggests"_s << u"pdf-viewer"_s;
}

// A name offered as an alternative after "|" counts as present, because relationNames() keeps
// alternatives. For Recommends and Suggests the name must also be absent from Depends, so that an
// optional package does not become a forced one.
void TestInstall::packageDependsOnWhatTheProgramNeeds()
{
    QFETCH(QString, field);
    QFETCH(QString, dependency);
    REQUIRE_PACKAGE();
    QVERIFY2(relation(field).contains(dependency), qPrintable(relation(field).join(u", "_s)));
    if (field != u"Depends"_s)
        QVERIFY2(!relation(u"Depends"_s).contains(dependency),
                 qPrintable(relation(u"Depends"_s).join(u", "_s)));
}

void TestInstall::everyProgramAndModuleNamesTheCLibrary()
{
    REQUIRE_PACKAGE();
    int seen = 0;
    for (const QString& file : std::as_const(m_files)) {
        if (!isProgramOrModule(file))
            continue;
        ++seen;
        // readelf -d prints the dynamic section, in which each library the file needs directly has
        // a line of its own. A library reached merely through another one is not listed there.
        const Run dynamic = run(u"readelf"_s, {u"-d"_s, QDir(m_root).filePath(file)});
        QCOMPARE(dynamic.exitCode, 0);
        QVERIFY2(dynamic.out.contains(u"Shared library: [libc.so.6]"_s),
                 qPrintable(file + u":\n"_s + dynamic.out));
    }
    QVERIFY(seen >= 4); // tavo, tavo-cli, tavo-print and the chart module
}

void TestInstall::installedIconsHaveTheirSizes()
{
    REQUIRE_PACKAGE();
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage icon(
            QDir(m_root).filePath(u"usr/share/icons/hicolor/%1x%1/apps/tavo.png"_s.arg(size)));
        // An icon that is missing or unreadable has the size 0 by 0 and fails here, before a pixel
        // is asked for. For size 16 the pixel tested next is at 8, 8.
        QCOMPARE(icon.size(), QSize(size, size));
        // Drawn, not empty: the tile's middle is opaque.
        QCOMPARE(icon.pixelColor(size / 2, size / 2).alpha(), 255);
    }
}

// Walks through a whole evaluation with the installed command line program: make the database, add
// the demonstration dam, run the batch steps, then export the workbook and the book. Each call
// builds on what the earlier ones stored in the working folder, so the order cannot be changed.
void TestInstall::installedCliWorksWithTheInstalledTemplate()
{
    REQUIRE_PACKAGE();
    const QString cli = QDir(m_root).filePath(u"usr/bin/tavo-cli"_s);
    // A working folder of its own: no template there, so only the installed
    // one can serve the export.
    QTemporaryDir work;
    // Runs each command in the same working folder and prints its error output on failure, since
    // the comparisons that follow would show just the exit code.
    const auto step = [&](const QStringList& args) {
        const Run result = run(cli, args, work.path());
        if (result.exitCode != 0)
            qWarning("%s: %s", qPrintable(args.join(u' ')), qPrintable(result.err));
        return result;
    };
    QCOMPARE(step({u"init-db"_s}).exitCode, 0);
    const Run demo = step({u"demo"_s});
    QCOMPARE(demo.exitCode, 0);
    // The demo command prints the identifier of the dam it made, which the later commands take as
    // --facility.
    const QString facility = demo.out.trimmed();

    QString insp;
    {
        // The block closes this test's own connection before the next command opens the same
        // database from another process.
        TMdbDataModule module;
        module.setDatabasePath(QDir(work.path()).filePath(u"Dbase/TAVODB.db"_s));
        QVERIFY(module.Connect(0));
        const auto times = tavo::loadInspectionTimes(module.sharedConnection(), facility.toInt());
        QVERIFY(!times.empty());
        insp = QString::number(times.back().id);
        module.Disconnect(0);
    }
    // Step 4 waits for the step-3 pages to be saved by hand; 2 and 3 run alone.
    for (const char* number : {"2", "3"}) {
        QCOMPARE(step({u"batch"_s, u"--facility"_s, facility, u"--insp"_s, insp, u"--step"_s,
                       QString::fromUtf8(number)})
                     .exitCode,
                 0);
    }
    const QString workbook = QDir(work.path()).filePath(u"evaluation.xlsx"_s);
    const Run exported =
        step({u"export"_s, u"--facility"_s, facility, u"--insp"_s, insp, u"--out"_s, workbook});
    QCOMPARE(exported.exitCode, 0);
    QCOMPARE(exported.out.trimmed(), QDir::toNativeSeparators(workbook));
    // An xlsx workbook is a zip archive, which begins with the letters PK.
    QVERIFY(readFile(workbook).startsWith("PK"));
    // The export must read the template from its installed place and not leave a copy of it in the
    // user's folder.
    QVERIFY(!QFileInfo::exists(QDir(work.path()).filePath(u"Dbase/Template.xlsx"_s)));

    // The pages are drawn by the installed helper, which tavo-cli finds
    // from its own folder.
    const QString book = QDir(work.path()).filePath(u"book.pdf"_s);
    const Run printed =
        step({u"book"_s, u"--facility"_s, facility, u"--insp"_s, insp, u"--out"_s, book});
    QCOMPARE(printed.exitCode, 0);
    QVERIFY(readFile(book).startsWith("%PDF"));
}

void TestInstall::desktopEntryIsValidAndStartsInTheUserDataFolder()
{
    REQUIRE_PACKAGE();
    const QString entry =
        QDir(m_root).filePath(u"usr/share/applications/"_s + appId + u".desktop"_s);
    // Unlike the missing pdfimages, a missing validator is a failure, so the check of the entry
    // cannot drop out unnoticed.
    if (QStandardPaths::findExecutable(u"desktop-file-validate"_s).isEmpty())
        QFAIL("desktop-file-validate is missing (package desktop-file-utils)");
    const Run validate = run(u"desktop-file-validate"_s, {entry});
    // The validator can print warnings and still exit with 0, so its output must be empty as well.
    QVERIFY2(validate.exitCode == 0 && validate.out.trimmed().isEmpty(),
             qPrintable(validate.out + validate.err));

    const QString text = QString::fromUtf8(readFile(entry));
    // English by default, Korean for Korean desktops.
    for (const QString& line : {u"Name=Dam Condition Evaluation"_s, u"Name[ko]=댐 상태평가"_s,
                                u"GenericName="_s, u"GenericName[ko]="_s, u"Comment[ko]="_s})
        QVERIFY2(text.contains(u'\n' + line), qPrintable(line));
    QVERIFY(text.contains(u"\nIcon=tavo\n"_s));
    static const QRegularExpression execLine(u"^Exec=(.*)$"_s, QRegularExpression::MultilineOption);
    QStringList command = execLine.match(text).captured(1).split(u' ', Qt::SkipEmptyParts);
    QVERIFY(!command.isEmpty());
    QCOMPARE(command.first(), u"tavo"_s);

    // The entry's command, run from the package with a fresh home: its first
    // start makes the data folder and the database before the window shows.
    QTemporaryDir home;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Data and settings go to folders below the temporary home, so the user's own are neither read
    // nor changed, and the start is a first start.
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.path());
    // start() takes the argument list by reference, so it sees the list after takeFirst() has
    // removed the program name, whichever argument is evaluated first.
    program.start(QDir(m_root).filePath(u"usr/bin/"_s + command.takeFirst()), command);
    QVERIFY(program.waitForStarted());
    const QString database = home.filePath(u"data/TAVO/Dbase/TAVODB.db"_s);
    // Waits for the database or for the program's end, so a crash at the start is reported at once
    // and not after the full minute.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(database) || program.state() == QProcess::NotRunning,
                             60000);
    // Read before kill(), after which the program would count as not running in either case.
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished();
    QVERIFY2(running, program.readAllStandardError().constData());
    // The program is killed soon after the file appears, so a count of 1 also needs the database
    // to be complete by the time it carries its final name.
    QCOMPARE(facilityCount(database), 1);
    // The program was started with the home as its working folder; a Dbase there would mean that
    // the relative path was resolved against it instead of the data folder.
    QVERIFY(!QFileInfo::exists(home.filePath(u"Dbase"_s)));
}

void TestInstall::metainfoIsValidAndNamesTheDesktopEntry()
{
    REQUIRE_PACKAGE();
    const QString path =
        QDir(m_root).filePath(u"usr/share/metainfo/"_s + appId + u".metainfo.xml"_s);
    if (QStandardPaths::findExecutable(u"appstreamcli"_s).isEmpty())
        QFAIL("appstreamcli is missing (package appstream)");
    const Run validate = run(u"appstreamcli"_s, {u"validate"_s, u"--no-net"_s, path});
    QVERIFY2(validate.exitCode == 0, qPrintable(validate.out + validate.err));

    // The component, its desktop entry and its release as installed.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString id, launchable, release, releaseDate, koreanSummary;
    // Later elements overwrite earlier ones, so if the file lists several releases, the last one
    // in it is what gets compared with the project's version.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == u"id"_s)
            id = xml.readElementText();
        else if (name == u"launchable"_s)
            launchable = xml.readElementText();
        else if (name == u"summary"_s && xml.attributes().value(u"xml:lang"_s) == u"ko"_s)
            koreanSummary = xml.readElementText();
        else if (name == u"release"_s) {
            release = xml.attributes().value(u"version"_s).toString();
            releaseDate = xml.attributes().value(u"date"_s).toString();
        }
    }
    // The loop also ends at a parse error, because atEnd() is true then. Without this check a
    // broken file would show up as a puzzling mismatch of values.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(id, appId);
    QCOMPARE(launchable, appId + u".desktop"_s);
    // The entry named in the metainfo must exist in the installed tree too, not merely have the
    // expected name.
    QVERIFY(m_files.contains(u"usr/share/applications/"_s + launchable));
    QVERIFY(!koreanSummary.isEmpty());
    QCOMPARE(release, projectVersion);
    QVERIFY2(QDate::fromString(releaseDate, Qt::ISODate).isValid(), qPrintable(releaseDate));
}

void TestInstall::manPagesAreInstalledWithTheVersion_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("tavo") << u"tavo.1"_s;
    QTest::newRow("tavo-cli") << u"tavo-cli.1"_s;
}

void TestInstall::manPagesAreInstalledWithTheVersion()
{
    QFETCH(QString, page);
    REQUIRE_PACKAGE();
    // The package's build compresses manual pages; an install does not.
    const QString path = u"usr/share/man/man1/"_s + page + (m_deb.isEmpty() ? u""_s : u".gz"_s);
    QVERIFY2(m_files.contains(path), qPrintable(m_files.join(u'\n')));
    // With -l, man formats the given file, compressed or not, instead of searching the system's
    // pages. The fixed width and locale keep the footer the same on every machine.
    const Run text = run(u"man"_s, {u"--warnings"_s, u"-E"_s, u"UTF-8"_s, u"-l"_s,
                                    QDir(m_root).filePath(path)},
                         {}, {u"MANWIDTH=80"_s, u"LC_ALL=C.UTF-8"_s});
    QCOMPARE(text.exitCode, 0);
    // man's own warnings (bad requests, unknown escapes) would show here.
    QCOMPARE(text.err, QString());
    // The footer carries the version and the date: "TAVO 0.1   2026-12-16   TAVO(1)".
    static const QRegularExpression footer(u"^TAVO (\\S+)\\s+(\\d{4}-\\d{2}-\\d{2})\\s"_s,
                                           QRegularExpression::MultilineOption);
    // The pattern needs a space after TAVO, so the page's header, which starts with "TAVO(1)", is
    // passed over. It checks just the digits of the date; a month of 13 would match and is caught
    // by the QDate check below.
    const QRegularExpressionMatch match = footer.match(text.out);
    QVERIFY2(match.hasMatch(), qPrintable(text.out.right(300)));
    QCOMPARE(match.captured(1), projectVersion);
    QVERIFY(QDate::fromString(match.captured(2), Qt::ISODate).isValid());
}

// The class with Q_OBJECT is declared in this source file, so moc's output has to be included
// after it; otherwise its meta-object would be undefined at link time.
QTEST_MAIN(TestInstall)
#include "tst_install.moc"
