/*
 * Opens an xlsx package and checks it and its XML parts, throwing XlsxError at the first thing it
 * refuses. readPackageFile brings the file into memory, the XlsxZipReader constructor opens those
 * bytes and holds the declared sizes against the limits, and readIndex inflates single parts.
 * loadXmlPart checks a part as text before the parser sees it. The three check methods of the
 * reader walk the archive's entries. They share m_read, the indexes already inflated:
 * checkUnreadParts skips these, so it belongs after the other reads.
 */
#include "export/XlsxPackage.h"

#include "export/XlsxTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <map>
#include <pugixml.hpp>
#include <string_view>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Whole megabytes, rounded down; used to name the limits in messages.
QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

// at may be at most the length of the text, since compare throws beyond it. A text too short for
// the prefix simply differs.
bool startsWith(std::string_view text, size_t at, std::string_view prefix)
{
    return text.compare(at, prefix.size(), prefix) == 0;
}

// Where the construct that starts at "at" ends (one past its terminator),
// or the end of the text when it is not terminated.
size_t skipPast(std::string_view text, size_t at, std::string_view terminator)
{
    const size_t found = text.find(terminator, at);
    return found == std::string_view::npos ? text.size() : found + terminator.size();
}

// UTF-8 that decodes, without the characters XML 1.0 forbids: the C0
// controls other than tab, line feed and carriage return, surrogates, and
// U+FFFE and U+FFFF. Returns the offset of the first bad byte, or npos.
size_t firstForbiddenByte(std::string_view s)
{
    const auto* b = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return i;
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        // 0x80 to 0xC1 and 0xF5 to 0xFF cannot begin a character: they are continuation bytes,
        // overlong forms or values past U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return i;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + size_t(length) > n)
            return i;
        for (int k = 1; k < length; ++k) {
            const unsigned char t = b[i + size_t(k)];
            if ((t & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (t & 0x3F);
        }
        // A code that would fit a shorter form is refused: E0 9F BF decodes to 0x7FF, below the
        // 0x800 that three bytes start at.
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            code == 0xFFFE || code == 0xFFFF)
            return i;
        i += size_t(length);
    }
    return std::string_view::npos;
}

// The encoding an XML declaration at the start of text names, or "" without one.
std::string declaredEncoding(std::string_view text)
{
    if (startsWith(text, 0, "\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // The blank after "<?xml" keeps "<?xml-stylesheet" from passing as a declaration, and the
    // length test guards text[5].
    if (!startsWith(text, 0, "<?xml") || text.size() < 6 ||
        !std::isspace(static_cast<unsigned char>(text[5])))
        return {};
    const std::string_view declaration = text.substr(0, text.find("?>"));
    const size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return {};
    // 8 is the length of "encoding".
    size_t i = at + 8;
    while (i < declaration.size() && std::isspace(static_cast<unsigned char>(declaration[i])))
        ++i;
    // "?" stands for an encoding that is mentioned but cannot be read. It equals no accepted name,
    // so checkDeclaredEncoding refuses the part.
    if (i >= declaration.size() || declaration[i] != '=')
        return "?";
    ++i;
    while (i < declaration.size() && std::isspace(static_cast<unsigned char>(declaration[i])))
        ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return "?";
    const char quote = declaration[i];
    const size_t end = declaration.find(quote, i + 1);
    if (end == std::string_view::npos)
        return "?";
    return std::string(declaration.substr(i + 1, end - i - 1));
}

// a is a copy put into upper case here; b must be given in upper case already.
bool sameEncodingName(std::string a, std::string_view b)
{
    std::transform(a.begin(), a.end(), a.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return a == b;
}

// The declaration of a part names the encoding its bytes are in (or none, for
// UTF-8): a part that says UTF-16 and is UTF-8, or names any other encoding,
// would be read wrongly by every program after this one.
void checkDeclaredEncoding(const std::string& utf8, std::string_view actual,
                           const std::string& part)
{
    // The text is the UTF-8 form even of a UTF-16 part, so the declaration can be searched byte by
    // byte.
    const std::string declared = declaredEncoding(utf8);
    if (declared.empty())
        return;
    // In UTF-16 the byte order comes from the mark, so the name may be given with or without it.
    const bool agrees =
        actual == "UTF-8" ? sameEncodingName(declared, "UTF-8")
                          : sameEncodingName(declared, "UTF-16") ||
                                sameEncodingName(declared, "UTF-16LE") ||
                                sameEncodingName(declared, "UTF-16BE");
    if (!agrees)
        throw XlsxError(u"%1의 XML 선언은 인코딩을 \"%2\"(으)로 밝히지만 실제로는 %3입니다"_s.arg(
            fromUtf8(part), fromUtf8(declared), fromUtf8(actual)));
}

// Only a byte order mark makes a part UTF-16: FF FE for little endian, FE FF for big endian.
// Without one it is handled as UTF-8, where the zero bytes of UTF-16 markup are forbidden
// characters.
bool hasUtf16Mark(const std::string& text)
{
    return text.size() >= 2 && ((uchar(text[0]) == 0xFF && uchar(text[1]) == 0xFE) ||
                                (uchar(text[0]) == 0xFE && uchar(text[1]) == 0xFF));
}

} // namespace

QByteArray readPackageFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw XlsxError(u"통합 문서 %1이(가) 없습니다"_s.arg(path));
    // Checked before opening: opening a pipe waits for a writer, and a device
    // gives bytes without end.
    if (!info.isFile())
        throw XlsxError(u"%1은(는) 일반 파일이 아닙니다"_s.arg(path));
    // An early answer from the file's size, before anything is read; the size is tested again on
    // the bytes themselves.
    if (info.size() > XlsxLimits::MaxFileSize)
        throw XlsxError(u"%1이(가) 통합 문서에 허용되는 %2 MB보다 큽니다"_s.arg(
            path, megabytes(XlsxLimits::MaxFileSize)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsxError(u"%1을(를) 읽을 수 없습니다: %2"_s.arg(path, file.errorString()));
    // The file may have grown since it was looked at: never read past the limit.
    QByteArray bytes = file.read(std::min(file.size(), XlsxLimits::MaxFileSize) + 1);
    // The one byte asked for beyond the limit shows here that the file has grown too large, where
    // a read up to the limit would look complete.
    if (bytes.size() > XlsxLimits::MaxFileSize)
        throw XlsxError(u"%1이(가) 통합 문서에 허용되는 %2 MB보다 큽니다"_s.arg(
            path, megabytes(XlsxLimits::MaxFileSize)));
    // A read that fails half way still returns the bytes it got; the error state tells that from a
    // short file.
    if (file.error() != QFileDevice::NoError)
        throw XlsxError(u"%1을(를) 읽을 수 없습니다: %2"_s.arg(path, file.errorString()));
    return bytes;
}

// Counts start tags and follows their nesting on the plain text, so the limits hold before a
// parser builds a tree. Whether end tags match their start tags is left to the parser. Returns the
// number of elements.
qint64 checkXmlShape(const std::string& text, const std::string& part)
{
    const std::string_view s(text);
    int depth = 0;
    qint64 elements = 0;
    size_t i = 0;
    while (i < s.size()) {
        i = s.find('<', i);
        if (i == std::string_view::npos)
            break;
        // Comments and CDATA must be tested before the plain "<!" below, which refuses what is
        // left. Markup inside them is skipped and not counted.
        if (startsWith(s, i, "<!--")) {
            // The search starts after the opening, so that the dashes of "<!-->" do not close the
            // comment they open.
            i = skipPast(s, i + 4, "-->");
        } else if (startsWith(s, i, "<![CDATA[")) {
            i = skipPast(s, i + 9, "]]>");
        } else if (startsWith(s, i, "<?")) {
            i = skipPast(s, i + 2, "?>");
        } else if (startsWith(s, i, "<!")) {
            // A document type declares entities that expand without bound or
            // name other files; a spreadsheet program never writes one.
            throw XlsxError(u"%1에 문서 형식(DOCTYPE) 또는 엔티티 선언이 있습니다"_s.arg(
                fromUtf8(part)));
        } else if (startsWith(s, i, "</")) {
            --depth;
            i = skipPast(s, i + 2, ">");
        } else {
            // A start tag: its end is the first ">" outside an attribute value.
            size_t j = i + 1;
            char quote = 0;
            for (; j < s.size(); ++j) {
                const char c = s[j];
                // Inside a value only the quote that opened it ends it, so neither the ">" nor the
                // apostrophe in t="it's > 1" counts.
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (++elements > XlsxLimits::MaxXmlElements)
                throw XlsxError(u"%1의 요소가 %2개를 넘습니다"_s.arg(fromUtf8(part))
                                    .arg(XlsxLimits::MaxXmlElements));
            // An element closed by "/>" has no end tag to lower the depth again, so it must not
            // raise it. ++depth stands last in the condition for that reason: it runs only for a
            // finished tag that stays open.
            if (j < s.size() && s[j - 1] != '/' && ++depth > XlsxLimits::MaxXmlDepth)
                throw XlsxError(u"%1의 요소가 %2단계보다 깊게 중첩되어 있습니다"_s.arg(
                    fromUtf8(part)).arg(XlsxLimits::MaxXmlDepth));
            // After an unfinished tag this is past the end of the text, which ends the loop.
            i = j + 1;
        }
    }
    return elements;
}

namespace {

// A part in UTF-16 is checked in its UTF-8 form; the parser reads either.
// Empty for a part that is not in UTF-16.
std::string utf8OfUtf16(const std::string& text)
{
    if (!hasUtf16Mark(text))
        return {};
    // With the mark already found, the first byte alone tells the byte order.
    QStringDecoder decode(uchar(text[0]) == 0xFF ? QStringConverter::Utf16LE
                                                 : QStringConverter::Utf16BE);
    return QString(decode(QByteArrayView(text.data(), qsizetype(text.size())))).toStdString();
}

} // namespace

// Counts in the UTF-8 form, because checkXmlShape looks for single-byte characters. The limits
// apply here as well, so this can throw.
qint64 xmlElementCount(const std::string& text, const std::string& part)
{
    const std::string converted = utf8OfUtf16(text);
    return checkXmlShape(converted.empty() ? text : converted, part);
}

// The order of the checks matters: the declaration, the shape and the bytes are looked at before
// the parser runs, so a document type or nesting that is too deep never reaches it. When this
// throws after parsing, doc may already hold the refused content.
void loadXmlPart(pugi::xml_document& doc, const std::string& text, const std::string& part,
                 unsigned parseFlags)
{
    const std::string converted = utf8OfUtf16(text);
    const std::string& checked = converted.empty() ? text : converted;
    checkDeclaredEncoding(checked, converted.empty() ? "UTF-8" : "UTF-16", part);
    checkXmlShape(checked, part);
    std::string_view body(checked);
    // The mark is cut off first, so the offset in the message counts from the first character
    // after it. For a UTF-16 part it is an offset into the UTF-8 form.
    if (startsWith(body, 0, "\xEF\xBB\xBF"))
        body.remove_prefix(3);
    if (const size_t bad = firstForbiddenByte(body); bad != std::string_view::npos)
        throw XlsxError(u"%1의 %2번째 바이트에 XML에서 허용되지 않는 문자가 있습니다"_s.arg(
            fromUtf8(part)).arg(qulonglong(bad)));

    // As a fragment, text beside the root element is kept as nodes and can be
    // refused; a document parse would skip it silently.
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), parseFlags | pugi::parse_fragment);
    if (!result)
        throw XlsxError(u"%1을(를) XML로 읽을 수 없습니다: %2"_s.arg(
            fromUtf8(part), QString::fromUtf8(result.description())));
    int elements = 0;
    for (pugi::xml_node n = doc.first_child(); n;) {
        // Fetched before the node is looked at, because remove_child destroys n and its link to
        // the next one.
        const pugi::xml_node next = n.next_sibling();
        switch (n.type()) {
        case pugi::node_element:
            ++elements;
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata: {
            const std::string_view value = n.value();
            // CDATA beside the root is refused even when it holds nothing but blanks; plain text
            // only when it holds something else.
            if (n.type() == pugi::node_cdata ||
                value.find_first_not_of(" \t\r\n") != std::string_view::npos)
                throw XlsxError(u"%1의 루트 요소 밖에 내용이 있습니다"_s.arg(fromUtf8(part)));
            doc.remove_child(n); // blanks between the declaration and the root
            break;
        }
        default:
            break;
        }
        n = next;
    }
    // Catches both a part without any element and one with several side by side.
    if (elements != 1)
        throw XlsxError(
            u"%1에 루트 요소가 하나가 아니라 %2개 있습니다"_s.arg(fromUtf8(part)).arg(elements));
    // A part is always written back in UTF-8, whatever it was read in: its
    // declaration says so.
    const pugi::xml_node first = doc.first_child();
    // The parser keeps the declaration as a node only when parseFlags ask for it. One without an
    // encoding is left as it is, since UTF-8 is then implied.
    if (first.type() == pugi::node_declaration) {
        if (pugi::xml_attribute encoding = first.attribute("encoding"))
            encoding.set_value("UTF-8");
    }
}

// --- the zip package ---------------------------------------------------------

XlsxZipReader::XlsxZipReader(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the ownership of the buffer with the caller and libzip reads from it directly,
    // so bytes must stay alive and unchanged as long as the reader.
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    // ZIP_CHECKCONS has libzip compare the archive's directory with the headers of its entries and
    // refuse to open it when they disagree.
    if (source)
        m_archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_archive) {
        // The archive takes over the source only when opening succeeds; after a failure it is
        // still ours to free.
        if (source)
            zip_source_free(source);
        // Copied into a QString before zip_error_fini releases the text.
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw XlsxError(u"통합 문서 패키지가 아닙니다: %1"_s.arg(reason));
    }
    zip_error_fini(&error);

    // Refused by the sizes the package declares, before anything is inflated.
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    // A destructor does not run for an object whose constructor throws, so the archive has to be
    // let go here.
    auto refuse = [this](const QString& reason) {
        zip_discard(m_archive);
        m_archive = nullptr;
        throw XlsxError(reason);
    };
    // Tested first, so that the loop below has a bounded number of rounds.
    if (count > XlsxLimits::MaxParts)
        refuse(u"패키지의 부분이 %1개로 %2개를 넘습니다"_s.arg(count).arg(XlsxLimits::MaxParts));
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        // The valid bits say which fields libzip filled in; without them size and name mean
        // nothing.
        if (zip_stat_index(m_archive, zip_uint64_t(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_NAME))
            refuse(u"패키지 목록의 %1번 항목이 손상되었습니다"_s.arg(i));
        // Comes before the sum: a size this large is refused before it is converted to a signed
        // number and added.
        if (stat.size > zip_uint64_t(XlsxLimits::MaxPartSize))
            refuse(u"%1이(가) %2바이트로 선언되어 한 부분에 허용되는 %3 MB를 넘습니다"_s.arg(
                QString::fromUtf8(stat.name))
                       .arg(qulonglong(stat.size))
                       .arg(megabytes(XlsxLimits::MaxPartSize)));
        // Tested after each addition, so the total passes its limit by no more than one part.
        total += qint64(stat.size);
        if (total > XlsxLimits::MaxTotalSize)
            refuse(u"패키지의 부분이 모두 합쳐 %1 MB를 넘게 선언되어 있습니다"_s.arg(
                megabytes(XlsxLimits::MaxTotalSize)));
    }
}

XlsxZipReader::~XlsxZipReader()
{
    if (m_archive)
        zip_discard(m_archive);
}

// Case is ignored in the lookup, as in read, so both agree on which parts exist.
bool XlsxZipReader::contains(const std::string& name) const
{
    return zip_name_locate(m_archive, name.c_str(), ZIP_FL_NOCASE) >= 0;
}

std::string XlsxZipReader::read(const std::string& name) const
{
    const zip_int64_t index = zip_name_locate(m_archive, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        throw XlsxError(u"패키지에 %1 부분이 없습니다"_s.arg(fromUtf8(name)));
    return readIndex(quint64(index), name);
}

// Returns the whole part or throws; a part shorter or longer than declared counts as damaged.
// Messages use name, while index alone picks the entry.
std::string XlsxZipReader::readIndex(quint64 index, const std::string& name) const
{
    zip_stat_t stat;
    if (zip_stat_index(m_archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw XlsxError(u"%1을(를) 읽을 수 없습니다"_s.arg(fromUtf8(name)));
    const size_t declared = size_t(stat.size); // within the limits, checked when opened
    zip_file_t* file = zip_fopen_index(m_archive, index, 0);
    if (!file)
        throw XlsxError(u"%1을(를) 읽을 수 없습니다: %2"_s.arg(
            fromUtf8(name), QString::fromUtf8(zip_strerror(m_archive))));
    // Read to the end of the stream, where libzip compares the CRC, but stop
    // as soon as the part holds more than it declares.
    std::string data(declared, '\0');
    // Bytes received so far, at most declared.
    size_t done = 0;
    char spill[1];
    QString failure;
    for (;;) {
        // Once data is full, one more byte is asked for into spill. For a part of 5 bytes the
        // first reads fill data and the next must return 0; if it returns 1, the part is longer
        // than it declares. An empty part starts with spill at once.
        char* into = done < declared ? data.data() + done : spill;
        const size_t room = done < declared ? declared - done : sizeof spill;
        const zip_int64_t n = zip_fread(file, into, room);
        if (n < 0) {
            // Kept in a string and thrown only after the loop, so that the file is closed on every
            // way out; the error text must be copied before that.
            failure = QString::fromUtf8(zip_file_strerror(file));
            break;
        }
        if (n == 0)
            break;
        if (done >= declared) {
            failure = u"선언된 %1바이트보다 내용이 많습니다"_s.arg(qulonglong(declared));
            break;
        }
        done += size_t(n);
    }
    zip_fclose(file);
    // arg fills the lowest-numbered marker first, so done goes into %1 although %2 stands earlier
    // in the sentence.
    if (failure.isEmpty() && done != declared)
        failure = u"선언된 %2바이트 중 %1바이트만 있습니다"_s.arg(qulonglong(done))
                      .arg(qulonglong(declared));
    if (!failure.isEmpty())
        throw XlsxError(u"%1이(가) 손상되었습니다: %2"_s.arg(fromUtf8(name), failure));
    // Noted only after a complete read. From then on checkUnreadParts passes the part over, its
    // XML check included.
    m_read.insert(index);
    return data;
}

// Inflates each entry not read so far, so that damage shows even in parts nothing else asks for,
// and parses those that are XML.
void XlsxZipReader::checkUnreadParts(const pugi::xml_document& contentTypes) const
{
    // Which parts are XML, as the content types say: by part name, else by extension.
    std::map<std::string, bool> byExtension;
    std::map<std::string, bool> byPart;
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    // Matches "application/xml" as well as types ending in "+xml".
    auto isXml = [](std::string_view type) {
        return type.size() >= 3 && type.substr(type.size() - 3) == "xml";
    };
    for (pugi::xml_node n = contentTypes.document_element().first_child(); n;
         n = n.next_sibling()) {
        const std::string_view name = n.name();
        const char* type = n.attribute("ContentType").value();
        // Comparing the end of the name lets a namespace prefix pass, as in "x:Default".
        if (name.ends_with("Default"))
            byExtension[lower(n.attribute("Extension").value())] = isXml(type);
        else if (name.ends_with("Override"))
            byPart[lower(n.attribute("PartName").value())] = isXml(type);
    }

    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry = zip_get_name(m_archive, zip_uint64_t(i), 0);
        if (!entry)
            throw XlsxError(u"패키지 목록의 %1번 항목이 손상되었습니다"_s.arg(i));
        const std::string name = entry;
        // Names ending in "/" are folders and have no content.
        if (name.empty() || name.back() == '/' || m_read.count(quint64(i)))
            continue;
        // Read whether it is XML or not: reading alone compares the size and the checksum.
        std::string text = readIndex(quint64(i), name);
        const std::string key = lower(name);
        bool xml = false;
        // An entry for the part itself wins over its extension. Part names begin with "/" and zip
        // names do not, so it is added.
        if (const auto it = byPart.find("/" + key); it != byPart.end()) {
            xml = it->second;
        } else {
            const size_t dot = key.rfind('.');
            const std::string extension = dot == std::string::npos ? std::string() : key.substr(dot + 1);
            const auto known = byExtension.find(extension);
            // With no type declared, the two extensions that hold XML in such a package are taken
            // as XML.
            xml = known != byExtension.end() ? known->second
                                             : extension == "xml" || extension == "rels";
        }
        if (xml) {
            pugi::xml_document doc;
            // The tree is thrown away; only whether this throws counts.
            loadXmlPart(doc, text, name, pugi::parse_default);
        }
    }
}

// --- what the package declares ------------------------------------------------

namespace {

// The characters pass through unsigned char because tolower is undefined for negative values,
// which bytes of UTF-8 can be.
std::string lowered(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Drops a namespace prefix: "x:Override" gives "Override". The result points into name and lives
// no longer than it.
std::string_view localNameOf(const char* name)
{
    const std::string_view n(name);
    const size_t colon = n.rfind(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// "type/subtype" with optional "; name=value" parameters, as RFC 6838 spells them.
bool isMediaType(std::string_view type)
{
    // Moves i past a run of token characters; false when there is none, so an empty type, subtype
    // or parameter name is refused.
    auto token = [&](size_t& i) {
        const size_t from = i;
        while (i < type.size() &&
               (std::isalnum(static_cast<unsigned char>(type[i])) ||
                std::string_view("!#$&^_.+-").find(type[i]) != std::string_view::npos))
            ++i;
        return i > from;
    };
    auto blanks = [&](size_t& i) {
        while (i < type.size() && (type[i] == ' ' || type[i] == '\t'))
            ++i;
    };
    size_t i = 0;
    if (!token(i) || i >= type.size() || type[i] != '/')
        return false;
    ++i;
    if (!token(i))
        return false;
    // One round for each parameter. For "text/xml; charset=utf-8" the first round reads the
    // parameter and the second finds the end. A ";" with nothing after it fails at the token.
    for (;;) {
        blanks(i);
        if (i == type.size())
            return true;
        if (type[i] != ';')
            return false;
        ++i;
        blanks(i);
        if (!token(i) || i >= type.size() || type[i] != '=')
            return false;
        ++i;
        if (i < type.size() && type[i] == '"') {
            const size_t close = type.find('"', i + 1);
            if (close == std::string_view::npos)
                return false;
            i = close + 1;
        } else if (!token(i)) {
            return false;
        }
    }
}

// Takes content types and relationship types alike: the first ending belongs to a content type,
// the other two to relationships.
bool isExternalWorkbookLink(std::string_view type)
{
    return endsWith(type, "externalLink+xml") || endsWith(type, "/externalLink") ||
           endsWith(type, "/externalLinkPath");
}

QString partText(const std::string& name)
{
    return fromUtf8(name);
}

} // namespace

// part is named as in the zip, without the leading "/". The result is empty when neither the part
// nor its extension is listed.
std::string contentTypeOf(const pugi::xml_document& contentTypes, const std::string& part)
{
    const std::string name = "/" + lowered(part);
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    // A dot before the last "/" belongs to a folder, so "/a.b/c" has no extension. The leading "/"
    // makes sure that slash is found.
    const std::string extension =
        dot == std::string::npos || dot < slash ? std::string() : name.substr(dot + 1);
    std::string byExtension;
    for (pugi::xml_node n = contentTypes.document_element().first_child(); n;
         n = n.next_sibling()) {
        const std::string_view local = localNameOf(n.name());
        if (local == "Override" && lowered(n.attribute("PartName").value()) == name)
            return n.attribute("ContentType").value();
        // Only remembered, because an Override for the part may still follow and must win.
        if (local == "Default" && lowered(n.attribute("Extension").value()) == extension)
            byExtension = n.attribute("ContentType").value();
    }
    return byExtension;
}

// Holds the list of content types against the entries of the archive in both directions: an
// override must name a part that exists, and a part must have a type.
void XlsxZipReader::checkContentTypes(const pugi::xml_document& contentTypes) const
{
    const QString where = u"[Content_Types].xml"_s;
    auto refuse = [&where](const QString& cause) {
        throw XlsxError(u"%1: %2"_s.arg(where, cause));
    };
    const pugi::xml_node root = contentTypes.document_element();
    if (localNameOf(root.name()) != "Types")
        refuse(u"내용 형식 목록(Types)이 아닙니다"_s);

    // Collected before the list is walked, so that each override can be looked up at once.
    std::set<std::string> parts; // "/name", lower case, as overrides name them
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry = zip_get_name(m_archive, zip_uint64_t(i), 0);
        if (!entry)
            throw XlsxError(u"패키지 목록의 %1번 항목이 손상되었습니다"_s.arg(i));
        const std::string name = entry;
        if (!name.empty() && name.back() != '/')
            parts.insert("/" + lowered(name));
    }

    std::set<std::string> extensions, overrides;
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        const std::string_view local = localNameOf(n.name());
        const std::string type = n.attribute("ContentType").value();
        if (local == "Default") {
            const std::string extension = lowered(n.attribute("Extension").value());
            // insert reports a duplicate through second. The extension is in lower case, so "XML"
            // and "xml" count as the same.
            if (extension.empty() || !extensions.insert(extension).second)
                refuse(u"확장자 \"%1\"의 기본 내용 형식이 비었거나 두 번 있습니다"_s.arg(
                    fromUtf8(extension)));
        } else if (local == "Override") {
            const std::string part = lowered(n.attribute("PartName").value());
            // A length below 2 covers both an empty name and a bare "/". Standing first, it also
            // keeps front() off an empty string.
            if (part.size() < 2 || part.front() != '/' || !overrides.insert(part).second)
                refuse(u"부분 이름 \"%1\"이(가) 올바르지 않거나 두 번 있습니다"_s.arg(
                    QString::fromUtf8(n.attribute("PartName").value())));
            if (!parts.count(part))
                refuse(u"없는 부분 %1의 내용 형식이 있습니다"_s.arg(
                    QString::fromUtf8(n.attribute("PartName").value())));
        } else {
            refuse(u"알 수 없는 요소 %1이(가) 있습니다"_s.arg(QString::fromUtf8(n.name())));
        }
        // A missing ContentType attribute reads as an empty string and is refused here too.
        if (!isMediaType(type))
            refuse(u"내용 형식 \"%1\"이(가) 올바르지 않습니다"_s.arg(fromUtf8(type)));
        if (isExternalWorkbookLink(type))
            refuse(u"다른 통합 문서에 대한 외부 연결이 있습니다"_s);
    }
    // The list of content types itself needs no entry. Names in parts are in lower case, hence the
    // spelling in the comparison.
    for (const std::string& part : parts) {
        if (part == "/[content_types].xml")
            continue;
        // The "/" is cut off because contentTypeOf puts its own in front.
        if (contentTypeOf(contentTypes, part.substr(1)).empty())
            refuse(u"%1의 내용 형식이 없습니다"_s.arg(fromUtf8(part.substr(1))));
    }
}

// Goes through all entries ending in ".rels", wherever they lie, and refuses targets that lead out
// of the package. It reads them with readIndex, so checkUnreadParts need not parse them again.
void XlsxZipReader::checkRelationships() const
{
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry = zip_get_name(m_archive, zip_uint64_t(i), 0);
        if (!entry)
            throw XlsxError(u"패키지 목록의 %1번 항목이 손상되었습니다"_s.arg(i));
        const std::string name = entry;
        const std::string key = lowered(name);
        if (!endsWith(key, ".rels"))
            continue;
        // "xl/_rels/workbook.xml.rels" holds the relationships of "xl/workbook.xml";
        // their relative targets start from "xl/".
        const size_t rels = key.rfind("_rels/");
        const std::string folder = rels == std::string::npos ? std::string() : name.substr(0, rels);
        pugi::xml_document doc;
        loadXmlPart(doc, readIndex(quint64(i), name), name, pugi::parse_default);
        for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
            if (r.type() != pugi::node_element)
                continue;
            const std::string_view type = r.attribute("Type").value();
            const std::string target = r.attribute("Target").value();
            auto refuse = [&](const QString& cause) {
                throw XlsxError(u"%1의 관계 %2: %3"_s.arg(
                    partText(name), QString::fromUtf8(r.attribute("Id").value()), cause));
            };
            if (isExternalWorkbookLink(type))
                refuse(u"다른 통합 문서 %1에 대한 외부 연결입니다"_s.arg(fromUtf8(target)));
            // Lowered for the comparisons only; messages show the target as written.
            const std::string lower = lowered(target);
            if (lowered(r.attribute("TargetMode").value()) == "external") {
                // A web or mail address is a hyperlink; anything else names a
                // file outside the package, on this machine or another.
                if (!lower.starts_with("http://") && !lower.starts_with("https://") &&
                    !lower.starts_with("mailto:"))
                    refuse(u"패키지 밖의 파일 %1을(를) 가리킵니다"_s.arg(fromUtf8(target)));
                // An address is no path inside the package, so the rules below do not apply to it.
                continue;
            }
            // A colon means a scheme or a drive letter, "//" another host, and a backslash a path
            // in the Windows manner; a part inside the package is named without them.
            if (lower.find(':') != std::string::npos || lower.starts_with("//") ||
                lower.find('\\') != std::string::npos)
                refuse(u"패키지 밖의 %1을(를) 가리킵니다"_s.arg(fromUtf8(target)));
            // A relative target may climb only as far as the package's root.
            int depth = 0;
            if (!target.starts_with('/')) {
                for (const char c : folder)
                    depth += c == '/' ? 1 : 0;
            }
            size_t start = target.starts_with('/') ? 1 : 0;
            // "<=" lets the empty segment after a final "/" through, which changes nothing; the
            // last segment sets start to size + 1 and so ends the loop.
            while (start <= target.size()) {
                const size_t slash = std::min(target.find('/', start), target.size());
                const std::string_view segment(target.data() + start, slash - start);
                if (segment == "..") {
                    // Tested at each step and not at the end. From "xl/", "../docProps/app.xml"
                    // goes 1, 0, 1, 2 and passes, while "../../xl/a.xml" reaches -1 and is refused
                    // although it would come back in.
                    if (--depth < 0)
                        refuse(u"패키지 밖의 %1을(를) 가리킵니다"_s.arg(fromUtf8(target)));
                } else if (!segment.empty() && segment != ".") {
                    ++depth;
                }
                start = slash + 1;
            }
        }
    }
}

} // namespace tavo
