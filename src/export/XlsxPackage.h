#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <set>
#include <string>

namespace pugi {
class xml_document;
}
struct zip;

namespace tavo {

// What a workbook package may hold before it is refused. A real template is
// well under a megabyte; these limits keep a damaged or hostile file from
// taking the memory or the time of the machine.
namespace XlsxLimits {
// The package file, held in memory while the workbook is made: compressed,
// it is never larger than its parts.
constexpr qint64 MaxFileSize = 48LL * 1024 * 1024;
constexpr qint64 MaxPartSize = 100LL * 1024 * 1024;  // one part, inflated
// All parts, inflated. The template is held whole and its sheets several
// times over while they are parsed and filled (about four bytes for each byte
// of sheet text), so this and MaxSheetElements keep an export within about
// 300 MB on any template accepted.
constexpr qint64 MaxTotalSize = 48LL * 1024 * 1024;
constexpr qint64 MaxParts = 10000;
// Element nesting of an XML part. The deepest parts of a workbook (drawings,
// charts, extension lists) stay below 30 levels.
constexpr int MaxXmlDepth = 64;
// Elements of one XML part: each takes about a hundred bytes once parsed.
constexpr qint64 MaxXmlElements = 2000000;
// Elements of all worksheets together: the sheets stay in memory while the
// export fills them, at about a hundred bytes an element.
constexpr qint64 MaxSheetElements = 2000000;
} // namespace XlsxLimits

// The bytes of a package file. Only a regular file of at most
// XlsxLimits::MaxFileSize is read: a pipe, a device or a folder is refused
// before it is opened, so that nothing waits or reads without end.
// Throws XlsxError.
QByteArray readPackageFile(const QString& path);

// Parses an XML part strictly: well-formed UTF-8 or UTF-16 without
// characters that XML forbids, within XlsxLimits::MaxXmlDepth and
// MaxXmlElements (checked on the text, before any tree is built), without a
// document type, one root element and nothing but blanks, comments and
// processing instructions around it. An XML declaration must name the
// encoding the part is in; the parsed declaration names UTF-8, the encoding
// every part is written back in.
// Throws XlsxError naming the part.
void loadXmlPart(pugi::xml_document& doc, const std::string& text, const std::string& part,
                 unsigned parseFlags);

// Throws XlsxError when the XML text nests its elements deeper than
// XlsxLimits::MaxXmlDepth, holds more than MaxXmlElements or holds a document
// type or entity declaration; reads the text alone, so that no tree is built
// or walked for such a part. Returns the number of elements.
qint64 checkXmlShape(const std::string& text, const std::string& part);

// The elements of an XML part (UTF-8 or UTF-16), checked as checkXmlShape does.
qint64 xmlElementCount(const std::string& text, const std::string& part);

// The content type "[Content_Types].xml" (parsed) gives the part, by its
// name or else by its extension; empty when it gives none.
std::string contentTypeOf(const pugi::xml_document& contentTypes, const std::string& part);

// Reads the parts of a package held in memory (the bytes must outlive it).
// Every part is inflated in full, so that libzip checks its CRC, and never
// beyond its declared size or the limits.
class XlsxZipReader
{
public:
    // Throws XlsxError when the bytes are no zip package or hold too many or
    // too large parts by their declared sizes.
    explicit XlsxZipReader(const QByteArray& bytes);
    ~XlsxZipReader();
    XlsxZipReader(const XlsxZipReader&) = delete;
    XlsxZipReader& operator=(const XlsxZipReader&) = delete;

    bool contains(const std::string& name) const;
    // The inflated part. Throws XlsxError for a missing, damaged or too large part.
    std::string read(const std::string& name) const;

    // Reads every part not read yet and parses those that contentTypes (the
    // package's "[Content_Types].xml", parsed) declares as XML, so that a
    // package with any damaged part is refused when it is opened, not
    // copied into a new workbook. Throws XlsxError.
    void checkUnreadParts(const pugi::xml_document& contentTypes) const;

    // Throws XlsxError unless contentTypes (parsed) is what a spreadsheet
    // program writes: well-formed media types, each extension and part named
    // once, every override naming a part of the package, every part with a
    // content type, and no external workbook link.
    void checkContentTypes(const pugi::xml_document& contentTypes) const;

    // Throws XlsxError when a relationship of any part leads out of the
    // package: to a linked workbook, to a file (an external target that is
    // not a web or mail address), or to a part above the package's root.
    void checkRelationships() const;

private:
    std::string readIndex(quint64 index, const std::string& name) const;

    zip* m_archive = nullptr;
    mutable std::set<quint64> m_read; // indices of the parts read
};

} // namespace tavo
