/*
 * Inserts, deletes and copies rows of a worksheet held in memory and corrects whatever names those
 * rows: formulas, merged ranges, range lists, page breaks and defined names. insertRow and
 * deleteRows first check that the formulas can follow, then change the row vector, and then call
 * shift, which reads the vector as already changed. noteFormula keeps two indexes, forwardRows and
 * namedFromOtherSheets, that spare shift a scan of every formula. copyRowsBelow overwrites the
 * rows below its source and moves nothing, so it does without shift. Cells may share one Formula,
 * so a formula with several holders is changed on a copy.
 */
#include "export/XlsxSheetModel.h"


using namespace Qt::StringLiterals;

namespace tavo {

// Moves the parts of each defined name that lie on this sheet, then builds the name's whole text
// again from all its parts, since the node holds them as one comma-separated string. A name
// without a part on this sheet keeps its text untouched.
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
                // The negative row stays in the part as a mark, so the part is still written as
                // #REF! when a later change makes the text anew.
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


// Records how far a formula reaches, so that shift can pass over those a change cannot touch. Call
// it for every formula that enters a row; one left out would keep its old references when rows
// below it move.
void XlsxSheet::Data::noteFormula(int row, const Formula& formula)
{
    formula.parsed.forEachReference([&](const std::string& sheet, const Area& area) {
        if (!sheet.empty() && sheet != name) {
            // For another sheet only the deepest row named there is kept. References to its rows 4
            // and 20 leave 20, so a change at row 21 needs no scan of other sheets. A whole column
            // counts as reaching MaxRow.
            int& reach = package->namedFromOtherSheets[sheet];
            reach = std::max(reach, area.wholeColumns() ? xlsx::MaxRow : area.lastRow());
            return;
        }
        // A formula in row 5 over rows 1 to 9 reaches below itself (9 > 5), so row 5 is listed.
        // One over rows 1 to 4 is not: a change at row 6 or lower cannot affect it. The list stays
        // sorted and without duplicates.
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
        // With a single holder the formula is changed in place, which saves a copy for nearly
        // every row moved. With more holders the shift is tried on a copy, and the cell gets its
        // own Formula only if something in it changed.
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


// Throws before anything is altered when a formula kept as plain XML could be left with wrong
// references. Such a formula on this sheet refuses every insertion and deletion; one on another
// sheet refuses only when its XML contains this sheet's name.
void XlsxSheet::Data::checkMovable(const char* what) const
{
    auto refuse = [&](const XlsxSheet::Data& holder, const std::string& cell) {
        throw XlsxError(u"시트 \"%2\"에서 %1 수 없습니다: %3!%4의 수식을 옮길 수 없습니다"_s
                            .arg(QString::fromUtf8(what), fromUtf8(name), fromUtf8(holder.name),
                                 fromUtf8(cell)));
    };
    if (!fixedFormulas.empty())
        refuse(*this, fixedFormulas.front().first);
    for (const XlsxTemplate::Package::SheetEntry& other : package->sheets) {
        if (!other.sheet || other.sheet->d.get() == this)
            continue;
        // This is a plain text search, so a chance match, such as a sheet named 1 and a cell
        // holding 12, refuses as well.
        for (const auto& [cell, xml] : other.sheet->d->fixedFormulas) {
            if (xml.find(name) != std::string::npos)
                refuse(*other.sheet->d, cell);
        }
    }
}

// Applies one insertion (count above 0) or deletion (count below 0) at s.row to everything that
// names rows. The caller must have changed rows already, because the formula loop finds the moved
// rows at their new places.
void XlsxSheet::Data::shift(const RowShift& s)
{
    // Merged ranges that can reach the changed row start at most mergeSpan rows above it.
    auto from = std::lower_bound(merges.begin(), merges.end(), s.row - mergeSpan,
                                 [](const Area& m, int r) { return areaFirst(m) < r; });
    // Kept ranges are written back over the gaps of dropped ones, and the tail is erased
    // afterwards. Ranges before from end above the changed row: with a mergeSpan of 3 and a change
    // at row 10, one starting at row 6 ends at row 9 at the latest.
    auto out = from;
    for (auto it = from; it != merges.end(); ++it) {
        Area area = *it;
        if (!shiftArea(area, s))
            continue;
        if (area.a.row == area.b.row && area.a.col == area.b.col)
            continue; // shrunk to one cell: no longer a merge
        // An insertion inside a range makes it taller, so the span must grow with it or later
        // searches would start too low. It is not lowered when ranges shrink, which only makes a
        // search start earlier than needed.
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
            // The empty handle marks the entry as gone, and later shifts skip it.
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
        // A break's id is the row above it, so a break before row 10 has id 9. Inserting at row 10
        // leaves it alone and the new row comes after the break. The list is sorted by id, so the
        // walk from the bottom can stop here.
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
    const auto named = package->namedFromOtherSheets.find(name);
    // A change below the deepest row named from other sheets cannot affect their formulas. After a
    // deletion the bound is left as it was; being too high costs a scan but misses nothing.
    if (named != package->namedFromOtherSheets.end() && s.row <= named->second) {
        if (s.count > 0)
            named->second = std::min(xlsx::MaxRow, named->second + s.count);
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


// Pastes the rows over the count rows right below them, up to lastColumn; cells further right keep
// their content. With first 5 and count 3 the target is rows 8 to 10, and 5 + 2 * 3 - 1 = 10 is
// the last row checked against the sheet's limit.
void XlsxSheet::copyRowsBelow(int first, int count, int lastColumn)
{
    if (first < 1 || count < 1 || lastColumn < 1 || first + 2 * count - 1 > 1048576)
        throw XlsxError(u"%2행부터 %1개 행을 복사할 수 없습니다"_s.arg(count).arg(first));
    const int target = first + count;
    d->checkOpen(first, "행을 복사할");
    // Growing rows may move its elements in memory, so it has to happen before the references to
    // source and destination rows are taken.
    d->row(target + count - 1); // every row of both blocks exists from here on
    // All source rows are checked before the first cell is written, so a refusal does not leave a
    // block half copied.
    for (int i = 0; i < count; ++i) {
        const Row& source = *d->find(first + i);
        for (const Cell& c : source.cells) {
            if (c.column <= lastColumn && c.fixedFormula())
                throw XlsxError(u"시트 \"%2\"의 %1행을 복사할 수 없습니다: %3%4의 "
                                "수식을 옮길 수 없습니다"_s.arg(first + i)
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
        // These come after the copied cells, which all lie at or left of lastColumn, so the row
        // stays sorted by column.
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
        // Only a range wholly inside the copied block is repeated: with first 5 and count 2, A5:B6
        // gives A7:B8. One that reaches from the block into the target is removed and not
        // repeated.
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
    // The insertion invalidates iterators, so the place is kept as an offset. The copies and the
    // ranges after them are each sorted by first row, which inplace_merge requires.
    const auto offset = at - d->merges.begin();
    d->merges.insert(at, copies.begin(), copies.end());
    std::inplace_merge(d->merges.begin() + offset,
                       d->merges.begin() + offset + qsizetype(copies.size()), d->merges.end(),
                       byFirstRow);
    d->changed = true;
}


// Gives the cell as it should stand rowsDown rows lower. When the move changes nothing in the
// formula, both cells go on sharing one Formula, which is why writers look at use_count first.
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
    // Ranges taller than one row are not repeated here. The copies all start on the same row and
    // span no further row, so one insertion keeps the order and mergeSpan stays valid.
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


// Inserts one empty row and dresses it like the row above: attributes and styles are taken over,
// and with RowFill::Copy formulas too, moved down by one. Constant values are not repeated.
void XlsxSheet::insertRow(int row, RowFill fill)
{
    if (row < 1 || row > 1048576)
        throw XlsxError(u"%1행에 행을 삽입할 수 없습니다"_s.arg(row));
    d->checkMovable("행을 삽입할");
    d->checkOpen(row, "행을 삽입할");
    // With base 0 and 4 rows held, row 5 can still be inserted at the end (4 <= 4). From row 6 on
    // there is nothing to move in the vector, but ranges, breaks and names may still lie there, so
    // shift runs alone.
    if (row - 1 <= d->base + int(d->rows.size())) {
        d->rows.insert(d->rows.begin() + (row - 1 - d->base), Row());
        d->shift({row, 1});
        // The row above is read after the shift, so its formulas already have their corrected
        // references when they are copied. Row 1 and the first row after base have no held row
        // above and stay blank.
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
        throw XlsxError(u"%2행부터 %1개 행을 삭제할 수 없습니다"_s.arg(count).arg(first));
    d->checkMovable("행을 삭제할");
    d->checkOpen(first, "행을 삭제할");
    const size_t from = size_t(first - 1 - d->base);
    if (from < d->rows.size()) {
        // The block may run past the last row held, so the end is capped. The shift below still
        // gets the full count, since ranges and other sheets can name rows that hold no cells.
        const size_t end = std::min(d->rows.size(), from + size_t(count));
        d->rows.erase(d->rows.begin() + qsizetype(from), d->rows.begin() + qsizetype(end));
    }
    d->shift({first, -count});
}

} // namespace tavo
