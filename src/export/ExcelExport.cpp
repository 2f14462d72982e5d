#include "export/ExcelExport.h"

#include "common/CommonUtils.h"
#include "common/OutputPath.h"
#include "common/NumberFormat.h"
#include "common/ProgramFiles.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "evaluation/GradeRules.h"
#include "evaluation/ResultFields.h"
#include "evaluation/RowOrder.h"
#include "evaluation/Step2Table.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"
#include "evaluation/Workspace.h"
#include "export/ExcelConst.h"
#include "export/XlsxFormula.h"
#include "export/XlsxTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <cmath>
#include <memory>
#include <optional>
#include <ranges>
#include <span>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace tavo {

namespace C = ExcelConst;

QString excelExportAbortedMessage()
{
    return u"엑셀 내보내기가 중단되었습니다"_s;
}

QString defaultTemplatePath()
{
    const QString relative = u"Dbase/Template.xlsx"_s;
    const QString inWorkingDir = QDir::current().filePath(relative);
    if (QFileInfo::exists(inWorkingDir))
        return inWorkingDir;
    const QString shipped = programFile(relative, u"Template.xlsx"_s);
    return QFileInfo::exists(shipped) ? shipped : inWorkingDir;
}

QString exportFileName(const QString& damName, const QString& inspectionName,
                       const QDateTime& stamp)
{
    return fileNameSafe(damName.trimmed() + u'_' + inspectionName.trimmed() + u'_' +
                        stamp.toString(u"yyyyMMdd_HHmmss"_s)) +
           u".xlsx"_s;
}

namespace {

struct Cancelled
{};

using Values = std::vector<QVariant>;

// Runs a statement and keeps all its rows, so that the tables below a row can
// be written (with statements of their own) before the next row is read.
std::vector<Values> readAll(SqlStatement& q, const QStringList& columns)
{
    q.exec();
    std::vector<Values> rows;
    while (q.next()) {
        Values values;
        values.reserve(size_t(columns.size()));
        for (const QString& column : columns)
            values.push_back(q.value(column));
        rows.push_back(std::move(values));
    }
    return rows;
}

// Every value is written as the text the program shows for it elsewhere.
QString text(const QVariant& value)
{
    return valueText(value);
}

// The statements of the export. The names of the headings and the defects
// of sheet 1 are read with the statements given for them; the other rows with
// the conditions and columns the tables name. A child table is read from its
// parent's key through CROSS JOIN, which makes SQLite take the parent first:
// left to itself without statistics it walks every evaluation row of the
// inspection time for each parent, which grows with the square of a large
// dam. PostgreSQL reads CROSS JOIN with these conditions as the same join.
const QString FacilityNameSql = u"SELECT FCLT_NAME FROM FCLT_INFO WHERE FCLT_ID = :FCLT_ID"_s;
const QString MemberCountSql =
    u"SELECT COUNT(*) AS CNT FROM DAM_INDV_SECTION WHERE FCLT_ID = :FCLT_ID"_s;
// Every table lists its rows in the order of the evaluation page, the same on
// both engines: rows without a position first, as the step-6 page has them.
const QString Step6RowsSql =
    u"SELECT CMPX_FCLT_ID, CMPX_FCLT_NAME, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, "
    "ADJUST_VALUE, CAL_VALUE, REMARK, MANUAL_FLAG FROM DAM_EVAL_CMPX_FCLT "
    "WHERE FCLT_ID = :FCLT_ID AND INSP_TIME_ID = :INSP_TIME_ID "
    "ORDER BY SORT_ORDER ASC NULLS FIRST, CMPX_FCLT_ID ASC"_s;
const QString ComplexFacilityNameSql =
    u"SELECT CMPX_FCLT_NAME FROM DAM_CMPX_FCLT WHERE CMPX_FCLT_ID = :CMPX_FCLT_ID"_s;
// Hand-entered individual facilities too, since the complex facility's index
// counts them; the identifier order is the order of the page.
const QString Step5RowsSql =
    u"SELECT dif.INDV_FCLT_ID, dif.INDV_FCLT_NAME, deif.EVAL_GRADE, deif.EVAL_INDEX, "
    "deif.ADJUST_CFNT, deif.PRIORITY, deif.ADJUST_VALUE, deif.CAL_VALUE, deif.REMARK, "
    "deif.MANUAL_FLAG "
    "FROM DAM_INDV_FCLT dif CROSS JOIN DAM_EVAL_INDV_FCLT deif "
    "WHERE dif.INDV_FCLT_ID = deif.INDV_FCLT_ID AND dif.CMPX_FCLT_ID = :CMPX_FCLT_ID "
    "AND deif.INSP_TIME_ID = :INSP_TIME_ID "
    "ORDER BY dif.INDV_FCLT_ID"_s;
const QString IndividualFacilityNameSql =
    u"SELECT INDV_FCLT_NAME FROM DAM_INDV_FCLT WHERE INDV_FCLT_ID = :INDV_FCLT_ID"_s;
const QString Step4RowsSql =
    u"SELECT dcs.CMPX_SECTION_ID, dcs.CMPX_SECTION_NAME, decs.EVAL_GRADE, decs.EVAL_INDEX, "
    "decs.CMPX_SECTION_LENGTH, decs.EVAL_CAL_VALUE, decs.REMARK "
    "FROM DAM_CMPX_SECTION dcs CROSS JOIN DAM_EVAL_CMPX_SECTION decs "
    "WHERE dcs.CMPX_SECTION_ID = decs.CMPX_SECTION_ID AND dcs.INDV_FCLT_ID = :INDV_FCLT_ID "
    "AND decs.INSP_TIME_ID = :INSP_TIME_ID ORDER BY dcs.CMPX_SECTION_ID"_s;
const QString StabilityRowsSql =
    u"SELECT STBT_EVAL_ITEM_NAME, EVAL_GRADE, EVAL_INDEX, REMARK FROM DAM_EVAL_STBT_ITEMS "
    "WHERE INDV_FCLT_ID = :INDV_FCLT_ID AND INSP_TIME_ID = :INSP_TIME_ID"_s;
const QString ComplexMemberNamesSql =
    u"SELECT dcs.CMPX_SECTION_NAME, dif.INDV_FCLT_NAME FROM DAM_CMPX_SECTION dcs, DAM_INDV_FCLT "
    u"dif "
    "WHERE dcs.CMPX_SECTION_ID = :CMPX_SECTION_ID AND dif.INDV_FCLT_ID = :INDV_FCLT_ID"_s;
const QString Step3RowsSql =
    u"SELECT dis.INDV_SECTION_ID, dis.INDV_SECTION_NAME, deis.EVAL_GRADE, deis.EVAL_INDEX, "
    "deis.ADJUST_CFNT, deis.PRIORITY, deis.EVAL_CAL_VALUE, deis.EVAL_CAL_VALUE2, deis.REMARK "
    "FROM DAM_INDV_SECTION dis CROSS JOIN DAM_EVAL_INDV_SECTION deis "
    "WHERE dis.INDV_SECTION_ID = deis.INDV_SECTION_ID AND dis.CMPX_SECTION_ID = :CMPX_SECTION_ID "
    "AND deis.INSP_TIME_ID = :INSP_TIME_ID ORDER BY dis.INDV_SECTION_ID ASC"_s;
const QString MemberNamesSql =
    u"SELECT dis.INDV_SECTION_NAME, dcs.CMPX_SECTION_NAME "
    "FROM DAM_INDV_SECTION dis, DAM_CMPX_SECTION dcs "
    "WHERE dis.INDV_SECTION_ID = :INDV_SECTION_ID AND dcs.CMPX_SECTION_ID = :CMPX_SECTION_ID"_s;
const QString Step2RowsSql =
    u"SELECT DEFECT_TYPE_NAME, EVAL_TYPE, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, EVAL_CAL_VALUE "
    "FROM DAM_EVAL_DEFECT WHERE INDV_SECTION_ID = :INDV_SECTION_ID "
    "AND INSP_TIME_ID = :INSP_TIME_ID "_s + step2Order();
const QString Step1RowsSql =
    u"SELECT dl.DEFECT_ID, dt.DEFECT_TYPE_NAME ,        dl.DEFECT_DESC,        dl.DEFECT_WIDTH, "
    "dl.DEFECT_HEIGHT,        dl.EVAL_DEGREE, dl.INPUT_DATE,        dl.INSP_TIME_ID,        "
    "dl.FIXED_COMPLETE FROM DEFECT_LIST dl, DEFECT_TYPE dt WHERE dl.DEFECT_TYPE_ID = "
    "dt.DEFECT_TYPE_ID   AND dl.DEFECT_TYPE_ID <> 0   AND dl.DEFECT_TYPE_ID <> 1   AND "
    "dl.DEFECT_TYPE_ID <> 2   AND dl.DEFECT_TYPE_ID <> 3   AND dl.DEFECT_TYPE_ID <> 4   AND "
    "dl.DEFECT_TYPE_ID <> 5   AND dl.DEFECT_TYPE_ID <> 6   AND dl.DRAWING_ID = :DRAWING_ID   AND "
    "(dl.INSP_TIME_ID = :INSP_TIME_ID_1    OR (dl.INSP_TIME_ID < :INSP_TIME_ID_2 AND "
    "dl.FIXED_COMPLETE = 'N')) "_s + defectListOrder();

// The source table numbers of a node: the TABLE_NO of the rows its table
// lists, in the order of those rows, read from the parent's key like the rows
// themselves. (The workspace's statements for the same numbers also join the
// parent's own table, which costs SQLite a walk over the whole inspection
// time per node.)
const QString SourceNumbersSql[] = {
    u"SELECT decf.TABLE_NO FROM DAM_CMPX_FCLT dcf CROSS JOIN DAM_EVAL_CMPX_FCLT decf "
    "WHERE dcf.CMPX_FCLT_ID = decf.CMPX_FCLT_ID AND dcf.FCLT_ID = :ID "
    "AND decf.INSP_TIME_ID = :INSP_TIME_ID "
    "ORDER BY decf.SORT_ORDER ASC NULLS FIRST, decf.CMPX_FCLT_ID ASC"_s,
    u"SELECT deif.TABLE_NO FROM DAM_INDV_FCLT dif CROSS JOIN DAM_EVAL_INDV_FCLT deif "
    "WHERE dif.INDV_FCLT_ID = deif.INDV_FCLT_ID AND dif.CMPX_FCLT_ID = :ID "
    "AND deif.INSP_TIME_ID = :INSP_TIME_ID ORDER BY dif.INDV_FCLT_ID"_s,
    u"SELECT decs.TABLE_NO FROM DAM_CMPX_SECTION dcs CROSS JOIN DAM_EVAL_CMPX_SECTION decs "
    "WHERE dcs.CMPX_SECTION_ID = decs.CMPX_SECTION_ID AND dcs.INDV_FCLT_ID = :ID "
    "AND decs.INSP_TIME_ID = :INSP_TIME_ID ORDER BY dcs.CMPX_SECTION_ID"_s,
    u"SELECT deis.TABLE_NO FROM DAM_INDV_SECTION dis CROSS JOIN DAM_EVAL_INDV_SECTION deis "
    "WHERE dis.INDV_SECTION_ID = deis.INDV_SECTION_ID AND dis.CMPX_SECTION_ID = :ID "
    "AND deis.INSP_TIME_ID = :INSP_TIME_ID ORDER BY dis.INDV_SECTION_ID"_s,
    u"SELECT DISTINCT TABLE_NO FROM DAM_EVAL_DEFECT "
    "WHERE INDV_SECTION_ID = :ID AND INSP_TIME_ID = :INSP_TIME_ID ORDER BY TABLE_NO"_s,
};

// The five statements prepared once for the thousands of tables of an export.
class SourceNumbers
{
public:
    explicit SourceNumbers(const QSqlDatabase& db)
        : m_statements{SqlStatement(db, SourceNumbersSql[0]), SqlStatement(db, SourceNumbersSql[1]),
                       SqlStatement(db, SourceNumbersSql[2]), SqlStatement(db, SourceNumbersSql[3]),
                       SqlStatement(db, SourceNumbersSql[4])}
    {}

    // nodeLevel -1 (facility) to 3 (individual member); throws DbError.
    QString of(int nodeLevel, int nodeId, int inspTimeId)
    {
        SqlStatement& q = m_statements[size_t(nodeLevel + 1)];
        q.bind(u":ID"_s, nodeId).bind(u":INSP_TIME_ID"_s, inspTimeId).exec();
        QStringList numbers;
        while (q.next())
            numbers << text(q.value(u"TABLE_NO"_s));
        return numbers.join(u" / "_s);
    }

private:
    std::array<SqlStatement, 5> m_statements;
};

// Where the printed pages of a sheet end. Each table carries its own
// headings, so a table that does not fit on the rest of the page it would
// start on begins a new page instead, and never prints apart from its
// headings; only a table taller than a page runs on over the next.
class PageFlow
{
public:
    // The rows first to last of a finished table.
    void place(XlsxSheet& s, int first, int last)
    {
        double height = 0;
        for (int row = first; row <= last; ++row)
            height += s.rowHeight(row);
        const double page = ExcelConst::PageHeight;
        if (m_used + height > page && m_used > 0) {
            s.addPageBreakBefore(first);
            m_used = 0;
        }
        m_used += height;
        while (m_used > page) // a table taller than a page runs on
            m_used -= page;
    }

private:
    double m_used = 0; // of the current page
};

// The blocks copied for every table written, sheets 1 to 5.
constexpr const C::BlockShape* Blocks[] = {&C::Step1::Table.block, &C::Step2::Table.block,
                                           &C::Step3::Table.block, &C::Step4::Table.block,
                                           &C::Step5::Table.block};

// Fills the template, one table per node, depth first. Each sheet of steps 1
// to 5 keeps the row where its next table starts; every table first copies
// the empty block below itself, so an empty block always follows the last.
// The values of the rows come from the database, each statement's columns
// read in the order of the row's cells and followed by what else a row needs
// (its remark, its key); the results below each table are the template's
// formulas, written with the values the evaluation rules of the workspace
// give for the same rows.
class Exporter
{
public:
    Exporter(const QSqlDatabase& db, XlsxTemplate& book, int inspTimeId,
             const std::function<bool(int, int)>& progress)
        : m_db(db), m_insp(inspTimeId), m_progress(progress), m_facilityName(db, FacilityNameSql),
          m_memberCount(db, MemberCountSql), m_step6Rows(db, Step6RowsSql),
          m_complexFacilityName(db, ComplexFacilityNameSql), m_step5Rows(db, Step5RowsSql),
          m_individualFacilityName(db, IndividualFacilityNameSql), m_step4Rows(db, Step4RowsSql),
          m_stabilityRows(db, StabilityRowsSql), m_complexMemberNames(db, ComplexMemberNamesSql),
          m_step3Rows(db, Step3RowsSql), m_memberNames(db, MemberNamesSql),
          m_step2Rows(db, Step2RowsSql), m_step1Rows(db, Step1RowsSql), m_sources(db)
    {
        if (book.sheetCount() < C::SheetCount)
            throw XlsxError(u"시트가 %1개뿐입니다. %2개가 있어야 합니다"_s.arg(book.sheetCount())
                                .arg(C::SheetCount));
        for (int i = 1; i <= C::SheetCount; ++i)
            m_sheets[size_t(i)] = &book.sheet(i);
        m_next.fill(1);
    }

    void run(int facilityId)
    {
        m_memberCount.bind(u":FCLT_ID"_s, facilityId).exec();
        m_total = (m_memberCount.next() ? m_memberCount.intValue(u"CNT"_s) : 0) + 1;
        facilityTable(facilityId);
        // The leftover empty blocks go, from sheet 5 down to sheet 1.
        for (const C::BlockShape* block : std::views::reverse(Blocks))
            sheet(block->sheet).deleteRows(m_next[size_t(block->sheet)], block->deletedRows);
        report(m_total - 1);
    }

private:
    XlsxSheet& sheet(int n) { return *m_sheets[size_t(n)]; }

    void report(int done)
    {
        if (m_progress && !m_progress(std::min(done, m_total), m_total))
            throw Cancelled();
    }

    int startTable(const C::BlockShape& block)
    {
        const int r = m_next[size_t(block.sheet)];
        sheet(block.sheet).copyRowsBelow(r, block.rows, block.lastColumn);
        return r;
    }
    void endTable(const C::BlockShape& block, int r, int rowsWritten)
    {
        const int next = r + block.rows + rowsWritten;
        XlsxSheet& s = sheet(block.sheet);
        m_pages[size_t(block.sheet)].place(s, r, next - 1);
        m_next[size_t(block.sheet)] = next;
        // Nothing changes above the next table any more: those rows go to
        // the compressor, so that memory does not grow with the dam.
        s.writeRowsBefore(next);
    }

    // The results of a row's product formulas, in the order of its product
    // cells; none while the row has no name, which leaves them blank.
    using Products = std::vector<double>;

    // A cell of a row that takes a value from the table below it: a formula
    // naming that table's result cell, with what it comes to.
    struct Linked
    {
        int column;
        QString formula;
        QString text; // the result when it is a text
        double number = 0;
        bool isText = false;
    };

    // What a row gives besides its stored values: the results of its
    // product formulas, and the cells that name the table below it.
    struct RowOut
    {
        Products products;
        std::vector<Linked> linked{};
    };

    // The rows of one list of a table. On the way each row writes the tables
    // of the node it stands for.
    struct ListRows
    {
        const std::vector<Values>& rows;
        std::function<RowOut(const Values&)> each;
    };

    // The result cell of a table, which the row standing for the same node
    // in the table above names: "'3단계 복합부재'!$H$20", and its value.
    struct Result
    {
        QString cell;
        bool computable = false;
        double value = 0;
    };

    // Where a written table's cells below its lists now stand.
    struct Placed
    {
        int sheet = 0;
        int first = 0;                // the table's first row
        std::vector<int> writtenUpTo; // rows written into the lists up to each one

        int row(const C::CellPos& cell, size_t list) const
        {
            return first + cell.row + writtenUpTo.at(list);
        }
    };

    Result resultAt(const Placed& placed, const C::CellPos& cell, size_t list, bool computable,
                    double value)
    {
        QString quoted = sheet(placed.sheet).name();
        quoted.replace(u'\'', u"''"_s);
        std::string at = "$";
        xlsx::appendColumn(at, cell.column);
        at += '$' + std::to_string(placed.row(cell, list));
        return {u"'"_s + quoted + u"'!"_s + QString::fromStdString(at), computable, value};
    }

    // The grade of a lower result by the grade rule, the letter below 1.0
    // being below's; a text (not computable) grades as below.
    static QString gradeFormula(const QString& index, const QString& below)
    {
        QString formula = u"\""_s + below + u"\""_s;
        for (auto it = gradeThresholds.rbegin(); it != gradeThresholds.rend(); ++it)
            formula = u"IF(%1>=%2,\"%3\",%4)"_s.arg(index, generalFormat(it->lowest),
                                                    QString(it->grade), formula);
        return u"IF(ISNUMBER(%1),%2,\"%3\")"_s.arg(index, formula, below);
    }
    static QString gradeOf(double index, bool computable, const QString& below)
    {
        if (!computable)
            return below;
        const QString grade = displayGrade(index);
        return grade.size() == 1 ? grade : below;
    }
    // The lower result as the row takes it: a number, 0 when there is none.
    static QString valueFormula(const Result& lower)
    {
        return u"IF(ISNUMBER(%1),%1,0)"_s.arg(lower.cell);
    }

    struct Headings
    {
        QString name;
        QString parentName;
        QString sources;
        QString tableNo;
    };

    // What a cell below a table receives: the evaluator's remark, which wraps
    // in its cell, or the result of the template's formula there: a number,
    // or a text ("N/A" where no number comes out).
    struct Below
    {
        bool remark = false;
        QString text;
        std::optional<double> number{};
    };
    static Below remarkCell(const QString& remark) { return {true, remark.trimmed()}; }
    static Below resultCell(const QString& fieldText) { return {false, fieldText.trimmed()}; }
    static Below resultCell(bool computable, double value)
    {
        return computable ? Below{false, {}, value} : resultCell(notComputableText());
    }

    // Writes one table as its shape lays it out: the block (copied below
    // itself, or in place), the headings, the rows of each list and, once
    // every row is written, the cells below the lists, in their order, from
    // what below() gives.
    Placed writeTable(const C::TableShape& table, const Headings& headings,
                      std::initializer_list<ListRows> lists,
                      const std::function<std::vector<Below>()>& below = {})
    {
        if (lists.size() != table.lists.size())
            throw std::logic_error("a table written with other lists than its shape has");
        const int r = table.filledInPlace ? 1 : startTable(table.block);
        XlsxSheet& s = sheet(table.block.sheet);
        if (table.parentName.row > 0)
            putWrapped(s, r + table.parentName.row, table.parentName.column, headings.parentName);
        putWrapped(s, r + table.name.row, table.name.column, headings.name);
        putWrapped(s, r + table.sources.row, table.sources.column, headings.sources);
        putWrapped(s, r + table.tableNo.row, table.tableNo.column, headings.tableNo);

        int written = 0;
        Placed placed{table.block.sheet, r, {}};
        std::vector<int>& writtenUpTo = placed.writtenUpTo;
        const ListRows* list = lists.begin();
        for (const C::RowList& shape : table.lists) {
            for (size_t i = 0; i < list->rows.size(); ++i) {
                const Values& values = list->rows[i];
                const int row = r + shape.firstRow + written + int(i);
                // The row gets the empty row below it first: a copy of the
                // still empty row above it, with its styles, merged cells and
                // formulas.
                s.insertRow(row + shape.insertBelow, RowFill::Copy);
                const RowOut out = list->each ? list->each(values) : RowOut();
                putRow(s, row, shape.cells, int(i), values, out.products);
                for (const Linked& cell : out.linked) {
                    if (cell.isText)
                        s.setFormula(row, cell.column, cell.formula, cell.text);
                    else
                        s.setFormula(row, cell.column, cell.formula, cell.number);
                }
            }
            written += int(list->rows.size());
            writtenUpTo.push_back(written);
            ++list;
        }

        const std::vector<Below> values = below ? below() : std::vector<Below>();
        size_t next = 0;
        for (size_t k = 0; k < table.lists.size(); ++k) {
            for (const C::CellPos& cell : table.lists[k].below)
                putBelow(s, r + cell.row + writtenUpTo[k], cell.column, values.at(next++));
        }
        if (next != values.size())
            throw std::logic_error("a table written with more cells below than its shape has");
        if (!table.filledInPlace)
            endTable(table.block, r, written);
        return placed;
    }

    // The cells of a data row take its values in their order.
    static void putRow(XlsxSheet& s, int row, std::span<const C::RowCell> cells, int index,
                       const Values& values, const Products& products)
    {
        size_t value = 0;
        size_t product = 0;
        for (const C::RowCell& cell : cells) {
            switch (cell.fill) {
            case C::Fill::Counter:
                s.setNumber(row, cell.column, double(index + 1));
                break;
            case C::Fill::Text:
                if (const QVariant& v = values.at(value++); !v.isNull())
                    putWrapped(s, row, cell.column, text(v));
                break;
            case C::Fill::Number:
                if (const QVariant& v = values.at(value++); !v.isNull())
                    s.setNumber(row, cell.column, v.toDouble());
                break;
            case C::Fill::Pair:
                s.setText(row, cell.column,
                          text(values.at(value)) + u" x "_s + text(values.at(value + 1)));
                value += 2;
                break;
            case C::Fill::Product:
                if (products.empty())
                    s.setFormulaResult(row, cell.column, QString());
                else
                    s.setFormulaResult(row, cell.column, products.at(product++));
                break;
            }
        }
    }

    static void putBelow(XlsxSheet& s, int row, int column, const Below& value)
    {
        if (value.remark)
            putWrapped(s, row, column, value.text);
        else if (value.number)
            s.setFormulaResult(row, column, *value.number);
        else
            s.setFormulaResult(row, column, value.text);
    }

    // A text that wraps in its (merged) cell: the row grows to show every
    // line. A cell stays empty rather than holding an empty text.
    static void putWrapped(XlsxSheet& s, int row, int column, const QString& value)
    {
        if (value.isEmpty())
            return;
        s.setText(row, column, value);
        double units = 0; // in widths of a digit; Korean and other wide letters take two
        for (const QChar c : value)
            units += c.unicode() >= 0x1100 ? 2 : 1;
        const double width = std::max(1.0, s.cellWidth(row, column) - 1);
        const int lines = int(std::ceil(units / width));
        const double needed = lines * C::LineHeight + 4;
        if (lines > 1 && needed > s.rowHeight(row))
            s.setRowHeight(row, needed);
    }
    static bool named(const QVariant& name) { return !text(name).isEmpty(); }

    // A row of steps 3, 5 and 6 (name, grade, E, A, W) with its E: its
    // products A * W and E * A * W by the step's rule. A named row joins the
    // weighted mean.
    template <class Row, class Apply>
    static Products meanRow(const Values& v, double e, double Row::*field, Apply apply,
                            std::vector<Row>& computed)
    {
        if (!named(v[0]))
            return {};
        Row values;
        values.*field = e;
        values.a = v[3].toDouble();
        values.w = v[4].toDouble();
        apply(values);
        computed.push_back(values);
        return {values.aw, values.eaw};
    }
    // The remark and the weighted mean below a table of steps 3, 5 and 6.
    static std::vector<Below> meanCells(const QString& remark, const WeightedMeanResult& result)
    {
        return {remarkCell(remark), resultCell(result.intermediate),
                resultCell(result.computable, result.index), resultCell(result.grade)};
    }
    // The grade and E cells of a row of steps 3, 5 and 6 that take the
    // result of the table below: E as value(), the grade by the grade rule.
    static std::vector<Linked> meanLinks(const QString& gradeOf, const QString& grade,
                                         const QString& value, double e)
    {
        namespace W = C::Weighted;
        return {{W::Grade, gradeOf, grade, 0, true}, {W::E, value, {}, e, false}};
    }

    QString firstText(SqlStatement& q, const QString& column)
    {
        q.exec();
        return q.next() ? text(q.value(column)) : QString();
    }

    // Sheet 6. A row entered by hand has no tables below it and keeps its
    // stored values; any other takes the index of its complex facility's
    // table as the step-5 save stores it: two decimals as shown, 0 and "N"
    // when there is none.
    void facilityTable(int facilityId)
    {
        const QString name =
            firstText(m_facilityName.bind(u":FCLT_ID"_s, facilityId), u"FCLT_NAME"_s);
        m_step6Rows.bind(u":FCLT_ID"_s, facilityId).bind(u":INSP_TIME_ID"_s, m_insp);
        const auto rows = readAll(m_step6Rows, {u"CMPX_FCLT_NAME"_s, u"EVAL_GRADE"_s,
                                                u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s, u"PRIORITY"_s,
                                                u"REMARK"_s, u"CMPX_FCLT_ID"_s, u"MANUAL_FLAG"_s});
        std::vector<Step6Row> computed;
        QString remark;
        const auto row = [&](const Values& v) {
            remark = text(v[5]);
            if (v[7].toInt() != 0)
                return RowOut{meanRow(v, v[2].toDouble(), &Step6Row::ec, applyStep6RowValues,
                                      computed)};
            const Result e5 = complexFacilityTable(v[6].toInt());
            const double ec = e5.computable ? readBackField(indexFieldText(e5.value)) : 0;
            return RowOut{
                meanRow(v, ec, &Step6Row::ec, applyStep6RowValues, computed),
                meanLinks(gradeFormula(e5.cell, u"N"_s), gradeOf(e5.value, e5.computable, u"N"_s),
                          u"IF(ISNUMBER(%1),ROUND(%1,2),0)"_s.arg(e5.cell), ec)};
        };
        const Headings headings{name,
                                {},
                                m_sources.of(-1, facilityId, m_insp),
                                tableNumber(6, name.trimmed(), facilityId)};
        writeTable(C::Step6::Table, headings, {{rows, row}},
                   [&] { return meanCells(remark, computeStep6Result(computed)); });
    }

    // Sheet 5. A hand-entered individual facility has no table below it: its
    // row keeps the stored values and says it was entered by hand. Any other
    // takes Ec of its table, as the step-4 save stores it.
    Result complexFacilityTable(int id)
    {
        const QString name =
            firstText(m_complexFacilityName.bind(u":CMPX_FCLT_ID"_s, id), u"CMPX_FCLT_NAME"_s);
        m_step5Rows.bind(u":CMPX_FCLT_ID"_s, id).bind(u":INSP_TIME_ID"_s, m_insp);
        auto rows = readAll(m_step5Rows, {u"INDV_FCLT_NAME"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s,
                                          u"ADJUST_CFNT"_s, u"PRIORITY"_s, u"REMARK"_s,
                                          u"INDV_FCLT_ID"_s, u"MANUAL_FLAG"_s});
        for (Values& v : rows) {
            if (v[7].toInt() != 0 && named(v[0]))
                v[0] = text(v[0]) + u" (수기)"_s;
        }
        std::vector<Step5Row> computed;
        QString remark;
        const auto row = [&](const Values& v) {
            remark = text(v[5]);
            if (v[7].toInt() != 0)
                return RowOut{meanRow(v, v[2].toDouble(), &Step5Row::ec, applyStep5RowValues,
                                      computed)};
            const Result ec = individualFacilityTable(v[6].toInt());
            const double value = ec.computable ? ec.value : 0;
            return RowOut{meanRow(v, value, &Step5Row::ec, applyStep5RowValues, computed),
                          meanLinks(gradeFormula(ec.cell, u"N"_s),
                                    gradeOf(ec.value, ec.computable, u"N"_s), valueFormula(ec),
                                    value)};
        };
        const Headings headings{
            name, {}, m_sources.of(0, id, m_insp), tableNumber(5, name.trimmed(), id)};
        WeightedMeanResult result;
        const Placed placed = writeTable(C::Step5::Table, headings, {{rows, row}}, [&] {
            result = computeStep5Result(computed);
            return meanCells(remark, result);
        });
        return resultAt(placed, C::Weighted::Index, 0, result.computable, result.index);
    }

    // Sheet 4: the complex members, then the stability items. A member's row
    // takes E3 of its table below, and the grade stored with it.
    Result individualFacilityTable(int id)
    {
        namespace S = C::Step4;
        const QString name =
            firstText(m_individualFacilityName.bind(u":INDV_FCLT_ID"_s, id), u"INDV_FCLT_NAME"_s);
        m_step4Rows.bind(u":INDV_FCLT_ID"_s, id).bind(u":INSP_TIME_ID"_s, m_insp);
        const auto members =
            readAll(m_step4Rows, {u"CMPX_SECTION_NAME"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s,
                                  u"CMPX_SECTION_LENGTH"_s, u"REMARK"_s, u"CMPX_SECTION_ID"_s});
        m_stabilityRows.bind(u":INDV_FCLT_ID"_s, id).bind(u":INSP_TIME_ID"_s, m_insp);
        const auto items = readAll(m_stabilityRows, {u"STBT_EVAL_ITEM_NAME"_s, u"EVAL_GRADE"_s,
                                                     u"EVAL_INDEX"_s, u"REMARK"_s});
        Step4Table table;
        const auto member = [&](const Values& v) {
            table.conditionRemark = text(v[4]);
            const Result e3 = complexMemberTable(v[5].toInt(), id);
            const double value = e3.computable ? e3.value : 0;
            const std::vector<Linked> linked{
                {S::Grade, gradeFormula(e3.cell, u"X"_s), storedGrade(value), 0, true},
                {S::E3, valueFormula(e3), {}, value, false}};
            if (!named(v[0]))
                return RowOut{{}, linked};
            Step4Row values;
            values.e3 = value;
            values.length = v[3].toDouble();
            applyRowValue(values);
            table.rows.push_back(values);
            return RowOut{{values.e3s}, linked};
        };
        const auto item = [&](const Values& v) {
            table.items.push_back({text(v[0]), text(v[1]), v[2].toDouble()});
            table.stabilityRemark = text(v[3]);
            return RowOut();
        };
        ComprehensiveResult comprehensive;
        const auto below = [&] {
            const Step4Results results = computeStep4(table);
            const ConditionResult& c = results.condition;
            const StabilityResult& st = results.stability;
            const ComprehensiveResult& ec = results.comprehensive;
            comprehensive = ec;
            return std::vector<Below>{
                // below the complex members; E4 as shown, with two decimals
                remarkCell(table.conditionRemark), resultCell(c.computable, c.e3.largest),
                resultCell(c.computable, c.e3.smallest), resultCell(c.v1Formula),
                resultCell(c.computable, c.v1Value), resultCell(c.v2Formula),
                resultCell(c.computable, c.v2Value), resultCell(c.e4Formula),
                resultCell(c.computable, readBackField(c.e4)), resultCell(c.grade),
                // below the stability items
                remarkCell(table.stabilityRemark), resultCell(st.computable, st.count),
                resultCell(st.computable, st.scores.smallest),
                resultCell(st.computable, st.scores.largest), resultCell(st.computable, st.es),
                resultCell(st.grade), resultCell(ec.computable, readBackField(ec.ec)),
                resultCell(ec.grade)};
        };
        const Headings headings{
            name, {}, m_sources.of(1, id, m_insp), tableNumber(4, name.trimmed(), id)};
        const Placed placed =
            writeTable(C::Step4::Table, headings, {{members, member}, {items, item}}, below);
        return resultAt(placed, S::Ec, 1, comprehensive.computable,
                        comprehensive.computable ? readBackField(comprehensive.ec) : 0);
    }

    // Sheet 3. A member's row takes E2 of its table on sheet 2, and the
    // grade stored with it.
    Result complexMemberTable(int id, int individualFacilityId)
    {
        m_complexMemberNames.bind(u":CMPX_SECTION_ID"_s, id)
            .bind(u":INDV_FCLT_ID"_s, individualFacilityId)
            .exec();
        Headings headings;
        if (m_complexMemberNames.next()) {
            headings.name = text(m_complexMemberNames.value(u"CMPX_SECTION_NAME"_s));
            headings.parentName = text(m_complexMemberNames.value(u"INDV_FCLT_NAME"_s));
        }
        headings.sources = m_sources.of(2, id, m_insp);
        headings.tableNo = tableNumber(3, headings.name.trimmed(), id);
        m_step3Rows.bind(u":CMPX_SECTION_ID"_s, id).bind(u":INSP_TIME_ID"_s, m_insp);
        const auto rows = readAll(m_step3Rows, {u"INDV_SECTION_NAME"_s, u"EVAL_GRADE"_s,
                                                u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s, u"PRIORITY"_s,
                                                u"REMARK"_s, u"INDV_SECTION_ID"_s});
        std::vector<Step3Row> computed;
        QString remark;
        const auto row = [&](const Values& v) {
            remark = text(v[5]);
            const Result e2 = memberTables(v[6].toInt(), id);
            const auto rule = [](Step3Row& values) { applyStep3Change(values, Step3Column::W); };
            return RowOut{meanRow(v, e2.value, &Step3Row::e2, rule, computed),
                          meanLinks(gradeFormula(e2.cell, u"X"_s), storedGrade(e2.value),
                                    e2.cell, e2.value)};
        };
        WeightedMeanResult result;
        const Placed placed = writeTable(C::Step3::Table, headings, {{rows, row}}, [&] {
            result = computeStep3Result(computed);
            return meanCells(remark, result);
        });
        return resultAt(placed, C::Weighted::Index, 0, result.computable, result.index);
    }

    // Sheets 2 and 1 of one individual member; the result is E2 on sheet 2.
    Result memberTables(int id, int complexMemberId)
    {
        m_memberNames.bind(u":INDV_SECTION_ID"_s, id)
            .bind(u":CMPX_SECTION_ID"_s, complexMemberId)
            .exec();
        QString memberName;
        QString names;
        if (m_memberNames.next()) {
            memberName = text(m_memberNames.value(u"INDV_SECTION_NAME"_s));
            names = memberName + u" / "_s + text(m_memberNames.value(u"CMPX_SECTION_NAME"_s));
        }
        const QString sources = m_sources.of(3, id, m_insp);

        m_step2Rows.bind(u":INDV_SECTION_ID"_s, id).bind(u":INSP_TIME_ID"_s, m_insp);
        const auto items =
            readAll(m_step2Rows, {u"DEFECT_TYPE_NAME"_s, u"EVAL_TYPE"_s, u"EVAL_GRADE"_s,
                                  u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s});
        std::vector<Step2Row> computed;
        const auto item = [&](const Values& v) {
            if (!named(v[0]))
                return RowOut();
            Step2Row values;
            values.m = v[3].toDouble();
            values.f = v[4].toDouble();
            values.e1 = values.m * values.f; // the item rule's product
            computed.push_back(values);
            return RowOut{{values.e1}};
        };
        double e2 = 0;
        const auto below = [&] {
            e2 = computeE2(computed);
            return std::vector<Below>{resultCell(true, e2), resultCell(gradeFieldText(e2))};
        };
        const Placed placed = writeTable(
            C::Step2::Table, {names, {}, sources, tableNumber(2, memberName.trimmed(), id)},
            {{items, item}}, below);

        m_step1Rows.bind(u":DRAWING_ID"_s, id)
            .bind(u":INSP_TIME_ID_1"_s, m_insp)
            .bind(u":INSP_TIME_ID_2"_s, m_insp);
        const auto defects =
            readAll(m_step1Rows, {u"DEFECT_TYPE_NAME"_s, u"DEFECT_DESC"_s, u"INPUT_DATE"_s,
                                  u"DEFECT_WIDTH"_s, u"DEFECT_HEIGHT"_s, u"EVAL_DEGREE"_s});
        writeTable(C::Step1::Table, {names, {}, sources, tableNumber(1, memberName.trimmed(), id)},
                   {{defects, {}}});
        report(++m_done);
        return resultAt(placed, C::Step2::E2, 0, true, e2);
    }

    QSqlDatabase m_db;
    int m_insp;
    const std::function<bool(int, int)>& m_progress;
    int m_total = 1;
    int m_done = 0;
    std::array<XlsxSheet*, C::SheetCount + 1> m_sheets{};
    std::array<int, C::SheetCount + 1> m_next{};
    std::array<PageFlow, C::SheetCount + 1> m_pages{};

    SqlStatement m_facilityName;
    SqlStatement m_memberCount;
    SqlStatement m_step6Rows;
    SqlStatement m_complexFacilityName;
    SqlStatement m_step5Rows;
    SqlStatement m_individualFacilityName;
    SqlStatement m_step4Rows;
    SqlStatement m_stabilityRows;
    SqlStatement m_complexMemberNames;
    SqlStatement m_step3Rows;
    SqlStatement m_memberNames;
    SqlStatement m_step2Rows;
    SqlStatement m_step1Rows;
    SourceNumbers m_sources;
};

} // namespace

ExcelExportResult exportEvaluation(const QSqlDatabase& db, int facilityId, int inspTimeId,
                                   const ExcelExportOptions& options)
{
    ExcelExportResult result;
    const QString templatePath =
        options.templatePath.isEmpty() ? defaultTemplatePath() : options.templatePath;
    try {
        if (options.outputPath.isEmpty())
            throw XlsxError(u"저장할 파일이 지정되지 않았습니다"_s);
        // Refused before the work, so that the user is not kept waiting for it.
        if (const OutputCheck check = checkOutputPath(options.outputPath, templatePath);
            !check.ok()) {
            result.outputRefused = true;
            throw XlsxError(check.message);
        }
        std::unique_ptr<XlsxTemplate> opened;
        try {
            opened = std::make_unique<XlsxTemplate>(templatePath);
        } catch (const XlsxError&) {
            result.templateRefused = true;
            throw;
        }
        XlsxTemplate& book = *opened;
        {
            Exporter exporter(db, book, inspTimeId, options.progress);
            exporter.run(facilityId);
        }
        for (int i = 1; i <= ExcelConst::SheetCount; ++i) {
            const XlsxCellCounts counts = book.sheet(i).cellCounts();
            result.textCells[size_t(i - 1)] = counts.text;
            result.numberCells[size_t(i - 1)] = counts.numbers;
            result.blankCells[size_t(i - 1)] = counts.blank;
        }
        book.save(options.outputPath);
        result.status = ExcelExportStatus::Done;
    } catch (const Cancelled&) {
        result.status = ExcelExportStatus::Cancelled;
        result.reason = u"cancelled"_s;
    } catch (const XlsxError& e) {
        result.reason = e.text();
    } catch (const DbError& e) {
        result.reason = e.text();
    } catch (const std::exception& e) {
        result.reason = QString::fromLocal8Bit(e.what());
    }
    return result;
}

} // namespace tavo
