#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tavo {

// A workbook that cannot be read, changed as asked or written.
class XlsxError : public std::runtime_error
{
public:
    explicit XlsxError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text)
    {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The cells a sheet holds, by kind (for measurements).
struct XlsxCellCounts
{
    qint64 text = 0;    // shared, inline and formula strings
    qint64 numbers = 0; // numbers, booleans, errors, dates
    qint64 blank = 0;   // cells that only carry a style
    qint64 total() const { return text + numbers + blank; }
};

class XlsxTemplate;

// One worksheet of an opened workbook. Rows and columns count from 1.
//
// Rows are held in order in memory and numbered only when the sheet is
// written, so a change costs in proportion to the rows and merged ranges at
// and below the changed row, never to the whole sheet: a filler that grows a
// sheet at its end works in linear time.
//
// Rows, cells, merged ranges, row breaks, the ranges of conditional formats,
// data validations, hyperlinks and the auto filter, and the print areas and
// titles of the sheet move with every insertion and deletion; the dimension is
// recomputed when the sheet is written. Drawings, comments and tables are
// left where they are.
//
// Formulas follow as a spreadsheet program moves them: an insertion or a
// deletion rewrites every reference to the moved rows, on this sheet and on
// others (absolute parts too; a range over the changed rows stretches or
// shrinks; a reference to deleted rows becomes #REF!), and a copied formula
// has its relative row parts moved by the distance of the copy. A formula the
// engine cannot follow (shared, over a table or another workbook, an array
// over several cells) refuses with its cell named every row change of its
// sheet and of the sheets it names, and every copy of it.
enum class RowFill
{
    Styles, // the row format, height and cell styles of the row above
    Copy,   // and its merged ranges and formulas, moved down one row, with their results
};

class XlsxSheet
{
public:
    ~XlsxSheet();
    XlsxSheet(const XlsxSheet&) = delete;
    XlsxSheet& operator=(const XlsxSheet&) = delete;

    QString name() const;
    int lastRow() const; // 0 for an empty sheet

    // Pastes rows first .. first + count - 1, columns A to lastColumn, onto the
    // count rows right below them: values, styles, row heights and formats,
    // and the merged ranges that lie inside the copied area.
    void copyRowsBelow(int first, int count, int lastColumn);

    // Writes a text as an inline string, or a number; the cell keeps its style.
    void setText(int row, int column, const QString& text);
    void setNumber(int row, int column, double value);

    // The result a spreadsheet program shows for the formula of the cell
    // until it calculates the workbook again. Throws XlsxError when the cell
    // holds no formula that the engine moves.
    void setFormulaResult(int row, int column, double value);
    void setFormulaResult(int row, int column, const QString& text);
    QString formula(int row, int column) const; // empty when there is none

    // Makes the cell hold a formula (as stored in a sheet part, without the
    // leading "=") with the result shown until the workbook is calculated
    // again; its references move with later row changes as any formula's do.
    // Throws XlsxError for a formula whose references the engine cannot follow.
    void setFormula(int row, int column, const QString& formula, double result);
    void setFormula(int row, int column, const QString& formula, const QString& result);

    // Inserts an empty row before row; it takes the row format, height and
    // cell styles of the row above, as a spreadsheet program does; with Copy
    // also the merged ranges of that row and its formulas, so that it is the
    // row above without its values.
    void insertRow(int row, RowFill fill = RowFill::Styles);
    void deleteRows(int first, int count);

    // Rows above row are finished: they are compressed now and leave memory,
    // with the merged ranges that lie in them, so that a sheet filled from
    // top to bottom holds only its open rows. A later change at or above row,
    // or one that would move cells a written formula names, throws XlsxError.
    void writeRowsBefore(int row);

    // Print layout: row heights in points (the sheet's default for a row
    // without its own), the width of a cell in characters (of the whole
    // merged range it begins), and manual page breaks.
    double rowHeight(int row) const;
    void setRowHeight(int row, double points);
    double cellWidth(int row, int column) const;
    void addPageBreakBefore(int row);

    // Reading back, for the export's own checks and the tests.
    bool hasCell(int row, int column) const;
    XlsxCellCounts cellCounts() const;
    std::vector<QString> mergedRanges() const; // "B2:D3", ascending by first row

private:
    friend class XlsxTemplate;
    struct Data;
    explicit XlsxSheet(std::unique_ptr<Data> data);
    std::unique_ptr<Data> d;
};

// An .xlsx package opened for changes. The file is read whole when opened and
// never written; save() writes a new package: the changed sheets and the parts
// that refer to them rewritten, every other part copied as it was, and the
// calculation chain (which would name cells that moved) removed together
// with its content type and relationship.
class XlsxTemplate
{
public:
    // Throws XlsxError when the file is missing, not a regular file, not a zip
    // package or not a workbook, or when any of its parts is damaged, is not
    // well-formed XML where it should be, or exceeds XlsxLimits.
    explicit XlsxTemplate(const QString& path);
    ~XlsxTemplate();
    XlsxTemplate(const XlsxTemplate&) = delete;
    XlsxTemplate& operator=(const XlsxTemplate&) = delete;

    // Sheets by their position in the workbook (1 is the first tab). Throws
    // XlsxError for a position without a worksheet.
    int sheetCount() const;
    XlsxSheet& sheet(int position);

    // The new package as bytes, or written to path through a temporary file
    // in the same folder that replaces path only when complete. Throws
    // XlsxError, also when path is the template itself or anything else that
    // is not an output's to replace (checkOutputPath).
    QByteArray toBytes() const;
    void save(const QString& path) const;

    struct Package;

private:
    // Reads and checks the template file m_path.
    void open();
    // Writes the new package to out, which is empty and seekable.
    void write(QIODevice& out) const;

    std::unique_ptr<Package> p;
    QString m_path; // the template file
};

} // namespace tavo
