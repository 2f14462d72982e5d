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

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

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
        if (i + size_t(length) > n)
            return i;
        for (int k = 1; k < length; ++k) {
            const unsigned char t = b[i + size_t(k)];
            if ((t & 0xC0) != 0x80)
                return i;
            code = (code << 6) | (t & 0x3F);
        }
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
            code == 0xFFFE || code == 0xFFFF)
            return i;
        i += size_t(length);
    }
    return std::string_view::npos;
}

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
        throw XlsxError(u"the workbook %1 does not exist"_s.arg(path));
    // Checked before opening: opening a pipe waits for a writer, and a device
    // gives bytes without end.
    if (!info.isFile())
        throw XlsxError(u"%1 is not a regular file"_s.arg(path));
    if (info.size() > XlsxLimits::MaxFileSize)
        throw XlsxError(u"%1 is larger than the %2 MB a workbook may have"_s.arg(
            path, megabytes(XlsxLimits::MaxFileSize)));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsxError(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    // The file may have grown since it was looked at: never read past the limit.
    QByteArray bytes = file.read(std::min(file.size(), XlsxLimits::MaxFileSize) + 1);
    if (bytes.size() > XlsxLimits::MaxFileSize)
        throw XlsxError(u"%1 is larger than the %2 MB a workbook may have"_s.arg(
            path, megabytes(XlsxLimits::MaxFileSize)));
    if (file.error() != QFileDevice::NoError)
        throw XlsxError(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    return bytes;
}

void checkXmlShape(const std::string& text, const std::string& part)
{
    const std::string_view s(text);
    int depth = 0;
    qint64 elements = 0;
    size_t i = 0;
    while (i < s.size()) {
        i = s.find('<', i);
        if (i == std::string_view::npos)
            break;
        if (startsWith(s, i, "<!--")) {
            i = skipPast(s, i + 4, "-->");
        } else if (startsWith(s, i, "<![CDATA[")) {
            i = skipPast(s, i + 9, "]]>");
        } else if (startsWith(s, i, "<?")) {
            i = skipPast(s, i + 2, "?>");
        } else if (startsWith(s, i, "<!") || startsWith(s, i, "</")) {
            if (s[i + 1] == '/')
                --depth;
            i = skipPast(s, i + 2, ">");
        } else {
            // A start tag: its end is the first ">" outside an attribute value.
            size_t j = i + 1;
            char quote = 0;
            for (; j < s.size(); ++j) {
                const char c = s[j];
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
                throw XlsxError(u"%1 holds more than %2 elements"_s.arg(fromUtf8(part))
                                    .arg(XlsxLimits::MaxXmlElements));
            if (j < s.size() && s[j - 1] != '/' && ++depth > XlsxLimits::MaxXmlDepth)
                throw XlsxError(u"%1 nests its elements deeper than %2 levels"_s.arg(
                    fromUtf8(part)).arg(XlsxLimits::MaxXmlDepth));
            i = j + 1;
        }
    }
}

void loadXmlPart(pugi::xml_document& doc, const std::string& text, const std::string& part,
                 unsigned parseFlags)
{
    // A part in UTF-16 is checked in its UTF-8 form; the parser reads either.
    std::string converted;
    if (hasUtf16Mark(text)) {
        QStringDecoder decode(uchar(text[0]) == 0xFF ? QStringConverter::Utf16LE
                                                     : QStringConverter::Utf16BE);
        converted = QString(decode(QByteArrayView(text.data(), qsizetype(text.size()))))
                        .toStdString();
    }
    const std::string& checked = converted.empty() ? text : converted;
    checkXmlShape(checked, part);
    std::string_view body(checked);
    if (startsWith(body, 0, "\xEF\xBB\xBF"))
        body.remove_prefix(3);
    if (const size_t bad = firstForbiddenByte(body); bad != std::string_view::npos)
        throw XlsxError(u"%1 holds a character that XML does not allow at byte %2"_s.arg(
            fromUtf8(part)).arg(qulonglong(bad)));

    // As a fragment, text beside the root element is kept as nodes and can be
    // refused; a document parse would skip it silently.
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), parseFlags | pugi::parse_fragment);
    if (!result)
        throw XlsxError(u"%1 is not readable XML: %2"_s.arg(
            fromUtf8(part), QString::fromUtf8(result.description())));
    int elements = 0;
    for (pugi::xml_node n = doc.first_child(); n;) {
        const pugi::xml_node next = n.next_sibling();
        switch (n.type()) {
        case pugi::node_element:
            ++elements;
            break;
        case pugi::node_pcdata:
        case pugi::node_cdata: {
            const std::string_view value = n.value();
            if (n.type() == pugi::node_cdata ||
                value.find_first_not_of(" \t\r\n") != std::string_view::npos)
                throw XlsxError(u"%1 holds text outside its root element"_s.arg(fromUtf8(part)));
            doc.remove_child(n); // blanks between the declaration and the root
            break;
        }
        default:
            break;
        }
        n = next;
    }
    if (elements != 1)
        throw XlsxError(
            u"%1 has %2 root elements instead of one"_s.arg(fromUtf8(part)).arg(elements));
}

// --- the zip package ---------------------------------------------------------

XlsxZipReader::XlsxZipReader(const QByteArray& bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (source)
        m_archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!m_archive) {
        if (source)
            zip_source_free(source);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw XlsxError(u"not a workbook package: %1"_s.arg(reason));
    }
    zip_error_fini(&error);

    // Refused by the sizes the package declares, before anything is inflated.
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    auto refuse = [this](const QString& reason) {
        zip_discard(m_archive);
        m_archive = nullptr;
        throw XlsxError(reason);
    };
    if (count > XlsxLimits::MaxParts)
        refuse(u"the package holds %1 parts, more than %2"_s.arg(count).arg(XlsxLimits::MaxParts));
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(m_archive, zip_uint64_t(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_NAME))
            refuse(u"the package directory is damaged at entry %1"_s.arg(i));
        if (stat.size > zip_uint64_t(XlsxLimits::MaxPartSize))
            refuse(u"%1 declares %2 bytes, more than the %3 MB a part may hold"_s.arg(
                QString::fromUtf8(stat.name))
                       .arg(qulonglong(stat.size))
                       .arg(megabytes(XlsxLimits::MaxPartSize)));
        total += qint64(stat.size);
        if (total > XlsxLimits::MaxTotalSize)
            refuse(u"the parts of the package declare more than %1 MB together"_s.arg(
                megabytes(XlsxLimits::MaxTotalSize)));
    }
}

XlsxZipReader::~XlsxZipReader()
{
    if (m_archive)
        zip_discard(m_archive);
}

bool XlsxZipReader::contains(const std::string& name) const
{
    return zip_name_locate(m_archive, name.c_str(), ZIP_FL_NOCASE) >= 0;
}

std::string XlsxZipReader::read(const std::string& name) const
{
    const zip_int64_t index = zip_name_locate(m_archive, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0)
        throw XlsxError(u"the package has no part %1"_s.arg(fromUtf8(name)));
    return readIndex(quint64(index), name);
}

std::string XlsxZipReader::readIndex(quint64 index, const std::string& name) const
{
    zip_stat_t stat;
    if (zip_stat_index(m_archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw XlsxError(u"cannot read %1"_s.arg(fromUtf8(name)));
    const size_t declared = size_t(stat.size); // within the limits, checked when opened
    zip_file_t* file = zip_fopen_index(m_archive, index, 0);
    if (!file)
        throw XlsxError(u"cannot read %1: %2"_s.arg(
            fromUtf8(name), QString::fromUtf8(zip_strerror(m_archive))));
    // Read to the end of the stream, where libzip compares the CRC, but stop
    // as soon as the part holds more than it declares.
    std::string data(declared, '\0');
    size_t done = 0;
    char spill[1];
    QString failure;
    for (;;) {
        char* into = done < declared ? data.data() + done : spill;
        const size_t room = done < declared ? declared - done : sizeof spill;
        const zip_int64_t n = zip_fread(file, into, room);
        if (n < 0) {
            failure = QString::fromUtf8(zip_file_strerror(file));
            break;
        }
        if (n == 0)
            break;
        if (done >= declared) {
            failure = u"it holds more than the %1 bytes it declares"_s.arg(qulonglong(declared));
            break;
        }
        done += size_t(n);
    }
    zip_fclose(file);
    if (failure.isEmpty() && done != declared)
        failure = u"it holds %1 of the %2 bytes it declares"_s.arg(qulonglong(done))
                      .arg(qulonglong(declared));
    if (!failure.isEmpty())
        throw XlsxError(u"%1 is damaged: %2"_s.arg(fromUtf8(name), failure));
    m_read.insert(index);
    return data;
}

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
    auto isXml = [](std::string_view type) {
        return type.size() >= 3 && type.substr(type.size() - 3) == "xml";
    };
    for (pugi::xml_node n = contentTypes.document_element().first_child(); n;
         n = n.next_sibling()) {
        const std::string_view name = n.name();
        const char* type = n.attribute("ContentType").value();
        if (name.ends_with("Default"))
            byExtension[lower(n.attribute("Extension").value())] = isXml(type);
        else if (name.ends_with("Override"))
            byPart[lower(n.attribute("PartName").value())] = isXml(type);
    }

    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* entry = zip_get_name(m_archive, zip_uint64_t(i), 0);
        if (!entry)
            throw XlsxError(u"the package directory is damaged at entry %1"_s.arg(i));
        const std::string name = entry;
        if (name.empty() || name.back() == '/' || m_read.count(quint64(i)))
            continue;
        std::string text = readIndex(quint64(i), name);
        const std::string key = lower(name);
        bool xml = false;
        if (const auto it = byPart.find("/" + key); it != byPart.end()) {
            xml = it->second;
        } else {
            const size_t dot = key.rfind('.');
            const std::string extension = dot == std::string::npos ? std::string() : key.substr(dot + 1);
            const auto known = byExtension.find(extension);
            xml = known != byExtension.end() ? known->second
                                             : extension == "xml" || extension == "rels";
        }
        if (xml) {
            pugi::xml_document doc;
            loadXmlPart(doc, text, name, pugi::parse_default);
        }
    }
}

} // namespace tavo
