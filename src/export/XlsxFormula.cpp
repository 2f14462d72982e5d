/*
 * Cuts a formula at its cell references, changes the row numbers in them and puts the text
 * together again. scan walks the characters and turns what reads as a reference into an Area
 * through parseArea; ParsedFormula::parse keeps the text between the areas in a Shape that copies
 * share, and the areas in the object itself. shift and copy then change the areas alone, and
 * appendText joins both again. The free functions at the end parse, change and write in one call.
 * What scan refuses comes back as nothing or false.
 */
#include "export/XlsxFormula.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace tavo::xlsx {

namespace {

// ASCII only, whatever the locale: formulas are stored in the invariant form.
bool isAlpha(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
// Characters of a name, a function or an unquoted sheet name. Bytes of
// UTF-8 sequences count as name characters.
bool isNameChar(char c)
{
    return isAlpha(c) || isDigit(c) || c == '_' || c == '.' || c == '\\' || c == '?' ||
           static_cast<unsigned char>(c) >= 0x80;
}

void appendInt(std::string& out, long long value)
{
    // A 64-bit value takes at most 20 characters with its sign, so to_chars has room enough and
    // its error code needs no look.
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, result.ptr);
}

// A coordinate of 0 is left out together with its "$": a whole column comes out as "B", a whole
// row as "$12".
void appendPoint(std::string& out, const Point& p)
{
    if (p.col > 0) {
        if (p.colAbs)
            out += '$';
        appendColumn(out, p.col);
    }
    if (p.row > 0) {
        if (p.rowAbs)
            out += '$';
        appendInt(out, p.row);
    }
}

// The end of a point token at i ("$B$12", "B", "$12"), or i when there is none.
size_t pointTokenEnd(std::string_view f, size_t i)
{
    size_t j = i;
    if (j < f.size() && f[j] == '$')
        ++j;
    const size_t lettersAt = j;
    while (j < f.size() && isAlpha(f[j]))
        ++j;
    if (j > lettersAt && j < f.size() && f[j] == '$')
        ++j;
    const size_t digitsAt = j;
    while (j < f.size() && isDigit(f[j]))
        ++j;
    // Nothing after an optional "$", or a "$" with no digits behind it as in "B$", is no point.
    if (j == lettersAt || (j == digitsAt && f[j - 1] == '$'))
        return i;
    return j;
}

// A reference starting at i: its end, or i when the text there is no reference.
size_t referenceEnd(std::string_view f, size_t i, Area& area)
{
    const size_t first = pointTokenEnd(f, i);
    if (first == i)
        return i;
    size_t end = first;
    if (first < f.size() && f[first] == ':') {
        const size_t second = pointTokenEnd(f, first + 1);
        if (second != first + 1)
            end = second;
    }
    // A name, a function ("LOG10(") or a sheet ("A1!") goes on here.
    if (end < f.size() && (isNameChar(f[end]) || f[end] == '(' || f[end] == '!'))
        return i;
    // A lone "12" or "SUM" also has the shape of a point; parseArea turns it down, since without a
    // colon it wants both a column and a row.
    return parseArea(f.substr(i, end - i), area) ? end : i;
}

struct Found
{
    size_t begin; // the area's text, after any sheet prefix
    size_t end;
    FormulaReference reference;
};

// i stands on the opening quote, and the result is one past the closing one, or npos when it is
// missing. A doubled quote stands for one: 'It''s' gives the content It's. content may be null
// when the text is not wanted.
size_t skipQuoted(std::string_view f, size_t i, char quote, std::string* content)
{
    for (size_t j = i + 1; j < f.size(); ++j) {
        if (f[j] != quote) {
            if (content)
                *content += f[j];
            continue;
        }
        if (j + 1 < f.size() && f[j + 1] == quote) {
            if (content)
                *content += quote;
            ++j;
            continue;
        }
        return j + 1;
    }
    return std::string_view::npos;
}

// Fills found from left to right without overlaps, which parse relies on when it cuts the text.
// After false, found may hold the references met so far and must not be used.
bool scan(std::string_view f, std::vector<Found>& found)
{
    found.clear();
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i];
        if (c == '"') {
            i = skipQuoted(f, i, '"', nullptr);
            if (i == std::string_view::npos)
                return false;
        } else if (c == '{') { // array constants hold no references
            size_t j = i + 1;
            while (j < f.size() && f[j] != '}') {
                // Texts are skipped whole, so that a "}" inside one does not close the array.
                if (f[j] == '"') {
                    j = skipQuoted(f, j, '"', nullptr);
                    if (j == std::string_view::npos)
                        return false;
                } else {
                    ++j;
                }
            }
            if (j >= f.size())
                return false;
            i = j + 1;
        } else if (c == '[') { // another workbook or a table
            return false;
        } else if (c == '#') { // an error value such as #REF! or #N/A
            // The whole error value is taken here. Otherwise the "0!" of #DIV/0! would read as a
            // sheet prefix and the formula would be refused.
            ++i;
            while (i < f.size() && (isAlpha(f[i]) || isDigit(f[i]) || f[i] == '/' || f[i] == '_'))
                ++i;
            if (i < f.size() && (f[i] == '!' || f[i] == '?'))
                ++i;
        } else if (c == '\'' || isAlpha(c) || c == '_' || c == '\\' || c == '$' || isDigit(c) ||
                   static_cast<unsigned char>(c) >= 0x80) {
            std::string sheet;
            size_t at = i;
            bool qualified = false;
            if (c == '\'') {
                const size_t end = skipQuoted(f, i, '\'', &sheet);
                if (end == std::string_view::npos || end >= f.size() || f[end] != '!')
                    return false;
                at = end + 1;
                qualified = true;
            } else if (c != '$') {
                // The sheet prefix is looked for before a reference, because "A1!B2" is cell B2 on
                // a sheet called A1.
                size_t end = i;
                while (end < f.size() && isNameChar(f[end]))
                    ++end;
                if (end < f.size() && f[end] == '!') {
                    sheet = std::string(f.substr(i, end - i));
                    at = end + 1;
                    qualified = true;
                }
            }
            // An empty name is refused too: further on, an empty sheet string stands for the
            // formula's own sheet.
            if (qualified && (sheet.find(':') != std::string::npos || sheet.empty()))
                return false; // several sheets at once
            // In "Data!#REF!" the prefix stays plain text, and the next round reads the error
            // value.
            if (qualified && at < f.size() && f[at] == '#') {
                i = at;
                continue;
            }
            Area area;
            const size_t end = referenceEnd(f, at, area);
            if (end != at) {
                // begin lies after the prefix, so the sheet name stays in the text between
                // references and is written back unchanged.
                found.push_back({at, end, {sheet, area}});
                i = end;
                continue;
            }
            if (qualified)
                return false; // a name on another sheet
            // Whole rows such as "12:14" were taken above. The exponent has to go with its number,
            // or the "E5" of "1E5" would be read as a cell.
            if (isDigit(c)) { // a number, with its exponent
                while (i < f.size() && (isDigit(f[i]) || f[i] == '.'))
                    ++i;
                if (i < f.size() && (f[i] == 'E' || f[i] == 'e')) {
                    ++i;
                    if (i < f.size() && (f[i] == '+' || f[i] == '-'))
                        ++i;
                    while (i < f.size() && isDigit(f[i]))
                        ++i;
                }
                continue;
            }
            if (c == '$')
                return false;
            // Here c is a name character, so end2 lies beyond i and the loop moves on.
            size_t end2 = i;
            while (end2 < f.size() && isNameChar(f[end2]))
                ++end2;
            // "First:Last!A1" spans several sheets.
            if (end2 < f.size() && f[end2] == ':' && (end2 + 1 >= f.size() || f[end2 + 1] != '$') &&
                end2 + 1 < f.size() && isAlpha(f[end2 + 1])) {
                size_t k = end2 + 1;
                while (k < f.size() && isNameChar(f[k]))
                    ++k;
                if (k < f.size() && f[k] == '!')
                    return false;
            }
            i = end2; // a function or a defined name
        } else {
            ++i;
        }
    }
    return true;
}

} // namespace

// The whole of s must be one point. p is reset first and may be half filled when the result is
// false.
bool parsePoint(std::string_view s, Point& p)
{
    size_t i = 0;
    p = Point();
    if (i < s.size() && s[i] == '$') {
        p.colAbs = true;
        ++i;
    }
    const size_t lettersAt = i;
    while (i < s.size() && isAlpha(s[i])) {
        // Letters count as digits 1 to 26: "AB" is 1 * 26 + 2 = 28, and "XFD" is 16384, the last
        // column allowed.
        p.col = p.col * 26 + ((s[i] & ~0x20) - 'A' + 1); // upper case
        ++i;
    }
    const size_t letters = i - lettersAt;
    if (letters == 0 && p.colAbs) { // "$12": the sign belonged to the row
        p.colAbs = false;
        p.rowAbs = true;
    } else if (letters > 3 || p.col > MaxColumn) {
        return false;
    }
    if (letters > 0 && i < s.size() && s[i] == '$') {
        p.rowAbs = true;
        ++i;
    }
    const size_t digitsAt = i;
    while (i < s.size() && isDigit(s[i])) {
        p.row = p.row * 10 + (s[i] - '0');
        // Checked after each digit, so a long row of digits ends here before the int can overflow.
        if (p.row > MaxRow)
            return false;
        ++i;
    }
    const size_t digits = i - digitsAt;
    // Row 0 is refused because 0 in a Point means a whole column; "B0" must not turn into "B".
    if (i != s.size() || (letters == 0 && digits == 0) || (digits > 0 && p.row == 0))
        return false;
    if (letters > 0 && digits == 0 && p.rowAbs)
        return false;
    return true;
}

bool parseArea(std::string_view s, Area& area)
{
    const size_t colon = s.find(':');
    area = Area();
    // Without a colon only a cell will do: "B" and "12" are no areas, "B:B" and "12:12" are.
    if (colon == std::string_view::npos)
        return parsePoint(s, area.a) && area.a.col > 0 && area.a.row > 0;
    area.single = false;
    // A second colon lands in the second part, where parsePoint refuses it.
    if (!parsePoint(s.substr(0, colon), area.a) || !parsePoint(s.substr(colon + 1), area.b))
        return false;
    // Both ends of the same kind: cells, whole rows or whole columns.
    if ((area.a.col == 0) != (area.b.col == 0) || (area.a.row == 0) != (area.b.row == 0))
        return false;
    // Rows and columns are ordered apart, and the "$" goes with its number: "B$5:A2" becomes
    // "A2:B$5".
    if (area.a.row > area.b.row) {
        std::swap(area.a.row, area.b.row);
        std::swap(area.a.rowAbs, area.b.rowAbs);
    }
    if (area.a.col > area.b.col) {
        std::swap(area.a.col, area.b.col);
        std::swap(area.a.colAbs, area.b.colAbs);
    }
    return true;
}

void appendColumn(std::string& out, int column)
{
    char letters[4];
    int n = 0;
    // Gives the letters last one first: 28 yields B, then (28 - 1) / 26 = 1 yields A, and the loop
    // below turns them round to "AB". A column of 0 or less writes nothing.
    while (column > 0 && n < 4) {
        letters[n++] = char('A' + (column - 1) % 26);
        column = (column - 1) / 26;
    }
    while (n > 0)
        out += letters[--n];
}

void appendArea(std::string& out, const Area& area)
{
    appendPoint(out, area.a);
    if (!area.single) {
        out += ':';
        appendPoint(out, area.b);
    }
}

std::string areaText(const Area& area)
{
    std::string out;
    appendArea(out, area);
    return out;
}

// Works on copies of the two rows and stores them at the end, so the area is untouched when the
// result is false. Whole columns cover all rows and have nothing to move.
bool shiftArea(Area& area, const RowShift& shift)
{
    if (area.wholeColumns())
        return true;
    int first = area.firstRow();
    int last = area.lastRow();
    if (shift.count > 0) {
        // Two rows inserted at row 5 move 5..7 to 7..9 and stretch 3..7 to 3..9.
        if (first >= shift.row) {
            first += shift.count;
            last += shift.count;
        } else if (last >= shift.row) {
            last += shift.count;
        }
        // Pushed past the last row of a sheet: what is left of it stays.
        if (first > MaxRow)
            return false;
        last = std::min(last, MaxRow);
    } else {
        const int n = -shift.count;
        // The last deleted row: three rows deleted at row 5 take away 5 to 7.
        const int deletedLast = shift.row + n - 1;
        if (last < shift.row) {
            return true;
        } else if (first > deletedLast) {
            first -= n;
            last -= n;
        } else {
            // With rows 5 to 7 deleted, 6..10 becomes 5..7 and 3..6 becomes 3..4. For 5..7 the new
            // last row is 4, above the first, so nothing is left.
            first = std::min(first, shift.row);
            last = last > deletedLast ? last - n : shift.row - 1;
            if (last < first)
                return false;
        }
    }
    // The b of a single cell keeps its zeros, so comparing areas before and after sees the move of
    // a alone.
    area.a.row = first;
    if (!area.single)
        area.b.row = last;
    return true;
}

// texts ends up one longer than sheets and m_areas. "SUM(A1:A3)+Data!B2" gives the texts "SUM(",
// ")+Data!" and "", and the sheets "" and "Data".
std::optional<ParsedFormula> ParsedFormula::parse(std::string_view formula)
{
    std::vector<Found> found;
    if (!scan(formula, found))
        return std::nullopt;
    auto shape = std::make_shared<Shape>();
    ParsedFormula parsed;
    size_t at = 0;
    for (Found& f : found) {
        shape->texts.emplace_back(formula.substr(at, f.begin - at));
        shape->sheets.push_back(std::move(f.reference.sheet));
        parsed.m_areas.push_back({f.reference.area, false});
        at = f.end;
    }
    shape->texts.emplace_back(formula.substr(at));
    parsed.m_shape = std::move(shape);
    return parsed;
}

// References are written anew from their numbers, so "b3:a1" comes back as "A1:B3" even when
// nothing moved. The text after the last reference exists even in a formula without references, so
// back() has something to return.
void ParsedFormula::appendText(std::string& out) const
{
    for (size_t i = 0; i < m_areas.size(); ++i) {
        out += m_shape->texts[i];
        if (m_areas[i].deleted)
            out += "#REF!";
        else
            appendArea(out, m_areas[i].area);
    }
    out += m_shape->texts.back();
}

std::string ParsedFormula::text() const
{
    std::string out;
    appendText(out);
    return out;
}

bool ParsedFormula::shift(std::string_view ownSheet, std::string_view changedSheet,
                          const RowShift& shift)
{
    bool changed = false;
    for (size_t i = 0; i < m_areas.size(); ++i) {
        Reference& r = m_areas[i];
        const std::string& sheet = m_shape->sheets[i];
        // A reference without a sheet counts as lying on ownSheet. One that is already #REF! stays
        // so, whatever rows move later.
        if (r.deleted || (sheet.empty() ? ownSheet : std::string_view(sheet)) != changedSheet)
            continue;
        // Moved as a copy, so that the old area is there to compare with.
        Area moved = r.area;
        if (!shiftArea(moved, shift)) {
            r.deleted = true;
            changed = true;
        } else if (!(moved == r.area)) {
            r.area = moved;
            changed = true;
        }
    }
    return changed;
}

bool ParsedFormula::copy(int rows)
{
    bool changed = false;
    for (Reference& r : m_areas) {
        if (r.deleted)
            continue;
        for (Point* p : {&r.area.a, &r.area.b}) {
            // The unused b of a single cell is passed over, as are whole columns and rows fixed by
            // "$".
            if (p->row == 0 || p->rowAbs || (p == &r.area.b && r.area.single))
                continue;
            p->row += rows;
            changed = changed || rows != 0;
            // One end off the sheet loses the whole reference. The other end may then stay
            // unmoved, since the area is no longer written.
            if (p->row < 1 || p->row > MaxRow) {
                r.deleted = true;
                break;
            }
        }
    }
    return changed;
}

bool forEachReference(std::string_view formula,
                      const std::function<void(const FormulaReference&)>& found)
{
    // The whole formula is read before the first call, so a refusal at its end still makes no
    // calls.
    const std::optional<ParsedFormula> parsed = ParsedFormula::parse(formula);
    if (!parsed)
        return false;
    parsed->forEachReference(
        [&](const std::string& sheet, const Area& area) { found({sheet, area}); });
    return true;
}

std::optional<std::string> shiftFormula(std::string_view formula, std::string_view ownSheet,
                                        std::string_view changedSheet, const RowShift& shift)
{
    std::optional<ParsedFormula> parsed = ParsedFormula::parse(formula);
    if (!parsed)
        return std::nullopt;
    // Whether anything changed does not matter here: the text is returned either way.
    parsed->shift(ownSheet, changedSheet, shift);
    return parsed->text();
}

std::optional<std::string> copiedFormula(std::string_view formula, int rows)
{
    std::optional<ParsedFormula> parsed = ParsedFormula::parse(formula);
    if (!parsed)
        return std::nullopt;
    parsed->copy(rows);
    return parsed->text();
}

} // namespace tavo::xlsx
