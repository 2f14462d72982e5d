/*
 * Moves the hand-entered values of evaluation steps 3 to 6 between the database and a CSV file. On
 * import, read() turns the whole file into pages in memory, and store() then checks every page's
 * node before it loads, edits and saves the pages one at a time. On export, the same load
 * functions supply the tables and each cell is written as one line that readInput understands. A
 * line that cannot be used is thrown as an InputRefusal and reported with its line number. The two
 * directions share the header, the row prefixes and the number format, so a change to one side
 * needs the matching change on the other.
 */
#include "cli/Commands.h"
#include "cli/CsvText.h"

#include "common/AtomicFile.h"
#include "common/FacilityRecord.h"
#include "common/FacilityTree.h"
#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"
#include "evaluation/Workspace.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

// What an engineer types on the pages of steps 3 to 6, as CSV: one line per
// cell, STEP,PARENT_ID,ROW,FIELD,VALUE. The lines of one (STEP, PARENT_ID)
// are one page: it is loaded, edited, computed and saved by the same
// functions as the page in the workspace, pages in step order, so that a
// value stored here is the value the page would have stored.

namespace tavo::cli {

namespace {

// Serves three purposes: the export writes it, read() demands it as the first record, and its
// length is the number of cells each record must have.
const QStringList Header = {u"STEP"_s, u"PARENT_ID"_s, u"ROW"_s, u"FIELD"_s, u"VALUE"_s};
const QString StabilityPrefix = u"STBT:"_s;
const QString ManualPrefix = u"+"_s;

// What a line sets on its page.
enum class Target
{
    Remark,          // ROW empty: the page's remark
    Row,             // ROW an identifier: a row of the hierarchy
    Stability,       // step 4, ROW "STBT:" + item name: a stability item
    StabilityRemark, // step 4, ROW "STBT:" alone: the stability items' remark
    Manual,          // steps 5 and 6, ROW "+" + name: a row entered by hand
};

// One line of the file after checking. The target decides which members count: id for Row, name
// for Stability and Manual, and the field decides between text and number.
struct Input
{
    int line = 0;
    QString row; // as written, for messages
    Target target = Target::Remark;
    int id = -1;
    QString name;
    QString field;
    QString text;      // REMARK, GRADE
    double number = 0; // W, S, A, EC
};

struct Page
{
    int step = 0;
    int parent = -1;
    // Kept in file order and applied in that order, so when two lines set the same cell the later
    // one wins. A page is made only together with its first input, so this is not empty once
    // read() is done.
    std::vector<Input> inputs;
};

// A line or a page the import does not store; message is the program's text.
struct InputRefusal
{
    QString message;
    // readInput leaves this at 0 because read() knows the record's line; refusals raised while a
    // page is stored fill it from the input.
    int line = 0; // of the file; 0 while a line is read
};

// The tree level of the node whose page shows a step, and its name.
int levelOfStep(int step)
{
    // Steps rise toward the facility while levels fall: step 3 is level 2, step 4 level 1, step 5
    // level 0 and step 6 level -1.
    return 5 - step;
}

QString levelName(int step)
{
    static const QString names[] = {u"복합부재"_s, u"개별시설"_s, u"복합시설"_s, u"시설"_s};
    // The step must be 3 to 6, since it indexes the array directly; readInput checks the step
    // before it asks for a name.
    return names[step - 3];
}

// Lists the FIELD values a line may carry, given its step and target. This is the gate that later
// code leans on: setWeightedField and the step functions do not check the field again.
QStringList fieldsOf(int step, Target target)
{
    switch (target) {
    case Target::Remark:
    case Target::StabilityRemark:
        return {u"REMARK"_s};
    case Target::Stability:
        return {u"GRADE"_s};
    case Target::Manual:
        return {u"GRADE"_s, u"EC"_s, u"A"_s, u"W"_s};
    case Target::Row:
        break;
    }
    if (step == 3)
        return {u"W"_s};
    if (step == 4)
        return {u"S"_s};
    return {u"A"_s, u"W"_s};
}

// Written as it is read back: the shortest decimal that gives the same double.
QString numberText(double value)
{
    // The 'f' format never writes an exponent. That matters because readNumber refuses a form such
    // as 1e-07.
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

bool readNumber(const QString& text, double& value)
{
    // Digits with at most one point and an optional sign: 12, -0.5, .5 and 3. match, while an
    // empty text, 1e5 and 1,5 do not. The C locale below keeps the point as the decimal sign
    // whatever the user's locale is.
    static const QRegularExpression decimal(u"^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)$"_s);
    if (!decimal.match(text).hasMatch())
        return false;
    bool ok = false;
    value = QLocale::c().toDouble(text, &ok);
    return ok;
}

bool readId(const QString& text, int& id)
{
    bool ok = false;
    // Text that is no whole number leaves id at -1. Digits too large for an int, such as
    // 3000000000, make toInt clear ok, so they are refused as well.
    id = isWholeNumber(text, false) ? text.toInt(&ok) : -1;
    return ok;
}

// Reads one record of the file into its page's input; throws InputRefusal.
Input readInput(const CsvRecord& record, int& step, int& parent)
{
    // Throws on every call, so the code after a refused check can rely on the check having passed.
    // The line number is left for read() to add.
    const auto refuse = [&](const QString& text) { throw InputRefusal{text}; };
    if (record.cells.size() != Header.size())
        refuse(u"칸이 %1개입니다. STEP,PARENT_ID,ROW,FIELD,VALUE 다섯 칸이어야 합니다."_s.arg(
            record.cells.size()));
    const QString stepText = record.cells.at(0).trimmed();
    // The step is settled before PARENT_ID because the next message names the kind of parent by
    // its step.
    if (!readId(stepText, step) || step < 3 || step > 6)
        refuse(u"STEP은 3, 4, 5, 6 중 하나여야 합니다: %1"_s.arg(stepText));
    const QString parentText = record.cells.at(1).trimmed();
    if (!readId(parentText, parent))
        refuse(u"PARENT_ID는 %1의 식별자여야 합니다: %2"_s.arg(levelName(step), parentText));

    Input input;
    input.line = record.line;
    input.row = record.cells.at(2).trimmed();
    input.field = record.cells.at(3).trimmed();
    const QString& row = input.row;
    // The order of the tests matters: an empty ROW is the remark, then come the prefixes, which
    // count only on their own steps, and what remains must be an identifier. On step 4, "STBT:"
    // alone gives StabilityRemark and "STBT:x" gives Stability with the name x; on step 3 both
    // fall through to the refusal.
    if (row.isEmpty()) {
        input.target = Target::Remark;
    } else if (step == 4 && row.startsWith(StabilityPrefix)) {
        input.name = row.mid(StabilityPrefix.size()).trimmed();
        input.target = input.name.isEmpty() ? Target::StabilityRemark : Target::Stability;
    } else if ((step == 5 || step == 6) && row.startsWith(ManualPrefix)) {
        input.name = row.mid(ManualPrefix.size()).trimmed();
        if (input.name.isEmpty())
            refuse(u"수기 입력 행(ROW \"+이름\")에 이름이 없습니다."_s);
        input.target = Target::Manual;
    } else if (readId(row, input.id)) {
        input.target = Target::Row;
    } else {
        refuse(u"%1단계 표에 없는 ROW입니다: %2"_s.arg(QString::number(step), row));
    }

    // The allowed fields depend on the target just found, so on step 4 an identifier row takes S
    // while a stability item takes GRADE.
    const QStringList fields = fieldsOf(step, input.target);
    if (!fields.contains(input.field))
        refuse(u"이 행의 FIELD는 %1이어야 합니다: %2"_s.arg(fields.join(u", "_s), input.field));
    const QString value = record.cells.at(4);
    // A remark is kept exactly as written, spaces included; grades and numbers are trimmed first.
    if (input.field == u"REMARK"_s) {
        input.text = value;
    } else if (input.field == u"GRADE"_s) {
        input.text = value.trimmed();
        static const QStringList grades = {u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s};
        // Left empty, no grade is chosen, as on the page.
        if (!input.text.isEmpty() && !grades.contains(input.text))
            refuse(u"등급은 A, B, C, D, E 중 하나여야 합니다: %1"_s.arg(input.text));
    } else if (!readNumber(value.trimmed(), input.number)) {
        // Unlike a grade, a number may not be left empty, because the pattern needs at least one
        // digit.
        refuse(u"%1의 값이 숫자가 아닙니다: %2"_s.arg(input.field, value.trimmed()));
    }
    return input;
}

// The row of the page that a line names: exactly one row matches, or the
// line is refused.
template <class Row, class Match>
Row* matchingRow(std::vector<Row>& rows, const QString& table, const Input& input, Match match)
{
    // Stays null when nothing matches, and the caller then decides whether to refuse the line or
    // add a row. The loop runs on past the first match, since only a full pass shows that the
    // match is the only one.
    Row* found = nullptr;
    for (Row& row : rows) {
        if (!match(row))
            continue;
        if (found)
            throw InputRefusal{
                u"%1 표에 %2 행이 둘 이상 있어 어느 행인지 알 수 없습니다."_s.arg(table, input.row),
                input.line};
        found = &row;
    }
    return found;
}

// For rows the import may edit but not create: no match is refused here, more than one in
// matchingRow.
template <class Row, class Match>
Row& existingRow(std::vector<Row>& rows, const QString& table, const Input& input, Match match)
{
    Row* row = matchingRow(rows, table, input, match);
    if (!row)
        throw InputRefusal{u"%1 표에 없는 행입니다: %2"_s.arg(table, input.row), input.line};
    return *row;
}

// A named row entered by hand; added as the page's "추가" adds it when the
// table has none of that name.
template <class Row, class Match, class Add>
Row& namedRow(std::vector<Row>& rows, const QString& table, const Input& input, Match match,
              Add add)
{
    if (Row* row = matchingRow(rows, table, input, match))
        return *row;
    // add() appends to the same vector and returns the index of the new row. The reference is
    // taken only afterwards, because growing the vector may move its rows; for the same reason
    // callers use it within one input and look the row up again for the next.
    return rows.at(size_t(add()));
}

// A remark is stored with the rows of its table: a table without rows would
// drop it without a word, so its line is refused.
void checkRemarkKept(const Page& page, Target target, bool hasRows, const QString& table)
{
    // Called after all inputs of the page are applied, so a row added by hand in the same file
    // counts as a row of the table. The message points at the line of the remark, not at the start
    // of the page.
    for (const Input& input : page.inputs) {
        if (input.target == target && !hasRows)
            throw InputRefusal{u"%1 표에 행이 없어 의견을 저장할 수 없습니다."_s.arg(table),
                               input.line};
    }
}

// Holds one import from file to database. read() must have returned Done before store() is called,
// because store() works from the pages that read() collected; the database is not touched until
// then.
class InputsImport
{
public:
    InputsImport(int facilityId, int inspTimeId, const QString& file)
        : m_facility(facilityId), m_insp(inspTimeId), m_file(file)
    {}

    // Reads the file into pages, in step order and, within a step, in the
    // order their first lines come. Returns Done or the exit code after
    // printing why not.
    int read();
    // Stores the pages one by one on db; stops at the first that is refused.
    // Returns the exit code. Throws DbError.
    int store(const QSqlDatabase& db);

private:
    QString lineMessage(int line, const QString& text) const
    {
        return u"%1 %2번째 줄: %3"_s.arg(QFileInfo(m_file).fileName(), QString::number(line), text);
    }
    // The facility's nodes, which the pages' PARENT_IDs must name.
    void findNodes();
    void storePage(const Page& page, const DamElementData& node);
    void storeStep3(const Page& page, const DamElementData& node);
    void storeStep4(const Page& page, const DamElementData& node);
    void storeStep5(const Page& page, const DamElementData& node);
    void storeStep6(const Page& page, const DamElementData& node);

    // Set at the start of store(); findNodes and the step functions use it and must not run
    // earlier.
    QSqlDatabase m_db;
    int m_facility;
    int m_insp;
    QString m_file;
    std::vector<Page> m_pages;
    std::map<std::pair<int, int>, DamElementData> m_nodes; // by (level, id)
};

int InputsImport::read()
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << u"파일을 열 수 없습니다: %1"_s.arg(m_file) << Qt::endl;
        return Refused;
    }
    // The file is decoded whole before any parsing, so one bad byte sequence anywhere refuses the
    // file rather than letting replacement characters into names and remarks.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError()) {
        err() << u"%1: UTF-8 텍스트가 아닙니다."_s.arg(m_file) << Qt::endl;
        return Refused;
    }
    std::vector<CsvRecord> records;
    int errorLine = 0;
    QString error;
    if (!parseCsv(text, records, errorLine, error)) {
        err() << lineMessage(errorLine, error) << Qt::endl;
        return Refused;
    }
    QStringList header;
    if (!records.empty()) {
        for (const QString& cell : records.front().cells)
            header << cell.trimmed();
    }
    if (header != Header) {
        err() << lineMessage(records.empty() ? 1 : records.front().line,
                             u"첫 줄은 %1이어야 합니다."_s.arg(Header.join(u',')))
              << Qt::endl;
        return Refused;
    }
    // Maps (step, parent) to an index into m_pages. Indexes stay valid while the vector grows,
    // where pointers would not, but they mean nothing after the sort below.
    QHash<QPair<int, int>, size_t> pageOf;
    for (size_t r = 1; r < records.size(); ++r) {
        try {
            int step = 0;
            int parent = -1;
            const Input input = readInput(records[r], step, parent);
            const auto key = qMakePair(step, parent);
            if (!pageOf.contains(key)) {
                pageOf.insert(key, m_pages.size());
                m_pages.push_back({step, parent, {}});
            }
            // Lines of one page need not stand together in the file: each joins the page that its
            // key opened.
            m_pages[pageOf.value(key)].inputs.push_back(input);
        } catch (const InputRefusal& refusal) {
            // The first bad line ends the reading, and since nothing has been stored by then the
            // whole file is refused.
            err() << lineMessage(records[r].line, refusal.message) << Qt::endl;
            return Refused;
        }
    }
    // The sort has to be stable to keep the file's order within a step: pages met as 5/1, 3/12,
    // 3/7 become 3/12, 3/7, 5/1. Going upward by step lets the later steps load after the lower
    // ones are saved.
    std::stable_sort(m_pages.begin(), m_pages.end(),
                     [](const Page& a, const Page& b) { return a.step < b.step; });
    return Done;
}

void InputsImport::findNodes()
{
    FacilityInfoData record;
    // The record is needed only for its name, which loadFacilityTree takes as an argument.
    loadFacilityRecord(m_db, m_facility, record);
    for (const FacilityTreeRow& row : loadFacilityTree(m_db, m_facility, record.name))
        m_nodes.emplace(std::pair{row.data.level, row.data.id}, row.data);
}

int InputsImport::store(const QSqlDatabase& db)
{
    m_db = db;
    findNodes();
    // Every page's node is checked before anything is stored.
    for (const Page& page : m_pages) {
        // A line with STEP 4 and PARENT_ID 12 needs the key (1, 12), so an identifier that belongs
        // to another level or another facility is not found and the import stops with nothing
        // stored.
        if (!m_nodes.count({levelOfStep(page.step), page.parent})) {
            const QString expected = page.step == 6
                                         ? u"시설 식별자 %1이어야"_s.arg(m_facility)
                                         : u"이 시설의 %1 식별자여야"_s.arg(levelName(page.step));
            err() << lineMessage(
                         page.inputs.front().line,
                         u"%1단계의 PARENT_ID는 %2 합니다: %3"_s.arg(
                             QString::number(page.step), expected, QString::number(page.parent)))
                  << Qt::endl;
            return Refused;
        }
    }
    for (const Page& page : m_pages) {
        // at() finds its key, since the loop above has returned for any page whose node is
        // missing.
        const DamElementData& node = m_nodes.at({levelOfStep(page.step), page.parent});
        const QString table = tableNumber(page.step, node.name, node.id);
        try {
            // In each step function the refusals come before the save call, so a refused page has
            // written nothing. Pages saved earlier in this loop are not undone here; the messages
            // tell the user table by table which were stored.
            storePage(page, node);
        } catch (const InputRefusal& refusal) {
            err() << lineMessage(refusal.line, refusal.message) << Qt::endl
                  << u"%1 표는 저장하지 않았습니다."_s.arg(table) << Qt::endl;
            return Refused;
        } catch (const DbError& e) {
            const int code = reportDatabaseError(e);
            err() << u"%1 표는 저장하지 않았습니다."_s.arg(table) << Qt::endl;
            return code;
        }
        out() << u"%1 표를 저장했습니다."_s.arg(table) << Qt::endl;
    }
    return Done;
}

void InputsImport::storePage(const Page& page, const DamElementData& node)
{
    switch (page.step) {
    case 3:
        return storeStep3(page, node);
    case 4:
        return storeStep4(page, node);
    case 5:
        return storeStep5(page, node);
    // Only step 6 can arrive here, as readInput admits no step outside 3 to 6.
    default:
        return storeStep6(page, node);
    }
}

void InputsImport::storeStep3(const Page& page, const DamElementData& node)
{
    // Filled by loadStep3 as an output argument and not used further in this function.
    std::vector<TIndvSctnEvalResult> records;
    Step3Table table = loadStep3(m_db, node.id, m_insp, records);
    const QString number = tableNumber(3, node.name, node.id);
    for (const Input& input : page.inputs) {
        if (input.target == Target::Remark) {
            table.remark = input.text;
            continue;
        }
        Step3Row& row = existingRow(table.rows, number, input,
                                    [&](const Step3Row& r) { return r.memberId == input.id; });
        // The value is set first and the change applied after, naming W as the edited column, so
        // that applyStep3Change works from the new number.
        row.w = input.number;
        applyStep3Change(row, Step3Column::W);
    }
    checkRemarkKept(page, Target::Remark, !table.rows.empty(), number);
    saveStep3(m_db, m_insp, table);
}

void InputsImport::storeStep4(const Page& page, const DamElementData& node)
{
    std::vector<TCmxpSctnEvalResult> records;
    Step4Table table = loadStep4(m_db, node.id, m_insp, records);
    const QString number = tableNumber(4, node.name, node.id);
    for (const Input& input : page.inputs) {
        switch (input.target) {
        case Target::Remark:
            table.conditionRemark = input.text;
            break;
        case Target::StabilityRemark:
            table.stabilityRemark = input.text;
            break;
        case Target::Stability: {
            StabilityRow& item = namedRow(
                table.items, number, input,
                [&](const StabilityRow& r) { return r.name == input.name; },
                [&] {
                    // A new item starts without a grade. A line with an empty GRADE therefore adds
                    // the item and then skips applyStabilityGrade below, because the two grades
                    // are already equal.
                    table.items.push_back({input.name, QString(), 0});
                    return table.items.size() - 1;
                });
            // Choosing the grade an item already has changes nothing, as on
            // the page: a score typed beside it stays.
            if (item.grade != input.text) {
                item.grade = input.text;
                applyStabilityGrade(item);
            }
            break;
        }
        // Only Target::Row is left for this branch: readInput gives Manual on steps 5 and 6 alone.
        default: {
            Step4Row& row = existingRow(table.rows, number, input, [&](const Step4Row& r) {
                return r.complexMemberId == input.id;
            });
            row.length = input.number;
            applyRowValue(row);
            break;
        }
        }
    }
    checkRemarkKept(page, Target::Remark, !table.rows.empty(), number);
    // For the stability remark an item without a name does not count as a row, so at least one
    // named item must be there after the edits.
    const bool named = std::any_of(table.items.begin(), table.items.end(),
                                   [](const StabilityRow& item) { return !item.name.isEmpty(); });
    checkRemarkKept(page, Target::StabilityRemark, named, number);
    // Computed once all lines are applied, so the index and grade passed to the save belong to the
    // table as it is saved.
    const Step4Results results = computeStep4(table);
    saveStep4(m_db, node.id, node.name, m_insp, table, results.comprehensive.ec,
              results.comprehensive.grade);
}

// Sets a field of a row of steps 5 and 6, which share their columns.
template <class Row> void setWeightedField(Row& row, const Input& input)
{
    // The last branch stands for W. It needs no check because fieldsOf lets only GRADE, EC, A and
    // W through, and only A and W for rows named by identifier.
    if (input.field == u"GRADE"_s)
        row.grade = input.text;
    else if (input.field == u"EC"_s)
        row.ec = input.number;
    else if (input.field == u"A"_s)
        row.a = input.number;
    else
        row.w = input.number;
}

void InputsImport::storeStep5(const Page& page, const DamElementData& node)
{
    Step5Table table = loadStep5(m_db, node.id, m_insp);
    const QString number = tableNumber(5, node.name, node.id);
    for (const Input& input : page.inputs) {
        if (input.target == Target::Remark) {
            table.remark = input.text;
            continue;
        }
        // A manual row is sought by name among the rows with manual equal to 1, other rows by
        // facilityId. A "+" name that equals the name of an ordinary row therefore does not touch
        // that row but adds a manual one.
        Step5Row& row =
            input.target == Target::Manual
                ? namedRow(
                      table.rows, number, input,
                      [&](const Step5Row& r) { return r.manual == 1 && r.name == input.name; },
                      [&] {
                          const int added = addStep5ManualRow(table);
                          // The name must be set at once, for the next line finds the row by it.
                          // With four lines for "+X", the first adds the row and the other three
                          // edit it.
                          table.rows[size_t(added)].name = input.name;
                          return added;
                      })
                : existingRow(table.rows, number, input,
                              [&](const Step5Row& r) { return r.facilityId == input.id; });
        setWeightedField(row, input);
        // Run after each line rather than once per row, so a manual row given in four lines passes
        // through it four times, the last time with all four values set.
        applyStep5RowValues(row);
    }
    checkRemarkKept(page, Target::Remark, !table.rows.empty(), number);
    // Taken from the rows after the last edit, including those just added, and saved together with
    // the table.
    const WeightedMeanResult e5 = computeStep5Result(table.rows);
    saveStep5(m_db, m_facility, node, m_insp, table, e5.value, e5.grade);
}

void InputsImport::storeStep6(const Page& page, const DamElementData& node)
{
    // This table is loaded and saved by facility; the node serves only for the table's name in
    // messages.
    Step6Table table = loadStep6(m_db, m_facility, m_insp);
    const QString number = tableNumber(6, node.name, node.id);
    // Rows entered on this page have no complex facility (-1, or none yet
    // when added by this import).
    const auto enteredHere = [](const Step6Row& r) {
        return !r.complexFacilityId || *r.complexFacilityId == -1;
    };
    for (const Input& input : page.inputs) {
        if (input.target == Target::Remark) {
            table.remark = input.text;
            continue;
        }
        Step6Row& row =
            input.target == Target::Manual
                ? namedRow(
                      table.rows, number, input,
                      [&](const Step6Row& r) {
                          // Both conditions are needed: a row that has a complex facility is
                          // reached by its identifier even when manual is not zero.
                          return enteredHere(r) && r.manual != 0 && r.name == input.name;
                      },
                      [&] {
                          const int added = insertStep6Row(table, -1);
                          table.rows[size_t(added)].name = input.name;
                          return added;
                      })
                : existingRow(table.rows, number, input, [&](const Step6Row& r) {
                      // enteredHere must be tested first, because it is what rules out an empty
                      // optional before the dereference.
                      return !enteredHere(r) && *r.complexFacilityId == input.id;
                  });
        setWeightedField(row, input);
        applyStep6RowValues(row);
    }
    checkRemarkKept(page, Target::Remark, !table.rows.empty(), number);
    saveStep6(m_db, m_facility, m_insp, table);
}

// Today's values of every page of steps 3 to 6 that has rows, in the order of
// the member tree, in the form the import reads.
QString exportInputs(const QSqlDatabase& db, int facilityId, int inspTimeId)
{
    FacilityInfoData record;
    loadFacilityRecord(db, facilityId, record);
    const std::vector<FacilityTreeRow> tree = loadFacilityTree(db, facilityId, record.name);
    // Starts with the header that read() insists on, so a database without rows still exports a
    // file the import accepts.
    QString csv = csvRecord(Header);
    const auto line = [&](int step, int parent, const QString& row, const QString& field,
                          const QString& value) {
        csv += csvRecord({QString::number(step), QString::number(parent), row, field, value});
    };
    // Keeps the order of the tree. Step 6 does not go through here; its single table is loaded by
    // the facility's id further down.
    const auto nodesOf = [&](int step) {
        std::vector<DamElementData> nodes;
        for (const FacilityTreeRow& row : tree) {
            if (row.data.level == levelOfStep(step))
                nodes.push_back(row.data);
        }
        return nodes;
    };
    // A row entered by hand: its name, grade, index and weights.
    const auto manualLines = [&](int step, int parent, const auto& row) {
        // The prefix makes readInput take the line as a manual row, so the name comes back without
        // the "+".
        const QString name = ManualPrefix + row.name;
        line(step, parent, name, u"GRADE"_s, row.grade);
        line(step, parent, name, u"EC"_s, numberText(row.ec));
        line(step, parent, name, u"A"_s, numberText(row.a));
        line(step, parent, name, u"W"_s, numberText(row.w));
    };

    for (const DamElementData& node : nodesOf(3)) {
        std::vector<TIndvSctnEvalResult> records;
        const Step3Table table = loadStep3(db, node.id, inspTimeId, records);
        for (const Step3Row& row : table.rows)
            line(3, node.id, QString::number(row.memberId), u"W"_s, numberText(row.w));
        // A remark is written only beside rows, because checkRemarkKept would refuse it on import
        // if the table had none. The empty ROW is what marks the line as a remark.
        if (!table.rows.empty())
            line(3, node.id, {}, u"REMARK"_s, table.remark);
    }
    for (const DamElementData& node : nodesOf(4)) {
        std::vector<TCmxpSctnEvalResult> records;
        const Step4Table table = loadStep4(db, node.id, inspTimeId, records);
        for (const Step4Row& row : table.rows)
            line(4, node.id, QString::number(row.complexMemberId), u"S"_s, numberText(row.length));
        if (!table.rows.empty())
            line(4, node.id, {}, u"REMARK"_s, table.conditionRemark);
        // Items are keyed by name, not by identifier, and only the grade is exported; the score is
        // not in the file.
        for (const StabilityRow& item : table.items)
            line(4, node.id, StabilityPrefix + item.name, u"GRADE"_s, item.grade);
        if (!table.items.empty())
            line(4, node.id, StabilityPrefix, u"REMARK"_s, table.stabilityRemark);
    }
    for (const DamElementData& node : nodesOf(5)) {
        const Step5Table table = loadStep5(db, node.id, inspTimeId);
        for (const Step5Row& row : table.rows) {
            // The same test as in storeStep5, so that a row exported by name is also looked up by
            // name on import.
            if (row.manual == 1) {
                manualLines(5, node.id, row);
                continue;
            }
            line(5, node.id, QString::number(row.facilityId), u"A"_s, numberText(row.a));
            line(5, node.id, QString::number(row.facilityId), u"W"_s, numberText(row.w));
        }
        if (!table.rows.empty())
            line(5, node.id, {}, u"REMARK"_s, table.remark);
    }
    const Step6Table six = loadStep6(db, facilityId, inspTimeId);
    for (const Step6Row& row : six.rows) {
        // Rows without a complex facility have no identifier to write and go out by name. The test
        // for an empty optional comes first, which lets the code below dereference it.
        if (!row.complexFacilityId || *row.complexFacilityId == -1) {
            manualLines(6, facilityId, row);
            continue;
        }
        const QString id = QString::number(*row.complexFacilityId);
        line(6, facilityId, id, u"A"_s, numberText(row.a));
        line(6, facilityId, id, u"W"_s, numberText(row.w));
    }
    if (!six.rows.empty())
        line(6, facilityId, {}, u"REMARK"_s, six.remark);
    return csv;
}

int runInputs(const CliOptions& options)
{
    const bool importing = options.action == u"import"_s;
    const QString fileOption = importing ? u"file"_s : u"out"_s;
    const QString otherOption = importing ? u"out"_s : u"file"_s;
    int facility = -1;
    int insp = -1;
    // The file option of the other action is refused rather than ignored: import needs --file and
    // rejects --out, export the reverse.
    if (!options.intValue(u"facility"_s, facility) || !options.intValue(u"insp"_s, insp) ||
        options.value(fileOption).isEmpty() || options.has(otherOption)) {
        err() << u"inputs %1 needs --facility and --insp as numbers and --%2 FILE.csv"_s.arg(
                     options.action, fileOption)
              << Qt::endl;
        return Refused;
    }
    const QString path = options.value(fileOption);
    TMdbDataModule module;
    if (importing) {
        // A file that cannot be read is refused before the database is opened.
        InputsImport inputs(facility, insp, path);
        if (const int refused = inputs.read())
            return refused;
        if (const int refused = openInspection(options, module, facility, insp))
            return refused;
        // Nothing is stored unless this check returns zero; its exit code is passed on as it is.
        if (const int damaged = checkIntact(module))
            return damaged;
        try {
            return inputs.store(module.sharedConnection());
        } catch (const DbError& e) {
            return reportDatabaseError(e);
        }
    }

    // The same opening as every command that writes a file, so that the
    // output is checked as theirs is.
    InspectionOutput request;
    if (const int refused = openInspectionOutput(options, u"FILE.csv"_s, module, request))
        return refused;
    QString csv;
    try {
        // The CSV is built in full before the file is written, so a database error here leaves the
        // output path untouched.
        csv = exportInputs(module.sharedConnection(), facility, insp);
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
    const QByteArray bytes = csv.toUtf8();
    QString error;
    // A short write makes the callback return false, so a file with only part of the bytes is not
    // reported as written.
    if (!writeFileAtomically(path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); },
                             &error)) {
        err() << u"파일을 쓸 수 없습니다: %1 (%2)"_s.arg(path, error) << Qt::endl;
        return Error;
    }
    out() << QFileInfo(path).absoluteFilePath() << Qt::endl;
    return Done;
}

} // namespace

void addInputsCommand(std::vector<Command>& list)
{
    // The third list holds the two actions. runInputs compares only with import and handles the
    // other as export, so a further action would need its own branch there.
    list.push_back(
        {u"inputs"_s,
         u"inputs export --facility F --insp T --out FILE.csv [--db PATH | --server]\n"
         "         import --facility F --insp T --file FILE.csv [--db PATH | --server]"_s,
         u"writes what is entered on the pages of steps 3 to 6 (W, S, stability grades, A, W, "
         "rows entered by hand, remarks) as CSV, or stores such a file through the pages' saves"_s,
         {{u"db"_s, u"facility"_s, u"insp"_s, u"out"_s, u"file"_s},
          {u"server"_s},
          {u"export"_s, u"import"_s}},
         runInputs});
}

} // namespace tavo::cli
