/*
 * Turns a worksheet's rows into XML and compresses them in pieces, so that finished rows need not
 * stay in memory. writeRowsBefore() passes the leading rows through appendRow() into a Deflater
 * kept with the sheet, drops them and moves base, the number of the last written row. From then on
 * checkOpen() refuses those rows and the rows that written formulas refer to. compress() prints
 * the sheet's document, puts the remaining rows and the merges in place of its two markers and
 * joins this to what was compressed before.
 */
#include "export/XlsxSheetModel.h"

#include <cctype>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// The tags of a sheet's rows and cells, with the prefix of its elements.
struct SheetTags
{
    // valueTag, formulaTag and both text tags begin with the bracket that closes the cell's start
    // tag. valueEnd and textEnd also close the cell; formulaEnd does not, because a result may
    // follow it.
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
    // Members are initialized in this order, and valueEnd and textEnd are built from cellEnd, so
    // cellEnd must stay declared before them.
    const std::string rowTag, rowEnd, cellTag, cellEnd, valueTag, valueEnd, textTag,
        textTagPreserved, textEnd, formulaTag, formulaEnd, resultTag, resultEnd;
    mutable std::string scratch; // a formula's text before it is escaped
};

void appendRow(std::string& out, const Row& r, qint64 number, const SheetTags& t)
{
    out += t.rowTag;
    appendInt(out, number);
    out += '"';
    // The attributes follow the closing quote directly, so the stored text must bring its own
    // leading space.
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
            // to_chars ignores the locale, so no decimal comma can appear. The shortest form of a
            // double takes at most 24 characters.
            char buf[32];
            const auto result = std::to_chars(buf, buf + sizeof buf, c.number);
            out += t.valueTag;
            out.append(buf, result.ptr);
            out += t.valueEnd;
            break;
        }
        case ValueText: {
            // Readers may drop space at the ends of a text unless told to preserve it. The cast is
            // needed because std::isspace is undefined for negative char values.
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
            // This cell keeps its own XML: extra() goes inside the start tag and body() is
            // appended unescaped, so both must already be well formed.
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
    // Negative window bits select raw deflate without the zlib header and checksum, which is the
    // form a zip entry holds.
    if (deflateInit2(&m_stream, int(CompressionLevel), Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw XlsxError(u"압축을 시작할 수 없습니다"_s);
    m_crc = crc32(0, nullptr, 0);
}

// Copies the compressor's state, checksum and size but not m_out, so the copy yields just what is
// compressed after this point. compress() relies on that when it puts the copy's output behind
// body's.
Deflater::Deflater(const Deflater& other) : m_crc(other.m_crc), m_size(other.m_size)
{
    if (deflateCopy(&m_stream, const_cast<z_stream*>(&other.m_stream)) != Z_OK)
        throw XlsxError(u"압축 상태를 복사할 수 없습니다"_s);
}

Deflater::~Deflater()
{
    deflateEnd(&m_stream);
}

// Appends the compressed text to m_out and keeps the CRC and size of the uncompressed bytes.
// text.data() must not be null even for an empty text: zlib's crc32() answers a null buffer with
// its start value, and the running sum would be lost.
void Deflater::write(std::string_view text, int flush)
{
    m_crc = crc32(m_crc, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()));
    m_size += text.size();
    m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    m_stream.avail_in = uInt(text.size());
    for (;;) {
        const size_t at = m_out.size();
        // m_out grows by a guess and is cut back to what was filled: 100000 bytes of text get
        // 50000 bytes of room, and if 30000 stay unused, m_out ends 20000 longer.
        const size_t room = std::max<size_t>(16384, text.size() / 2);
        m_out.resize(at + room);
        m_stream.next_out = reinterpret_cast<Bytef*>(m_out.data() + at);
        m_stream.avail_out = uInt(room);
        const int result = deflate(&m_stream, flush);
        m_out.resize(at + room - m_stream.avail_out);
        if (result == Z_STREAM_ERROR)
            throw XlsxError(u"압축에 실패했습니다"_s);
        // Room left over means that deflate() has no output waiting. If it filled the room
        // exactly, more may be pending, so the loop goes round again; should nothing come then,
        // the call gives Z_BUF_ERROR, which is no failure here.
        if (m_stream.avail_out != 0 && m_stream.avail_in == 0)
            break;
        if (result == Z_STREAM_END)
            break;
    }
}

// Widens the used range by one row; zero in top or left means no cells so far. Rows must come in
// ascending order, since bottom is overwritten, and cells must be sorted by column, since the
// first and last give the bounds.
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

// Writes the rows after base up to and including last, then forgets them. With base 100 and 50
// rows held, a last of 120 takes rows 101 to 120; a last above 150 is cut to 150, and one of 100
// or less does nothing.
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
            countCell(written, c);
            if (c.value != ValueFormula)
                continue;
            // What this formula names must stay where it is from now on.
            c.f->parsed.forEachReference([&](const std::string& named, const Area& area) {
                const std::string& sheet = named.empty() ? name : named;
                // A reference to whole columns pins the sheet down to its last possible row. The
                // furthest reach is kept for each sheet name.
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
        // A range that goes past last stays open even if it begins in a written row: with last
        // 120, A118:B120 is written and A119:B122 is kept.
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

// Throws when a row can no longer be changed: it has been written, or a written formula reaches it
// or a row below it. That formula may stand on another sheet, as pinnedRows belongs to the
// package. With base 100 and a pin at 250, row 240 is refused and row 251 passes.
void XlsxSheet::Data::checkOpen(int row, const char* what) const
{
    if (row <= base)
        throw XlsxError(u"시트 \"%3\"의 %2행에서 %1 수 없습니다: 1행부터 %4행까지는 이미 기록되었습니다"_s
                            .arg(QString::fromUtf8(what))
                            .arg(row)
                            .arg(fromUtf8(name))
                            .arg(base));
    const auto pinned = package->pinnedRows.find(name);
    if (pinned != package->pinnedRows.end() && pinned->second >= row)
        throw XlsxError(
            u"시트 \"%3\"의 %2행에서 %1 수 없습니다: 이미 기록된 수식이 %4행을 가리킵니다"_s
                .arg(QString::fromUtf8(what))
                .arg(row)
                .arg(fromUtf8(name))
                .arg(pinned->second));
}

// Builds the part in three pieces: the text before the rows, the rows written earlier, and the
// remaining rows with all that follows them. Each save may call it again, so base, rows, merges
// and body must stay unchanged here.
CompressedPart XlsxSheet::Data::compress()
{
    pugi::xml_node worksheet = doc.document_element();

    // The dimension: the used range of the cells.
    const int writtenTop = top, writtenBottom = bottom, writtenLeft = left, writtenRight = right;
    for (size_t i = 0; i < rows.size(); ++i)
        measure(rows[i], base + int(i) + 1);
    const int top = this->top, bottom = this->bottom, left = this->left, right = this->right;
    // The bounds can grow but not shrink, so the open rows must not stay counted in them. If such
    // a row lost its cells later, the next dimension would be too wide.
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
        throw XlsxError(u"%1을(를) 쓸 수 없습니다"_s.arg(fromUtf8(part)));

    // The part is the text before the rows, compressed on its own, followed
    // by the stream of the rows (those written before and the rest) and the
    // text after them: deflate streams flushed to a byte boundary join.
    Deflater head;
    // A sync flush reaches a byte boundary without marking a final block. The final block comes
    // from Z_FINISH at the end; a reader would stop at an earlier one.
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
                throw XlsxError(u"%1을(를) 쓸 수 없습니다"_s.arg(fromUtf8(part)));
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
    // rest began as a copy of body, so its CRC and size already cover the rows written before, and
    // combining two sums is enough.
    part.crc = crc32_combine(head.crc(), rest->crc(), z_off_t(rest->size()));
    part.head = head.take();
    if (body)
        part.body = body->output();
    part.tail = rest->take();
    return part;
}


// The given row stays open: 101 writes up to row 100, and 1 writes nothing.
void XlsxSheet::writeRowsBefore(int row)
{
    d->writeRows(row - 1);
}

} // namespace tavo
