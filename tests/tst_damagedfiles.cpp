// Files in and out that damage cannot spread through: templates that are
// damaged or hostile are refused whole, written texts stay within what a
// workbook can hold. Every damaged file is made here from the built template.
#include "common/AtomicFile.h"
#include "export/ExcelExportUi.h"
#include "export/XlsxCellText.h"
#include "export/XlsxPackage.h"
#include "export/XlsxTemplate.h"
#include "reports/ReportEngine.h"
#include "support/Fixtures.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QPrinter>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <functional>
#include <zip.h>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// The template lies in the Dbase folder beside the command-line program: a program at /b/tavo-cli
// gives /b/Dbase/Template.xlsx. The tests thus start from the same file that stands next to the
// program they run.
QString templatePath()
{
    return QDir(QFileInfo(QString::fromUtf8(TAVO_CLI_PATH)).absolutePath())
        .filePath(u"Dbase/Template.xlsx"_s);
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller that must
// tell them apart, or must have content, has to check for it.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and took every byte; an existing file of that name is truncated
// first.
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

// The package as libzip writes it after change() edited it.
QByteArray rewritten(const QByteArray& package, const std::function<void(zip_t*)>& change)
{
    zip_error_t error;
    zip_error_init(&error);
    // The source starts empty and is filled by writing, so libzip holds its own copy of the
    // package and can put the changed archive into the same buffer when it closes.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    // zip_close() gives up the archive's reference to the source. This extra one keeps the buffer
    // alive so that the result can still be read from it below.
    zip_source_keep(buffer);
    zip_source_begin_write(buffer);
    zip_source_write(buffer, package.constData(), zip_uint64_t(package.size()));
    zip_source_commit_write(buffer);
    zip_t* archive = zip_open_from_source(buffer, 0, &error);
    if (!archive)
        qFatal("cannot open the package: %s", zip_error_strerror(&error));
    // libzip only notes the changes here and reads the content of added parts inside zip_close().
    // Whatever the sources made by change() point to must therefore live until that call has
    // returned.
    change(archive);
    if (zip_close(archive) != 0)
        qFatal("cannot write the package: %s", zip_strerror(archive));
    QByteArray out;
    // The committed source now holds the new archive. Seeking to its end tells the length to
    // allocate, and the second seek goes back so that the read starts at byte 0.
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    out.resize(qsizetype(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, out.data(), zip_uint64_t(out.size()));
    zip_source_close(buffer);
    // Drops the reference kept above, which frees the buffer; the bytes are already copied into
    // out.
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

// With ZIP_FL_OVERWRITE a part of the same name is replaced, otherwise a new one is added. On
// success the archive owns the source. A failure ends the whole test program, so no half-made
// package can reach a test.
void addPart(zip_t* archive, const char* name, zip_source_t* source)
{
    if (!source || zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) < 0)
        qFatal("cannot add %s: %s", name, zip_strerror(archive));
}

// The package with the named parts replaced or added.
QByteArray withParts(const QByteArray& package, const QList<std::pair<QByteArray, QByteArray>>& parts)
{
    // The buffers are handed over without a copy (the last argument 0 also keeps libzip from
    // freeing them). That works because parts outlives the call to rewritten(), which closes the
    // archive before it returns.
    return rewritten(package, [&parts](zip_t* archive) {
        for (const auto& [name, content] : parts)
            addPart(archive, name.constData(),
                    zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0));
    });
}

// "<a>", blanks and "</a>" of the given size, made while libzip compresses
// it, so that the test itself never holds the part (a child process would
// inherit the memory peak of the test, and the peaks of the runs are measured).
struct BlankPart
{
    // Length of the whole part including its two tags, so at least 7.
    qint64 size = 0;
    // Offset of the next byte to produce; opening the source sets it back to 0.
    qint64 at = 0;
};

// The callback libzip pulls the part through. The state is a BlankPart owned by the caller, and
// each byte follows from its offset alone, so no buffer of the part's size is needed.
zip_int64_t readBlankPart(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* part = static_cast<BlankPart*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        part->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        auto* out = static_cast<char*>(data);
        // Near the end fewer bytes are left than asked for. Once at has reached size this gives 0,
        // which tells libzip that the part is complete.
        const qint64 n = std::min<qint64>(qint64(length), part->size - part->at);
        for (qint64 i = 0; i < n; ++i) {
            const qint64 p = part->at + i;
            // With size 10 the offsets 0 to 2 give "<a>", 3 to 5 blanks and 6 to 9 "</a>". The
            // offset counts from the start of the part and not of this chunk, so tags come out
            // right however libzip splits its reads.
            out[i] = p < 3 ? "<a>"[p] : p >= part->size - 4 ? "</a>"[p - (part->size - 4)] : ' ';
        }
        part->at += n;
        return n;
    }
    // Tells libzip the size before it reads; the valid flag marks which field of the structure is
    // filled in.
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = zip_uint64_t(part->size);
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    // Nothing to release: the state is a local variable of withBlankPart().
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    // The list holds no seek command, so libzip has to read the part from front to back, the only
    // order the callback can serve. The -1 ends the argument list.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

QByteArray withBlankPart(const QByteArray& package, const char* name, qint64 size)
{
    // A local is enough, because rewritten() has closed the archive, and so finished reading
    // through the callback, before this function returns.
    BlankPart part{size, 0};
    return rewritten(package, [&](zip_t* archive) {
        addPart(archive, name, zip_source_function(archive, readBlankPart, &part));
    });
}

// The inflated content of one part, or an empty array when the package cannot be opened or has no
// part of that name. Callers that edit the text must make sure they got some, as withReplaced()
// does by looking for the text to replace.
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
        // The length comes from the package's own directory, so this is meant for the intact
        // template, whose declared sizes are true.
        out.resize(qsizetype(stat.size));
        zip_file_t* file = zip_fopen(archive, name, 0);
        zip_fread(file, out.data(), stat.size);
        zip_fclose(file);
    }
    // Closes without writing anything back and releases the source along with the archive.
    if (archive)
        zip_discard(archive);
    zip_error_fini(&error);
    return out;
}

// Zip headers store numbers with the lowest byte first: the bytes 64 00 00 00 read as 100. Each
// char goes through uchar because a signed char of 0xFF would otherwise widen to 0xFFFFFFFF and
// swamp the higher bytes. The caller must leave four bytes from at onwards.
quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 |
           quint32(uchar(b[at + 2])) << 16 | quint32(uchar(b[at + 3])) << 24;
}
quint16 le16(const QByteArray& b, qsizetype at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}
// Overwrites four bytes in place. The package keeps its length, so the offsets stored elsewhere in
// it stay valid.
void setLe32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Where a part's header fields lie: its central directory entry and its
// local header.
struct EntryAt
{
    // Offset of the entry in the package, or -1 when the part was not found; the callers that must
    // have the part test this field.
    qsizetype central = -1;
    qsizetype local = -1;
};

// Walks the central directory as a zip reader does: from the end record to the offset of the
// directory, then entry by entry until the name matches exactly. Both offsets stay -1 if there is
// no end record or no such part.
EntryAt entryOf(const QByteArray& package, const QByteArray& name)
{
    // Searched from the back because the end record closes the file, while the same four bytes
    // could turn up by chance in compressed data before it.
    const qsizetype end = package.lastIndexOf(QByteArray("PK\x05\x06", 4));
    EntryAt at;
    if (end < 0)
        return at;
    // The end record holds the directory's offset at 16 and the number of entries at 10.
    qsizetype p = qsizetype(le32(package, end + 16));
    for (int i = 0; i < le16(package, end + 10); ++i) {
        const quint16 nameLength = le16(package, p + 28);
        if (package.mid(p + 46, nameLength) == name) {
            at.central = p;
            // Offset 42 of the directory entry says where the part's local header starts.
            at.local = qsizetype(le32(package, p + 42));
            return at;
        }
        // An entry is 46 fixed bytes followed by name, extra field and comment, whose lengths
        // stand at 28, 30 and 32. For "xl/worksheets/sheet1.xml" with neither extra field nor
        // comment the step is 46 + 24 = 70.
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
    // The inflated size stands at 24 in the directory entry and at 22 in the local header. Setting
    // both keeps the headers in agreement, so only the content itself can contradict them.
    setLe32(package, at.central + 24, size);
    setLe32(package, at.local + 22, size);
    return package;
}

QByteArray withBadCrc(QByteArray package, const QByteArray& name)
{
    const EntryAt at = entryOf(package, name);
    if (at.central < 0)
        qFatal("no part %s", name.constData());
    // XOR with any non-zero mask gives a different value, so the checksum is certain to be wrong
    // whatever it was. The compressed bytes stay untouched: the part still inflates without error
    // and only a comparison of the CRC shows the damage.
    const quint32 crc = le32(package, at.central + 16) ^ 0x5A5A5A5A;
    setLe32(package, at.central + 16, crc);
    setLe32(package, at.local + 14, crc);
    return package;
}

// Well-formed at any depth: depth 3 with "<a>" gives <a><a><a></a></a></a>. The cases made from it
// thus break only the limit on nesting.
QByteArray nested(const QByteArray& open, const QByteArray& close, int depth)
{
    return open.repeated(depth) + close.repeated(depth);
}

// The first sheet with elements nested depth deep inside a row of sheetData.
QByteArray deepSheet(const QByteArray& package, int depth)
{
    // The result is the text of the sheet and not a package; callers put it in with withParts().
    // The nesting counts from the root: worksheet, sheetData and row are three levels, so depth 62
    // reaches level 65, one past the limit of 64.
    QByteArray sheet = partOf(package, "xl/worksheets/sheet1.xml");
    const qsizetype at = sheet.indexOf("<sheetData>") + qsizetype(strlen("<sheetData>"));
    sheet.insert(at, "<row>" + nested("<a>", "</a>", depth) + "</row>");
    return sheet;
}


// The part with before replaced by after, which must be there.
QByteArray withReplaced(const QByteArray& package, const char* part, const QByteArray& before,
                        const QByteArray& after)
{
    // A template that no longer holds the text would leave the package unchanged and the case
    // would test nothing, so this stops the run instead.
    const QByteArray text = partOf(package, part);
    if (!text.contains(before))
        qFatal("%s holds no %s", part, before.constData());
    // Every occurrence is replaced, so before has to be long enough to match only the place meant.
    // The replacement works on a copy because replace() edits in place.
    return withParts(package, {{part, QByteArray(text).replace(before, after)}});
}

// A part's text in UTF-16 (little end first, with its byte order mark)
// under a declaration that names the encoding given.
QByteArray inUtf16(const QByteArray& utf8Part, const QString& declared = u"UTF-16"_s)
{
    // Passing "UTF-8" as the declared encoding leaves the declaration as it was while the bytes
    // become UTF-16, which gives a part that contradicts itself.
    QString text = QString::fromUtf8(utf8Part);
    text.replace(u"encoding=\"UTF-8\""_s, u"encoding=\"%1\""_s.arg(declared));
    QStringEncoder encode(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encode(text);
}

// The relationships of sheet 1, holding the one given.
QByteArray sheetRelationships(const QByteArray& relationship)
{
    // The argument is a complete Relationship element. The caller stores the result as
    // xl/worksheets/_rels/sheet1.xml.rels, the name under which a package keeps the relationships
    // of that sheet.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
           "relationships\">" +
           relationship + "</Relationships>";
}

// The first two sheets with count empty cells each in one more row.
QByteArray withCellBomb(const QByteArray& package, qint64 count)
{
    // With count at half of MaxSheetElements the new cells of both sheets come to about that
    // limit, and the two rows and the template's own elements are added on top, while one sheet
    // alone gets only half.
    QList<std::pair<QByteArray, QByteArray>> parts;
    for (const char* name : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"}) {
        QByteArray sheet = partOf(package, name);
        const qsizetype at = sheet.indexOf("</sheetData>");
        sheet.insert(at, "<row r=\"1000\">" + QByteArray("<c/>").repeated(count) + "</row>");
        parts.append({name, sheet});
    }
    return withParts(package, parts);
}

// The tail lands behind the closing tag of the root element, where XML allows only comments,
// processing instructions and white space.
QByteArray withTail(const QByteArray& package, const char* part, const QByteArray& tail)
{
    return withParts(package, {{part, partOf(package, part) + tail}});
}

// The crafted templates of the corpus: damage of every kind a file meets on
// its way, spread over the whole package. Each case is a template path.
QList<std::pair<QString, QString>> craftCorpus(const QByteArray& t, const QDir& dir)
{
    // Cases are added in a fixed order. A reader may accept some of them, such as a lie in a field
    // it does not use; the test then checks the written workbook instead of expecting a refusal.
    QList<std::pair<QString, QString>> cases;
    // Writes one package and files it under its name. The number in the file name is the position
    // of the case counted from 1, which is also how the output folders are numbered, so a failing
    // case is easy to find.
    auto add = [&](const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(u"case%1.xlsx"_s.arg(cases.size() + 1));
        if (!writeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        cases.append({name, path});
    };
    const qsizetype size = t.size();
    for (int i = 0; i < 19; ++i) {
        // The middle of each of 19 equal slices: for 38,000 bytes the positions are 1000, 3000 and
        // so on up to 37,000. The last is 37/38 of the size, so it stays inside the file.
        const qsizetype at = (2 * i + 1) * size / 38;
        QByteArray flipped = t;
        // Inverting all eight bits changes the byte whatever its value was.
        flipped[at] = char(flipped[at] ^ 0xFF);
        add(u"byte %1 flipped"_s.arg(at), flipped);
    }
    // 22 bytes is the length of a zip end record without a comment, so cutting that many off the
    // end removes just the record for such a file. Cutting a single byte leaves the record there
    // but incomplete.
    for (const qsizetype length : {qsizetype(0), qsizetype(1), qsizetype(22), size / 10, size / 2,
                                   size * 9 / 10, size - 22, size - 1})
        add(u"cut to %1 bytes"_s.arg(length), t.left(length));

    const QByteArray sheet = "xl/worksheets/sheet1.xml";
    // This stays just below 0xFFFFFFFF, the value by which a zip header refers to a ZIP64 field
    // for the real size, so it is read as a plain size of almost 4 GB.
    add(u"sheet declares 4 GB"_s, withDeclaredSize(t, sheet, 0xFFFFFFF0u));
    add(u"sheet declares 100 bytes"_s, withDeclaredSize(t, sheet, 100));
    add(u"sheet declares 10 bytes more"_s,
        withDeclaredSize(t, sheet, quint32(partOf(t, sheet).size() + 10)));
    add(u"theme declares 0 bytes"_s, withDeclaredSize(t, "xl/theme/theme1.xml", 0));
    {
        QByteArray lie = t;
        const EntryAt at = entryOf(lie, "xl/sharedStrings.xml");
        // Offset 20 of the directory entry is the compressed size. Only the directory is changed,
        // so it disagrees with the local header and the data seems to run on into what follows it.
        setLe32(lie, at.central + 20, le32(lie, at.central + 20) + 1000);
        add(u"shared strings declare 1000 compressed bytes more"_s, lie);
    }
    {
        QByteArray lie = t;
        const EntryAt at = entryOf(lie, "xl/styles.xml");
        // Here the directory keeps the true size and only the local header lies, the opposite of
        // the case before.
        setLe32(lie, at.local + 22, 0x7FFFFFFF);
        add(u"local header of the styles declares 2 GB"_s, lie);
    }
    {
        QByteArray lie = t;
        const qsizetype end = lie.lastIndexOf(QByteArray("PK\x05\x06", 4));
        // The record counts the entries twice, for this disk at 8 and in total at 10. Both get 5
        // more, so that they agree with each other but not with the directory. Only the low byte
        // is changed, without a carry.
        lie[end + 10] = char(lie[end + 10] + 5);
        lie[end + 8] = char(lie[end + 8] + 5);
        add(u"directory counts 5 parts more"_s, lie);
    }
    {
        QByteArray lie = t;
        const qsizetype end = lie.lastIndexOf(QByteArray("PK\x05\x06", 4));
        // The offset now points 7 bytes ahead of the first entry, so a reader that follows it
        // finds no entry signature there.
        setLe32(lie, end + 16, le32(lie, end + 16) - 7);
        add(u"directory offset 7 bytes off"_s, lie);
    }

    add(u"200,000 elements nested in sheetData"_s, withParts(t, {{sheet, deepSheet(t, 200000)}}));
    add(u"65 levels in a sheet"_s, withParts(t, {{sheet, deepSheet(t, 62)}}));
    add(u"100,000 levels in the theme"_s,
        withParts(t, {{"xl/theme/theme1.xml", nested("<a:t>", "</a:t>", 100000)}}));
    // A million pairs of 5 and 6 bytes make 11 MB, well under the 100 MB allowed for a part, so
    // the size limit does not hide the nesting.
    add(u"1,000,000 levels in the shared strings"_s,
        withParts(t, {{"xl/sharedStrings.xml", nested("<sst>", "</sst>", 1000000)}}));

    add(u"text after the shared strings"_s, withTail(t, "xl/sharedStrings.xml", "trailing text"));
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end.
    add(u"binary bytes after the styles"_s,
        withTail(t, "xl/styles.xml", QByteArray("\x00\xFF\x13\x88<\x01", 6)));
    add(u"second root after the theme"_s, withTail(t, "xl/theme/theme1.xml", "<a:theme/>"));
    add(u"comment and text after the workbook"_s,
        withTail(t, "xl/workbook.xml", "<!-- note --> and more"));
    add(u"1000 bytes after the package"_s, t + QByteArray(1000, 'g'));

    // Just past the 100 MB allowed for one part. Blanks compress so well that the file on disk
    // stays small, and only inflating it, or its declared size, shows what it holds.
    const QByteArray huge = withBlankPart(t, "xl/theme/theme1.xml", 101 * 1024 * 1024);
    add(u"part of 101 MB"_s, huge);
    // The declared 7000 bytes pass any check of the headers; the excess shows only by counting
    // what comes out while inflating.
    add(u"part of 101 MB declaring 7 KB"_s, withDeclaredSize(huge, "xl/theme/theme1.xml", 7000));

    // From here on the paths are no crafted packages, so they bypass add().
    cases.append({u"a folder"_s, dir.path()});
    cases.append({u"a missing file"_s, dir.filePath(u"missing.xlsx"_s)});
#ifdef Q_OS_UNIX
    const QString fifo = dir.filePath(u"fifo.xlsx"_s);
    // Opening a FIFO for reading blocks until someone opens it for writing, which nobody does
    // here. A program that opens the path before looking at its kind would hang and be caught by
    // the time-out. If the FIFO cannot be made, the case is left out.
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0)
        cases.append({u"a FIFO"_s, fifo});
    // This device delivers zero bytes without end, so reading it to its end would not stop and
    // would fill the memory.
    cases.append({u"/dev/zero"_s, u"/dev/zero"_s});
    const QString link = dir.filePath(u"zero.xlsx"_s);
    // The name looks like a workbook in an ordinary folder, so the kind of the file has to be
    // judged by what the link leads to.
    if (QFile::link(u"/dev/zero"_s, link))
        cases.append({u"a link to /dev/zero"_s, link});
#endif
    return cases;
}

// The largest resident memory of any child process waited for so far, in MB.
double childPeakMegabytes()
{
#ifdef Q_OS_UNIX
    rusage usage{};
    if (getrusage(RUSAGE_CHILDREN, &usage) == 0)
        return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
#endif
    return -1;
}

// Every workbook, checked by independent readers: the zip CRCs, every XML
// part with Python's strict parser, the whole workbook with openpyxl.
// Returns the damaged ones with the reason.
QStringList damagedWorkbooks(const QStringList& paths)
{
    // Without paths there is nothing to check, and no interpreter has to be started.
    if (paths.isEmpty())
        return {};
    QProcess python;
    // The script gets the paths as arguments and prints one line for each workbook that fails.
    // repr() keeps a message with line breaks on one line, so splitting the output at line ends
    // gives one entry per workbook.
    python.start(pythonPath(), QStringList{u"-c"_s, QString::fromUtf8(R"PY(
import sys, zipfile, xml.etree.ElementTree as ET, openpyxl
for path in sys.argv[1:]:
    try:
        with zipfile.ZipFile(path) as z:
            bad = z.testzip()
            if bad:
                raise ValueError('bad CRC in ' + bad)
            for name in z.namelist():
                if name.endswith('.xml') or name.endswith('.rels'):
                    ET.fromstring(z.read(name))
        openpyxl.load_workbook(path)
    except Exception as e:
        print(path + ': ' + repr(e))
)PY")} + paths);
    // A checker that times out or fails is returned as an entry of its own. An empty list would
    // mean that all workbooks are intact, and the outputs would pass unread.
    if (!python.waitForFinished(300000) || python.exitCode() != 0)
        return {u"the checker failed: "_s + QString::fromUtf8(python.readAllStandardError())};
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList filesIn(const QString& folder)
{
    // Hidden entries and folders are included, so that a temporary file whose name starts with a
    // dot counts as left behind too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}
} // namespace

// The tests build damaged input from one intact template and follow it through the command-line
// program, the workbook class or the export of the user interface. What gets written is read back
// with Python's zip, XML and openpyxl modules, so the code under test does not judge its own
// output.
class TestDamagedFiles : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The intact template, loaded once before the tests. The helpers take it by const reference or
    // by value and return changed copies, so one test cannot spoil it for the next.
    QByteArray m_template;

private slots:
    void initTestCase()
    {
        m_template = readFile(templatePath());
        // Every crafted case derives from these bytes. A failure here makes Qt Test skip all the
        // tests, which is better than refusals of an empty file passing for results.
        QVERIFY2(!m_template.isEmpty(), qPrintable(templatePath()));
    }

    // The crafted corpus through tavo-cli, each run bounded by a time-out so
    // that a hang is counted, never waited for.
    void craftedTemplateCorpus()
    {
        // A database in a file is needed because the program under test runs as a separate process
        // and gets the path.
        tavo::test::ScratchDb scratch(u"sqlite"_s);
        const auto f = tavo::test::insertSampleFacility(scratch.db());
        QTemporaryDir work;
        QVERIFY(QDir().mkpath(work.filePath(u"templates"_s)));
        auto cases = craftCorpus(m_template, QDir(work.filePath(u"templates"_s)));
        // Taken before the control is added, so that the share of refusals at the end is measured
        // against the damaged templates alone.
        const qsizetype crafted = cases.size();
        // The intact template, as a control: written, and read by the checker.
        const QString intact = work.filePath(u"templates/intact.xlsx"_s);
        QVERIFY(writeFile(intact, m_template));
        // The control has to stay last: the check at the end finds its output through the number
        // of cases.
        cases.append({u"the intact template"_s, intact});
        int crashes = 0, hangs = 0, refused = 0;
        QStringList written, failures;
        for (qsizetype i = 0; i < cases.size(); ++i) {
            const auto& [name, path] = cases[i];
            // One folder per case, so that anything left behind can be laid to the run that left
            // it.
            const QString outDir = work.filePath(u"out%1"_s.arg(i + 1));
            QVERIFY(QDir().mkpath(outDir));
            const QString out = QDir(outDir).filePath(u"result.xlsx"_s);
            QProcess cli;
            cli.start(QString::fromUtf8(TAVO_CLI_PATH),
                      {u"export"_s, u"--facility"_s, QString::number(f.facilityId), u"--insp"_s,
                       QString::number(f.inspectionTimes.at(1)), u"--out"_s, out, u"--template"_s,
                       path, u"--db"_s, scratch.sqlitePath()});
            if (!cli.waitForFinished(30000)) {
                cli.kill();
                // Waiting after the kill lets the process end before the next case starts.
                cli.waitForFinished();
                ++hangs;
                failures << name + u": still running after 30 s"_s;
                continue;
            }
            const QString err = QString::fromUtf8(cli.readAllStandardError());
            // The exit code means something only for a process that ended by itself, so a crash is
            // sorted out first.
            if (cli.exitStatus() != QProcess::NormalExit) {
                ++crashes;
                failures << name + u": crashed"_s;
            } else if (cli.exitCode() == 0) {
                // Accepting a damaged template is allowed, but then the output must be the only
                // file in its folder and has to pass the independent check after the loop.
                written << out;
                if (filesIn(outDir) != QStringList{u"result.xlsx"_s})
                    failures << name + u": left "_s + filesIn(outDir).join(u", "_s);
            } else {
                ++refused;
                // A refusal has to be a deliberate one: exit code 2 and the headline of a stopped
                // export at the start of stderr. Any other code or text is recorded as a failure,
                // although the run still counts as refused.
                if (cli.exitCode() != 2 || !err.startsWith(u"엑셀 내보내기가 중단되었습니다\n"_s))
                    failures << name + u": exit %1 with "_s.arg(cli.exitCode()) + err;
                // A refused export must not leave even a partial or temporary file in the output
                // folder.
                if (!filesIn(outDir).isEmpty())
                    failures << name + u": a refused export left "_s + filesIn(outDir).join(u", "_s);
            }
        }
        // Has to be read before the Python checker runs: the value is the maximum over all
        // finished children, and the checker would then count as well.
        const double peak = childPeakMegabytes();
        const QStringList damaged = damagedWorkbooks(written);
        failures += damaged;
        qInfo("crafted templates: %lld and the intact one; refused: %d, written: %lld",
              qlonglong(crafted), refused, qlonglong(written.size()));
        qInfo("crashes: %d, hangs: %d, damaged outputs: %lld, peak memory of a run: %.0f MB",
              crashes, hangs, qlonglong(damaged.size()), peak);
        // Failures are collected over the whole corpus and shown together, so one bad case does
        // not hide the others.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        // The intact template must come out as a workbook. Without this, a program that refuses
        // everything would pass the checks on the damaged cases.
        QVERIFY(written.contains(QDir(work.filePath(u"out%1"_s.arg(cases.size()))).filePath(u"result.xlsx"_s)));
        QVERIFY(refused > crafted / 2); // the corpus is damaged, not mostly intact
        // A negative peak means that the platform gives no figure, and the bound is then not
        // tested.
        if (peak >= 0)
            QVERIFY2(peak < 200, qPrintable(u"%1 MB"_s.arg(peak)));
    }

    // Each damage that once crashed the export, hung it, took the machine's
    // memory or was copied into a workbook reported as written.
    void damagedTemplatesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("package");
        // A fragment of the expected message. It makes sure that a package is refused for the
        // damage built into it and not for some other one met earlier.
        QTest::addColumn<QString>("reason");
        const QByteArray& t = m_template;
        const QByteArray sheet = "xl/worksheets/sheet1.xml";
        const QByteArray strings = partOf(t, "xl/sharedStrings.xml");
        const QByteArray styles = partOf(t, "xl/styles.xml");
        // partOf() gives an empty array for a missing part, and the rows below would then damage
        // nothing.
        QVERIFY(!strings.isEmpty() && !styles.isEmpty());

        QTest::newRow("200,000 elements nested in sheetData")
            << withParts(t, {{sheet, deepSheet(t, 200000)}}) << u"64단계보다 깊게"_s;
        QTest::newRow("65 levels: one deeper than allowed")
            << withParts(t, {{sheet, deepSheet(t, 62)}}) << u"64단계보다 깊게"_s;
        QTest::newRow("deep nesting in a part copied unchanged")
            << withParts(t, {{"xl/theme/theme1.xml", nested("<a:t>", "</a:t>", 100000)}})
            << u"64단계보다 깊게"_s;
        // The theme is not edited by the export, so this row also demands that parts merely
        // carried over have their checksums compared, and that the message names the part.
        QTest::newRow("bad CRC of the theme")
            << withBadCrc(t, "xl/theme/theme1.xml") << u"xl/theme/theme1.xml이(가) 손상되었습니다"_s;
        QTest::newRow("garbage after the shared strings")
            << withParts(t, {{"xl/sharedStrings.xml", strings + "garbage after the end"}})
            << u"루트 요소 밖에"_s;
        QTest::newRow("a second root in the styles")
            << withParts(t, {{"xl/styles.xml", styles + "<styleSheet/>"}}) << u"루트 요소가 하나가 아니라 2개"_s;
        QTest::newRow("control character in the styles")
            << withParts(t, {{"xl/styles.xml", QByteArray(styles).replace("<fonts", "\x01<fonts")}})
            << u"XML에서 허용되지 않는 문자"_s;
        // 0xC3 opens a UTF-8 sequence of two bytes, but the bracket after it cannot continue one.
        QTest::newRow("invalid UTF-8 in the shared strings")
            << withParts(t, {{"xl/sharedStrings.xml", QByteArray(strings).replace("<si>", "<si>\xC3(")}})
            << u"XML에서 허용되지 않는 문자"_s;
        QTest::newRow("truncated styles")
            << withParts(t, {{"xl/styles.xml", styles.left(styles.size() / 2)}})
            << u"xl/styles.xml을(를) XML로 읽을 수 없습니다"_s;

        // What a spreadsheet program never writes.
        const QByteArray doctype = "<!DOCTYPE x [<!ENTITY big \"aaaaaaaaaa\">]>";
        // A DOCTYPE belongs between the XML declaration and the root element. The end of the
        // declaration serves as the anchor, so the new text lands exactly there.
        const QByteArray declaration = "standalone=\"yes\"?>";
        QTest::newRow("DOCTYPE with an entity in a sheet")
            << withReplaced(t, sheet, declaration, declaration + doctype) << u"DOCTYPE"_s;
        QTest::newRow("entity declaration in a part copied unchanged")
            << withReplaced(t, "xl/theme/theme1.xml", declaration, declaration + doctype)
            << u"xl/theme/theme1.xml에 문서 형식(DOCTYPE)"_s;
        // Only the name in the declaration changes and the bytes stay UTF-8; the next row does the
        // reverse, with UTF-16 bytes under the name UTF-8.
        QTest::newRow("UTF-8 sheet declaring UTF-16")
            << withReplaced(t, sheet, "encoding=\"UTF-8\"", "encoding=\"UTF-16\"")
            << u"인코딩을 \"UTF-16\"(으)로 밝히지만 실제로는 UTF-8"_s;
        QTest::newRow("UTF-16 styles declaring UTF-8")
            << withParts(t, {{"xl/styles.xml", inUtf16(styles, u"UTF-8"_s)}})
            << u"실제로는 UTF-16"_s;
        QTest::newRow("shared strings declaring ISO-8859-1")
            << withReplaced(t, "xl/sharedStrings.xml", "encoding=\"UTF-8\"",
                            "encoding=\"ISO-8859-1\"")
            << u"\"ISO-8859-1\""_s;

        const QByteArray types = "[Content_Types].xml";
        const QByteArray worksheetType =
            "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
        QTest::newRow("a content type that is no media type")
            << withReplaced(t, types, "ContentType=\"application/xml\"",
                            "ContentType=\"application xml\"")
            << u"내용 형식 \"application xml\"이(가) 올바르지 않습니다"_s;
        QTest::newRow("an override for a part that is not there")
            << withReplaced(t, types, "</Types>",
                            "<Override PartName=\"/xl/missing.xml\" "
                            "ContentType=\"application/xml\"/></Types>")
            << u"없는 부분 /xl/missing.xml"_s;
        // The template has neither a default type for this extension nor an override for this
        // part.
        QTest::newRow("a part without a content type")
            << withParts(t, {{"xl/media/blob.qqq", "bytes"}})
            << u"xl/media/blob.qqq의 내용 형식이 없습니다"_s;
        // The text replaced ends before the closing quote of the type, so the quote already in the
        // template closes the new one. The part itself stays a proper worksheet and only its
        // declared type is wrong.
        QTest::newRow("a sheet typed as something else")
            << withReplaced(t, types,
                            "PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + worksheetType,
                            "PartName=\"/xl/worksheets/sheet1.xml\" "
                            "ContentType=\"application/vnd.openxmlformats-officedocument."
                            "spreadsheetml.chartsheet+xml")
            << u"xl/worksheets/sheet1.xml의 내용 형식이 워크시트의 것이 아닙니다"_s;
        // The target is added to the package as well, so the refusal has to concern the link
        // itself and not a missing part.
        QTest::newRow("a link to another workbook")
            << withParts(withReplaced(t, "xl/_rels/workbook.xml.rels", "</Relationships>",
                                      "<Relationship Id=\"rId99\" Type=\"http://schemas."
                                      "openxmlformats.org/officeDocument/2006/relationships/"
                                      "externalLink\" Target=\"externalLinks/externalLink1.xml\"/>"
                                      "</Relationships>"),
                         {{"xl/externalLinks/externalLink1.xml",
                           "<externalLink xmlns=\"http://schemas.openxmlformats.org/"
                           "spreadsheetml/2006/main\"/>"}})
            << u"다른 통합 문서 externalLinks/externalLink1.xml에 대한 외부 연결"_s;
        // Being external is not what gets it refused: a hyperlink to a web page with the same
        // TargetMode is accepted by otherFormsAreWrittenConsistently().
        QTest::newRow("a hyperlink to another user's file")
            << withParts(t, {{"xl/worksheets/_rels/sheet1.xml.rels",
                              sheetRelationships(
                                  "<Relationship Id=\"rId1\" Type=\"http://schemas."
                                  "openxmlformats.org/officeDocument/2006/relationships/"
                                  "hyperlink\" Target=\"file:///home/other/secret.xlsx\" "
                                  "TargetMode=\"External\"/>")}})
            << u"패키지 밖의 파일 file:///home/other/secret.xlsx"_s;
        // Targets count from the folder of the sheet, xl/worksheets. Two steps up reach the root
        // of the package and the third leaves it.
        QTest::newRow("a relationship above the package's root")
            << withParts(t, {{"xl/worksheets/_rels/sheet1.xml.rels",
                              sheetRelationships(
                                  "<Relationship Id=\"rId1\" Type=\"http://schemas."
                                  "openxmlformats.org/officeDocument/2006/relationships/"
                                  "drawing\" Target=\"../../../etc/passwd\"/>")}})
            << u"패키지 밖의 ../../../etc/passwd"_s;
        // Each sheet within its own limit, all of them together past theirs.
        QTest::newRow("cells past the bound of all sheets together")
            << withCellBomb(t, tavo::XlsxLimits::MaxSheetElements / 2)
            << u"워크시트의 요소가 모두 합쳐"_s;

        // The three rows on sizes cover a claim past the limit, one below and one above the real
        // content. The first can be refused from the header; the other two come out only when the
        // part is inflated.
        QTest::newRow("sheet declares 4 GB") << withDeclaredSize(t, sheet, 0xFFFFFFF0u)
                                             << u"한 부분에 허용되는 100 MB를 넘습니다"_s;
        QTest::newRow("sheet holds more than it declares")
            << withDeclaredSize(t, sheet, 100) << u"선언된 100바이트보다 내용이 많습니다"_s;
        QTest::newRow("sheet holds less than it declares")
            << withDeclaredSize(t, sheet, quint32(partOf(t, sheet).size() + 10))
            << u"xl/worksheets/sheet1.xml이(가) 손상되었습니다"_s;

        const QByteArray huge = withBlankPart(t, "xl/theme/theme1.xml", 101 * 1024 * 1024);
        QTest::newRow("part of 101 MB") << huge << u"한 부분에 허용되는 100 MB를 넘습니다"_s;
        QTest::newRow("part of 101 MB declaring 7 KB")
            << withDeclaredSize(huge, "xl/theme/theme1.xml", 7000)
            << u"선언된 7000바이트보다 내용이 많습니다"_s;
    }
    void damagedTemplatesAreRefused()
    {
        QFETCH(QByteArray, package);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(u"damaged.xlsx"_s);
        QVERIFY(writeFile(path, package));
        try {
            // The checks have to be made while the template is opened: no sheet is read or saved
            // here, so damage found only later would end in the QFAIL below.
            tavo::XlsxTemplate book(path);
            QFAIL("the damaged template was opened");
        } catch (const tavo::XlsxError& e) {
            QVERIFY2(e.text().contains(reason), qPrintable(e.text()));
        }
    }

    // Templates a spreadsheet program may write in other forms are accepted,
    // and what is written from them says what it is: every XML part is in the
    // encoding its declaration names (a rewritten UTF-16 sheet becomes UTF-8).
    void otherFormsAreWrittenConsistently_data()
    {
        QTest::addColumn<QByteArray>("package");
        const QByteArray& t = m_template;
        const QByteArray sheet = "xl/worksheets/sheet1.xml";
        // The test writes a cell into sheet 1, so this sheet is produced anew, while the styles of
        // the next row go through untouched. The two rows cover both ways a part gets into the
        // output.
        QTest::newRow("a UTF-16 sheet, rewritten") << withParts(t, {{sheet, inUtf16(partOf(t, sheet))}});
        QTest::newRow("UTF-16 styles, copied")
            << withParts(t, {{"xl/styles.xml", inUtf16(partOf(t, "xl/styles.xml"))}});
        QTest::newRow("a hyperlink to a web page")
            << withParts(t, {{"xl/worksheets/_rels/sheet1.xml.rels",
                              sheetRelationships(
                                  "<Relationship Id=\"rId1\" Type=\"http://schemas."
                                  "openxmlformats.org/officeDocument/2006/relationships/"
                                  "hyperlink\" Target=\"https://example.org/dam\" "
                                  "TargetMode=\"External\"/>")}});
    }
    void otherFormsAreWrittenConsistently()
    {
        QFETCH(QByteArray, package);
        const QString in = m_dir.filePath(u"other.xlsx"_s);
        const QString out = m_dir.filePath(u"other-out.xlsx"_s);
        QVERIFY(writeFile(in, package));
        const QString text = u"한글 점검 결과"_s;
        {
            // The book is closed at the end of this block, before Python opens the file. Sheets,
            // rows and columns count from 1, so this cell is B3 of the first worksheet, which the
            // script reads back.
            tavo::XlsxTemplate book(in);
            book.sheet(1).setText(3, 2, text);
            book.save(out);
        }
        QProcess python;
        // The script prints a line for each part whose declaration does not fit its bytes and then
        // the text of B3. The output equals the text written only if there was no such line, so
        // one comparison covers both.
        python.start(pythonPath(), {u"-c"_s, QString::fromUtf8(R"PY(
import re, sys, zipfile, openpyxl
with zipfile.ZipFile(sys.argv[1]) as z:
    for name in z.namelist():
        if not (name.endswith('.xml') or name.endswith('.rels')):
            continue
        data = z.read(name)
        utf16 = data[:2] in (b'\xff\xfe', b'\xfe\xff')
        text = data.decode('utf-16' if utf16 else 'utf-8')
        m = re.match(r'\ufeff?<\?xml[^>]*encoding=.([-\w]+)', text)
        if m and not m.group(1).upper().startswith('UTF-16' if utf16 else 'UTF-8'):
            print('%s declares %s' % (name, m.group(1)))
sys.stdout.write(openpyxl.load_workbook(sys.argv[1]).worksheets[0]['B3'].value)
)PY"), out});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()), text);
    }

    // In the program, a refused template is named with its reason.
    void refusedTemplateIsShownWithItsReason()
    {
        tavo::test::ScratchDb scratch(u"sqlite"_s);
        const auto f = tavo::test::insertSampleFacility(scratch.db());
        QTemporaryDir work; // the working folder holds Dbase/Template.xlsx
        QVERIFY(QDir().mkpath(work.filePath(u"Dbase"_s)));
        // Nested far past 64 levels, yet small enough to be made quickly.
        QVERIFY(writeFile(work.filePath(u"Dbase/Template.xlsx"_s),
                          withParts(m_template, {{"xl/worksheets/sheet1.xml", deepSheet(m_template, 1000)}})));
        const QString previous = QDir::currentPath();
        // The working folder belongs to the whole process, so it is put back right after the
        // export and before the checks, which return from the function when they fail.
        QVERIFY(QDir::setCurrent(work.path()));
        tavo::test::ScriptedMessages messages;
        const QString written = tavo::exportWorkspaceToExcel(
            nullptr, scratch.db(), f.facilityId, f.inspectionTimes.at(1), u"시험댐"_s, u"점검"_s);
        QDir::setCurrent(previous);
        QVERIFY(written.isEmpty());
        // The message shown in the program has the same headline as the command line prints, but
        // with "\r\n" after it where stderr has "\n".
        QVERIFY2(messages.lastText().startsWith(u"엑셀 내보내기가 중단되었습니다\r\n"_s) &&
                     messages.lastText().contains(u"64단계보다 깊게 중첩되어 있습니다"_s),
                 qPrintable(messages.lastText()));
    }

    void onlyRegularFilesAreRead()
    {
        try {
            tavo::XlsxTemplate book(m_dir.path());
            QFAIL("a folder was opened as a template");
        } catch (const tavo::XlsxError& e) {
            QVERIFY2(e.text().contains(u"일반 파일이 아닙니다"_s), qPrintable(e.text()));
        }
        const QString copy = m_dir.filePath(u"intact.xlsx"_s);
        QVERIFY(writeFile(copy, m_template));
        // Opened outside a try block on purpose of the check: an exception here would mean that
        // the intact template is refused, and it fails the test.
        tavo::XlsxTemplate book(copy); // the template itself passes every check
        QCOMPARE(book.sheetCount(), 7); // six steps and the grade bounds
    }

    void atomicWritesKeepThePreviousFile_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<bool>("succeeds");
        // The first column is what the callback writes, the second what it reports. The second row
        // thus stands for a writer that gives up after 7 bytes.
        QTest::newRow("complete") << QByteArray("new content") << true;
        QTest::newRow("failed halfway") << QByteArray("new con") << false;
    }
    void atomicWritesKeepThePreviousFile()
    {
        QFETCH(QByteArray, written);
        QFETCH(bool, succeeds);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"target.pdf"_s);
        QVERIFY(writeFile(path, "previous content"));
        QString error;
        const bool ok = tavo::writeFileAtomically(
            path,
            [&](QIODevice& device) {
                // A short write and a failure reported by the row both return false, on which the
                // file written so far must not take the place of the old one.
                return device.write(written) == written.size() && succeeds;
            },
            &error);
        QCOMPARE(ok, succeeds);
        // An error text has to come with every failure and with no success.
        QCOMPARE(error.isEmpty(), succeeds);
        QCOMPARE(readFile(path), succeeds ? written : QByteArray("previous content"));
        // The temporary content must be gone in both cases, whether it replaced the target or was
        // thrown away.
        QCOMPARE(filesIn(dir.path()), QStringList{u"target.pdf"_s});
    }

    // Printing to a PDF file from the print dialog goes the same way.
    void printingToAPdfFileKeepsThePreviousFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"printed.pdf"_s);
        QVERIFY(writeFile(path, "previous content"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        QString error;
        // An empty list of reports fails after the printer has been given the name of an existing
        // file, so the check below shows that the file was not truncated on the way.
        QVERIFY(!tavo::printReports({}, printer, &error)); // nothing to draw: a failure
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(path), QByteArray("previous content"));
        QCOMPARE(filesIn(dir.path()), QStringList{u"printed.pdf"_s});
    }

    // Reports killed at moments spread over a whole run: the PDF of that name
    // is always the earlier one or a complete new one, and nothing else is left.
    void interruptedReportsKeepThePreviousPdf()
    {
        tavo::test::ScratchDb scratch(u"sqlite"_s);
        const auto f = tavo::test::insertSampleFacility(scratch.db());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"table.pdf"_s);
        const QStringList args{u"report"_s, u"--facility"_s, QString::number(f.facilityId),
                               u"--insp"_s, QString::number(f.inspectionTimes.at(1)),
                               u"--level"_s, u"3"_s, u"--node"_s,
                               QString::number(f.individualMembers.at(0)), u"--out"_s, pdf,
                               u"--db"_s, scratch.sqlitePath()};
        QElapsedTimer clock;
        clock.start();
        // This run has two uses: it makes the earlier PDF that the later ones must not harm, and
        // its duration sets the range over which the kills are spread.
        const auto first = tavo::test::runCli(args);
        const qint64 runMs = clock.elapsed();
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        const QByteArray previous = readFile(pdf);
        // A PDF is taken as complete when it begins with "%PDF" and ends with "%%EOF", apart from
        // white space at the end. The same test sorts the files found after each kill.
        QVERIFY(previous.startsWith("%PDF") && previous.trimmed().endsWith("%%EOF"));

        const int runs = 30;
        int lost = 0, replaced = 0;
        for (int i = 0; i < runs; ++i) {
            QProcess cli;
            cli.start(QString::fromUtf8(TAVO_CLI_PATH), args);
            // The delay below is counted from the moment the process runs and not from the request
            // to start it.
            QVERIFY(cli.waitForStarted());
            // For a run of 900 ms the kills come at 0, 30, 60 and so on up to 870 ms. The factor i
            // / runs stays below 1, so they fall within the measured duration.
            QThread::msleep(quint64(runMs * i / runs));
            // On Unix this is SIGKILL, which a process cannot catch, so no clean-up code of the
            // program gets to run.
            cli.kill();
            cli.waitForFinished();
            const QByteArray now = readFile(pdf);
            // The comparison is with the PDF of the first run throughout. Once a later run has
            // replaced it with a different one, the following rounds count as replaced too, even
            // if they were killed before writing.
            if (now != previous) {
                if (now.startsWith("%PDF") && now.trimmed().endsWith("%%EOF"))
                    ++replaced;
                else
                    ++lost;
            }
            // Checked after every kill, so a leftover is laid to the moment that caused it.
            QCOMPARE(filesIn(dir.path()), QStringList{u"table.pdf"_s});
        }
        qInfo("interrupted reports: %d, previous PDF lost: %d, replaced by a complete one: %d", runs,
              lost, replaced);
        QCOMPARE(lost, 0);
    }

    // What a spreadsheet program reads back from a written text: the cell's
    // XML text with the workbook's "_xHHHH_" escapes decoded.
    void cellTextsReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // XML 1.0 does not allow U+0001, U+001F or U+FFFF at all, and a parser turns a bare
        // carriage return into a line feed. They survive only as escapes, while tab and line feed
        // may stand as they are.
        const QString controls = u"a\x01"_s + QChar(0x1F) + u"b\tc\nd\re"_s + QChar(0xFFFF);
        QTest::newRow("control characters") << controls << controls;
        // Written as it stands, "_x0041_" would be read back as "A", so its underscore needs an
        // escape of its own. The form with a capital X is no escape and has to stay as it is.
        QTest::newRow("an escape form in the text") << u"_x0041_ and _X0041_"_s
                                                    << u"_x0041_ and _X0041_"_s;
        // A text of exactly the greatest length must pass uncut and without an ellipsis.
        const QString limit(tavo::XlsxMaxCellLength, u'가');
        QTest::newRow("at the limit") << limit << limit;
        // The cut keeps one unit less than the limit, and the ellipsis fills the last place, so
        // the result is exactly as long as allowed.
        QTest::newRow("100 KB name") << QString(100000, u'나')
                                     << QString(tavo::XlsxMaxCellLength - 1, u'나') + u'…';
        // Lengths count UTF-16 units. With a limit of 10 there would be 8 letters and the emoji in
        // units 8 and 9 from zero: keeping 9 units would split it, so it goes as a whole and the
        // result is 8 letters and the ellipsis.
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
        // json.dumps() writes everything outside ASCII as escapes, so the text comes through the
        // pipe unharmed by the encoding of Python's output, and control characters stay visible.
        python.start(pythonPath(),
                     {u"-c"_s,
                      u"import json, sys, openpyxl\n"
                      "v = openpyxl.load_workbook(sys.argv[1]).worksheets[0]['B3'].value\n"
                      "sys.stdout.write(json.dumps(v))\n"_s,
                      out});
        QVERIFY(python.waitForFinished(60000));
        QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
        // The brackets make an array of the single string, which gives the parser a document with
        // an array at its top.
        const QString stored = QJsonDocument::fromJson("[" + python.readAllStandardOutput() + "]")
                             .array()
                             .at(0)
                             .toString();
        static const QRegularExpression escape(u"_x([0-9A-Fa-f]{4})_"_s);
        QString decoded;
        qsizetype from = 0;
        // Matches are taken from left to right and decoded text is not searched again.
        // "_x005F_x0041_" therefore gives "_" for the first escape, and the rest "x0041_" is
        // copied, which restores "_x0041_".
        for (auto m = escape.globalMatch(stored); m.hasNext();) {
            const auto match = m.next();
            decoded += QStringView(stored).mid(from, match.capturedStart() - from);
            decoded += QChar(char16_t(match.captured(1).toUInt(nullptr, 16)));
            from = match.capturedEnd();
        }
        // What follows the last escape, or the whole text if there was none.
        decoded += QStringView(stored).mid(from);
        // The lengths are compared first because two texts of many thousand characters that differ
        // near the end would give a message that is hard to read.
        QCOMPARE(decoded.size(), expected.size());
        QCOMPARE(decoded, expected);
    }
};

// The tests use QPrinter and the export of the user interface, which need a GUI application
// object, so the variant without one would not do here.
QTEST_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
