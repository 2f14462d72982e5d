#include "export/XlsxTemplate.h"

#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "export/XlsxCellText.h"
#include "export/XlsxFormula.h"
#include "export/XlsxPackage.h"

#include <QBuffer>
#include <QScopeGuard>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <pugixml.hpp>
#include <set>
#include <string_view>
#include <map>
#include <zip.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace tavo {

using xlsx::appendArea;
using xlsx::appendColumn;
using xlsx::Area;
using xlsx::areaText;
using xlsx::parseArea;
using xlsx::parsePoint;
using xlsx::Point;
using xlsx::RowShift;
using xlsx::shiftArea;

namespace {

// Changed sheets are compressed for speed: the workbooks are generated,
// opened once and saved again by the user's spreadsheet program.
constexpr zip_uint32_t CompressionLevel = 1;

constexpr unsigned ParseFlags =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration;

const char* const RowsMarker = "tavo-rows";
const char* const MergesMarker = "tavo-merges";

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// --- names and references ----------------------------------------------------

std::string_view localName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

bool isNamed(const pugi::xml_node& node, std::string_view local)
{
    return node.type() == pugi::node_element && localName(node.name()) == local;
}

pugi::xml_node childNamed(const pugi::xml_node& parent, std::string_view local)
{
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (isNamed(n, local))
            return n;
    }
    return {};
}

// The attribute "id" of the relationships namespace, whatever its prefix.
pugi::xml_attribute relationshipId(const pugi::xml_node& node)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        if (name.size() > 3 && name.substr(name.size() - 3) == ":id")
            return a;
    }
    return {};
}

std::string prefixOf(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? std::string() : std::string(name.substr(0, colon + 1));
}

void appendInt(std::string& out, long long value)
{
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}


int areaFirst(const Area& area)
{
    return area.firstRow();
}
int areaLast(const Area& area)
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

bool parseRefList(const char* text, std::vector<Area>& areas)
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

std::string print(const pugi::xml_node& node)
{
    StringWriter writer;
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.out;
}

std::string printDocument(const pugi::xml_document& doc)
{
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.out;
}

void appendEscaped(std::string& out, std::string_view text, bool attribute)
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

void appendAttributes(std::string& out, const pugi::xml_node& node,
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

constexpr const char* TypeNames[] = {"", "s", "inlineStr", "str", "b", "e", "n", "d"};

bool typeFromName(std::string_view name, CellType& type)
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
    // A formula kept as XML: one the engine cannot move.
    bool fixedFormula() const { return formula && value != ValueFormula; }
};

struct Row
{
    bool present = false;    // a row element is written, with or without cells
    std::string attributes;  // as written, without r and spans
    std::vector<Cell> cells; // ascending column
};

bool byFirstRow(const Area& x, const Area& y)
{
    return areaFirst(x) < areaFirst(y);
}

} // namespace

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
    // Sheets whose cells formulas of other sheets name: their row changes
    // rewrite those formulas too.
    std::set<std::string, std::less<>> namedFromOtherSheets;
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

namespace {

pugi::xml_document& loadXml(pugi::xml_document& doc, const std::string& text,
                            const std::string& part)
{
    loadXmlPart(doc, text, part, ParseFlags);
    return doc;
}

// "xl/workbook.xml" + "worksheets/sheet1.xml" -> "xl/worksheets/sheet1.xml"
std::string resolveTarget(const std::string& sourcePart, std::string_view target)
{
    std::string path;
    if (!target.empty() && target.front() == '/') {
        path = std::string(target.substr(1));
    } else {
        const size_t slash = sourcePart.rfind('/');
        path = (slash == std::string::npos ? std::string() : sourcePart.substr(0, slash + 1)) +
               std::string(target);
    }
    std::vector<std::string> segments;
    size_t start = 0;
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

std::string relsPartOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + file + ".rels";
}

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
            part.sheetPrefix = std::string(text.substr(i, j + 2 - i));
            i = j + 2;
        } else {
            const size_t bang = text.find('!', i);
            const size_t comma = text.find(',', i);
            if (bang == std::string_view::npos || (comma != std::string_view::npos && comma < bang))
                return false;
            part.sheet = std::string(text.substr(i, bang - i));
            part.sheetPrefix = part.sheet + '!';
            i = bang + 1;
        }
        const size_t comma = std::min(text.find(',', i), text.size());
        if (!parseArea(text.substr(i, comma - i), part.area))
            return false;
        parts.push_back(std::move(part));
        i = comma == text.size() ? comma : comma + 1;
    }
    return !parts.empty();
}

} // namespace

void XlsxTemplate::Package::shiftNames(const std::string& sheetName, const RowShift& shift)
{
    for (DefinedName& name : names) {
        bool touched = false;
        for (DefinedNamePart& part : name.parts) {
            if (part.sheet != sheetName)
                continue;
            Area moved = part.area;
            if (shiftArea(moved, shift)) {
                part.area = moved;
            } else {
                part.area = Area();
                part.area.a.row = -1; // deleted: written as #REF!
            }
            touched = true;
        }
        if (!touched)
            continue;
        std::string text;
        for (const DefinedNamePart& part : name.parts) {
            if (!text.empty())
                text += ',';
            text += part.sheetPrefix;
            if (part.area.a.row < 0)
                text += "#REF!";
            else
                appendArea(text, part.area);
        }
        name.node.text().set(text.c_str());
        workbookChanged = true;
    }
}

// --- a sheet ----------------------------------------------------------------

namespace {

// The formula of a cell element as the engine moves it, or nothing when it
// is one the engine leaves alone: shared, a data table, an array over other
// cells, with content or attributes it does not know, or whose references
// it cannot follow.
std::shared_ptr<Formula> movableFormula(const pugi::xml_node& c, bool plainCell,
                                              CellType type, int row, int column)
{
    if (!plainCell)
        return nullptr;
    auto formula = std::make_shared<Formula>();
    std::string_view text;
    for (pugi::xml_node child = c.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (isNamed(child, "v")) {
            const char* value = child.child_value();
            formula->hasResult = *value != '\0' || (type != TypeNone && type != TypeNumber);
            if (!formula->hasResult)
                continue;
            if (type == TypeNone || type == TypeNumber) {
                const std::string_view text(value);
                double number = 0;
                const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
                if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size())
                    return nullptr;
                formula->number = number;
            } else {
                formula->result = value;
            }
            continue;
        }
        if (!isNamed(child, "f"))
            return nullptr;
        text = child.child_value();
        for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name = a.name();
            const std::string_view value = a.value();
            if (name == "t") {
                if (value == "array")
                    formula->array = true;
                else if (value != "normal")
                    return nullptr;
            } else if (name == "ref") {
                std::string own;
                appendColumn(own, column);
                own += std::to_string(row);
                if (value != own)
                    return nullptr;
            } else {
                formula->attributes += ' ';
                formula->attributes += name;
                formula->attributes += "=\"";
                appendEscaped(formula->attributes, value, true);
                formula->attributes += '"';
            }
        }
    }
    std::optional<xlsx::ParsedFormula> parsed = xlsx::ParsedFormula::parse(text);
    if (!parsed)
        return nullptr;
    formula->parsed = std::move(*parsed);
    return formula;
}

} // namespace

void XlsxSheet::Data::noteFormula(int row, const Formula& formula)
{
    formula.parsed.forEachReference([&](const std::string& sheet, const Area& area) {
        if (!sheet.empty() && sheet != name) {
            package->namedFromOtherSheets.insert(sheet);
            return;
        }
        if (area.wholeColumns() || area.lastRow() > row) {
            const auto at = std::lower_bound(forwardRows.begin(), forwardRows.end(), row);
            if (at == forwardRows.end() || *at != row)
                forwardRows.insert(at, row);
        }
    });
}

void XlsxSheet::Data::shiftFormulas(Row& r, std::string_view changedSheet, const RowShift& s)
{
    for (Cell& c : r.cells) {
        if (c.value != ValueFormula)
            continue;
        if (c.f.use_count() == 1) {
            c.f->parsed.shift(name, changedSheet, s);
            continue;
        }
        // Shared with copies that stay as they are.
        xlsx::ParsedFormula moved = c.f->parsed;
        if (moved.shift(name, changedSheet, s)) {
            c.f = std::make_shared<Formula>(*c.f);
            c.f->parsed = std::move(moved);
        }
    }
}

void XlsxSheet::Data::parse(const std::string& xml)
{
    loadXml(doc, xml, part);
    pugi::xml_node worksheet = doc.document_element();
    if (!isNamed(worksheet, "worksheet"))
        throw XlsxError(u"%1 is not a worksheet"_s.arg(fromUtf8(part)));
    prefix = prefixOf(worksheet);
    pugi::xml_node sheetData = childNamed(worksheet, "sheetData");
    if (!sheetData)
        sheetData = worksheet.append_child((prefix + "sheetData").c_str());

    int nextRow = 1;
    for (pugi::xml_node rowNode = sheetData.first_child(); rowNode;
         rowNode = rowNode.next_sibling()) {
        if (!isNamed(rowNode, "row"))
            continue;
        const int number = rowNode.attribute("r") ? rowNode.attribute("r").as_int() : nextRow;
        if (number < 1 || number > 1048576)
            throw XlsxError(u"%1 has a row numbered %2"_s.arg(fromUtf8(part)).arg(number));
        nextRow = number + 1;
        Row& r = row(number);
        r.present = true;
        r.attributes.clear();
        appendAttributes(r.attributes, rowNode, {"r", "spans"});
        int nextColumn = 1;
        for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling()) {
            if (!isNamed(c, "c"))
                continue;
            Cell cell;
            cell.column = nextColumn;
            if (const pugi::xml_attribute ref = c.attribute("r")) {
                Point p;
                if (!parsePoint(ref.value(), p) || p.col == 0)
                    throw XlsxError(u"%1 has a cell named %2"_s.arg(
                        fromUtf8(part), QString::fromUtf8(ref.value())));
                cell.column = p.col;
            }
            nextColumn = cell.column + 1;
            if (const pugi::xml_attribute s = c.attribute("s"))
                cell.style = s.as_int();
            std::string extra;
            for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
                const std::string_view name = a.name();
                if (name == "r" || name == "s")
                    continue;
                CellType type = TypeNone;
                if (name == "t" && typeFromName(a.value(), type)) {
                    cell.type = type;
                    continue;
                }
                extra += ' ';
                extra += name;
                extra += "=\"";
                appendEscaped(extra, a.value(), true);
                extra += '"';
            }
            cell.extraLength = quint16(std::min<size_t>(extra.size(), 0xffff));
            cell.data = extra.substr(0, cell.extraLength);
            for (pugi::xml_node child = c.first_child(); child; child = child.next_sibling()) {
                if (child.type() != pugi::node_element)
                    continue;
                if (isNamed(child, "f"))
                    cell.formula = true;
                cell.data += print(child);
            }
            if (cell.formula) {
                package->anyFormula = true;
                if (auto formula = movableFormula(c, extra.empty(), cell.type, number, cell.column)) {
                    noteFormula(number, *formula);
                    cell.value = ValueFormula;
                    cell.f = std::move(formula);
                    cell.extraLength = 0;
                    std::string().swap(cell.data);
                } else {
                    std::string at;
                    appendColumn(at, cell.column);
                    at += std::to_string(number);
                    fixedFormulas.emplace_back(at, print(c));
                }
            }
            r.cells.push_back(std::move(cell));
        }
        std::stable_sort(r.cells.begin(), r.cells.end(),
                         [](const Cell& x, const Cell& y) { return x.column < y.column; });
    }
    while (sheetData.first_child())
        sheetData.remove_child(sheetData.first_child());
    sheetData.append_child(pugi::node_comment).set_value(RowsMarker);

    if (pugi::xml_node mergeCells = childNamed(worksheet, "mergeCells")) {
        for (pugi::xml_node m = mergeCells.first_child(); m; m = m.next_sibling()) {
            Area area;
            if (isNamed(m, "mergeCell") && parseArea(m.attribute("ref").value(), area) &&
                !area.single && area.a.row > 0 && area.a.col > 0) {
                merges.push_back(area);
                mergeSpan = std::max(mergeSpan, areaLast(area) - areaFirst(area));
            }
        }
        std::stable_sort(merges.begin(), merges.end(), byFirstRow);
        while (mergeCells.first_child())
            mergeCells.remove_child(mergeCells.first_child());
        mergeCells.append_child(pugi::node_comment).set_value(MergesMarker);
    }

    // Other ranges that name rows of this sheet.
    auto addRefList = [this](pugi::xml_node owner, const char* attribute) {
        RefList list{owner, attribute, {}};
        if (parseRefList(owner.attribute(attribute).value(), list.areas))
            refLists.push_back(std::move(list));
    };
    for (pugi::xml_node n = worksheet.first_child(); n; n = n.next_sibling()) {
        if (isNamed(n, "conditionalFormatting")) {
            addRefList(n, "sqref");
        } else if (isNamed(n, "dataValidations")) {
            for (pugi::xml_node v = n.first_child(); v; v = v.next_sibling()) {
                if (isNamed(v, "dataValidation"))
                    addRefList(v, "sqref");
            }
        } else if (isNamed(n, "hyperlinks")) {
            for (pugi::xml_node h = n.first_child(); h; h = h.next_sibling()) {
                if (isNamed(h, "hyperlink"))
                    addRefList(h, "ref");
            }
        } else if (isNamed(n, "autoFilter")) {
            addRefList(n, "ref");
        } else if (isNamed(n, "rowBreaks")) {
            for (pugi::xml_node b = n.first_child(); b; b = b.next_sibling()) {
                if (isNamed(b, "brk"))
                    rowBreaks.push_back(b);
            }
            std::stable_sort(rowBreaks.begin(), rowBreaks.end(),
                             [](const pugi::xml_node& x, const pugi::xml_node& y) {
                                 return x.attribute("id").as_int() < y.attribute("id").as_int();
                             });
        }
    }
}

Row& XlsxSheet::Data::row(int number)
{
    checkOpen(number, "change a cell");
    const size_t index = size_t(number - 1 - base);
    if (rows.size() <= index)
        rows.resize(index + 1);
    return rows[index];
}

Row* XlsxSheet::Data::find(int number)
{
    if (number <= base || size_t(number - base) > rows.size())
        return nullptr;
    return &rows[size_t(number - 1 - base)];
}

Cell& XlsxSheet::Data::cell(int rowNumber, int column)
{
    if (rowNumber < 1 || rowNumber > 1048576 || column < 1 || column > 16384)
        throw XlsxError(u"no cell at row %1, column %2"_s.arg(rowNumber).arg(column));
    Row& r = row(rowNumber);
    r.present = true;
    auto it = std::lower_bound(r.cells.begin(), r.cells.end(), column,
                               [](const Cell& c, int col) { return c.column < col; });
    if (it == r.cells.end() || it->column != column) {
        Cell c;
        c.column = column;
        it = r.cells.insert(it, std::move(c));
    }
    changed = true;
    return *it;
}

// A formula the engine cannot move refuses every row change of its own sheet
// and of the sheets it may name.
void XlsxSheet::Data::checkMovable(const char* what) const
{
    auto refuse = [&](const XlsxSheet::Data& holder, const std::string& cell) {
        throw XlsxError(u"cannot %1 on sheet \"%2\": the formula in %3!%4 cannot be moved"_s
                            .arg(QString::fromLatin1(what), fromUtf8(name), fromUtf8(holder.name),
                                 fromUtf8(cell)));
    };
    if (!fixedFormulas.empty())
        refuse(*this, fixedFormulas.front().first);
    for (const XlsxTemplate::Package::SheetEntry& other : package->sheets) {
        if (!other.sheet || other.sheet->d.get() == this)
            continue;
        for (const auto& [cell, xml] : other.sheet->d->fixedFormulas) {
            if (xml.find(name) != std::string::npos)
                refuse(*other.sheet->d, cell);
        }
    }
}

void XlsxSheet::Data::shift(const RowShift& s)
{
    // Merged ranges that can reach the changed row start at most mergeSpan rows above it.
    auto from = std::lower_bound(merges.begin(), merges.end(), s.row - mergeSpan,
                                 [](const Area& m, int r) { return areaFirst(m) < r; });
    auto out = from;
    for (auto it = from; it != merges.end(); ++it) {
        Area area = *it;
        if (!shiftArea(area, s))
            continue;
        if (area.a.row == area.b.row && area.a.col == area.b.col)
            continue; // shrunk to one cell: no longer a merge
        mergeSpan = std::max(mergeSpan, areaLast(area) - areaFirst(area));
        *out++ = area;
    }
    merges.erase(out, merges.end());

    for (RefList& list : refLists) {
        if (!list.owner)
            continue;
        std::vector<Area> kept;
        std::string text;
        for (Area area : list.areas) {
            if (!shiftArea(area, s))
                continue;
            kept.push_back(area);
            if (!text.empty())
                text += ' ';
            appendArea(text, area);
        }
        list.areas = std::move(kept);
        if (list.areas.empty()) { // every range deleted: the element goes with them
            list.owner.parent().remove_child(list.owner);
            list.owner = pugi::xml_node();
        } else {
            list.owner.attribute(list.attribute).set_value(text.c_str());
        }
    }
    // Breaks are kept by row; only those at and below the change move.
    for (auto it = rowBreaks.rbegin(); it != rowBreaks.rend(); ++it) {
        pugi::xml_node& brk = *it;
        if (!brk)
            continue;
        if (brk.attribute("id").as_int() < s.row)
            break;
        Area area;
        area.a.row = brk.attribute("id").as_int();
        area.a.col = 1;
        if (area.a.row <= 0)
            continue;
        if (shiftArea(area, s)) {
            brk.attribute("id").set_value(area.a.row);
        } else {
            brk.parent().remove_child(brk);
            brk = pugi::xml_node();
        }
    }
    // Formulas of this sheet that can name the changed rows: those at and
    // below them and those above that reach below themselves; then the
    // formulas of other sheets that name this one.
    const int movedFrom = s.count > 0 ? s.row + s.count : s.row;
    for (size_t i = size_t(std::max(movedFrom - 1 - base, 0)); i < rows.size(); ++i)
        shiftFormulas(rows[i], name, s);
    std::vector<int> forward;
    for (const int r : forwardRows) {
        if (r < s.row) {
            if (Row* above = find(r))
                shiftFormulas(*above, name, s);
            forward.push_back(r);
        } else if (s.count > 0) {
            forward.push_back(r + s.count);
        } else if (r >= s.row - s.count) {
            forward.push_back(r + s.count);
        }
    }
    forwardRows = std::move(forward);
    if (package->namedFromOtherSheets.count(name) > 0) {
        for (XlsxTemplate::Package::SheetEntry& other : package->sheets) {
            if (!other.sheet || other.sheet->d.get() == this)
                continue;
            XlsxSheet::Data& o = *other.sheet->d;
            for (Row& r : o.rows)
                o.shiftFormulas(r, name, s);
            o.changed = true;
        }
    }
    package->shiftNames(name, s);
    changed = true;
}

namespace {

// The tags of a sheet's rows and cells, with the prefix of its elements.
struct SheetTags
{
    explicit SheetTags(const std::string& prefix)
        : rowTag("<" + prefix + "row r=\""), rowEnd("</" + prefix + "row>"),
          cellTag("<" + prefix + "c r=\""), cellEnd("</" + prefix + "c>"),
          valueTag("><" + prefix + "v>"), valueEnd("</" + prefix + "v>" + cellEnd),
          textTag("><" + prefix + "is><" + prefix + "t>"),
          textTagPreserved("><" + prefix + "is><" + prefix + "t xml:space=\"preserve\">"),
          textEnd("</" + prefix + "t></" + prefix + "is>" + cellEnd),
          formulaTag("><" + prefix + "f"), formulaEnd("</" + prefix + "f>"),
          resultTag("<" + prefix + "v>"), resultEnd("</" + prefix + "v>")
    {}
    const std::string rowTag, rowEnd, cellTag, cellEnd, valueTag, valueEnd, textTag,
        textTagPreserved, textEnd, formulaTag, formulaEnd, resultTag, resultEnd;
    mutable std::string scratch; // a formula's text before it is escaped
};

void appendRow(std::string& out, const Row& r, qint64 number, const SheetTags& t)
{
    out += t.rowTag;
    appendInt(out, number);
    out += '"';
    out += r.attributes;
    if (r.cells.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const Cell& c : r.cells) {
        out += t.cellTag;
        appendColumn(out, c.column);
        appendInt(out, number);
        out += '"';
        if (c.style >= 0) {
            out += " s=\"";
            appendInt(out, c.style);
            out += '"';
        }
        if (c.type != TypeNone) {
            out += " t=\"";
            out += TypeNames[c.type];
            out += '"';
        }
        switch (c.value) {
        case ValueNumber: {
            char buf[32];
            const auto result = std::to_chars(buf, buf + sizeof buf, c.number);
            out += t.valueTag;
            out.append(buf, result.ptr);
            out += t.valueEnd;
            break;
        }
        case ValueText: {
            const bool preserve =
                !c.data.empty() && (std::isspace(static_cast<unsigned char>(c.data.front())) ||
                                    std::isspace(static_cast<unsigned char>(c.data.back())));
            out += preserve ? t.textTagPreserved : t.textTag;
            appendEscaped(out, c.data, false);
            out += t.textEnd;
            break;
        }
        case ValueFormula: {
            out += t.formulaTag;
            out += c.f->attributes;
            if (c.f->array) {
                out += " t=\"array\" ref=\"";
                appendColumn(out, c.column);
                appendInt(out, number);
                out += '"';
            }
            out += '>';
            t.scratch.clear();
            c.f->parsed.appendText(t.scratch);
            appendEscaped(out, t.scratch, false);
            out += t.formulaEnd;
            if (c.f->hasResult) {
                out += t.resultTag;
                if (c.type == TypeNone || c.type == TypeNumber) {
                    char buf[32];
                    const auto result = std::to_chars(buf, buf + sizeof buf, c.f->number);
                    out.append(buf, result.ptr);
                } else {
                    appendEscaped(out, c.f->result, false);
                }
                out += t.resultEnd;
            }
            out += t.cellEnd;
            break;
        }
        case ValueXml:
            out += c.extra();
            if (c.empty()) {
                out += "/>";
            } else {
                out += '>';
                out += c.body();
                out += t.cellEnd;
            }
        }
    }
    out += t.rowEnd;
}

} // namespace

Deflater::Deflater()
{
    if (deflateInit2(&m_stream, int(CompressionLevel), Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw XlsxError(u"cannot start the compressor"_s);
    m_crc = crc32(0, nullptr, 0);
}

Deflater::Deflater(const Deflater& other) : m_crc(other.m_crc), m_size(other.m_size)
{
    if (deflateCopy(&m_stream, const_cast<z_stream*>(&other.m_stream)) != Z_OK)
        throw XlsxError(u"cannot copy the compressor"_s);
}

Deflater::~Deflater()
{
    deflateEnd(&m_stream);
}

void Deflater::write(std::string_view text, int flush)
{
    m_crc = crc32(m_crc, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()));
    m_size += text.size();
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    m_stream.avail_in = uInt(text.size());
    for (;;) {
        const size_t at = m_out.size();
        const size_t room = std::max<size_t>(16384, text.size() / 2);
        m_out.resize(at + room);
        m_stream.next_out = reinterpret_cast<Bytef*>(m_out.data() + at);
        m_stream.avail_out = uInt(room);
        const int result = deflate(&m_stream, flush);
        m_out.resize(at + room - m_stream.avail_out);
        if (result == Z_STREAM_ERROR)
            throw XlsxError(u"the compressor failed"_s);
        if (m_stream.avail_out != 0 && m_stream.avail_in == 0)
            break;
        if (result == Z_STREAM_END)
            break;
    }
}

void XlsxSheet::Data::measure(const Row& r, int number)
{
    if (r.cells.empty())
        return;
    if (top == 0)
        top = number;
    bottom = number;
    left = left == 0 ? r.cells.front().column : std::min(left, r.cells.front().column);
    right = std::max(right, r.cells.back().column);
}

void XlsxSheet::Data::writeRows(int last)
{
    last = std::min(last, base + int(rows.size()));
    if (last <= base)
        return;
    if (!body)
        body = std::make_unique<Deflater>();
    const SheetTags tags(prefix);
    std::string chunk;
    const int count = last - base;
    for (int i = 0; i < count; ++i) {
        const Row& r = rows[size_t(i)];
        const int number = base + 1 + i;
        measure(r, number);
        for (const Cell& c : r.cells) {
            if (c.empty())
                ++written.blank;
            else if (c.type == TypeShared || c.type == TypeInline || c.type == TypeStr)
                ++written.text;
            else
                ++written.numbers;
            if (c.value != ValueFormula)
                continue;
            // What this formula names must stay where it is from now on.
            c.f->parsed.forEachReference([&](const std::string& named, const Area& area) {
                const std::string& sheet = named.empty() ? name : named;
                const int reach = area.wholeColumns() ? xlsx::MaxRow : area.lastRow();
                int& pinned = package->pinnedRows[sheet];
                pinned = std::max(pinned, reach);
            });
        }
        if (r.present || !r.cells.empty())
            appendRow(chunk, r, number, tags);
        if (chunk.size() > (1 << 20)) {
            body->write(chunk);
            chunk.clear();
        }
    }
    body->write(chunk);
    rows.erase(rows.begin(), rows.begin() + count);
    base = last;
    // Merged ranges that lie wholly in the written rows are done too.
    const std::string mergeTag = "<" + prefix + "mergeCell ref=\"";
    auto out = merges.begin();
    for (auto it = merges.begin(); it != merges.end(); ++it) {
        if (areaLast(*it) <= last) {
            writtenMerges += mergeTag;
            appendArea(writtenMerges, *it);
            writtenMerges += "\"/>";
            ++writtenMergeCount;
        } else {
            *out++ = *it;
        }
    }
    merges.erase(out, merges.end());
    forwardRows.erase(forwardRows.begin(),
                      std::upper_bound(forwardRows.begin(), forwardRows.end(), last));
    changed = true;
}

void XlsxSheet::Data::checkOpen(int row, const char* what) const
{
    if (row <= base)
        throw XlsxError(u"cannot %1 at row %2 of sheet \"%3\": rows 1 to %4 are written"_s
                            .arg(QString::fromLatin1(what))
                            .arg(row)
                            .arg(fromUtf8(name))
                            .arg(base));
    const auto pinned = package->pinnedRows.find(name);
    if (pinned != package->pinnedRows.end() && pinned->second >= row)
        throw XlsxError(
            u"cannot %1 at row %2 of sheet \"%3\": a written formula names row %4"_s
                .arg(QString::fromLatin1(what))
                .arg(row)
                .arg(fromUtf8(name))
                .arg(pinned->second));
}

CompressedPart XlsxSheet::Data::compress()
{
    pugi::xml_node worksheet = doc.document_element();

    // The dimension: the used range of the cells.
    const int writtenTop = top, writtenBottom = bottom, writtenLeft = left, writtenRight = right;
    for (size_t i = 0; i < rows.size(); ++i)
        measure(rows[i], base + int(i) + 1);
    const int top = this->top, bottom = this->bottom, left = this->left, right = this->right;
    this->top = writtenTop;
    this->bottom = writtenBottom;
    this->left = writtenLeft;
    this->right = writtenRight;
    if (pugi::xml_node dimension = childNamed(worksheet, "dimension")) {
        std::string ref;
        if (top == 0) {
            ref = "A1";
        } else {
            appendColumn(ref, left);
            appendInt(ref, top);
            if (top != bottom || left != right) {
                ref += ':';
                appendColumn(ref, right);
                appendInt(ref, bottom);
            }
        }
        dimension.attribute("ref") ? dimension.attribute("ref").set_value(ref.c_str())
                                   : dimension.append_attribute("ref").set_value(ref.c_str());
    }

    const size_t mergeCount = writtenMergeCount + merges.size();
    if (pugi::xml_node mergeCells = childNamed(worksheet, "mergeCells")) {
        if (pugi::xml_attribute count = mergeCells.attribute("count"))
            count.set_value(qulonglong(mergeCount));
    }
    // Containers keep their counts; emptied ones go.
    for (const char* container : {"dataValidations", "hyperlinks", "rowBreaks"}) {
        pugi::xml_node n = childNamed(worksheet, container);
        if (!n)
            continue;
        int count = 0;
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
            count += c.type() == pugi::node_element ? 1 : 0;
        if (count == 0) {
            worksheet.remove_child(n);
            continue;
        }
        for (const char* attribute : {"count", "manualBreakCount"}) {
            if (pugi::xml_attribute a = n.attribute(attribute))
                a.set_value(count);
        }
    }

    const std::string skeleton = printDocument(doc);
    const std::string rowsMarker = std::string("<!--") + RowsMarker + "-->";
    const std::string mergesMarker = std::string("<!--") + MergesMarker + "-->";
    const size_t rowsAt = skeleton.find(rowsMarker);
    if (rowsAt == std::string::npos)
        throw XlsxError(u"cannot write %1"_s.arg(fromUtf8(part)));

    // The part is the text before the rows, compressed on its own, followed
    // by the stream of the rows (those written before and the rest) and the
    // text after them: deflate streams flushed to a byte boundary join.
    Deflater head;
    head.write(std::string_view(skeleton).substr(0, rowsAt), Z_SYNC_FLUSH);
    // The stream goes on in a copy: the sheet stays as it is, to be written again.
    const std::unique_ptr<Deflater> rest =
        body ? std::make_unique<Deflater>(*body) : std::make_unique<Deflater>();
    const SheetTags tags(prefix);
    std::string chunk;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        if (!r.present && r.cells.empty())
            continue;
        appendRow(chunk, r, base + qint64(i) + 1, tags);
        if (chunk.size() > (1 << 20)) {
            rest->write(chunk);
            chunk.clear();
        }
    }
    size_t tailAt = rowsAt + rowsMarker.size();
    const size_t mergesAt = skeleton.find(mergesMarker, tailAt);
    if (mergesAt != std::string::npos) {
        if (mergeCount == 0) {
            // An empty mergeCells element is not allowed: leave it out.
            const std::string open = "<" + prefix + "mergeCells";
            const std::string close = "</" + prefix + "mergeCells>";
            const size_t start = skeleton.rfind(open, mergesAt);
            const size_t end = skeleton.find(close, mergesAt);
            if (start == std::string::npos || start < tailAt || end == std::string::npos)
                throw XlsxError(u"cannot write %1"_s.arg(fromUtf8(part)));
            chunk.append(skeleton, tailAt, start - tailAt);
            tailAt = end + close.size();
        } else {
            chunk.append(skeleton, tailAt, mergesAt - tailAt);
            rest->write(chunk);
            chunk.clear();
            rest->write(writtenMerges);
            const std::string mergeTag = "<" + prefix + "mergeCell ref=\"";
            for (const Area& m : merges) {
                chunk += mergeTag;
                appendArea(chunk, m);
                chunk += "\"/>";
            }
            tailAt = mergesAt + mergesMarker.size();
        }
    }
    chunk.append(skeleton, tailAt, std::string::npos);
    rest->write(chunk, Z_FINISH);

    CompressedPart part;
    part.size = head.size() + rest->size();
    part.crc = crc32_combine(head.crc(), rest->crc(), z_off_t(rest->size()));
    part.head = head.take();
    if (body)
        part.body = body->output();
    part.tail = rest->take();
    return part;
}

XlsxSheet::XlsxSheet(std::unique_ptr<Data> data) : d(std::move(data)) {}
XlsxSheet::~XlsxSheet() = default;

QString XlsxSheet::name() const
{
    return fromUtf8(d->name);
}

int XlsxSheet::lastRow() const
{
    for (size_t i = d->rows.size(); i > 0; --i) {
        if (d->rows[i - 1].present || !d->rows[i - 1].cells.empty())
            return d->base + int(i);
    }
    return d->base;
}

void XlsxSheet::copyRowsBelow(int first, int count, int lastColumn)
{
    if (first < 1 || count < 1 || lastColumn < 1 || first + 2 * count - 1 > 1048576)
        throw XlsxError(u"cannot copy %1 rows from row %2"_s.arg(count).arg(first));
    const int target = first + count;
    d->checkOpen(first, "copy rows");
    d->row(target + count - 1); // every row of both blocks exists from here on
    for (int i = 0; i < count; ++i) {
        const Row& source = *d->find(first + i);
        for (const Cell& c : source.cells) {
            if (c.column <= lastColumn && c.fixedFormula())
                throw XlsxError(u"cannot copy row %1 of sheet \"%2\": the formula in %3%4 cannot "
                                "be moved"_s.arg(first + i)
                                    .arg(name(), QString::fromStdString(xlsx::areaText(
                                                     {{c.column, 0}, {}, true})))
                                    .arg(first + i));
        }
    }
    for (int i = 0; i < count; ++i) {
        const Row& source = *d->find(first + i);
        Row& destination = *d->find(target + i);
        std::vector<Cell> cells;
        for (const Cell& c : source.cells) {
            if (c.column <= lastColumn)
                cells.push_back(d->copied(c, count, target + i));
        }
        for (Cell& c : destination.cells) {
            if (c.column > lastColumn)
                cells.push_back(std::move(c));
        }
        destination.cells = std::move(cells);
        if (source.present) {
            destination.present = true;
            destination.attributes = source.attributes;
        }
    }

    // Merged ranges: those over the pasted area give way, those inside the
    // copied area are repeated on it.
    const int targetLast = target + count - 1;
    auto from = std::lower_bound(d->merges.begin(), d->merges.end(), first - d->mergeSpan,
                                 [](const Area& m, int r) { return areaFirst(m) < r; });
    std::vector<Area> copies;
    auto out = from;
    for (auto it = from; it != d->merges.end(); ++it) {
        const Area m = *it;
        const bool overTarget =
            areaFirst(m) <= targetLast && areaLast(m) >= target && m.a.col <= lastColumn;
        if (areaFirst(m) >= first && areaLast(m) < target && m.b.col <= lastColumn) {
            Area copy = m;
            copy.a.row += count;
            copy.b.row += count;
            copies.push_back(copy);
        }
        if (!overTarget)
            *out++ = m;
    }
    d->merges.erase(out, d->merges.end());
    auto at = std::lower_bound(d->merges.begin(), d->merges.end(), target,
                               [](const Area& m, int r) { return areaFirst(m) < r; });
    const auto offset = at - d->merges.begin();
    d->merges.insert(at, copies.begin(), copies.end());
    std::inplace_merge(d->merges.begin() + offset,
                       d->merges.begin() + offset + qsizetype(copies.size()), d->merges.end(),
                       byFirstRow);
    d->changed = true;
}

void XlsxSheet::setText(int row, int column, const QString& text)
{
    Cell& c = d->cell(row, column);
    c.value = ValueText;
    c.type = TypeInline;
    c.formula = false;
    c.f.reset();
    c.extraLength = 0;
    c.data = xlsxCellText(text);
}

void XlsxSheet::setNumber(int row, int column, double value)
{
    if (!std::isfinite(value)) {
        setText(row, column, generalFormat(value));
        return;
    }
    Cell& c = d->cell(row, column);
    c.value = ValueNumber;
    c.type = TypeNone;
    c.formula = false;
    c.f.reset();
    c.extraLength = 0;
    c.number = value;
    std::string().swap(c.data);
}

Cell& XlsxSheet::Data::formulaCell(int rowNumber, int column)
{
    if (Row* r = find(rowNumber)) {
        for (Cell& c : r->cells) {
            if (c.column != column || c.value != ValueFormula)
                continue;
            if (c.f.use_count() > 1)
                c.f = std::make_shared<Formula>(*c.f);
            changed = true;
            return c;
        }
    }
    std::string at;
    appendColumn(at, column);
    throw XlsxError(u"sheet \"%1\" has no formula in %2%3"_s.arg(fromUtf8(name))
                        .arg(fromUtf8(at))
                        .arg(rowNumber));
}

Cell XlsxSheet::Data::copied(const Cell& source, int rowsDown, int targetRow)
{
    Cell c = source;
    if (c.value != ValueFormula)
        return c;
    xlsx::ParsedFormula moved = source.f->parsed;
    if (moved.copy(rowsDown)) {
        c.f = std::make_shared<Formula>(*source.f);
        c.f->parsed = std::move(moved);
    }
    noteFormula(targetRow, *c.f);
    return c;
}

// The merged ranges within row from, repeated on row to (below it).
void XlsxSheet::Data::copyRowMerges(int from, int to)
{
    auto it = std::lower_bound(merges.begin(), merges.end(), from,
                               [](const Area& m, int r) { return areaFirst(m) < r; });
    std::vector<Area> copies;
    for (; it != merges.end() && areaFirst(*it) == from; ++it) {
        if (areaLast(*it) == from) {
            Area copy = *it;
            copy.a.row = copy.b.row = to;
            copies.push_back(copy);
        }
    }
    auto at = std::lower_bound(merges.begin(), merges.end(), to,
                               [](const Area& m, int r) { return areaFirst(m) < r; });
    merges.insert(at, copies.begin(), copies.end());
}

double XlsxSheet::Data::defaultRowHeight() const
{
    const pugi::xml_node format = childNamed(doc.document_element(), "sheetFormatPr");
    return format.attribute("defaultRowHeight").as_double(15);
}

double XlsxSheet::Data::columnWidth(int column) const
{
    const pugi::xml_node worksheet = doc.document_element();
    for (pugi::xml_node c = childNamed(childNamed(worksheet, "cols"), "col"); c;
         c = c.next_sibling()) {
        if (isNamed(c, "col") && c.attribute("min").as_int() <= column &&
            column <= c.attribute("max").as_int())
            return c.attribute("width").as_double(8.43);
    }
    return childNamed(worksheet, "sheetFormatPr").attribute("defaultColWidth").as_double(8.43);
}

void XlsxSheet::writeRowsBefore(int row)
{
    d->writeRows(row - 1);
}

double XlsxSheet::rowHeight(int row) const
{
    if (const Row* r = d->find(row)) {
        const std::string& attributes = r->attributes;
        const size_t at = attributes.find(" ht=\"");
        if (at != std::string::npos)
            return std::atof(attributes.c_str() + at + 5);
    }
    return d->defaultRowHeight();
}

void XlsxSheet::setRowHeight(int row, double points)
{
    Row& r = d->row(row);
    r.present = true;
    std::string attributes;
    pugi::xml_document parsed;
    const std::string element = "<row" + r.attributes + "/>";
    if (!parsed.load_buffer(element.data(), element.size()))
        throw XlsxError(u"row %1 of sheet \"%2\" cannot be read"_s.arg(row).arg(name()));
    pugi::xml_node node = parsed.first_child();
    for (const char* attribute : {"ht", "customHeight"}) {
        if (!node.attribute(attribute))
            node.append_attribute(attribute);
    }
    node.attribute("ht").set_value(points);
    node.attribute("customHeight").set_value("1");
    appendAttributes(attributes, node, {});
    r.attributes = std::move(attributes);
    d->changed = true;
}

double XlsxSheet::cellWidth(int row, int column) const
{
    int last = column;
    auto it = std::lower_bound(d->merges.begin(), d->merges.end(), row - d->mergeSpan,
                               [](const Area& m, int r) { return areaFirst(m) < r; });
    for (; it != d->merges.end() && areaFirst(*it) <= row; ++it) {
        if (it->a.col == column && areaLast(*it) >= row)
            last = it->b.col;
    }
    double width = 0;
    for (int c = column; c <= last; ++c)
        width += d->columnWidth(c);
    return width;
}

void XlsxSheet::addPageBreakBefore(int row)
{
    if (row < 2)
        return;
    pugi::xml_node worksheet = d->doc.document_element();
    pugi::xml_node breaks = childNamed(worksheet, "rowBreaks");
    if (!breaks) {
        // Its place among the elements of a worksheet: after the page setup.
        pugi::xml_node after;
        for (pugi::xml_node n = worksheet.first_child(); n; n = n.next_sibling()) {
            for (const char* before :
                 {"sheetData", "sheetCalcPr", "sheetProtection", "protectedRanges", "scenarios",
                  "autoFilter", "sortState", "dataConsolidate", "customSheetViews", "mergeCells",
                  "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks",
                  "printOptions", "pageMargins", "pageSetup", "headerFooter"}) {
                if (isNamed(n, before))
                    after = n;
            }
        }
        const std::string tag = d->prefix + "rowBreaks";
        breaks = after ? worksheet.insert_child_after(tag.c_str(), after)
                       : worksheet.append_child(tag.c_str());
        breaks.append_attribute("count");
        breaks.append_attribute("manualBreakCount");
    }
    pugi::xml_node brk = breaks.append_child((d->prefix + "brk").c_str());
    brk.append_attribute("id").set_value(row - 1);
    brk.append_attribute("max").set_value(16383);
    brk.append_attribute("man").set_value(1);
    auto at = std::upper_bound(d->rowBreaks.begin(), d->rowBreaks.end(), row - 1,
                               [](int id, const pugi::xml_node& b) {
                                   return id < b.attribute("id").as_int();
                               });
    d->rowBreaks.insert(at, brk);
    d->changed = true;
}

void XlsxSheet::setFormulaResult(int row, int column, double value)
{
    if (!std::isfinite(value)) {
        setFormulaResult(row, column, generalFormat(value));
        return;
    }
    Cell& c = d->formulaCell(row, column);
    c.type = TypeNone;
    c.f->hasResult = true;
    c.f->number = value;
    std::string().swap(c.f->result);
}

void XlsxSheet::setFormulaResult(int row, int column, const QString& text)
{
    Cell& c = d->formulaCell(row, column);
    c.type = TypeStr;
    c.f->hasResult = true;
    c.f->number = 0;
    c.f->result = text.toStdString();
}

QString XlsxSheet::formula(int row, int column) const
{
    const Row* r = d->find(row);
    if (!r)
        return {};
    for (const Cell& c : r->cells) {
        if (c.column == column && c.value == ValueFormula)
            return fromUtf8(c.f->parsed.text());
    }
    return {};
}

void XlsxSheet::insertRow(int row, RowFill fill)
{
    if (row < 1 || row > 1048576)
        throw XlsxError(u"cannot insert a row at %1"_s.arg(row));
    d->checkMovable("insert a row");
    d->checkOpen(row, "insert a row");
    if (row - 1 <= d->base + int(d->rows.size())) {
        d->rows.insert(d->rows.begin() + (row - 1 - d->base), Row());
        d->shift({row, 1});
        if (const Row* above = d->find(row - 1)) {
            Row& inserted = *d->find(row);
            if (above->present) {
                inserted.present = true;
                inserted.attributes = above->attributes;
            }
            for (const Cell& c : above->cells) {
                if (fill == RowFill::Copy && c.value == ValueFormula) {
                    inserted.cells.push_back(d->copied(c, 1, row));
                } else if (c.style >= 0) {
                    Cell styled;
                    styled.column = c.column;
                    styled.style = c.style;
                    inserted.cells.push_back(styled);
                }
            }
        }
        if (fill == RowFill::Copy && row - 1 > d->base)
            d->copyRowMerges(row - 1, row);
    } else {
        d->shift({row, 1});
    }
}

void XlsxSheet::deleteRows(int first, int count)
{
    if (first < 1 || count < 1)
        throw XlsxError(u"cannot delete %1 rows at %2"_s.arg(count).arg(first));
    d->checkMovable("delete rows");
    d->checkOpen(first, "delete rows");
    const size_t from = size_t(first - 1 - d->base);
    if (from < d->rows.size()) {
        const size_t end = std::min(d->rows.size(), from + size_t(count));
        d->rows.erase(d->rows.begin() + qsizetype(from), d->rows.begin() + qsizetype(end));
    }
    d->shift({first, -count});
}

bool XlsxSheet::hasCell(int row, int column) const
{
    const Row* found = d->find(row);
    if (!found)
        return false;
    const Row& r = *found;
    return std::any_of(r.cells.begin(), r.cells.end(),
                       [column](const Cell& c) { return c.column == column; });
}

XlsxCellCounts XlsxSheet::cellCounts() const
{
    XlsxCellCounts counts = d->written;
    for (const Row& r : d->rows) {
        for (const Cell& c : r.cells) {
            if (c.empty())
                ++counts.blank;
            else if (c.type == TypeShared || c.type == TypeInline || c.type == TypeStr)
                ++counts.text;
            else
                ++counts.numbers;
        }
    }
    return counts;
}

std::vector<QString> XlsxSheet::mergedRanges() const
{
    std::vector<QString> ranges;
    for (const Area& m : d->merges)
        ranges.push_back(QString::fromStdString(areaText(m)));
    return ranges;
}

// --- opening and saving -----------------------------------------------------

XlsxTemplate::XlsxTemplate(const QString& path) : p(std::make_unique<Package>())
{
    p->bytes = readPackageFile(path);
    const XlsxZipReader zip(p->bytes);
    loadXml(p->contentTypes, zip.read(p->contentTypesPart), p->contentTypesPart);

    pugi::xml_document rootRels;
    loadXml(rootRels, zip.read("_rels/.rels"), "_rels/.rels");
    for (pugi::xml_node r = rootRels.document_element().first_child(); r; r = r.next_sibling()) {
        if (isNamed(r, "Relationship") && typeEndsWith(r, "/officeDocument"))
            p->workbookPart = resolveTarget(std::string(), r.attribute("Target").value());
    }
    if (p->workbookPart.empty())
        throw XlsxError(u"the package holds no workbook"_s);
    loadXml(p->workbook, zip.read(p->workbookPart), p->workbookPart);
    p->workbookRelsPart = relsPartOf(p->workbookPart);
    loadXml(p->workbookRels, zip.read(p->workbookRelsPart), p->workbookRelsPart);

    const pugi::xml_node relationships = p->workbookRels.document_element();
    for (pugi::xml_node r = relationships.first_child(); r; r = r.next_sibling()) {
        if (isNamed(r, "Relationship") && typeEndsWith(r, "/calcChain"))
            p->calcChainPart = resolveTarget(p->workbookPart, r.attribute("Target").value());
    }

    const pugi::xml_node workbook = p->workbook.document_element();
    const pugi::xml_node sheets = childNamed(workbook, "sheets");
    for (pugi::xml_node s = sheets.first_child(); s; s = s.next_sibling()) {
        if (!isNamed(s, "sheet"))
            continue;
        Package::SheetEntry entry;
        entry.name = s.attribute("name").value();
        const std::string_view id = relationshipId(s).value();
        pugi::xml_node rel;
        for (pugi::xml_node r = relationships.first_child(); r; r = r.next_sibling()) {
            if (isNamed(r, "Relationship") && id == r.attribute("Id").value())
                rel = r;
        }
        if (!rel)
            throw XlsxError(u"the sheet \"%1\" has no part"_s.arg(fromUtf8(entry.name)));
        entry.part = resolveTarget(p->workbookPart, rel.attribute("Target").value());
        if (typeEndsWith(rel, "/worksheet")) {
            auto data = std::make_unique<XlsxSheet::Data>();
            data->package = p.get();
            data->name = entry.name;
            data->part = entry.part;
            data->parse(zip.read(entry.part));
            entry.sheet.reset(new XlsxSheet(std::move(data)));
        }
        p->sheets.push_back(std::move(entry));
    }
    // The parts copied unchanged are read and parsed too: a damaged one would
    // make the new workbook damaged.
    zip.checkUnreadParts(p->contentTypes);

    if (const pugi::xml_node definedNames = childNamed(workbook, "definedNames")) {
        for (pugi::xml_node n = definedNames.first_child(); n; n = n.next_sibling()) {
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

XlsxSheet& XlsxTemplate::sheet(int position)
{
    if (position < 1 || position > sheetCount())
        throw XlsxError(u"the workbook has no sheet %1"_s.arg(position));
    Package::SheetEntry& entry = p->sheets[size_t(position - 1)];
    if (!entry.sheet)
        throw XlsxError(
            u"sheet %1 (\"%2\") is not a worksheet"_s.arg(position).arg(fromUtf8(entry.name)));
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
    zip_error_t error;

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
    case ZIP_SOURCE_FREE:
        return 0;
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
        if (from + args->offset < 0 || !io->out.seek(from + args->offset)) {
            zip_error_set(&io->error, ZIP_ER_SEEK, 0);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return io->out.pos();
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
        &error);
    if (!saved)
        throw XlsxError(failure.isEmpty() ? error : failure);
}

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
        if (package)
            zip_source_free(package);
        const QString reason = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw XlsxError(u"cannot rebuild the package: %1"_s.arg(reason));
    }
    zip_error_fini(&error);

    // Everything libzip reads while closing lives until then.
    std::vector<std::unique_ptr<PartSource>> parts;
    std::vector<std::unique_ptr<std::string>> texts;
    auto fail = [&](const QString& what) {
        const QString reason = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        for (auto& part : parts)
            zip_error_fini(&part->error);
        throw XlsxError(u"%1: %2"_s.arg(what, reason));
    };
    auto replace = [&](const std::string& name, zip_source_t* source) {
        const zip_int64_t index = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
        if (!source || index < 0 ||
            zip_file_replace(archive, zip_uint64_t(index), source, 0) != 0) {
            if (source)
                zip_source_free(source);
            fail(u"cannot replace %1"_s.arg(fromUtf8(name)));
        }
    };
    // A sheet is removed and added again: libzip compresses an entry that was
    // deflated before at its own default, the slowest level, whatever level
    // is asked, and a large sheet would take seconds.
    auto rewrite = [&](const std::string& name, zip_source_t* source) {
        const zip_int64_t old = zip_name_locate(archive, name.c_str(), ZIP_FL_NOCASE);
        const char* stored =
            old >= 0 ? zip_get_name(archive, zip_uint64_t(old), ZIP_FL_ENC_RAW) : nullptr;
        const std::string storedName = stored ? stored : name;
        if (!source || old < 0 || zip_delete(archive, zip_uint64_t(old)) != 0) {
            if (source)
                zip_source_free(source);
            fail(u"cannot replace %1"_s.arg(fromUtf8(name)));
        }
        const zip_int64_t index =
            zip_file_add(archive, storedName.c_str(), source, ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(source);
            fail(u"cannot replace %1"_s.arg(fromUtf8(name)));
        }
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, CompressionLevel);
    };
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

    if (!p->calcChainPart.empty()) {
        const zip_int64_t index = zip_name_locate(archive, p->calcChainPart.c_str(), ZIP_FL_NOCASE);
        if (index >= 0 && zip_delete(archive, zip_uint64_t(index)) != 0)
            fail(u"cannot remove %1"_s.arg(fromUtf8(p->calcChainPart)));
        pugi::xml_document rels;
        rels.reset(p->workbookRels);
        pugi::xml_node root = rels.document_element();
        for (pugi::xml_node r = root.first_child(); r;) {
            const pugi::xml_node next = r.next_sibling();
            if (isNamed(r, "Relationship") && typeEndsWith(r, "/calcChain"))
                root.remove_child(r);
            r = next;
        }
        replaceText(p->workbookRelsPart, printDocument(rels));
        pugi::xml_document types;
        types.reset(p->contentTypes);
        root = types.document_element();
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

    if (zip_close(archive) != 0)
        fail(u"cannot write the package"_s);
    for (auto& part : parts)
        zip_error_fini(&part->error);

    // Nothing changed: libzip writes nothing, and the package is the template.
    if (!io.written && out.write(p->bytes) != p->bytes.size())
        throw XlsxError(u"cannot write the package"_s);
}

} // namespace tavo
