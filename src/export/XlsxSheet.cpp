/*
 * Turns a worksheet part into rows and cells that can be edited, and reads and changes them by row
 * and column. parse moves cells and merged ranges out of the XML tree into vectors and leaves
 * marker comments in their place; the rest of the sheet stays in the tree. Methods that write
 * content go through row and cell, which create what is missing, while find and formulaCell only
 * look up what exists. Cells are kept sorted by column and merges by first row, and the binary
 * searches rely on that. The vector of rows starts at row base + 1.
 */
#include "export/XlsxSheetModel.h"

#include "common/NumberFormat.h"
#include "export/XlsxCellText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

using namespace Qt::StringLiterals;

namespace tavo {

// --- a sheet ----------------------------------------------------------------

namespace {

// The formula of a cell element as the engine moves it, or nothing when it
// is one the engine leaves alone: shared, a data table, an array over other
// cells, with content or attributes it does not know, or whose references
// it cannot follow.
std::shared_ptr<Formula> movableFormula(const pugi::xml_node& c, bool plainCell,
                                              CellType type, int row, int column)
{
    // A cell with an unknown type or further attributes has to be written back as it was, which a
    // parsed formula has no room for.
    if (!plainCell)
        return nullptr;
    auto formula = std::make_shared<Formula>();
    std::string_view text;
    for (pugi::xml_node child = c.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        if (isNamed(child, "v")) {
            const char* value = child.child_value();
            // An empty value in a number cell means that no result is stored. In a cell of another
            // type, such as a string, it is a real result: the empty text.
            formula->hasResult = *value != '\0' || (type != TypeNone && type != TypeNumber);
            if (!formula->hasResult)
                continue;
            if (type == TypeNone || type == TypeNumber) {
                const std::string_view text(value);
                double number = 0;
                const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
                // The whole text must be a number. Something like 12abc stops the conversion
                // early, and the cell is then kept as written instead of losing the rest.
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
                // An array formula can move only if it fills its own cell alone. In C5 a ref of C5
                // passes, while C5:C7 covers other cells and leaves the formula as XML.
                std::string own;
                appendColumn(own, column);
                own += std::to_string(row);
                if (value != own)
                    return nullptr;
            } else {
                // Attributes without a meaning here are kept as text, escaped again because
                // pugixml has decoded their values.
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

// Fills the model from the part's XML. The steps depend on their order: cells and merges are read
// before their elements are emptied, and the handles collected last point into the tree as it
// stays from then on.
void XlsxSheet::Data::parse(const std::string& xml)
{
    loadXml(doc, xml, part);
    pugi::xml_node worksheet = doc.document_element();
    if (!isNamed(worksheet, "worksheet"))
        throw XlsxError(u"%1은(는) 워크시트가 아닙니다"_s.arg(fromUtf8(part)));
    prefix = prefixOf(worksheet);
    pugi::xml_node sheetData = childNamed(worksheet, "sheetData");
    // Later code can count on a sheetData element, even in a sheet that came without one.
    if (!sheetData)
        sheetData = worksheet.append_child((prefix + "sheetData").c_str());

    int nextRow = 1;
    for (pugi::xml_node rowNode = sheetData.first_child(); rowNode;
         rowNode = rowNode.next_sibling()) {
        if (!isNamed(rowNode, "row"))
            continue;
        // Row numbers are optional in the format: a row without one follows the row before it.
        // After row 7 an unnumbered row is row 8, and the first one is row 1.
        const int number = rowNode.attribute("r") ? rowNode.attribute("r").as_int() : nextRow;
        if (number < 1 || number > 1048576)
            throw XlsxError(u"%1에 행 번호가 %2인 행이 있습니다"_s.arg(fromUtf8(part)).arg(number));
        nextRow = number + 1;
        Row& r = row(number);
        r.present = true;
        r.attributes.clear();
        // The number is given by the place in the vector, and spans is only an optional hint that
        // would go stale once cells are added.
        appendAttributes(r.attributes, rowNode, {"r", "spans"});
        int nextColumn = 1;
        for (pugi::xml_node c = rowNode.first_child(); c; c = c.next_sibling()) {
            if (!isNamed(c, "c"))
                continue;
            Cell cell;
            // As with rows, a cell without a reference takes the column after the previous cell,
            // so an unnamed cell behind C4 lands in column D. Only the column of a reference is
            // used; the row comes from the row element.
            cell.column = nextColumn;
            if (const pugi::xml_attribute ref = c.attribute("r")) {
                Point p;
                if (!parsePoint(ref.value(), p) || p.col == 0)
                    throw XlsxError(u"%1에 이름이 %2인 셀이 있습니다"_s.arg(
                        fromUtf8(part), QString::fromUtf8(ref.value())));
                cell.column = p.col;
            }
            nextColumn = cell.column + 1;
            if (const pugi::xml_attribute s = c.attribute("s"))
                cell.style = s.as_int();
            // A type this engine knows is held as such; an unknown one stays
            // with the other attributes, as written.
            const bool typed = typeFromName(c.attribute("t").value(), cell.type);
            std::string extra;
            if (typed)
                appendAttributes(extra, c, {"r", "s", "t"});
            else
                appendAttributes(extra, c, {"r", "s"});
            cell.extraLength = quint16(std::min<size_t>(extra.size(), 0xffff));
            // data holds the extra attributes first and the printed child elements after them,
            // with extraLength as the border between the two. A single further attribute cm="1"
            // takes 7 characters with its leading blank.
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
                    // Swapping with an empty string gives the memory back, which clear() need not
                    // do. The parsed formula now stands for the content.
                    std::string().swap(cell.data);
                } else {
                    std::string at;
                    appendColumn(at, cell.column);
                    at += std::to_string(number);
                    // The cell keeps its XML in data and is also listed here by address.
                    // checkMovable reads this list to refuse row changes that the formula could
                    // not follow.
                    fixedFormulas.emplace_back(at, print(c));
                }
            }
            r.cells.push_back(std::move(cell));
        }
        // Cells may come in any order in the file, but lookups need them sorted. The sort is
        // stable, so cells of the same column keep their order.
        std::stable_sort(r.cells.begin(), r.cells.end(),
                         [](const Cell& x, const Cell& y) { return x.column < y.column; });
    }
    while (sheetData.first_child())
        sheetData.remove_child(sheetData.first_child());
    // The rows now live in the vector alone; the comment marks where they stood among the sheet's
    // elements.
    sheetData.append_child(pugi::node_comment).set_value(RowsMarker);

    if (pugi::xml_node mergeCells = childNamed(worksheet, "mergeCells")) {
        for (pugi::xml_node m = mergeCells.first_child(); m; m = m.next_sibling()) {
            Area area;
            if (isNamed(m, "mergeCell") && parseArea(m.attribute("ref").value(), area) &&
                !area.single && area.a.row > 0 && area.a.col > 0) {
                merges.push_back(area);
                // The span is the largest distance between first and last row of any range: A2:B5
                // gives 3. Searches start that many rows early so that they do not miss a tall
                // range beginning above the row in question.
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
        // Keeps a handle to the element so that shift can rewrite its attribute in place. A list
        // that cannot be parsed is not recorded and stays as written when rows move.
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
            // Sorted by id because shift walks the breaks from the bottom and stops at the first
            // one above the change.
            std::stable_sort(rowBreaks.begin(), rowBreaks.end(),
                             [](const pugi::xml_node& x, const pugi::xml_node& y) {
                                 return x.attribute("id").as_int() < y.attribute("id").as_int();
                             });
        }
    }
}

// Gives the row for writing and grows the vector up to it, so rows in between come into being
// empty and not present. The reference lasts only until the vector grows again or rows are
// inserted or erased.
Row& XlsxSheet::Data::row(int number)
{
    // This has to come before the index is taken: for a row at or below base the subtraction would
    // be negative and turn into a huge size_t.
    checkOpen(number, "셀을 바꿀");
    const size_t index = size_t(number - 1 - base);
    if (rows.size() <= index)
        rows.resize(index + 1);
    return rows[index];
}

// Looks a row up without creating it. With base 10 and 5 rows held, rows 11 to 15 are found at
// indexes 0 to 4; row 10 and row 16 give null.
Row* XlsxSheet::Data::find(int number)
{
    if (number <= base || size_t(number - base) > rows.size())
        return nullptr;
    return &rows[size_t(number - 1 - base)];
}

// Finds the cell or inserts an empty one at its sorted place, and marks the sheet as changed, so
// it is meant for writing only. The limits are the last row and column of the xlsx format. Another
// insertion into the same row may invalidate the reference.
Cell& XlsxSheet::Data::cell(int rowNumber, int column)
{
    if (rowNumber < 1 || rowNumber > 1048576 || column < 1 || column > 16384)
        throw XlsxError(u"%1행 %2열에 셀이 없습니다"_s.arg(rowNumber).arg(column));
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

XlsxSheet::XlsxSheet(std::unique_ptr<Data> data) : d(std::move(data)) {}
// unique_ptr needs the complete Data type to delete it, so the destructor is defined here, where
// the model header is included.
XlsxSheet::~XlsxSheet() = default;

QString XlsxSheet::name() const
{
    return fromUtf8(d->name);
}

// Rows that exist only as gaps, neither present nor holding cells, are passed over from the end.
// When no held row counts, the answer is base.
int XlsxSheet::lastRow() const
{
    for (size_t i = d->rows.size(); i > 0; --i) {
        if (d->rows[i - 1].present || !d->rows[i - 1].cells.empty())
            return d->base + int(i);
    }
    return d->base;
}


void XlsxSheet::setText(int row, int column, const QString& text)
{
    Cell& c = d->cell(row, column);
    c.hold(ValueText, TypeInline);
    c.data = xlsxCellText(text);
}

void XlsxSheet::setNumber(int row, int column, double value)
{
    // A number cell cannot hold infinity or NaN, so such a value is stored as the text
    // generalFormat makes of it.
    if (!std::isfinite(value)) {
        setText(row, column, generalFormat(value));
        return;
    }
    Cell& c = d->cell(row, column);
    c.hold(ValueNumber, TypeNone);
    c.number = value;
    std::string().swap(c.data);
}

// Finds a movable formula for changing its result and never creates a cell. A missing cell, one
// without a formula and a formula kept as XML all throw.
Cell& XlsxSheet::Data::formulaCell(int rowNumber, int column)
{
    if (Row* r = find(rowNumber)) {
        for (Cell& c : r->cells) {
            if (c.column != column || c.value != ValueFormula)
                continue;
            // A formula copied to another row may still be shared with its source. Without its own
            // copy, a result written here would appear in the other cell too.
            if (c.f.use_count() > 1)
                c.f = std::make_shared<Formula>(*c.f);
            changed = true;
            return c;
        }
    }
    std::string at;
    appendColumn(at, column);
    throw XlsxError(u"시트 \"%1\"의 %2%3에 수식이 없습니다"_s.arg(fromUtf8(name))
                        .arg(fromUtf8(at))
                        .arg(rowNumber));
}


double XlsxSheet::Data::defaultRowHeight() const
{
    const pugi::xml_node format = childNamed(doc.document_element(), "sheetFormatPr");
    return format.attribute("defaultRowHeight").as_double(15);
}

// Each col element covers the columns from min to max, so one with min 2 and max 4 answers for B,
// C and D. Columns outside every element take the sheet's default width, or 8.43 when the sheet
// names none.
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


double XlsxSheet::rowHeight(int row) const
{
    if (const Row* r = d->find(row)) {
        const std::string& attributes = r->attributes;
        // The leading blank matters: customHeight="1" also ends in ht=" before its value, and
        // would be read as a height of 1. The 5 skips the searched characters, and atof stops at
        // the closing quote.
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
    // The attributes are held as text, so they are wrapped in a row element and parsed to change
    // two of them and keep the others. pugixml does not resolve namespaces, so prefixed attributes
    // need no declaration here.
    const std::string element = "<row" + r.attributes + "/>";
    if (!parsed.load_buffer(element.data(), element.size()))
        throw XlsxError(u"시트 \"%2\"의 %1행을 읽을 수 없습니다"_s.arg(row).arg(name()));
    pugi::xml_node node = parsed.first_child();
    for (const char* attribute : {"ht", "customHeight"}) {
        if (!node.attribute(attribute))
            node.append_attribute(attribute);
    }
    node.attribute("ht").set_value(points);
    // Without customHeight a spreadsheet program may fit the row to its content again and ignore
    // the height.
    node.attribute("customHeight").set_value("1");
    appendAttributes(attributes, node, {});
    r.attributes = std::move(attributes);
    d->changed = true;
}

// Width available to a cell's content: the column itself, or all columns of a merged range that
// starts in it. For B3:D5, row 4 and column 2 give the sum of B, C and D, while column 3 gives C
// alone.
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
    // There is nothing above row 1 to break from, so the call has no effect.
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
    // The id names the row above the break: a break before row 10 is stored as 9. The max of 16383
    // is the last column counted from 0, so the break runs across the full width, and man marks it
    // as set by hand.
    brk.append_attribute("id").set_value(row - 1);
    brk.append_attribute("max").set_value(16383);
    brk.append_attribute("man").set_value(1);
    auto at = std::upper_bound(d->rowBreaks.begin(), d->rowBreaks.end(), row - 1,
                               [](int id, const pugi::xml_node& b) {
                                   return id < b.attribute("id").as_int();
                               });
    // shift moves breaks through this list, so a new one must be entered at its place by id.
    d->rowBreaks.insert(at, brk);
    d->changed = true;
}

// Replaces only the stored result and leaves the formula as it is. The number is written without a
// cell type, and a value that is not finite goes to the text overload.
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

// Lets the text overload do the parsing and recording, then turns the result into a number. The
// cell just written is the only holder of its Formula, so formulaCell makes no copy of it.
void XlsxSheet::setFormula(int row, int column, const QString& formula, double result)
{
    if (!std::isfinite(result)) {
        setFormula(row, column, formula, generalFormat(result));
        return;
    }
    setFormula(row, column, formula, QString());
    Cell& c = d->formulaCell(row, column);
    c.type = TypeNone;
    c.f->number = result;
    c.f->result.clear();
}

void XlsxSheet::setFormula(int row, int column, const QString& formula, const QString& result)
{
    const QByteArray text = formula.toUtf8();
    // Parsing comes before the cell is touched, so a formula that is refused leaves the sheet as
    // it was.
    std::optional<xlsx::ParsedFormula> parsed =
        xlsx::ParsedFormula::parse(std::string_view(text.constData(), size_t(text.size())));
    if (!parsed)
        throw XlsxError(u"수식 %1을(를) 쓸 수 없습니다"_s.arg(formula));
    auto f = std::make_shared<Formula>();
    f->parsed = std::move(*parsed);
    f->hasResult = true;
    f->result = result.toStdString();
    Cell& c = d->cell(row, column);
    c.hold(ValueFormula, TypeStr);
    std::string().swap(c.data);
    c.f = std::move(f);
    c.formula = true;
    d->package->anyFormula = true;
    // From here on shift knows how far the formula reaches, and later row changes correct its
    // references.
    d->noteFormula(row, *c.f);
}

// Gives the text of formulas held in parsed form. One kept as XML gives an empty string, just like
// a cell without a formula.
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


// A cell that has only a style counts as well; this tells whether the cell exists, not whether it
// has a value.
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
    // Starts from the counts collected in written and adds the cells still held in rows.
    XlsxCellCounts counts = d->written;
    for (const Row& r : d->rows) {
        for (const Cell& c : r.cells)
            countCell(counts, c);
    }
    return counts;
}

// The ranges come in order of their first row, as merges is kept.
std::vector<QString> XlsxSheet::mergedRanges() const
{
    std::vector<QString> ranges;
    for (const Area& m : d->merges)
        ranges.push_back(QString::fromStdString(areaText(m)));
    return ranges;
}

} // namespace tavo
