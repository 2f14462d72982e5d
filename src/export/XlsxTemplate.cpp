/*
 * Opens an .xlsx package as a template and writes it out again with the sheets that were changed.
 * open() checks the package, finds the workbook through the relationships and parses its
 * worksheets into a Package, which also keeps the original bytes. toBytes() and save() both go
 * through write(), which opens those bytes with libzip, swaps in the changed parts and sends the
 * result to a device. Much of the work happens inside zip_close(), through two callbacks: one
 * compresses a sheet when asked for it, the other reads the template and writes the device.
 */
#include "export/XlsxSheetModel.h"

#include "common/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QScopeGuard>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// "xl/workbook.xml" + "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml"
std::string resolveTarget(const std::string& sourcePart, std::string_view target)
{
    std::string path;
    // A leading slash means the target counts from the package root; otherwise it counts from the
    // folder of the source part. An empty source part, as used for the root relationships, also
    // gives the root.
    if (!target.empty() && target.front() == '/') {
        path = std::string(target.substr(1));
    } else {
        const size_t slash = sourcePart.rfind('/');
        path = (slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1)) +
               std::string(target);
    }
    std::vector<std::string> segments;
    size_t start = 0;
    // The last segment ends at path.size(), which sets start one past it and ends the loop.
    // "xl/../docProps/app.xml" becomes "docProps/app.xml"; a ".." at the root is ignored.
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string segment = path.substr(start, slash - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = slash + 1;
    }
    std::string joined;
    for (const std::string& s : segments) {
        if (!joined.empty())
            joined += '/';
        joined += s;
    }
    return joined;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", the fixed place for a part's
// relationships.
std::string relsPartOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + file + ".rels";
}

// Comparing the end of the type is enough and needed: the transitional and strict forms of the
// format use different addresses before the same last segment.
bool typeEndsWith(const pugi::xml_node& relationship, std::string_view suffix)
{
    const std::string_view type = relationship.attribute("Type").value();
    return type.size() >= suffix.size() && type.substr(type.size() - suffix.size()) == suffix;
}

// "'Sheet 1'!$A$1:$H$40,Sheet2!$1:$3": the parts of a print area or print
// titles. False for anything else (a formula, a constant).
bool parseDefinedName(std::string_view text, std::vector<DefinedNamePart>& parts)
{
    parts.clear();
    size_t i = 0;
    while (i < text.size()) {
        DefinedNamePart part;
        if (text[i] == '\'') {
            size_t j = i + 1;
            for (;;) {
                if (j >= text.size())
                    return false;
                if (text[j] == '\'') {
                    if (j + 1 < text.size() && text[j + 1] == '\'') {
                        part.sheet += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                part.sheet += text[j++];
            }
            if (j + 1 >= text.size() || text[j + 1] != '!')
                return false;
            // sheet holds the plain name and sheetPrefix the text as it was written, quotes
            // included: 'A''B'!$A$1 gives the sheet A'B and the prefix 'A''B'! with its doubled
            // quote.
            part.sheetPrefix = std::string(text.substr(i, j + 2 - i));
            i = j + 2;
        } else {
            const size_t bang = text.find('!', i);
            const size_t comma = text.find(',', i);
            // Each part must name its sheet. In "$A$1,Sheet2!$B$2" the comma comes before the
            // first "!", so the text is refused.
            if (bang == std::string_view::npos || (comma != std::string_view::npos && comma < bang))
                return false;
            part.sheet = std::string(text.substr(i, bang - i));
            part.sheetPrefix = part.sheet + '!';
            i = bang + 1;
        }
        const size_t comma = std::min(text.find(',', i), text.size());
        // On failure parts still holds the parts read so far, so a caller must not use it after
        // false; open() drops the whole name.
        if (!parseArea(text.substr(i, comma - i), part.area))
            return false;
        parts.push_back(std::move(part));
        i = comma == text.size() ? comma : comma + 1;
    }
    return !parts.empty();
}

// Compared in full, so a workbook with macros or a real template file, which have other content
// types, is refused.
constexpr std::string_view WorkbookType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr std::string_view WorksheetType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

} // namespace


// --- opening and saving -----------------------------------------------------

XlsxTemplate::XlsxTemplate(const QString& path) : p(std::make_unique<Package>()), m_path(path)
{
    // Every refusal names the template: only its owner can mend it.
    try {
        open();
    } catch (const XlsxError& e) {
        throw XlsxError(u"엑셀 템플릿 %1을(를) 사용할 수 없습니다: %2"_s.arg(
            QDir::toNativeSeparators(path), e.text()));
    }
}

// Reads the package in order of dependence: the content types, the root relationships that lead to
// the workbook, the workbook's own relationships, then the sheets found through them. p->bytes
// must stay unchanged afterwards, because write() starts from it each time.
void XlsxTemplate::open()
{
    p->bytes = readPackageFile(m_path);
    const XlsxZipReader zip(p->bytes);
    loadXml(p->contentTypes, zip.read(p->contentTypesPart), p->contentTypesPart);
    zip.checkContentTypes(p->contentTypes);
    zip.checkRelationships();

    pugi::xml_document rootRels;
    loadXml(rootRels, zip.read("_rels/.rels"), "_rels/.rels");
    for (pugi::xml_node r = rootRels.document_element().first_child(); r; r = r.next_sibling()) {
        if (isNamed(r, "Relationship") && typeEndsWith(r, "/officeDocument"))
            p->workbookPart = resolveTarget(std::string(), r.attribute("Target").value());
    }
    if (p->workbookPart.empty())
        throw XlsxError(u"패키지에 통합 문서가 없습니다"_s);
    if (contentTypeOf(p->contentTypes, p->workbookPart) != WorkbookType)
        throw XlsxError(u"%1의 내용 형식이 통합 문서(.xlsx)의 것이 아닙니다"_s.arg(
            fromUtf8(p->workbookPart)));
    loadXml(p->workbook, zip.read(p->workbookPart), p->workbookPart);
    p->workbookRelsPart = relsPartOf(p->workbookPart);
    loadXml(p->workbookRels, zip.read(p->workbookRelsPart), p->workbookRelsPart);

    const pugi::xml_node relationships = p->workbookRels.document_element();
    for (pugi::xml_node r = relationships.first_child(); r; r = r.next_sibling()) {
        // The chain's part is just remembered here; write() leaves it out of the new package.
        if (isNamed(r, "Relationship") && typeEndsWith(r, "/calcChain"))
            p->calcChainPart = resolveTarget(p->workbookPart, r.attribute("Target").value());
    }

    const pugi::xml_node workbook = p->workbook.document_element();
    const pugi::xml_node sheets = childNamed(workbook, "sheets");
    qint64 sheetElements = 0;
    for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
        if (!isNamed(s, "sheet"))
            continue;
        Package::SheetEntry entry;
        entry.name = s.attribute("name").value();
        const std::string_view id = relationshipId(s).value();
        pugi::xml_node rel;
        // The workbook names a sheet's part by relationship id, not by path, so the id has to be
        // looked up here. A sheet without a matching relationship stops the opening.
        for (pugi::xml_node r = relationships.first_child(); r; r = r.next_sibling()) {
            if (isNamed(r, "Relationship") && id == r.attribute("Id").value())
                rel = r;
        }
        if (!rel)
            throw XlsxError(u"시트 \"%1\"의 부분이 없습니다"_s.arg(fromUtf8(entry.name)));
        entry.part = resolveTarget(p->workbookPart, rel.attribute("Target").value());
        // Sheets of another kind, such as chart sheets, still get an entry, but without sheet
        // data. This keeps positions equal to the order in the workbook, and write() leaves their
        // parts alone.
        if (typeEndsWith(rel, "/worksheet")) {
            if (contentTypeOf(p->contentTypes, entry.part) != WorksheetType)
                throw XlsxError(u"%1의 내용 형식이 워크시트의 것이 아닙니다"_s.arg(
                    fromUtf8(entry.part)));
            const std::string text = zip.read(entry.part);
            // Counted before the sheet is parsed, so that the sheets held
            // together never pass the bound.
            sheetElements += xmlElementCount(text, entry.part);
            if (sheetElements > XlsxLimits::MaxSheetElements)
                throw XlsxError(u"워크시트의 요소가 모두 합쳐 %1개를 넘습니다(%2에서)"_s.arg(
                    XlsxLimits::MaxSheetElements).arg(fromUtf8(entry.part)));
            auto data = std::make_unique<XlsxSheet::Data>();
            // The sheets of a workbook share the Package through this pointer, for instance its
            // pinnedRows, so the Package must outlive them.
            data->package = p.get();
            data->name = entry.name;
            data->part = entry.part;
            data->parse(text);
            entry.sheet.reset(new XlsxSheet(std::move(data)));
        }
        p->sheets.push_back(std::move(entry));
    }
    // The parts copied unchanged are read and parsed too: a damaged one would
    // make the new workbook damaged.
    zip.checkUnreadParts(p->contentTypes);

    if (const pugi::xml_node definedNames = childNamed(workbook, "definedNames")) {
        for (pugi::xml_node n = definedNames.first_child(); n; n = n.next_sibling()) {
            // The node is a handle into p->workbook, so that document must not be reloaded while
            // names is in use. Names that hold a formula or a constant are not listed and just
            // stay in the XML.
            DefinedName name{n, {}};
            if (isNamed(n, "definedName") && parseDefinedName(n.text().get(), name.parts))
                p->names.push_back(std::move(name));
        }
    }
}

XlsxTemplate::~XlsxTemplate() = default;

int XlsxTemplate::sheetCount() const
{
    return int(p->sheets.size());
}

// Positions count from 1 and include sheets that are not worksheets; asking for one of those
// throws, as does a position out of range.
XlsxSheet& XlsxTemplate::sheet(int position)
{
    if (position < 1 || position > sheetCount())
        throw XlsxError(u"통합 문서에 %1번째 시트가 없습니다"_s.arg(position));
    Package::SheetEntry& entry = p->sheets[size_t(position - 1)];
    if (!entry.sheet)
        throw XlsxError(
            u"%1번째 시트(\"%2\")는 워크시트가 아닙니다"_s.arg(position).arg(fromUtf8(entry.name)));
    return *entry.sheet;
}

namespace {

// A sheet written while the package is closed: compressed when libzip first
// asks for it, handed over as it is (libzip stores data it is told is
// deflated without compressing it again), and dropped once stored.
struct PartSource
{
    std::function<CompressedPart()> make;
    CompressedPart part;
    bool made = false;
    quint64 position = 0;
    // Must be set up with zip_error_init() before libzip uses the source, and released after the
    // archive is closed or discarded.
    zip_error_t error;

    // Both OPEN and STAT come through here, and whichever is first does the compression. An
    // exception must not pass through libzip's C code, so it is turned into a libzip error and a
    // false result.
    bool ensure()
    {
        if (made)
            return true;
        try {
            part = make();
            made = true;
            return true;
        } catch (...) {
            zip_error_set(&error, ZIP_ER_MEMORY, 0);
            return false;
        }
    }
};

// Serves one compressed sheet to libzip. A failing command returns -1 and leaves its reason in
// s->error, which libzip fetches with ZIP_SOURCE_ERROR. CLOSE frees the data to keep memory low; a
// later OPEN or STAT would compress the sheet again.
zip_int64_t partCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* s = static_cast<PartSource*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        if (!s->ensure())
            return -1;
        s->position = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const size_t n = s->part.read(s->position, static_cast<char*>(data), size_t(length));
        s->position += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        s->part = CompressedPart();
        s->made = false;
        return 0;
    case ZIP_SOURCE_STAT: {
        // The sizes and the CRC are known only after compression, so even a question about the
        // entry has to make the part first.
        if (!s->ensure())
            return -1;
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = s->part.size;
        stat->comp_size = s->part.compressedSize();
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = zip_uint32_t(s->part.crc);
        stat->mtime = std::time(nullptr);
        stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC |
                       ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    // Nothing to free: the PartSource belongs to the parts vector in write().
    case ZIP_SOURCE_FREE:
        return 0;
    // Seeking is not among the commands, so libzip must read the part straight through; the list
    // has to end with -1.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The package as libzip sees it while writing: read from the template's
// bytes, written straight to the device, so that the new package is never
// held in memory whole.
struct PackageIo
{
    const QByteArray& in;
    QIODevice& out;
    quint64 readAt = 0;
    bool written = false; // libzip writes only when something changed
    zip_error_t error;
};

// Presents two stores as one file: reads come from the template's bytes at readAt, writes go to
// the device at its own position. The two never mix, so libzip can copy unchanged entries while
// the new package is being written.
zip_int64_t packageCallback(void* userdata, void* data, zip_uint64_t length,
                            zip_source_cmd_t command)
{
    auto* io = static_cast<PackageIo*>(userdata);
    const quint64 size = quint64(io->in.size());
    switch (command) {
    case ZIP_SOURCE_OPEN:
        io->readAt = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // The inner min keeps the unsigned subtraction from wrapping when readAt is past the end.
        // With 1000 bytes, readAt 900 and a length of 200, n is 100; at the end n is 0, which
        // tells libzip to stop.
        const size_t n = size_t(std::min<quint64>(length, size - std::min(io->readAt, size)));
        if (n > 0)
            std::memcpy(data, io->in.constData() + io->readAt, n);
        io->readAt += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t at = zip_source_seek_compute_offset(io->readAt, size, data, length,
                                                              &io->error);
        if (at < 0)
            return -1;
        io->readAt = quint64(at);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(io->readAt);
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_BEGIN_WRITE:
        return io->out.seek(0) ? 0 : -1;
    case ZIP_SOURCE_WRITE:
        if (io->out.write(static_cast<const char*>(data), qint64(length)) != qint64(length)) {
            zip_error_set(&io->error, ZIP_ER_WRITE, 0);
            return -1;
        }
        return zip_int64_t(length);
    case ZIP_SOURCE_SEEK_WRITE: {
        const auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &io->error);
        if (!args)
            return -1;
        const qint64 from = args->whence == SEEK_SET   ? 0
                            : args->whence == SEEK_CUR ? io->out.pos()
                                                       : io->out.size();
        // The target is worked out from the start, the current position or the end of the device;
        // one before the start is an error.
        if (from + args->offset < 0 || !io->out.seek(from + args->offset)) {
            zip_error_set(&io->error, ZIP_ER_SEEK, 0);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return io->out.pos();
    // The bytes are already on the device, so committing just notes that there was output. write()
    // needs the flag to tell a new package from an unchanged one.
    case ZIP_SOURCE_COMMIT_WRITE:
        io->written = true;
        return 0;
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_ROLLBACK_WRITE: // the caller discards the device
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&io->error, data, length);
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    default:
        zip_error_set(&io->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// Adds fullCalcOnLoad to the workbook's calculation properties, so that
// formulas over written cells are computed when the workbook is opened.
void requestFullCalculation(pugi::xml_node workbook)
{
    pugi::xml_node calcPr = childNamed(workbook, "calcPr");
    if (!calcPr) {
        const std::string name = prefixOf(workbook) + "calcPr";
        pugi::xml_node after;
        // The format fixes the order of the workbook's children, and calcPr comes after these
        // four. The loop runs forward and keeps the last match: with sheets, definedNames and
        // pivotCaches present, calcPr goes in between the last two.
        for (pugi::xml_node n = workbook.first_child(); n; n = n.next_sibling()) {
            for (const char* before :
                 {"sheets", "functionGroups", "externalReferences", "definedNames"}) {
                if (isNamed(n, before))
                    after = n;
            }
        }
        calcPr = after ? workbook.insert_child_after(name.c_str(), after)
                       : workbook.append_child(name.c_str());
    }
    pugi::xml_attribute a = calcPr.attribute("fullCalcOnLoad");
    if (!a)
        a = calcPr.append_attribute("fullCalcOnLoad");
    a.set_value("1");
}

} // namespace

QByteArray XlsxTemplate::toBytes() const
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    write(buffer);
    return buffer.data();
}

// An XlsxError from write() is caught inside the callback and reported as false, so that
// writeFileAtomically() learns of the failure. Its text is kept and preferred to the file error
// when the exception is thrown again here.
void XlsxTemplate::save(const QString& path) const
{
    QString failure;
    QString error;
    const bool saved = writeFileAtomically(
        path,
        [&](QIODevice& file) {
            try {
                write(file);
                return true;
            } catch (const XlsxError& e) {
                failure = e.text();
                return false;
            }
        },
        &error, m_path);
    if (!saved)
        throw XlsxError(failure.isEmpty() ? error : failure);
}

// Rebuilds the package in three steps: open the template's bytes as an archive, register the
// changed parts, and close it, which does the reading, compressing and writing. libzip keeps
// pointers to io, parts and texts, so they must live until the archive is closed or discarded. The
// device must be seekable.
void XlsxTemplate::write(QIODevice& out) const
{
    PackageIo io{p->bytes, out, 0, false, {}};
    zip_error_init(&io.error);
    const auto finish = qScopeGuard([&io] { zip_error_fini(&io.error); });
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* package = zip_source_function_create(packageCallback, &io, &error);
    zip_t* archive = package ? zip_open_from_source(package, 0, &error) : nullptr;
    if (!archive) {
        // The archive takes over the source only if opening succeeds; after a failure it still has
        // to be freed here.
        if (package)
            zip_source_free(package);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw XlsxError(u"패키지를 다시 만들 수 없습니다: %1"_s.arg(reason));
    }
    zip_error_fini(&error);

    // Everything libzip reads while closing lives until then.
    std::vector<std::unique_ptr<PartSource>> parts;
    std::vector<std::unique_ptr<std::string>> texts;
    // Ends the archive without writing it and throws, so code after a call is not reached. The
    // reason is copied first, because zip_discard() frees the archive that holds it.
    auto fail = [&](const QString& what) {
        const QString reason = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        for (auto& part : parts)
            zip_error_fini(&part->error);
        throw XlsxError(u"%1: %2"_s.arg(what, reason));
    };
    // libzip owns the source once the replacement succeeds, so it is freed here only on failure.
    // Part names are matched without regard to case, as the package format asks.
    auto replace = [&](const std::string& name, zip_source_t* source) {
        const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
        if (!source || index < 0 ||
            zip_file_replace(archive, zip_uint64_t(index), source, 0) != 0) {
            if (source)
                zip_source_free(source);
            fail(u"%1을(를) 바꿀 수 없습니다"_s.arg(fromUtf8(name)));
        }
    };
    // A sheet is removed and added again: libzip compresses an entry that was
    // deflated before at its own default, the slowest level, whatever level
    // is asked, and a large sheet would take seconds.
    auto rewrite = [&](const std::string& name, zip_source_t* source) {
        const zip_int64_t old = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
        const char* stored =
            old >= 0 ? zip_get_name(archive, zip_uint64_t(old), ZIP_FL_ENC_RAW) : nullptr;
        // The new entry keeps the spelling the template used. The name is copied because the
        // pointer belongs to the old entry, which is deleted next.
        const std::string storedName = stored ? stored : name;
        if (!source || old < 0 || zip_delete(archive, zip_uint64_t(old)) != 0) {
            if (source)
                zip_source_free(source);
            fail(u"%1을(를) 바꿀 수 없습니다"_s.arg(fromUtf8(name)));
        }
        const zip_int64_t index =
            zip_file_add(archive, storedName.c_str(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            fail(u"%1을(를) 바꿀 수 없습니다"_s.arg(fromUtf8(name)));
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, CompressionLevel);
    };
    // zip_source_buffer() is told not to take over the memory and reads it in zip_close(). Each
    // string has its own allocation, so its characters stay in place when the vector grows.
    auto replaceText = [&](const std::string& name, std::string text) {
        texts.push_back(std::make_unique<std::string>(std::move(text)));
        replace(name, zip_source_buffer(archive, texts.back()->data(), texts.back()->size(), 0));
    };

    bool sheetChanged = false;
    for (const Package::SheetEntry& entry : p->sheets) {
        if (!entry.sheet || !entry.sheet->d->changed)
            continue;
        sheetChanged = true;
        auto part = std::make_unique<PartSource>();
        zip_error_init(&part->error);
        XlsxSheet::Data* data = entry.sheet->d.get();
        part->make = [data] { return data->compress(); };
        zip_source_t* source = zip_source_function(archive, partCallback, part.get());
        // Stored before rewrite(), so that fail() can release its error. Moving the unique_ptr
        // does not move the PartSource, so the pointer given to libzip stays good.
        parts.push_back(std::move(part));
        rewrite(entry.part, source);
    }

    // Copies made for writing leave the opened workbook as it was.
    pugi::xml_document workbook;
    workbook.reset(p->workbook);
    if (p->anyFormula && sheetChanged)
        requestFullCalculation(workbook.document_element());
    if (p->workbookChanged || (p->anyFormula && sheetChanged))
        replaceText(p->workbookPart, printDocument(workbook));

    // The calculation chain lists the cells with formulas and could disagree with the sheets now
    // written; spreadsheet programs rebuild it when it is absent. The part, its relationship and
    // its content type must go together, or the package would refer to a part it does not hold.
    if (!p->calcChainPart.empty()) {
        const zip_int64_t index = zip_name_locate(archive, p->calcChainPart.c_str(), ZIP_FL_NOCASE);
        if (index >= 0 && zip_delete(archive, zip_uint64_t(index)) != 0)
            fail(u"%1을(를) 지울 수 없습니다"_s.arg(fromUtf8(p->calcChainPart)));
        pugi::xml_document rels;
        rels.reset(p->workbookRels);
        pugi::xml_node root = rels.document_element();
        for (pugi::xml_node r = root.first_child(); r;) {
            // Taken before the removal, since a removed node no longer leads to its sibling.
            const pugi::xml_node next = r.next_sibling();
            if (isNamed(r, "Relationship") && typeEndsWith(r, "/calcChain"))
                root.remove_child(r);
            r = next;
        }
        replaceText(p->workbookRelsPart, printDocument(rels));
        pugi::xml_document types;
        types.reset(p->contentTypes);
        root = types.document_element();
        // Content types name parts with a leading slash, while calcChainPart is kept without one.
        const std::string partName = "/" + p->calcChainPart;
        for (pugi::xml_node o = root.first_child(); o;) {
            const pugi::xml_node next = o.next_sibling();
            if (isNamed(o, "Override") &&
                QString::fromUtf8(o.attribute("PartName").value())
                        .compare(fromUtf8(partName), Qt::CaseInsensitive) == 0)
                root.remove_child(o);
            o = next;
        }
        replaceText(p->contentTypesPart, printDocument(types));
    }

    // The sheets are compressed and the device is written during this call. If it fails, the
    // archive still exists, so fail() can read the reason and discard it; after success it is gone
    // and must not be touched.
    if (zip_close(archive) != 0)
        fail(u"패키지를 쓸 수 없습니다"_s);
    for (auto& part : parts)
        zip_error_fini(&part->error);

    // Nothing changed: libzip writes nothing, and the package is the template.
    if (!io.written && out.write(p->bytes) != p->bytes.size())
        throw XlsxError(u"패키지를 쓸 수 없습니다"_s);
}

} // namespace tavo
