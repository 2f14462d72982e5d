#pragma once

// The inside of the template engine, shared by its files: the cells, rows and
// formulas of a sheet as they are held in memory, the package's parts, and
// the XML helpers they are read and written with. Not for use elsewhere.

#include "export/XlsxFormula.h"
#include "export/XlsxPackage.h"
#include "export/XlsxTemplate.h"

#include <QString>
#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace tavo {

namespace sheetmodel {

using xlsx::appendArea;
using xlsx::appendColumn;
using xlsx::Area;
using xlsx::areaText;
using xlsx::parseArea;
using xlsx::parsePoint;
using xlsx::Point;
using xlsx::RowShift;
using xlsx::shiftArea;

// Changed sheets are compressed for speed: the workbooks are generated,
// opened once and saved again by the user's spreadsheet program.
constexpr zip_uint32_t CompressionLevel = 1;

constexpr unsigned ParseFlags =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration;

inline const char* const RowsMarker = "tavo-rows";
inline const char* const MergesMarker = "tavo-merges";

inline QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// --- names and references ----------------------------------------------------

inline std::string_view localName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

inline bool isNamed(const pugi::xml_node& node, std::string_view local)
{
    return node.type() == pugi::node_element && localName(node.name()) == local;
}

inline pugi::xml_node childNamed(const pugi::xml_node& parent, std::string_view local)
{
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (isNamed(n, local))
            return n;
    }
    return {};
}

// The attribute "id" of the relationships namespace, whatever its prefix.
inline pugi::xml_attribute relationshipId(const pugi::xml_node& node)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        if (name.size() > 3 && name.substr(name.size() - 3) == ":id")
            return a;
    }
    return {};
}

inline std::string prefixOf(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

inline void appendInt(std::string& out, long long value)
{
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}


inline int areaFirst(const Area& area)
{
    return area.firstRow();
}
inline int areaLast(const Area& area)
{
    return area.lastRow();
}

// "A1:B2 D4": the ranges of a conditional format or data validation.
struct RefList
{
    pugi::xml_node owner; // removed with the last of its ranges
    const char* attribute;
    std::vector<Area> areas;
};

inline bool parseRefList(const char* text, std::vector<Area>& areas)
{
    std::string_view s(text);
    areas.clear();
    while (!s.empty()) {
        const size_t blank = s.find(' ');
        const std::string_view token = s.substr(0, blank);
        if (!token.empty()) {
            Area area;
            if (!parseArea(token, area))
                return false;
            areas.push_back(area);
        }
        if (blank == std::string_view::npos)
            break;
        s.remove_prefix(blank + 1);
    }
    return !areas.empty();
}

// --- XML text ---------------------------------------------------------------

struct StringWriter : pugi::xml_writer
{
    std::string out;
    void write(const void* data, size_t size) override
    {
        out.append(static_cast<const char*>(data), size);
    }
};

inline std::string print(const pugi::xml_node& node)
{
    StringWriter writer;
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.out;
}

inline std::string printDocument(const pugi::xml_document& doc)
{
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.out;
}

inline void appendEscaped(std::string& out, std::string_view text, bool attribute)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += attribute ? "&quot;" : "\"";
            break;
        case '\r':
            out += "&#13;";
            break;
        case '\n':
            out += attribute ? "&#10;" : "\n";
            break;
        case '\t':
            out += attribute ? "&#9;" : "\t";
            break;
        default:
            // Other control characters are not allowed in XML 1.0.
            if (static_cast<unsigned char>(c) >= 0x20)
                out += c;
        }
    }
}

inline void appendAttributes(std::string& out, const pugi::xml_node& node,
                      std::initializer_list<std::string_view> skipped)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        if (std::find(skipped.begin(), skipped.end(), name) != skipped.end())
            continue;
        out += ' ';
        out += name;
        out += "=\"";
        appendEscaped(out, a.value(), true);
        out += '"';
    }
}

// --- the cells of a sheet ---------------------------------------------------

enum CellType : quint8
{
    TypeNone,
    TypeShared,
    TypeInline,
    TypeStr,
    TypeBool,
    TypeError,
    TypeNumber,
    TypeDate
};

inline constexpr const char* TypeNames[] = {"", "s", "inlineStr", "str", "b", "e", "n", "d"};

inline bool typeFromName(std::string_view name, CellType& type)
{
    for (quint8 t = TypeShared; t <= TypeDate; ++t) {
        if (name == TypeNames[t]) {
            type = CellType(t);
            return true;
        }
    }
    return false;
}

// How a cell holds its value. Values written by the program are kept as the
// plain number or text, most of them without a heap block of their own, and
// become XML only when the sheet is written.
enum CellValue : quint8
{
    ValueXml,
    ValueNumber,
    ValueText,
    ValueFormula
};

// A formula the engine can move, with its last computed result. Shared
// between the copies of a cell until one of them changes.
struct Formula
{
    xlsx::ParsedFormula parsed; // the <f> element's text, unescaped
    std::string attributes; // the other attributes of <f>, as written
    bool array = false;     // an array formula over its own cell
    bool hasResult = false;
    double number = 0;  // the result when the cell type is a number
    std::string result; // the result text otherwise
};

struct Cell
{
    int column = 0;
    int style = -1;          // the s attribute; -1 when there is none
    quint16 extraLength = 0; // ValueXml: data begins with the other attributes, as written
    CellType type = TypeNone;
    CellValue value = ValueXml;
    bool formula = false; // a formula of any kind, ValueFormula or kept as XML
    double number = 0;    // ValueNumber
    // ValueXml: extra attributes, then the content (<v>, <is>, <f>) as read;
    // ValueText: the text in UTF-8.
    std::string data;
    std::shared_ptr<Formula> f; // ValueFormula, shared by copies until one changes

    std::string_view extra() const
    {
        return value == ValueXml ? std::string_view(data).substr(0, extraLength)
                                 : std::string_view();
    }
    std::string_view body() const
    {
        return value == ValueXml ? std::string_view(data).substr(extraLength) : std::string_view();
    }
    bool empty() const { return value == ValueXml && data.size() == extraLength; }
    // Makes the cell hold a value the program writes (its data is set next),
    // dropping what it held as read or as a formula; the style stays.
    void hold(CellValue kind, CellType cellType)
    {
        value = kind;
        type = cellType;
        formula = false;
        f.reset();
        extraLength = 0;
    }
    // A formula kept as XML: one the engine cannot move.
    bool fixedFormula() const { return formula && value != ValueFormula; }
};

// Adds the cell to the kind of cell it is in counts.
inline void countCell(XlsxCellCounts& counts, const Cell& c)
{
    if (c.empty())
        ++counts.blank;
    else if (c.type == TypeShared || c.type == TypeInline || c.type == TypeStr)
        ++counts.text;
    else
        ++counts.numbers;
}

struct Row
{
    bool present = false;    // a row element is written, with or without cells
    std::string attributes;  // as written, without r and spans
    std::vector<Cell> cells; // ascending column
};

inline bool byFirstRow(const Area& x, const Area& y)
{
    return areaFirst(x) < areaFirst(y);
}

inline pugi::xml_document& loadXml(pugi::xml_document& doc, const std::string& text,
                            const std::string& part)
{
    loadXmlPart(doc, text, part, ParseFlags);
    return doc;
}

// A raw deflate stream that text is written to piece by piece, as the rows
// of a sheet are done; the rows go to the compressor instead of piling up.
class Deflater
{
public:
    Deflater();
    // Goes on from where other stands: the same stream, without its output
    // so far, which stays with other.
    Deflater(const Deflater& other);
    ~Deflater();
    Deflater& operator=(const Deflater&) = delete;

    // Z_NO_FLUSH while more follows; Z_SYNC_FLUSH ends on a byte boundary
    // so that another stream can follow; Z_FINISH ends the stream.
    void write(std::string_view text, int flush = Z_NO_FLUSH);
    uLong crc() const { return m_crc; }
    quint64 size() const { return m_size; } // of the text written
    std::string take() { return std::move(m_out); }
    std::string_view output() const { return m_out; }

private:
    z_stream m_stream{};
    std::string m_out;
    uLong m_crc = 0;
    quint64 m_size = 0;
};

// A part compressed whole, ready to be stored as it is: its compressed bytes
// are head, body and tail one after the other. The body is the stream of the
// rows written before, read where the sheet keeps it rather than copied.
struct CompressedPart
{
    std::string head;
    std::string_view body;
    std::string tail;
    uLong crc = 0;
    quint64 size = 0;

    quint64 compressedSize() const { return head.size() + body.size() + tail.size(); }
    // Copies up to length bytes from position on; gives the count copied.
    size_t read(quint64 position, char* data, size_t length) const
    {
        size_t copied = 0;
        quint64 at = 0;
        for (const std::string_view piece : {std::string_view(head), body, std::string_view(tail)}) {
            if (copied < length && position < at + piece.size()) {
                const size_t from = size_t(position - at);
                const size_t n = std::min(length - copied, piece.size() - from);
                std::memcpy(data + copied, piece.data() + from, n);
                copied += n;
                position += n;
            }
            at += piece.size();
        }
        return copied;
    }
};


// --- the package ------------------------------------------------------------

struct DefinedNamePart
{
    std::string sheetPrefix; // as written, with the "!"
    std::string sheet;       // unquoted
    Area area;
};

struct DefinedName
{
    pugi::xml_node node;
    std::vector<DefinedNamePart> parts;
};


} // namespace sheetmodel

// Only the engine's own files include this header.
using namespace sheetmodel;

struct XlsxTemplate::Package
{
    QByteArray bytes;
    std::string contentTypesPart = "[Content_Types].xml";
    std::string workbookPart;
    std::string workbookRelsPart;
    std::string calcChainPart;
    pugi::xml_document contentTypes;
    pugi::xml_document workbook;
    pugi::xml_document workbookRels;
    bool workbookChanged = false;
    std::vector<DefinedName> names;

    struct SheetEntry
    {
        std::string name;
        std::string part;
        std::unique_ptr<XlsxSheet> sheet; // none for a chart sheet
    };
    std::vector<SheetEntry> sheets;
    bool anyFormula = false;
    // Sheets whose cells formulas of other sheets name, each with the last
    // of its rows those formulas reach (at least): a row change at or above
    // it rewrites them too, one below it moves none of them.
    std::map<std::string, int, std::less<>> namedFromOtherSheets;
    // For each sheet, the last of its rows that formulas already written
    // name: those rows can no longer move.
    std::map<std::string, int, std::less<>> pinnedRows;

    void shiftNames(const std::string& sheetName, const RowShift& shift);
};

struct XlsxSheet::Data
{
    XlsxTemplate::Package* package = nullptr;
    std::string name;
    std::string part;
    pugi::xml_document doc;
    std::string prefix;       // of the sheet's elements, as "x:" or empty
    std::vector<Row> rows;    // row n at n - 1 - base
    // Rows 1 to base have gone to the compressor (body), with the merged
    // ranges that lie in them; a change there is refused.
    int base = 0;
    std::unique_ptr<Deflater> body;
    std::string writtenMerges;
    size_t writtenMergeCount = 0;
    XlsxCellCounts written;
    int top = 0, bottom = 0, left = 0, right = 0; // the used range, of the written rows
    std::vector<Area> merges; // ascending first row
    int mergeSpan = 0;        // the tallest merged range ever held, in rows - 1
    std::vector<RefList> refLists;
    std::vector<pugi::xml_node> rowBreaks;
    // Rows holding a formula that names rows below its own on this sheet.
    std::vector<int> forwardRows;
    // The formulas the engine cannot move ("B7"), with their XML.
    std::vector<std::pair<std::string, std::string>> fixedFormulas;
    bool changed = false;

    void parse(const std::string& xml);
    void checkMovable(const char* what) const;
    void noteFormula(int row, const Formula& formula);
    void shiftFormulas(Row& r, std::string_view changedSheet, const RowShift& shift);
    void shift(const RowShift& shift);
    Cell& formulaCell(int row, int column); // owned by this cell alone, ready to change
    Cell copied(const Cell& source, int rowsDown, int targetRow);
    void copyRowMerges(int from, int to);
    double defaultRowHeight() const;
    double columnWidth(int column) const;
    Row& row(int number);
    Cell& cell(int rowNumber, int column);
    void measure(const Row& r, int number);
    void writeRows(int last);
    void checkOpen(int row, const char* what) const;
    Row* find(int number); // nullptr for a written row or one past the end
    CompressedPart compress();
};

} // namespace tavo
