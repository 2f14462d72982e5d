// Files in and out that damage cannot spread through: templates that are
// damaged or hostile are refused whole, written texts stay within what a
// workbook can hold. Every damaged file is made here from the built template.
#include "export/XlsxCellText.h"
#include "export/XlsxPackage.h"
#include "export/XlsxTemplate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

QString templatePath()
{
    return QDir(QFileInfo(QString::fromUtf8(TAVO_CLI_PATH)).absolutePath())
        .filePath(u"Dbase/Template.xlsx"_s);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString pythonPath()
{
    // openpyxl of Debian is importable only by Debian's own interpreter.
    return QFileInfo::exists(u"/usr/bin/python3"_s) ? u"/usr/bin/python3"_s : u"python3"_s;
}

// --- making damaged packages ---------------------------------------------------

// The package with the named parts replaced or added, written by libzip.
QByteArray withParts(const QByteArray& package, const QList<std::pair<QByteArray, QByteArray>>& parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_source_begin_write(buffer);
    zip_source_write(buffer, package.constData(), zip_uint64_t(package.size()));
    zip_source_commit_write(buffer);
    zip_t* archive = zip_open_from_source(buffer, 0, &error);
    if (!archive)
        qFatal("cannot open the package: %s", zip_error_strerror(&error));
    for (const auto& [name, content] : parts) {
        zip_source_t* source = zip_source_buffer(archive, content.constData(),
                                                 zip_uint64_t(content.size()), 0);
        if (zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE) < 0)
            qFatal("cannot add %s: %s", name.constData(), zip_strerror(archive));
    }
    if (zip_close(archive) != 0)
        qFatal("cannot write the package: %s", zip_strerror(archive));
    QByteArray out;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    out.resize(qsizetype(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, out.data(), zip_uint64_t(out.size()));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

QByteArray partOf(const QByteArray& package, const char* name)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    QByteArray out;
    zip_stat_t stat;
    if (archive && zip_stat(archive, name, 0, &stat) == 0) {
        out.resize(qsizetype(stat.size));
        zip_file_t* file = zip_fopen(archive, name, 0);
        zip_fread(file, out.data(), stat.size);
        zip_fclose(file);
    }
    if (archive)
        zip_discard(archive);
    zip_error_fini(&error);
    return out;
}

quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 |
           quint32(uchar(b[at + 2])) << 16 | quint32(uchar(b[at + 3])) << 24;
}
quint16 le16(const QByteArray& b, qsizetype at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}
void setLe32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Where a part's header fields lie: its central directory entry and its
// local header.
struct EntryAt
{
    qsizetype central = -1;
    qsizetype local = -1;
};

EntryAt entryOf(const QByteArray& package, const QByteArray& name)
{
    const qsizetype end = package.lastIndexOf(QByteArray("PK\x05\x06", 4));
    EntryAt at;
    if (end < 0)
        return at;
    qsizetype p = qsizetype(le32(package, end + 16));
    for (int i = 0; i < le16(package, end + 10); ++i) {
        const quint16 nameLength = le16(package, p + 28);
        if (package.mid(p + 46, nameLength) == name) {
            at.central = p;
            at.local = qsizetype(le32(package, p + 42));
            return at;
        }
        p += 46 + nameLength + le16(package, p + 30) + le16(package, p + 32);
    }
    return at;
}

// The part claims another inflated size in both of its headers.
QByteArray withDeclaredSize(QByteArray package, const QByteArray& name, quint32 size)
{
    const EntryAt at = entryOf(package, name);
    if (at.central < 0)
        qFatal("no part %s", name.constData());
    setLe32(package, at.central + 24, size);
    setLe32(package, at.local + 22, size);
    return package;
}

QByteArray withBadCrc(QByteArray package, const QByteArray& name)
{
    const EntryAt at = entryOf(package, name);
    if (at.central < 0)
        qFatal("no part %s", name.constData());
    const quint32 crc = le32(package, at.central + 16) ^ 0x5A5A5A5A;
    setLe32(package, at.central + 16, crc);
    setLe32(package, at.local + 14, crc);
    return package;
}

QByteArray nested(const QByteArray& open, const QByteArray& close, int depth)
{
    return open.repeated(depth) + close.repeated(depth);
}

// The first sheet with elements nested depth deep inside a row of sheetData.
QByteArray deepSheet(const QByteArray& package, int depth)
{
    QByteArray sheet = partOf(package, "xl/worksheets/sheet1.xml");
    const qsizetype at = sheet.indexOf("<sheetData>") + qsizetype(strlen("<sheetData>"));
    sheet.insert(at, "<row>" + nested("<a>", "</a>", depth) + "</row>");
    return sheet;
}

} // namespace

class TestDamagedFiles : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QByteArray m_template;

private slots:
    void initTestCase()
    {
        m_template = readFile(templatePath());
        QVERIFY2(!m_template.isEmpty(), qPrintable(templatePath()));
    }

    // Each damage that once crashed the export, hung it, took the machine's
    // memory or was copied into a workbook reported as written.
    void damagedTemplatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<QString>("reason");
        const QByteArray& t = m_template;
        const QByteArray sheet = "xl/worksheets/sheet1.xml";
        const QByteArray strings = partOf(t, "xl/sharedStrings.xml");
        const QByteArray styles = partOf(t, "xl/styles.xml");
        QVERIFY(!strings.isEmpty() && !styles.isEmpty());

        QTest::newRow("200,000 elements nested in sheetData")
            << withParts(t, {{sheet, deepSheet(t, 200000)}}) << u"deeper than 64"_s;
        QTest::newRow("65 levels: one deeper than allowed")
            << withParts(t, {{sheet, deepSheet(t, 62)}}) << u"deeper than 64"_s;
        QTest::newRow("deep nesting in a part copied unchanged")
            << withParts(t, {{"xl/theme/theme1.xml", nested("<a:t>", "</a:t>", 100000)}})
            << u"deeper than 64"_s;
        QTest::newRow("bad CRC of the theme")
            << withBadCrc(t, "xl/theme/theme1.xml") << u"xl/theme/theme1.xml is damaged"_s;
        QTest::newRow("garbage after the shared strings")
            << withParts(t, {{"xl/sharedStrings.xml", strings + "garbage after the end"}})
            << u"outside its root"_s;
        QTest::newRow("a second root in the styles")
            << withParts(t, {{"xl/styles.xml", styles + "<styleSheet/>"}}) << u"2 root elements"_s;
        QTest::newRow("control character in the styles")
            << withParts(t, {{"xl/styles.xml", QByteArray(styles).replace("<fonts", "\x01<fonts")}})
            << u"character that XML does not allow"_s;
        QTest::newRow("invalid UTF-8 in the shared strings")
            << withParts(t, {{"xl/sharedStrings.xml", QByteArray(strings).replace("<si>", "<si>\xC3(")}})
            << u"character that XML does not allow"_s;
        QTest::newRow("truncated styles")
            << withParts(t, {{"xl/styles.xml", styles.left(styles.size() / 2)}})
            << u"xl/styles.xml is not readable XML"_s;
        QTest::newRow("sheet declares 4 GB") << withDeclaredSize(t, sheet, 0xFFFFFFF0u)
                                             << u"more than the 100 MB a part may hold"_s;
        QTest::newRow("sheet holds more than it declares")
            << withDeclaredSize(t, sheet, 100) << u"holds more than the 100 bytes it declares"_s;
        QTest::newRow("sheet holds less than it declares")
            << withDeclaredSize(t, sheet, quint32(partOf(t, sheet).size() + 10))
            << u"xl/worksheets/sheet1.xml is damaged"_s;

        const QByteArray blanks = "<a>" + QByteArray(101 * 1024 * 1024, ' ') + "</a>";
        const QByteArray huge = withParts(t, {{"xl/theme/theme1.xml", blanks}});
        QTest::newRow("part of 101 MB") << huge << u"more than the 100 MB a part may hold"_s;
        QTest::newRow("part of 101 MB declaring 7 KB")
            << withDeclaredSize(huge, "xl/theme/theme1.xml", 7000)
            << u"holds more than the 7000 bytes it declares"_s;
    }
    void damagedTemplatesAreRefused()
    {
        QFETCH(QByteArray, package);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(u"damaged.xlsx"_s);
        QVERIFY(writeFile(path, package));
        try {
            tavo::XlsxTemplate book(path);
            QFAIL("the damaged template was opened");
        } catch (const tavo::XlsxError& e) {
            QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
        }
    }

    void onlyRegularFilesAreRead()
    {
        try {
            tavo::XlsxTemplate book(m_dir.path());
            QFAIL("a folder was opened as a template");
        } catch (const tavo::XlsxError& e) {
            QVERIFY2(e.text().contains(u"not a regular file"_s), qPrintable(e.text()));
        }
        const QString copy = m_dir.filePath(u"intact.xlsx"_s);
        QVERIFY(writeFile(copy, m_template));
        tavo::XlsxTemplate book(copy); // the template itself passes every check
        QCOMPARE(book.sheetCount(), 6);
    }

    // What a spreadsheet program reads back from a written text: the cell's
    // XML text with the workbook's "_xHHHH_" escapes decoded.
    void cellTextsReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString controls = u"a\x01"_s + QChar(0x1F) + u"b\tc\nd\re"_s + QChar(0xFFFF);
        QTest::newRow("control characters") << controls << controls;
        QTest::newRow("an escape form in the text") << u"_x0041_ and _X0041_"_s
                                                    << u"_x0041_ and _X0041_"_s;
        const QString limit(tavo::XlsxMaxCellLength, u'가');
        QTest::newRow("at the limit") << limit << limit;
        QTest::newRow("100 KB name") << QString(100000, u'나')
                                     << QString(tavo::XlsxMaxCellLength - 1, u'나') + u'…';
        const QString pairAtCut = QString(tavo::XlsxMaxCellLength - 2, u'a') + u"😀tail"_s;
        QTest::newRow("a character of two units at the cut")
            << pairAtCut << QString(tavo::XlsxMaxCellLength - 2, u'a') + u'…';
    }
    void cellTextsReadBack()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString in = m_dir.filePath(u"plain.xlsx"_s);
        const QString out = m_dir.filePath(u"texts.xlsx"_s);
        QVERIFY(writeFile(in, m_template));
        {
            tavo::XlsxTemplate book(in);
            book.sheet(1).setText(3, 2, text);
            book.save(out);
        }
        // openpyxl checks that the workbook loads and gives the cell's text as stored.
        QProcess python;
        python.start(pythonPath(),
                     {u"-c"_s,
                      u"import json, sys, openpyxl\n"
                      "v = openpyxl.load_workbook(sys.argv[1]).worksheets[0]['B3'].value\n"
                      "sys.stdout.write(json.dumps(v))\n"_s,
                      out});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        const QString stored = QJsonDocument::fromJson("[" + python.readAllStandardOutput() + "]")
                             .array()
                             .at(0)
                             .toString();
        static const QRegularExpression escape(u"_x([0-9A-Fa-f]{4})_"_s);
        QString decoded;
        qsizetype from = 0;
        for (auto m = escape.globalMatch(stored); m.hasNext();) {
            const auto match = m.next();
            decoded += QStringView(stored).mid(from, match.capturedStart() - from);
            decoded += QChar(char16_t(match.captured(1).toUInt(nullptr, 16)));
            from = match.capturedEnd();
        }
        decoded += QStringView(stored).mid(from);
        QCOMPARE(decoded.size(), expected.size());
        QCOMPARE(decoded, expected);
    }
};

QTEST_GUILESS_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
