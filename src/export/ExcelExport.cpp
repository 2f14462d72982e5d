#include "export/ExcelExport.h"

#include "common/CommonUtils.h"
#include "common/NumberFormat.h"
#include "common/ProgramFiles.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "evaluation/GradeRules.h"
#include "evaluation/ResultFields.h"
#include "evaluation/Step2Table.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"
#include "evaluation/Workspace.h"
#include "export/ExcelConst.h"
#include "export/XlsxTemplate.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>
#include <cmath>
#include <memory>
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
const QString Step6RowsSql =
    u"SELECT CMPX_FCLT_ID, CMPX_FCLT_NAME, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, "
    "ADJUST_VALUE, CAL_VALUE, REMARK, MANUAL_FLAG FROM DAM_EVAL_CMPX_FCLT "
    "WHERE FCLT_ID = :FCLT_ID AND INSP_TIME_ID = :INSP_TIME_ID ORDER BY SORT_ORDER"_s;
const QString ComplexFacilityNameSql =
    u"SELECT CMPX_FCLT_NAME FROM DAM_CMPX_FCLT WHERE CMPX_FCLT_ID = :CMPX_FCLT_ID"_s;
// Hand-entered individual facilities are left out; the identifier order is
// the order of the hierarchy.
const QString Step5RowsSql =
    u"SELECT dif.INDV_FCLT_ID, dif.INDV_FCLT_NAME, deif.EVAL_GRADE, deif.EVAL_INDEX, "
    "deif.ADJUST_CFNT, deif.PRIORITY, deif.ADJUST_VALUE, deif.CAL_VALUE, deif.REMARK "
    "FROM DAM_INDV_FCLT dif CROSS JOIN DAM_EVAL_INDV_FCLT deif "
    "WHERE dif.INDV_FCLT_ID = deif.INDV_FCLT_ID AND dif.CMPX_FCLT_ID = :CMPX_FCLT_ID "
    "AND deif.INSP_TIME_ID = :INSP_TIME_ID AND deif.MANUAL_FLAG = 0 "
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
    "AND INSP_TIME_ID = :INSP_TIME_ID ORDER BY SORT_ORDER"_s;
const QString Step1RowsSql =
    u"SELECT dl.DEFECT_ID, dt.DEFECT_TYPE_NAME ,        dl.DEFECT_DESC,        dl.DEFECT_WIDTH, "
    "dl.DEFECT_HEIGHT,        dl.EVAL_DEGREE, dl.INPUT_DATE,        dl.INSP_TIME_ID,        "
    "dl.FIXED_COMPLETE FROM DEFECT_LIST dl, DEFECT_TYPE dt WHERE dl.DEFECT_TYPE_ID = "
    "dt.DEFECT_TYPE_ID   AND dl.DEFECT_TYPE_ID <> 0   AND dl.DEFECT_TYPE_ID <> 1   AND "
    "dl.DEFECT_TYPE_ID <> 2   AND dl.DEFECT_TYPE_ID <> 3   AND dl.DEFECT_TYPE_ID <> 4   AND "
    "dl.DEFECT_TYPE_ID <> 5   AND dl.DEFECT_TYPE_ID <> 6   AND dl.DRAWING_ID = :DRAWING_ID   AND "
    "(dl.INSP_TIME_ID = :INSP_TIME_ID_1    OR (dl.INSP_TIME_ID < :INSP_TIME_ID_2 AND "
    "dl.FIXED_COMPLETE = 'N')) "_s;

// The source table numbers of a node: the TABLE_NO of the rows its table
// lists, in the order of those rows, read from the parent's key like the rows
// themselves. (The workspace's statements for the same numbers also join the
// parent's own table, which costs SQLite a walk over the whole inspection
// time per node.)
const QString SourceNumbersSql[] = {
    u"SELECT decf.TABLE_NO FROM DAM_CMPX_FCLT dcf CROSS JOIN DAM_EVAL_CMPX_FCLT decf "
    "WHERE dcf.CMPX_FCLT_ID = decf.CMPX_FCLT_ID AND dcf.FCLT_ID = :ID "
    "AND decf.INSP_TIME_ID = :INSP_TIME_ID ORDER BY decf.SORT_ORDER"_s,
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

// Where the printed pages of a sheet end. A table that does not fit on the
// rest of the page it would start on begins a new page instead; every page
// after the first begins with the repeated column headings.
class PageFlow
{
public:
    void start(double headings) { m_headings = headings; }

    // The rows first to last of a finished table.
    void place(XlsxSheet& s, int first, int last)
    {
        double height = 0;
        for (int row = first; row <= last; ++row)
            height += s.rowHeight(row);
        const double page = ExcelConst::PageHeight;
        if (m_used + height > page && m_used > m_top) {
            s.addPageBreakBefore(first);
            m_used = m_top = m_headings;
        }
        m_used += height;
        while (m_used > page) { // a table taller than a page runs on
            m_used = m_headings + (m_used - page);
            m_top = m_headings;
        }
    }

private:
    double m_headings = 0;
    double m_used = 0;
    double m_top = 0; // where the rows of the current page begin
};

// Fills the template, one table per node, depth first. Each sheet of steps 1
// to 5 keeps the row where its next table starts; every table first copies
// the empty block below itself, so an empty block always follows the last.
// The values of the rows come from the database; the results below each
// table are the template's formulas, written with the values the evaluation
// rules of the workspace give for the same rows.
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
            throw XlsxError(u"the template has %1 sheets, %2 are needed"_s.arg(book.sheetCount())
                                .arg(C::SheetCount));
        for (int i = 1; i <= C::SheetCount; ++i)
            m_sheets[size_t(i)] = &book.sheet(i);
        m_next.fill(1);
        for (const C::BlockShape* block : {&C::Step1::Block, &C::Step2::Block, &C::Step3::Block,
                                           &C::Step4::Block, &C::Step5::Block}) {
            double headings = 0;
            for (int row = block->headingFirst; row <= block->headingLast; ++row)
                headings += sheet(block->sheet).rowHeight(1 + row);
            m_pages[size_t(block->sheet)].start(headings);
        }
    }

    void run(int facilityId)
    {
        m_memberCount.bind(u":FCLT_ID"_s, facilityId).exec();
        m_total = (m_memberCount.next() ? m_memberCount.intValue(u"CNT"_s) : 0) + 1;
        facilityTable(facilityId);
        // The leftover empty blocks go, from sheet 5 down to sheet 1.
        for (const C::BlockShape* block : {&C::Step5::Block, &C::Step4::Block, &C::Step3::Block,
                                           &C::Step2::Block, &C::Step1::Block})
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

    // A data row gets the empty row below it first: a copy of the still empty
    // row above it, with its styles, merged cells and formulas.
    static void openRow(XlsxSheet& s, int row, int insertBelow)
    {
        s.insertRow(row + insertBelow, RowFill::Copy);
    }

    // A heading cell stays empty rather than holding an empty text.
    static void putHeading(XlsxSheet& s, int row, int column, const QString& value)
    {
        if (!value.isEmpty())
            s.setText(row, column, value);
    }
    // A text that wraps in its (merged) cell: the row grows to show every line.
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
    static void putText(XlsxSheet& s, int row, int column, const QVariant& value)
    {
        if (!value.isNull())
            s.setText(row, column, text(value));
    }
    static void putNumber(XlsxSheet& s, int row, int column, const QVariant& value)
    {
        if (!value.isNull())
            s.setNumber(row, column, value.toDouble());
    }
    // The result of a formula: the number, or "N/A" when there is none.
    static void putResult(XlsxSheet& s, int row, int column, bool computable, double value)
    {
        if (computable)
            s.setFormulaResult(row, column, value);
        else
            s.setFormulaResult(row, column, notComputableText().trimmed());
    }
    static void putResult(XlsxSheet& s, int row, int column, const QString& fieldText)
    {
        s.setFormulaResult(row, column, fieldText.trimmed());
    }
    // The product of a data row: blank while the row has no name.
    static void putProduct(XlsxSheet& s, int row, int column, bool named, double value)
    {
        if (named)
            s.setFormulaResult(row, column, value);
        else
            s.setFormulaResult(row, column, QString());
    }
    static bool named(const QVariant& name) { return !text(name).isEmpty(); }

    // The columns of a step-5 or step-6 data row.
    struct MeanRowColumns
    {
        int name, grade, ec, a, w, aw, eaw;
    };
    // Writes one step-5 or step-6 row (name, grade, Ec, A, W and its two products) from
    // v[1..5]; a named row joins the weighted mean below the table.
    template <class Row>
    static void putMeanRow(XlsxSheet& s, int row, const MeanRowColumns& c, const Values& v,
                           void (*apply)(Row&), std::vector<Row>& computed)
    {
        putText(s, row, c.name, v[1]);
        putText(s, row, c.grade, v[2]);
        putNumber(s, row, c.ec, v[3]);
        putNumber(s, row, c.a, v[4]);
        putNumber(s, row, c.w, v[5]);
        Row values;
        values.ec = v[3].toDouble();
        values.a = v[4].toDouble();
        values.w = v[5].toDouble();
        apply(values);
        putProduct(s, row, c.aw, named(v[1]), values.aw);
        putProduct(s, row, c.eaw, named(v[1]), values.eaw);
        if (named(v[1]))
            computed.push_back(values);
    }

    // The weighted mean of steps 3, 5 and 6 below a table.
    static void putWeightedMean(XlsxSheet& s, int offset, C::CellPos sums, C::CellPos index,
                                C::CellPos grade, const WeightedMeanResult& result)
    {
        putResult(s, offset + sums.row, sums.column, result.intermediate);
        putResult(s, offset + index.row, index.column, result.computable, result.index);
        putResult(s, offset + grade.row, grade.column, result.grade);
    }

    QString firstText(SqlStatement& q, const QString& column)
    {
        q.exec();
        return q.next() ? text(q.value(column)) : QString();
    }

    // Sheet 6, filled in place.
    void facilityTable(int facilityId)
    {
        namespace S = C::Step6;
        XlsxSheet& s = sheet(S::Sheet);
        const QString name =
            firstText(m_facilityName.bind(u":FCLT_ID"_s, facilityId), u"FCLT_NAME"_s);
        putHeading(s, S::Name.row, S::Name.column, name);
        putWrapped(s, S::Sources.row, S::Sources.column, m_sources.of(-1, facilityId, m_insp));
        putHeading(s, S::TableNo.row, S::TableNo.column,
                   tableNumber(6, name.trimmed(), facilityId));

        m_step6Rows.bind(u":FCLT_ID"_s, facilityId).bind(u":INSP_TIME_ID"_s, m_insp);
        const auto rows = readAll(
            m_step6Rows, {u"CMPX_FCLT_ID"_s, u"CMPX_FCLT_NAME"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s,
                          u"ADJUST_CFNT"_s, u"PRIORITY"_s, u"ADJUST_VALUE"_s, u"CAL_VALUE"_s,
                          u"MANUAL_FLAG"_s, u"REMARK"_s});
        std::vector<Step6Row> computed;
        QString remark;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Values& v = rows[i];
            const int row = S::FirstDataRow + int(i);
            openRow(s, row, S::InsertBelow);
            putMeanRow(s, row, {S::FacilityName, S::Grade, S::Ec, S::A, S::W, S::AW, S::EAW}, v,
                       applyStep6RowValues, computed);
            remark = text(v[9]);
            if (v[8].toInt() == 0) // a row entered by hand has no tables below it
                complexFacilityTable(v[0].toInt());
        }
        const int n = int(rows.size());
        putWrapped(s, S::Remark.row + n, S::Remark.column, remark.trimmed());
        putWeightedMean(s, n, S::Sums, S::Index, S::IndexGrade, computeStep6Result(computed));
    }

    // Sheet 5.
    void complexFacilityTable(int id)
    {
        namespace S = C::Step5;
        const int r = startTable(S::Block);
        XlsxSheet& s = sheet(S::Block.sheet);
        const QString name =
            firstText(m_complexFacilityName.bind(u":CMPX_FCLT_ID"_s, id), u"CMPX_FCLT_NAME"_s);
        putHeading(s, r + S::Name.row, S::Name.column, name);
        putWrapped(s, r + S::Sources.row, S::Sources.column, m_sources.of(0, id, m_insp));
        putHeading(s, r + S::TableNo.row, S::TableNo.column, tableNumber(5, name.trimmed(), id));

        m_step5Rows.bind(u":CMPX_FCLT_ID"_s, id).bind(u":INSP_TIME_ID"_s, m_insp);
        const auto rows = readAll(m_step5Rows, {u"INDV_FCLT_ID"_s, u"INDV_FCLT_NAME"_s,
                                                u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s,
                                                u"PRIORITY"_s, u"REMARK"_s});
        std::vector<Step5Row> computed;
        QString remark;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Values& v = rows[i];
            const int row = r + S::FirstDataRow + int(i);
            openRow(s, row, S::InsertBelow);
            putMeanRow(s, row, {S::FacilityName, S::Grade, S::Ec, S::A, S::W, S::AW, S::EAW}, v,
                       applyStep5RowValues, computed);
            remark = text(v[6]);
            individualFacilityTable(v[0].toInt());
        }
        const int n = int(rows.size());
        putWrapped(s, r + S::Remark.row + n, S::Remark.column, remark.trimmed());
        putWeightedMean(s, r + n, S::Sums, S::E5, S::E5Grade, computeStep5Result(computed));
        endTable(S::Block, r, n);
    }

    // Sheet 4: the complex members, then the stability items.
    void individualFacilityTable(int id)
    {
        namespace S = C::Step4;
        const int r = startTable(S::Block);
        XlsxSheet& s = sheet(S::Block.sheet);
        const QString name =
            firstText(m_individualFacilityName.bind(u":INDV_FCLT_ID"_s, id), u"INDV_FCLT_NAME"_s);
        putHeading(s, r + S::Name.row, S::Name.column, name);
        putWrapped(s, r + S::Sources.row, S::Sources.column, m_sources.of(1, id, m_insp));
        putHeading(s, r + S::TableNo.row, S::TableNo.column, tableNumber(4, name.trimmed(), id));

        m_step4Rows.bind(u":INDV_FCLT_ID"_s, id).bind(u":INSP_TIME_ID"_s, m_insp);
        const auto members =
            readAll(m_step4Rows, {u"CMPX_SECTION_ID"_s, u"CMPX_SECTION_NAME"_s, u"EVAL_GRADE"_s,
                                  u"EVAL_INDEX"_s, u"CMPX_SECTION_LENGTH"_s, u"REMARK"_s});
        Step4Table table;
        for (size_t i = 0; i < members.size(); ++i) {
            const Values& v = members[i];
            const int row = r + S::FirstDataRow + int(i);
            openRow(s, row, S::InsertBelow);
            putText(s, row, S::MemberName, v[1]);
            putText(s, row, S::Grade, v[2]);
            putNumber(s, row, S::E3, v[3]);
            putNumber(s, row, S::Length, v[4]);
            Step4Row values;
            values.e3 = v[3].toDouble();
            values.length = v[4].toDouble();
            applyRowValue(values);
            putProduct(s, row, S::E3S, named(v[1]), values.e3s);
            if (named(v[1]))
                table.rows.push_back(values);
            table.conditionRemark = text(v[5]);
            complexMemberTable(v[0].toInt(), id);
        }

        m_stabilityRows.bind(u":INDV_FCLT_ID"_s, id).bind(u":INSP_TIME_ID"_s, m_insp);
        const auto items = readAll(m_stabilityRows, {u"STBT_EVAL_ITEM_NAME"_s, u"EVAL_GRADE"_s,
                                                     u"EVAL_INDEX"_s, u"REMARK"_s});
        const int m = int(members.size());
        const int first = r + S::FirstStabilityRow + m;
        for (size_t i = 0; i < items.size(); ++i) {
            const Values& v = items[i];
            const int row = first + int(i);
            openRow(s, row, S::StabilityInsertBelow);
            putText(s, row, S::ItemName, v[0]);
            putText(s, row, S::ItemGrade, v[1]);
            putNumber(s, row, S::ItemScore, v[2]);
            table.items.push_back({text(v[0]), text(v[1]), v[2].toDouble()});
            table.stabilityRemark = text(v[3]);
        }
        const int n = int(items.size());

        const Step4Results results = computeStep4(table);
        const ConditionResult& c = results.condition;
        const int at = r + m; // the rows below the first list
        putWrapped(s, at + S::Remark.row, S::Remark.column, table.conditionRemark.trimmed());
        putResult(s, at + S::Max.row, S::Max.column, c.computable, c.e3.largest);
        putResult(s, at + S::Min.row, S::Min.column, c.computable, c.e3.smallest);
        putResult(s, at + S::V1Text.row, S::V1Text.column, c.v1Formula);
        putResult(s, at + S::V1.row, S::V1.column, c.computable, c.v1Value);
        putResult(s, at + S::V2Text.row, S::V2Text.column, c.v2Formula);
        putResult(s, at + S::V2.row, S::V2.column, c.computable, c.v2Value);
        putResult(s, at + S::E4Text.row, S::E4Text.column, c.e4Formula);
        putResult(s, at + S::E4.row, S::E4.column, c.computable, c.e4Value);
        putResult(s, at + S::E4Grade.row, S::E4Grade.column, c.grade);

        const StabilityResult& st = results.stability;
        const int below = at + n; // the rows below the stability list
        putWrapped(s, below + S::StabilityRemark.row, S::StabilityRemark.column,
                   table.stabilityRemark.trimmed());
        putResult(s, below + S::N.row, S::N.column, st.computable, st.count);
        putResult(s, below + S::StabilityMin.row, S::StabilityMin.column, st.computable,
                  st.scores.smallest);
        putResult(s, below + S::StabilityMax.row, S::StabilityMax.column, st.computable,
                  st.scores.largest);
        putResult(s, below + S::Es.row, S::Es.column, st.computable, st.es);
        putResult(s, below + S::EsGrade.row, S::EsGrade.column, st.grade);

        const ComprehensiveResult& ec = results.comprehensive;
        putResult(s, below + S::Ec.row, S::Ec.column, ec.computable, readBackField(ec.ec));
        putResult(s, below + S::EcGrade.row, S::EcGrade.column, ec.grade);
        endTable(S::Block, r, m + n);
    }

    // Sheet 3.
    void complexMemberTable(int id, int individualFacilityId)
    {
        namespace S = C::Step3;
        const int r = startTable(S::Block);
        XlsxSheet& s = sheet(S::Block.sheet);
        m_complexMemberNames.bind(u":CMPX_SECTION_ID"_s, id)
            .bind(u":INDV_FCLT_ID"_s, individualFacilityId)
            .exec();
        QString name;
        if (m_complexMemberNames.next()) {
            name = text(m_complexMemberNames.value(u"CMPX_SECTION_NAME"_s));
            putHeading(s, r + S::FacilityName.row, S::FacilityName.column,
                       text(m_complexMemberNames.value(u"INDV_FCLT_NAME"_s)));
        }
        putHeading(s, r + S::Name.row, S::Name.column, name);
        putWrapped(s, r + S::Sources.row, S::Sources.column, m_sources.of(2, id, m_insp));
        putHeading(s, r + S::TableNo.row, S::TableNo.column, tableNumber(3, name.trimmed(), id));

        m_step3Rows.bind(u":CMPX_SECTION_ID"_s, id).bind(u":INSP_TIME_ID"_s, m_insp);
        const auto rows = readAll(m_step3Rows, {u"INDV_SECTION_ID"_s, u"INDV_SECTION_NAME"_s,
                                                u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s,
                                                u"PRIORITY"_s, u"REMARK"_s});
        std::vector<Step3Row> computed;
        QString remark;
        for (size_t i = 0; i < rows.size(); ++i) {
            const Values& v = rows[i];
            const int row = r + S::FirstDataRow + int(i);
            openRow(s, row, S::InsertBelow);
            putText(s, row, S::MemberName, v[1]);
            putText(s, row, S::Grade, v[2]);
            putNumber(s, row, S::E2, v[3]);
            putNumber(s, row, S::A, v[4]);
            putNumber(s, row, S::W, v[5]);
            Step3Row values;
            values.e2 = v[3].toDouble();
            values.a = v[4].toDouble();
            values.w = v[5].toDouble();
            applyStep3Change(values, Step3Column::W);
            putProduct(s, row, S::AW, named(v[1]), values.aw);
            putProduct(s, row, S::EAW, named(v[1]), values.eaw);
            if (named(v[1]))
                computed.push_back(values);
            remark = text(v[6]);
            memberTables(v[0].toInt(), id);
        }
        const int n = int(rows.size());
        putWrapped(s, r + S::Remark.row + n, S::Remark.column, remark.trimmed());
        putWeightedMean(s, r + n, S::Sums, S::E3, S::E3Grade, computeStep3Result(computed));
        endTable(S::Block, r, n);
    }

    // Sheets 2 and 1 of one individual member.
    void memberTables(int id, int complexMemberId)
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

        {
            namespace S = C::Step2;
            const int r = startTable(S::Block);
            XlsxSheet& s = sheet(S::Block.sheet);
            putHeading(s, r + S::Names.row, S::Names.column, names);
            putWrapped(s, r + S::Sources.row, S::Sources.column, sources);
            putHeading(s, r + S::TableNo.row, S::TableNo.column,
                       tableNumber(2, memberName.trimmed(), id));
            m_step2Rows.bind(u":INDV_SECTION_ID"_s, id).bind(u":INSP_TIME_ID"_s, m_insp);
            const auto rows =
                readAll(m_step2Rows, {u"DEFECT_TYPE_NAME"_s, u"EVAL_TYPE"_s, u"EVAL_GRADE"_s,
                                      u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s});
            std::vector<Step2Row> computed;
            for (size_t i = 0; i < rows.size(); ++i) {
                const Values& v = rows[i];
                const int row = r + S::FirstDataRow + int(i);
                openRow(s, row, S::InsertBelow);
                putText(s, row, S::Item, v[0]);
                putText(s, row, S::EvalType, v[1]);
                putText(s, row, S::Grade, v[2]);
                putNumber(s, row, S::Score, v[3]);
                putNumber(s, row, S::Factor, v[4]);
                Step2Row values;
                values.m = v[3].toDouble();
                values.f = v[4].toDouble();
                values.e1 = values.m * values.f; // the item rule's product
                putProduct(s, row, S::E1, named(v[0]), values.e1);
                if (named(v[0]))
                    computed.push_back(values);
            }
            const int n = int(rows.size());
            const double e2 = computeE2(computed);
            putResult(s, r + n + S::E2.row, S::E2.column, true, e2);
            putResult(s, r + n + S::E2Grade.row, S::E2Grade.column, gradeFieldText(e2));
            endTable(S::Block, r, n);
        }
        {
            namespace S = C::Step1;
            const int r = startTable(S::Block);
            XlsxSheet& s = sheet(S::Block.sheet);
            putHeading(s, r + S::Names.row, S::Names.column, names);
            putWrapped(s, r + S::Sources.row, S::Sources.column, sources);
            putHeading(s, r + S::TableNo.row, S::TableNo.column,
                       tableNumber(1, memberName.trimmed(), id));
            m_step1Rows.bind(u":DRAWING_ID"_s, id)
                .bind(u":INSP_TIME_ID_1"_s, m_insp)
                .bind(u":INSP_TIME_ID_2"_s, m_insp);
            const auto rows =
                readAll(m_step1Rows, {u"DEFECT_TYPE_NAME"_s, u"DEFECT_DESC"_s, u"INPUT_DATE"_s,
                                      u"DEFECT_WIDTH"_s, u"DEFECT_HEIGHT"_s, u"EVAL_DEGREE"_s});
            for (size_t i = 0; i < rows.size(); ++i) {
                const Values& v = rows[i];
                const int row = r + S::FirstDataRow + int(i);
                openRow(s, row, S::InsertBelow);
                s.setNumber(row, S::Number, double(i + 1));
                putText(s, row, S::TypeName, v[0]);
                putText(s, row, S::Description, v[1]);
                putText(s, row, S::Unit, v[2]);
                s.setText(row, S::Size, text(v[3]) + u" x "_s + text(v[4]));
                putText(s, row, S::Degree, v[5]);
            }
            endTable(S::Block, r, int(rows.size()));
        }
        report(++m_done);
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

bool sameFile(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

ExcelExportResult exportEvaluation(const QSqlDatabase& db, int facilityId, int inspTimeId,
                                   const ExcelExportOptions& options)
{
    ExcelExportResult result;
    const QString templatePath =
        options.templatePath.isEmpty() ? defaultTemplatePath() : options.templatePath;
    try {
        if (options.outputPath.isEmpty())
            throw XlsxError(u"no file to write"_s);
        if (sameFile(templatePath, options.outputPath))
            throw XlsxError(u"the workbook would replace its template %1"_s.arg(templatePath));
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
