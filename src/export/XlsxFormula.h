#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Cell references of a workbook and the formulas that hold them, as the
// template engine moves them when rows are copied, inserted or deleted. Texts
// are UTF-8, formulas as stored in a sheet part (without the leading "=").
namespace tavo::xlsx {

constexpr int MaxRow = 1048576;
constexpr int MaxColumn = 16384;

// One end of a reference: "B12", "$B$12", a whole column "B" or a whole row "12".
struct Point
{
    int col = 0; // 0: a whole row
    int row = 0; // 0: a whole column
    bool colAbs = false;
    bool rowAbs = false;

    bool operator==(const Point&) const = default;
};

// A cell or a range; the ends are ordered (a above and left of b).
struct Area
{
    Point a;
    Point b;
    bool single = true;

    bool operator==(const Area&) const = default;

    int firstRow() const { return a.row; }
    int lastRow() const { return single ? a.row : b.row; }
    bool wholeColumns() const { return a.row == 0; }
};

bool parsePoint(std::string_view text, Point& point);
bool parseArea(std::string_view text, Area& area);
void appendColumn(std::string& out, int column);
void appendArea(std::string& out, const Area& area);
std::string areaText(const Area& area);

// A row insertion (count > 0) or deletion (count < 0) at row.
struct RowShift
{
    int row;
    int count;
};

// Moves an area with the rows it lies on, as a spreadsheet program does: an
// insertion inside the area stretches it, a deletion shrinks it. False when
// the area is deleted whole.
bool shiftArea(Area& area, const RowShift& shift);

// A reference found in a formula: the sheet it names (empty for the
// formula's own sheet) and the area.
struct FormulaReference
{
    std::string sheet;
    Area area;
};

// Calls found for every reference of the formula, in order. False (and no
// calls made) when the formula holds something whose references cannot be
// followed: a reference to another workbook or to several sheets, a table
// reference, an unclosed text or quoted name.
bool forEachReference(std::string_view formula,
                      const std::function<void(const FormulaReference&)>& found);

// A formula read once and kept cut at its references, so that moving rows
// changes numbers only; its text is put together when it is written. Copies
// share the text between the references.
class ParsedFormula
{
public:
    // Nothing when the formula cannot be followed (see forEachReference).
    static std::optional<ParsedFormula> parse(std::string_view formula);

    std::string text() const;
    void appendText(std::string& out) const;

    // Every reference still standing (one made #REF! is left out), in order,
    // with the sheet it names (empty for the formula's own sheet).
    template<typename Found>
    void forEachReference(Found&& found) const
    {
        for (size_t i = 0; i < m_areas.size(); ++i) {
            if (!m_areas[i].deleted)
                found(m_shape->sheets[i], m_areas[i].area);
        }
    }

    // As shiftFormula and copiedFormula below; true when the text changed.
    bool shift(std::string_view ownSheet, std::string_view changedSheet, const RowShift& shift);
    bool copy(int rows);

private:
    struct Shape
    {
        std::vector<std::string> texts;  // before each reference, and after the last
        std::vector<std::string> sheets; // of each reference; empty for the own sheet
    };
    struct Reference
    {
        Area area;
        bool deleted = false; // written #REF!
    };
    std::shared_ptr<const Shape> m_shape;
    std::vector<Reference> m_areas;
};

// The formula after rows of a sheet moved: references to changedSheet (the
// formula lies on ownSheet) follow the rows, relative and absolute parts
// alike; a reference whose rows were all deleted becomes #REF!. Nothing when
// the formula cannot be followed (see forEachReference).
std::optional<std::string> shiftFormula(std::string_view formula, std::string_view ownSheet,
                                        std::string_view changedSheet, const RowShift& shift);

// The formula copied rows rows further down (up when negative): the relative
// row parts of every reference move, absolute parts and whole columns stay; a
// reference pushed off the sheet becomes #REF!. Nothing when the formula
// cannot be followed.
std::optional<std::string> copiedFormula(std::string_view formula, int rows);

} // namespace tavo::xlsx
