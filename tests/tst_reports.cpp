/*
 * Prints evaluation reports to PDF, reads the files back with pdftotext and compares lines and
 * word positions with what the database and the evaluation pages hold. The usual path runs from
 * pageRequest() through prepareReports() and writeReportPdf() to pdfPages() or pdfWords(), whose
 * text linesOf() and countMatches() then search. The tests share the scratch database, the
 * sample's identifiers and the current inspection time; init() sets these up anew before each test
 * run, so a test may change rows or drop a table without touching the next one. Other tests go
 * through the evaluation form, its print preview and the command line, and hold their results
 * against the same requests and prints.
 */
#include "common/FacilityTreeWidget.h"
#include "common/Fonts.h"
#include "db/SqlStatement.h"
#include "evaluation/ConditionHistory.h"
#include "evaluation/DecidingRow.h"
#include "evaluation/EvalManageForm.h"
#include "evaluation/Step1Table.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"
#include "evaluation/Workspace.h"
#include "reports/PrintPreviewUi.h"
#include "reports/ReportDispatch.h"
#include "support/Fixtures.h"
#include "support/PdfText.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using tavo::SqlStatement;
using tavo::test::pdfPages;

namespace {

// The words of a PDF file with their page (from 0), their horizontal
// extent and their top in millimetres from the left and top edges of the paper.
struct PdfWord
{
    int page = 0;
    QString text;
    double left = 0;
    double right = 0;
    // Vertical positions grow downwards, so bottom minus top is the height of the word's box.
    // headerSlotsStayReadable() uses that height as its measure of the font size.
    double top = 0;
    double bottom = 0;
};
// Runs pdftotext with -bbox, which writes one page element per page and one word element per word
// with its box in points, and picks both out with a single expression. A failed run gives an empty
// list, so callers check for words before they look at positions. Word texts are taken as they
// stand in the HTML, so texts to be found here should have no characters that HTML writes as
// entities, such as an ampersand.
QList<PdfWord> pdfWords(const QString& path)
{
    QProcess process;
    // The final "-" sends the result to standard output, so no second file has to be named and
    // read.
    process.start(u"pdftotext"_s, {u"-bbox"_s, path, u"-"_s});
    // waitForFinished() also returns false when the program could not be started or is still
    // running after 60 seconds.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    // The two alternatives are matched in document order, which is what ties a word to its page: a
    // page match has no captures, a word match has five.
    static const QRegularExpression re(
        uR"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    // A point is 1/72 inch and an inch 25.4 mm, so a word starting at 72 points lies 25.4 mm from
    // the edge.
    constexpr double mmPerPoint = 25.4 / 72;
    QList<PdfWord> words;
    // Starts one below the first page because the page element comes before its words and raises
    // the number to 0.
    int page = -1;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(u"<page"_s)) {
            ++page;
            continue;
        }
        // The captures come as xMin, yMin, xMax, yMax, while the struct holds left, right, top,
        // bottom; hence the order 1, 3, 2, 4.
        words.append({page, m.captured(5), m.captured(1).toDouble() * mmPerPoint,
                      m.captured(3).toDouble() * mmPerPoint, m.captured(2).toDouble() * mmPerPoint,
                      m.captured(4).toDouble() * mmPerPoint});
    }
    return words;
}

// Pages are joined with a line feed before splitting, so the last line of one page and the first
// of the next stay separate lines.
QStringList linesOf(const QStringList& pages)
{
    return pages.join(u'\n').split(u'\n');
}

// Counts the lines that match the pattern from start to end, so a row with an extra or missing
// column does not count. The pattern is a regular expression: callers escape literal brackets, as
// in the sum row, and put alternatives in a group, because a bare "|" would separate the two
// anchors.
int countMatches(const QStringList& lines, const QString& pattern)
{
    const QRegularExpression re(u'^' + pattern + u'$');
    int n = 0;
    for (const QString& line : lines)
        n += re.match(line).hasMatch() ? 1 : 0;
    return n;
}

// Per layout, what identifies its pages and what every page must repeat.
struct LayoutCheck
{
    QString title;
    QStringList everyPage; // header block, headings and, where repeated, the footer
    // Empty for a layout without such a line. An empty text is contained in any page, so tests
    // that merely add it to their expected texts need no special case.
    QString lastPageOnly;  // printed once, after the last row
};

} // namespace

// Qt Test calls each private slot once per engine and once per row of its _data function, with
// init() before and cleanup() after each run. The helpers above the slots read the members, so
// they work only between those two calls.
class TestReports : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    // Identifiers of the sample rows, filled by init(). The helpers use the first entry of each
    // list, so the tests work on one branch of the tree from facility down to member.
    tavo::test::SampleFacility m_f;
    // The inspection time that pageRequest() and insertRows() work on. A test may move it to the
    // sample's second time, since init() puts it back to the first.
    int m_insp = -1;
    QTemporaryDir m_dir;
    // Counts up over the whole run and is not reset by init(), because the directory is shared by
    // all tests: a new name each time keeps a test from reading an earlier test's PDF.
    int m_files = 0;

    // Valid only while the scratch database exists, that is after init() has created it and before
    // cleanup() drops it.
    QSqlDatabase db() const { return m_scratch->db(); }

    // Builds the tree node of a level by hand from the sample's identifiers. The names have to
    // equal the stored ones, because workspaceHandsOverThePageAsShown() compares the resulting
    // request with the one taken from the form's real tree. Levels not named in the switch give
    // the first individual member.
    DamElementData node(int level) const
    {
        DamElementData d;
        d.level = level;
        switch (level) {
        case Level::Facility:
            d.id = m_f.facilityId;
            d.name = u"시험댐"_s;
            break;
        case Level::ComplexFacility:
            d.id = m_f.complexFacilities.at(0);
            d.name = u"본댐"_s;
            break;
        case Level::IndividualFacility:
            d.id = m_f.individualFacilities.at(0);
            d.name = u"콘크리트댐"_s;
            break;
        case Level::ComplexMember:
            d.id = m_f.complexMembers.at(0);
            d.name = u"댐체"_s;
            break;
        default:
            d.id = m_f.individualMembers.at(0);
            d.name = u"상류면"_s;
        }
        return d;
    }

    // "{m0}", "{m1}", "{s0}", "{i0}", "{c0}" and "{f}" become the sample's identifiers.
    QString expand(QString text) const
    {
        // The text is a copy, so the chained replacements leave the caller's string alone. In a
        // row pattern this must happen before the pattern is compiled, since braces have a meaning
        // in regular expressions.
        return text.replace(u"{m0}"_s, QString::number(m_f.individualMembers.at(0)))
            .replace(u"{m1}"_s, QString::number(m_f.individualMembers.at(1)))
            .replace(u"{s0}"_s, QString::number(m_f.complexMembers.at(0)))
            .replace(u"{i0}"_s, QString::number(m_f.individualFacilities.at(0)))
            .replace(u"{c0}"_s, QString::number(m_f.complexFacilities.at(0)))
            .replace(u"{f}"_s, QString::number(m_f.facilityId));
    }

    // Computes the request from the database alone, with no form open, for the node of the level
    // and the current m_insp. It is returned by value, so a test can replace a single header text,
    // the row count or the inspection time and leave the rest as a real page would have it.
    tavo::ReportRequest pageRequest(int level, int tab = 0) const
    {
        return tavo::loadedPageRequest(db(), m_f.facilityId, m_insp, node(level), tab,
                                       tavo::loadGradeFactors(db(), m_f.facilityId),
                                       tavo::recountStepStatus(db(), m_f.facilityId, m_insp));
    }

    // Writes the reports to a new PDF and returns the text of its pages. An empty list stands for
    // any failure, so callers compare the number of pages or check for emptiness before searching
    // the text.
    QStringList print(const std::vector<tavo::Report*>& reports)
    {
        const QString path = m_dir.filePath(u"report%1.pdf"_s.arg(++m_files));
        int pages = 0;
        if (!tavo::writeReportPdf(reports, path, &pages))
            return {};
        const QStringList read = pdfPages(path);
        // The number of pages the writer reports must agree with the number found in the file. If
        // it does not, nothing is returned and the caller fails at once instead of judging a
        // partial print.
        return read.size() == pages ? read : QStringList{};
    }

    // The words of the printed reports (see pdfWords()).
    QList<PdfWord> printWords(const std::vector<tavo::Report*>& reports)
    {
        const QString path = m_dir.filePath(u"report%1.pdf"_s.arg(++m_files));
        return tavo::writeReportPdf(reports, path) ? pdfWords(path) : QList<PdfWord>{};
    }

    // Goes the full way from the database to page texts for one node, so every call reads what is
    // stored at that moment. For the individual facility the result holds the step-4 table and the
    // stability table, whatever tests want to see of the two.
    QStringList print(int level, int tab = 0)
    {
        // Kept in a named variable so that the prepared reports live as long as the pointers that
        // list() hands out are in use.
        const tavo::PreparedReports prepared = tavo::prepareReports(db(), pageRequest(level, tab));
        return print(prepared.list());
    }

    // Runs one statement on the scratch database. Names are given with their colon, as they stand
    // in the SQL, and one name may occur there more than once.
    void exec(const QString& text, const QList<std::pair<QString, QVariant>>& values = {})
    {
        SqlStatement statement(db(), text);
        // The type held by the QVariant picks the bind call, so an int or double reaches the
        // database as a number. Anything else goes in as text, which includes bool and qsizetype;
        // convert those to int first.
        for (const auto& [name, value] : values) {
            if (value.typeId() == QMetaType::Int)
                statement.bind(name, value.toInt());
            else if (value.typeId() == QMetaType::Double)
                statement.bind(name, value.toDouble());
            else
                statement.bind(name, value.toString());
        }
        statement.exec();
    }

    // Rows named 항목01.. in the table the layout of level (and tab) prints.
    void insertRows(int level, int tab, int count)
    {
        const int t = m_insp;
        // A count of 0 inserts nothing, which lets pagesAreNumbered() call this for its one-page
        // rows too.
        for (int i = 1; i <= count; ++i) {
            // The number is padded to two digits: row 7 is 항목07, row 90 is 항목90. The tests build
            // the names they look for with the same format, so both places have to change
            // together.
            const QString name = u"항목%1"_s.arg(i, 2, 10, QChar(u'0'));
            // New elements get identifiers from 1001 up, so 90 rows take 1001 to 1090.
            // stepThreePrintsInThePagesOrder() uses the same range for its own members and so does
            // not call this helper.
            const int id = 1000 + i;
            switch (level) {
            case Level::IndividualMember:
                // The step-1 page lists defects rather than evaluation rows, and no case here
                // fills it.
                Q_ASSERT(tab == 1);
                // The stored product fits its factors, as in E1 = M * F: 4.0 x 1.1 = 4.4. Only the
                // name and the sort order differ between rows.
                exec(
                    u"INSERT INTO DAM_EVAL_DEFECT (INDV_SECTION_ID, INSP_TIME_ID, DEFECT_TYPE_NAME, EVAL_TYPE, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, EVAL_CAL_VALUE, TABLE_NO, MANUAL_FLAG, SORT_ORDER) VALUES (:M, :T, :N, '일반손상', 'b', 4.0, 1.1, 4.4, '', 0, :O)"_s,
                    {{u":M"_s, m_f.individualMembers.at(0)},
                     {u":T"_s, t},
                     {u":N"_s, name},
                     {u":O"_s, i}});
                break;
            case Level::ComplexMember:
                // The member row is stored before its evaluation because it carries the name and
                // the link to the complex member; the evaluation row refers to it by identifier
                // only.
                exec(
                    u"INSERT INTO DAM_INDV_SECTION (INDV_SECTION_ID, FCLT_ID, CMPX_SECTION_ID, INDV_SECTION_NAME, INDV_SECTION_INDEX, DRAWING_FILE) VALUES (:ID, :F, :S, :N, :ID, '')"_s,
                    {{u":ID"_s, id},
                     {u":F"_s, m_f.facilityId},
                     {u":S"_s, m_f.complexMembers.at(0)},
                     {u":N"_s, name}});
                // With A 2.0 and W 1.0 the stored products are A * W = 2.0 and E2 * A * W = 4.0 x
                // 2.0 = 8.0.
                exec(
                    u"INSERT INTO DAM_EVAL_INDV_SECTION (INDV_SECTION_ID, INSP_TIME_ID, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, EVAL_CAL_VALUE, EVAL_CAL_VALUE2, TABLE_NO, REMARK) VALUES (:ID, :T, 'B', 4.0, 2.0, 1.0, 2.0, 8.0, '', '')"_s,
                    {{u":ID"_s, id}, {u":T"_s, t}});
                break;
            case Level::IndividualFacility:
                if (tab == 0) {
                    // Step 4 needs the complex member for the name and an evaluation for the
                    // figures, here E3 * S = 4.0 x 10.0 = 40.0.
                    exec(
                        u"INSERT INTO DAM_CMPX_SECTION (CMPX_SECTION_ID, FCLT_ID, INDV_FCLT_ID, CMPX_SECTION_NAME, CMPX_SECTION_INDEX) VALUES (:ID, :F, :P, :N, :ID)"_s,
                        {{u":ID"_s, id},
                         {u":F"_s, m_f.facilityId},
                         {u":P"_s, m_f.individualFacilities.at(0)},
                         {u":N"_s, name}});
                    exec(
                        u"INSERT INTO DAM_EVAL_CMPX_SECTION (CMPX_SECTION_ID, INSP_TIME_ID, EVAL_GRADE, EVAL_INDEX, CMPX_SECTION_LENGTH, EVAL_CAL_VALUE, TABLE_NO, REMARK) VALUES (:ID, :T, 'B', 4.0, 10.0, 40.0, '', '')"_s,
                        {{u":ID"_s, id}, {u":T"_s, t}});
                } else {
                    // A stability item has no element of its own: it is known by the facility, the
                    // inspection time and its name, so one insert is enough and the identifier
                    // above is not used.
                    exec(
                        u"INSERT INTO DAM_EVAL_STBT_ITEMS (INDV_FCLT_ID, INSP_TIME_ID, STBT_EVAL_ITEM_NAME, EVAL_GRADE, EVAL_INDEX, REMARK) VALUES (:I, :T, :N, 'C', 3.0, '')"_s,
                        {{u":I"_s, m_f.individualFacilities.at(0)}, {u":T"_s, t}, {u":N"_s, name}});
                }
                break;
            case Level::ComplexFacility:
                exec(
                    u"INSERT INTO DAM_INDV_FCLT (INDV_FCLT_ID, FCLT_ID, CMPX_FCLT_ID, INDV_FCLT_NAME, INDV_FCLT_INDEX, MANUAL_FLAG) VALUES (:ID, :F, :C, :N, :ID, 0)"_s,
                    {{u":ID"_s, id},
                     {u":F"_s, m_f.facilityId},
                     {u":C"_s, m_f.complexFacilities.at(0)},
                     {u":N"_s, name}});
                // A and W are both 1.0, so A * W is 1.0 and Ec * A * W equals the index, 4.0.
                exec(
                    u"INSERT INTO DAM_EVAL_INDV_FCLT (INDV_FCLT_ID, INSP_TIME_ID, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, ADJUST_VALUE, CAL_VALUE, TABLE_NO, REMARK, MANUAL_FLAG) VALUES (:ID, :T, 'B', 4.0, 1.0, 1.0, 1.0, 4.0, '', '', 0)"_s,
                    {{u":ID"_s, id}, {u":T"_s, t}});
                break;
            case Level::Facility:
                // These rows belong to no element of the tree: the identifier is -1 for all of
                // them, the manual flag is set and the name is stored in the row itself. What
                // tells them apart is the name and the sort order, which runs from 11 up.
                exec(
                    u"INSERT INTO DAM_EVAL_CMPX_FCLT (FCLT_ID, CMPX_FCLT_ID, INSP_TIME_ID, CMPX_FCLT_NAME, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, ADJUST_VALUE, CAL_VALUE, REMARK, MANUAL_FLAG, SORT_ORDER, TABLE_NO) VALUES (:F, -1, :T, :N, 'B', 4.0, 1.0, 1.0, 1.0, 4.0, '', 1, :O, '')"_s,
                    {{u":F"_s, m_f.facilityId}, {u":T"_s, t}, {u":N"_s, name}, {u":O"_s, 10 + i}});
                break;
            }
        }
    }

    // The texts a layout prints whatever its data: they stop short of the values, so the same list
    // serves a filled table, an empty one and one that runs over several pages. Blanks are placed
    // as pdftotext reads them, which is why a whole row of column headings can be one text. A
    // change of wording in a layout has to be repeated here.
    static LayoutCheck layoutCheck(int level, int tab)
    {
        switch (level) {
        case Level::IndividualMember:
            // Steps 1 and 2 belong to the same tree level and differ only by the tab: 0 is the
            // defect list, 1 the evaluation table.
            if (tab == 0)
                return {u"[부재(부위)별 손상상태 평가표 : 1단계 평가표]"_s,
                        {u"부위(망번호) / 개별부재 복합부재 / 개별시설물 표번호"_s,
                         u"조 사 결 과 표"_s,
                         u"번호 손상(결함)종류 손상(결함)내용 단 위 크 기 평가등급"_s,
                         u"조사일자 :"_s, u"조사자 :"_s},
                        {}};
            return {u"개별부재 상태평가표"_s,
                    {u"개별부재명"_s, u"1단계 표번호"_s, u"평가항목 평가유형 평가등급"_s,
                     u"E1 = M * F"_s,
                     u"1. 개별부재 상태평가지수 (E2) = 상태평가지수 (E1) 중 최소값 ="_s,
                     u"2. 개별부재 상태평가등급 ="_s},
                    {}};
        case Level::ComplexMember:
            return {u"복합부재 상태평가표"_s,
                    {u"복합부재명"_s, u"개별시설명"_s, u"2단계 표번호"_s, u"개별부재명"_s,
                     u"E2 * A * W"_s, u"<평가자 의견>"_s,
                     u"1. 복합부재 평가지수 (E3) = SUM(E2 * A * W) / SUM(A * W) ="_s,
                     u"2. 복합부재 상태평가등급 ="_s},
                    {}};
        case Level::IndividualFacility:
            // The two halves of the composite print: tab 0 gives the step-4 table, whose result
            // line stands after the last row only, and tab 1 the stability table, which repeats
            // its result lines on every page.
            if (tab == 0)
                return {u"개별시설 종합평가표"_s,
                        {u"개별시설명"_s, u"3단계 표번호"_s, u"복합부재명"_s, u"길이 (m)"_s,
                         u"E3 * S"_s},
                        u"6. 개별시설 상태평가 등급 ="_s};
            return {u"안 전 성 평 가"_s,
                    {u"평가항목 평가등급 평가점수"_s, u"<평가자 의견>"_s,
                     u"1. 안전성평가 수행항목수(N)에 따라 Es 수식 선택"_s,
                     u"3. 개별시설 안전성평가등급 ="_s, u"종 합 평 가"_s,
                     u"2. 개별시설 종합평가등급 ="_s},
                    {}};
        case Level::ComplexFacility:
            return {u"복합시설 종합평가표"_s,
                    {u"복합시설명"_s, u"4단계 표번호"_s, u"개별시설명 종합평가등급"_s,
                     u"Ec * A * W"_s, u"<평가자 의견>"_s,
                     u"1. 복합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) ="_s,
                     u"2. 복합시설 종합평가등급 ="_s},
                    {}};
        // Stands for the facility itself, the top level with the step-6 table.
        default:
            return {u"통합시설 종합평가표"_s,
                    {u"통합시설명"_s, u"5단계 표번호"_s, u"복합시설명 종합평가등급"_s,
                     u"Ec * A * W"_s, u"<평가자 의견>"_s,
                     u"1. 통합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) ="_s,
                     u"2. 통합시설 종합평가등급 ="_s},
                    {}};
        }
    }

private slots:
    // Fills the global data table, whose "engine" column makes every test run once for each
    // database engine.
    void initTestCase_data() { tavo::test::addEngineData(); }
    // Runs once before all tests. A failure here stops the whole run, so a missing tool shows up
    // as one clear message instead of empty prints in every test.
    void initTestCase()
    {
        // Done before the first report is laid out, because the font decides the widths, line
        // breaks and positions that later tests measure.
        tavo::installKoreanFontSubstitutes();
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(),
                 "pdftotext (poppler-utils) is needed to read the reports back");
    }
    void init()
    {
        // The engine comes from the global table, not from the test's own rows, so init() can
        // fetch it for every test alike.
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
        m_f = tavo::test::insertSampleFacility(db());
        m_insp = m_f.inspectionTimes.at(0);
        const int m0 = m_f.individualMembers.at(0);
        // Built-in defect types 0 and 1, and more defects on the first member.
        exec(
            u"INSERT INTO DEFECT_TYPE (DEFECT_TYPE_ID, DEFECT_TYPE_NAME, DEFECT_TYPE_UNIT, DEFECT_EVAL_TYPE) VALUES (0, '기타', 'EA', ''), (1, '도면', 'EA', '')"_s);
        // With the sample's own defect the first member has four, of which the list may show
        // three: the one of type 1 must not appear, although its degree e is the worst. The texts
        // differ so that each row can be recognised, and the fractions 2.5 and 0.3 show how sizes
        // print. The defect ending in 30 is the one the long-text tests overwrite.
        const QList<std::tuple<QString, int, double, double, QString, QString>> defects = {
            {u"T00000000000000010"_s, 1, 9.0, 9.0, u"도면 표시"_s, u"e"_s},
            {u"T00000000000000020"_s, 0, 1.0, 2.0, u"기타 손상"_s, u"b"_s},
            {u"T00000000000000030"_s, 7, 2.5, 0.3, u"사선 균열"_s, u"d"_s},
        };
        for (const auto& [id, type, width, height, desc, degree] : defects) {
            // The member's identifier goes into DRAWING_ID, which is how a defect belongs to a
            // member here. FIXED_COMPLETE 'N' leaves it unrepaired, and
            // stepOneListsCarriedOverDefects() relies on that to see it in the second inspection
            // time.
            exec(
                u"INSERT INTO DEFECT_LIST (DEFECT_ID, DEFECT_TYPE_ID, DEFECT_INDEX, INSP_TIME_ID, DRAWING_ID, DEFECT_WIDTH, DEFECT_HEIGHT, DEFECT_DESC, INPUT_DATE, EVAL_DEGREE, FIXED_COMPLETE) VALUES (:ID, :TY, 0, :T, :M, :W, :H, :D, 'm', :E, 'N')"_s,
                {{u":ID"_s, id},
                 {u":TY"_s, type},
                 {u":T"_s, m_insp},
                 {u":M"_s, m0},
                 {u":W"_s, width},
                 {u":H"_s, height},
                 {u":D"_s, desc},
                 {u":E"_s, degree}});
        }
        // The updates have no WHERE clause, so it does not matter which row of a table the page
        // takes its remark from. Each table gets a different text, so a layout that reads another
        // step's remark fails.
        exec(u"UPDATE DAM_EVAL_INDV_SECTION SET REMARK = '보수 필요'"_s);
        exec(u"UPDATE DAM_EVAL_CMPX_SECTION SET REMARK = '댐체 양호'"_s);
        exec(u"UPDATE DAM_EVAL_INDV_FCLT SET REMARK = '본댐 의견'"_s);
        exec(u"UPDATE DAM_EVAL_CMPX_FCLT SET REMARK = '전체 의견'"_s);
    }
    // Runs after a failed test too, so a half-changed database is never handed on.
    void cleanup() { m_scratch.reset(); }

    // Title, header block with the page's texts, one line per stored row, the
    // sums and the result lines.
    void everyLayoutPrintsItsTable_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tab");
        // Plain texts looked for anywhere in the print; tokens such as {m0} are replaced by
        // expand() first.
        QTest::addColumn<QStringList>("texts");
        // Regular expressions for whole lines, each of which must match exactly once, so brackets
        // of a sum row are escaped here.
        QTest::addColumn<QStringList>("rows");

        // The row number is left open as \d because stepOneNumbersEveryGeneration() checks the
        // counting. The blanks around the "x" of the second row are optional, since pdftotext may
        // read them or not.
        QTest::newRow("step 1") << int(Level::IndividualMember) << 0
                                << QStringList{u"상류면 댐체 / 콘크리트댐 1-상류면-{m0}"_s}
                                << QStringList{u"\\d 균열 수평 균열 m 0.3 x 1.5 c"_s,
                                               u"\\d 기타 기타 손상 m 1 ?x ?2 b"_s,
                                               u"\\d 균열 사선 균열 m 2.5 x 0.3 d"_s};
        // One row only, so its E1 of 3 x 1.3 = 3.9 is the smallest value as well and becomes E2,
        // which gives grade B.
        QTest::newRow("step 2") << int(Level::IndividualMember) << 1
                                << QStringList{u"개별부재명 상류면 / 댐체"_s, u"2-상류면-{m0}"_s,
                                               u"1단계 표번호 1-상류면-{m0}"_s,
                                               u"중 최소값 = 3.9"_s,
                                               u"2. 개별부재 상태평가등급 = B 등급"_s}
                                << QStringList{u"균열 일반손상 c 3 1.3 3.9"_s};
        // The rows and sums are what is stored; the results are what the page shows.
        QTest::newRow("step 3") << int(Level::ComplexMember) << 0
                                << QStringList{u"복합부재명 댐체 개별시설명 콘크리트댐"_s,
                                               u"3-댐체-{s0}"_s,
                                               u"2단계 표번호 2-상류면-{m0} / 2-하류면-{m1}"_s,
                                               u"<평가자 의견> 보수 필요"_s,
                                               u"SUM(A * W) = 1170 / 300 3.90"_s,
                                               u"상태평가등급 = B 등급"_s}
                                << QStringList{u"상류면 C 3.9 1 50 50 195"_s,
                                               u"하류면 C 3.9 1 50 50 195"_s,
                                               u"합계 \\(SUM\\) 100 100 390"_s};
        // The figures follow from one row of 3.90 over 120.5: the product is 469.95, V2 is 469.95
        // / 602.5 = 0.78, and V1 is 0 because largest and smallest value are equal, so E4 stays
        // 3.90. The single stability item gives Es 4.00, and the smaller of both, 3.90, is the
        // final index.
        QTest::newRow("step 4 and stability")
            << int(Level::IndividualFacility) << 0
            << QStringList{u"개별시설명 콘크리트댐"_s,
                           u"4-콘크리트댐-{i0}"_s,
                           u"3단계 표번호 3-댐체-{s0}"_s,
                           u"<평가자 의견> 댐체 양호"_s,
                           u"최대값 (Max. Value) = 3.90"_s,
                           u"최소값 (Min. Value) = 3.90"_s,
                           u"3. V1 = 0.3 * (Max - Min) = 0.3 * (3.90 - 3.90) = 0.00"_s,
                           u"4. V2 = SUM(E3 * S) / (5 * SUM(S)) = 469.95 / (5 * 120.5) = 0.78"_s,
                           u"Min + V1 * V2 = 3.90 + (0.00 * 0.78) = 3.90"_s,
                           u"6. 개별시설 상태평가 등급 = B 등급"_s,
                           u"<평가자 의견> 안정"_s,
                           u"Es 수식 선택 1"_s,
                           u"Min = 4"_s,
                           u"Max = 4"_s,
                           u"안전성평가지수 (Es) = 4.00"_s,
                           u"3. 개별시설 안전성평가등급 = B 등급"_s,
                           u"Min (E4, Es) = 3.90"_s,
                           u"2. 개별시설 종합평가등급 = B 등급"_s}
            << QStringList{u"댐체 C 3.90 120.5 469.95"_s, u"합계 \\(SUM\\) 120.5 469.95"_s,
                           u"활동 B 4.00"_s};
        // Two rows of 3.9 x 1 x 100 = 390 add up to 780, and 780 / 200 gives 3.90. The second
        // facility is a hand-entered row and must print like any other.
        QTest::newRow("step 5") << int(Level::ComplexFacility) << 0
                                << QStringList{u"복합시설명 본댐"_s,
                                               u"5-본댐-{c0}"_s,
                                               u"4단계 표번호 4-콘크리트댐-{i0} /"_s,
                                               u"<평가자 의견> 본댐 의견"_s,
                                               u"SUM(A * W) = 780 / 200 3.90"_s,
                                               u"종합평가등급 = B 등급"_s}
                                << QStringList{u"콘크리트댐 B 3.9 1 100 100 390"_s,
                                               u"수동시설1 B 3.9 1 100 100 390"_s,
                                               u"합계 \\(SUM\\) 200 200 780"_s};
        // Three rows of 390 add up to 1170 over 300, again 3.90. The last of them is entered by
        // hand and has no element in the tree.
        QTest::newRow("step 6") << int(Level::Facility) << 0
                                << QStringList{u"통합시설명 시험댐"_s, u"6-시험댐-{f}"_s,
                                               u"5단계 표번호 5-본댐-{c0} / 5-부대시설-"_s,
                                               u"<평가자 의견> 전체 의견"_s,
                                               u"SUM(A * W) = 1170 / 300 3.90"_s}
                                << QStringList{u"본댐 B 3.9 1 100 100 390"_s,
                                               u"부대시설 B 3.9 1 100 100 390"_s,
                                               u"수동 복합시설 B 3.9 1 100 100 390"_s,
                                               u"합계 \\(SUM\\) 300 300 1170"_s};
    }
    void everyLayoutPrintsItsTable()
    {
        QFETCH(int, level);
        QFETCH(int, tab);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, rows);
        const QStringList pages = print(level, tab);
        // The individual facility prints the step-4 table and the stability table, each on a page
        // of its own; the other levels fit on one.
        QCOMPARE(pages.size(), level == Level::IndividualFacility ? 2 : 1);
        const QString all = pages.join(u'\n');
        const QStringList lines = linesOf(pages);
        QStringList expected = layoutCheck(level, tab).everyPage;
        expected << layoutCheck(level, tab).title << layoutCheck(level, tab).lastPageOnly;
        // A print of the individual facility holds both tables, so the stability layout's texts
        // are expected as well.
        if (level == Level::IndividualFacility)
            expected << layoutCheck(level, 1).title << layoutCheck(level, 1).everyPage;
        for (const QString& text : expected + texts)
            QVERIFY2(all.contains(expand(text)), qPrintable(expand(text) + u"\n\n"_s + all));
        // The row that decides the table's result carries "▶" before its name.
        for (const QString& row : rows) {
            // Demanding exactly one match catches a row that is printed twice as well as one that
            // is missing.
            QVERIFY2(countMatches(lines, u"(▶ )?"_s + expand(row)) == 1,
                     qPrintable(row + u"\n\n"_s + all));
        }
        // Both tables of the composite mark their own deciding row, which makes two. The defect
        // list of step 1 has no result to decide and so no mark; every other layout has one.
        const int marked = level == Level::IndividualFacility ? 2
                           : level == Level::IndividualMember && tab == 0 ? 0 // a plain list
                                                                          : 1;
        QCOMPARE(countMatches(lines, u"▶ .*"_s), marked);
    }

    // Title, header block, sums and footer with an empty table.
    void anEmptyQueryStillPrintsTheFrame_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tab");
        // The sum row as a complete line, not a pattern. Steps 1 and 2 have no sum row and leave
        // it empty.
        QTest::addColumn<QString>("sums");
        QTest::newRow("step 1") << int(Level::IndividualMember) << 0 << QString();
        QTest::newRow("step 2") << int(Level::IndividualMember) << 1 << QString();
        QTest::newRow("step 3") << int(Level::ComplexMember) << 0 << u"합계 (SUM) 0 0 0"_s;
        QTest::newRow("step 4 and stability")
            << int(Level::IndividualFacility) << 0 << u"합계 (SUM) 0 0.00"_s;
        QTest::newRow("step 5") << int(Level::ComplexFacility) << 0 << u"합계 (SUM) 0 0 0"_s;
        QTest::newRow("step 6") << int(Level::Facility) << 0 << u"합계 (SUM) 0 0 0"_s;
    }
    void anEmptyQueryStillPrintsTheFrame()
    {
        QFETCH(int, level);
        QFETCH(int, tab);
        QFETCH(QString, sums);
        // The page shows rows that the database does not hold for this time,
        // which comes before every stored one, so nothing is carried over.
        tavo::ReportRequest request = pageRequest(level, tab);
        // Changed only after the request was built: its row count and header texts still belong to
        // the real inspection time, so prepareReports() does not refuse the print for an empty
        // grid, while the layout queries find no rows.
        request.inspTimeId = -1;
        const tavo::PreparedReports prepared = tavo::prepareReports(db(), request);
        const QStringList pages = print(prepared.list());
        QCOMPARE(pages.size(), level == Level::IndividualFacility ? 2 : 1);
        const QString all = pages.join(u'\n');
        QStringList expected = layoutCheck(level, tab).everyPage;
        expected << layoutCheck(level, tab).title << layoutCheck(level, tab).lastPageOnly
                 << request.texts.tableNo;
        if (level == Level::IndividualFacility)
            expected << layoutCheck(level, 1).title << layoutCheck(level, 1).everyPage;
        for (const QString& text : expected)
            QVERIFY2(all.contains(text), qPrintable(text + u"\n\n"_s + all));
        // contains() on the list compares whole lines. Where sums is empty, the check therefore
        // says that no blank line was read from the print.
        QCOMPARE(linesOf(pages).contains(sums), !sums.isEmpty());
        // The composite has a sum row in its step-4 table only, so one is the right number for two
        // pages as well.
        QCOMPARE(all.count(u"합계 (SUM)"_s), sums.isEmpty() ? 0 : 1);
        // Pieces of the rows stored for the real inspection time; finding any of them would mean
        // the query ignored the time in the request.
        for (const QString& stored :
             {u"균열"_s, u"상류면 C"_s, u"댐체 C"_s, u"활동"_s, u"본댐 B"_s})
            QVERIFY2(!all.contains(stored), qPrintable(all));
    }

    // Across page breaks: every row once, the header block and headings on
    // every page, the footer where it repeats.
    void longTablesRepeatHeaderAndFooter_data()
    {
        // Step 1 has no row here because insertRows() does not fill the defect list.
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tab");
        QTest::newRow("step 2") << int(Level::IndividualMember) << 1;
        QTest::newRow("step 3") << int(Level::ComplexMember) << 0;
        QTest::newRow("step 4") << int(Level::IndividualFacility) << 0;
        QTest::newRow("stability") << int(Level::IndividualFacility) << 1;
        QTest::newRow("step 5") << int(Level::ComplexFacility) << 0;
        QTest::newRow("step 6") << int(Level::Facility) << 0;
    }
    void longTablesRepeatHeaderAndFooter()
    {
        QFETCH(int, level);
        QFETCH(int, tab);
        // Enough for the three pages demanded below, and still within the two digits of the row
        // names.
        constexpr int rows = 90;
        insertRows(level, tab, rows);
        // An individual facility is always printed as a whole with tab 0 and cut apart below; only
        // for a member does the tab choose another table.
        QStringList pages = print(level, level == Level::IndividualMember ? tab : 0);
        // The composite: the stability report begins on the page of its title.
        const LayoutCheck check = layoutCheck(level, tab);
        if (level == Level::IndividualFacility) {
            qsizetype first = 0;
            // If the stability title is nowhere to be found, first ends at the number of pages,
            // the stability part becomes empty and the page count below fails.
            while (first < pages.size() && !pages.at(first).contains(layoutCheck(level, 1).title))
                ++first;
            pages = tab == 0 ? pages.mid(0, first) : pages.mid(first);
        }
        // Three pages give a first, a middle and a last one, so a text that repeats on the outer
        // pages only would be noticed.
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        for (int p = 0; p < pages.size(); ++p) {
            const QString& page = pages.at(p);
            // The stability title heads its first page only.
            if (level == Level::IndividualFacility && tab == 1)
                QCOMPARE(page.contains(check.title), p == 0);
            else
                QVERIFY2(page.contains(check.title), qPrintable(page));
            for (const QString& text : check.everyPage)
                QVERIFY2(page.contains(text), qPrintable(u"page %1: "_s.arg(p + 1) + text));
            // The comparison works both ways: the line must stand on the last page and must be
            // absent from all earlier ones.
            if (!check.lastPageOnly.isEmpty())
                QCOMPARE(page.contains(check.lastPageOnly), p == pages.size() - 1);
        }
        const QStringList lines = linesOf(pages);
        for (int i = 1; i <= rows; ++i) {
            const QString name = u"항목%1"_s.arg(i, 2, 10, QChar(u'0'));
            // The pattern takes any values after the name, since only the presence of each row
            // matters here; the count still spans all pages, so a row repeated after a page break
            // fails.
            QCOMPARE(countMatches(lines, u"(▶ )?"_s + name + u" .*"_s), 1);
        }
    }

    // Type 1 only is left out; rows count 1, 2, 3 in every generation.
    void stepOneNumbersEveryGeneration()
    {
        // Prepared once and printed twice from the same objects, so a row counter that is not set
        // back between prints would go on with 4, 5, 6 the second time.
        const tavo::PreparedReports prepared =
            tavo::prepareReports(db(), pageRequest(Level::IndividualMember));
        QCOMPARE(prepared.reports.size(), size_t(1));
        for (int generation = 0; generation < 2; ++generation) {
            const QStringList lines = linesOf(print(prepared.list()));
            QStringList numbers;
            for (const QString& line : lines) {
                // Every defect listed here has the unit m standing between blanks, which tells the
                // rows from headings and footer; the first field of such a line is its number.
                if (line.contains(u" m "_s))
                    numbers << line.section(u' ', 0, 0);
            }
            // The member has four defects in this inspection time. The one of type 1 is left out
            // and takes no number either, so there is no gap.
            QCOMPARE(numbers, (QStringList{u"1"_s, u"2"_s, u"3"_s}));
            QCOMPARE(countMatches(lines, u"\\d 균열 사선 균열 m 2\\.5 x 0\\.3 d"_s), 1);
            QVERIFY(!lines.join(u'\n').contains(u"도면 표시"_s));
        }
    }

    // The step-4 table first, the stability table after it, also with no
    // stability item stored.
    void compositePrintsStepFourThenStability_data()
    {
        QTest::addColumn<bool>("items");
        QTest::newRow("with items") << true;
        QTest::newRow("without items") << false;
    }
    void compositePrintsStepFourThenStability()
    {
        QFETCH(bool, items);
        // Clears the items of every facility, which leaves Es without a value; the table must
        // print all the same.
        if (!items)
            exec(u"DELETE FROM DAM_EVAL_STBT_ITEMS"_s);
        const QStringList pages = print(Level::IndividualFacility);
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages.at(0).contains(u"개별시설 종합평가표"_s));
        QVERIFY(pages.at(0).contains(u"6. 개별시설 상태평가 등급 = B 등급"_s));
        QVERIFY(!pages.at(0).contains(u"안 전 성 평 가"_s));
        const QString& stability = pages.at(1);
        QVERIFY(stability.contains(u"안 전 성 평 가"_s));
        // Compares with the flag, so the row has to appear when items are stored and must not when
        // they were deleted.
        QCOMPARE(stability.contains(u"활동 B 4.00"_s), items);
        QVERIFY(stability.contains(items ? u"안전성평가지수 (Es) = 4.00"_s
                                         : u"안전성평가지수 (Es) = N/A"_s));
        // Ec follows E4 alone when there is no stability index.
        QVERIFY(stability.contains(u"1. 개별시설 종합평가지수 (Ec) = Min (E4, Es) = 3.90"_s));
    }

    void refusalsAndOtherLevels_data()
    {
        QTest::addColumn<bool>("hasNode");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("gridRows");
        QTest::addColumn<QStringList>("messages");
        // The level is not used in this row, because the request carries no node at all.
        QTest::newRow("no current node")
            << false << 0 << 1 << QStringList{u"부재를 선택하십시오."_s};
        QTest::newRow("empty grid")
            << true << int(Level::ComplexMember) << 0 << QStringList{u"출력할 목록이 없습니다."_s};
        // Level 4 has no report. Unlike the two rows above it is turned down without a message, as
        // the empty list demands.
        QTest::newRow("another level") << true << 4 << 1 << QStringList{};
    }
    void refusalsAndOtherLevels()
    {
        QFETCH(bool, hasNode);
        QFETCH(int, level);
        QFETCH(int, gridRows);
        QFETCH(QStringList, messages);
        // Starts from a request that would print, so that the part changed below is the only
        // reason for the refusal.
        tavo::ReportRequest request = pageRequest(Level::ComplexMember);
        request.gridRows = gridRows;
        if (hasNode)
            request.node->level = level;
        else
            request.node.reset();
        // Created before the call so that it records what would be shown to the user; the list it
        // returns is empty when nothing was shown.
        tavo::test::ScriptedMessages shown;
        QVERIFY(tavo::prepareReports(db(), request).empty());
        QCOMPARE(shown.texts(), messages);
    }

    // The request is what the shown page displays, the same texts the command
    // line computes from the database.
    void workspaceHandsOverThePageAsShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("tab");
        QTest::newRow("step 1") << u"상류면"_s << 0;
        QTest::newRow("step 2") << u"상류면"_s << 1;
        QTest::newRow("step 3") << u"댐체"_s << 0;
        QTest::newRow("step 4") << u"콘크리트댐"_s << 0;
        QTest::newRow("step 5") << u"본댐"_s << 0;
        QTest::newRow("step 6") << u"시험댐"_s << 0;
    }
    void workspaceHandsOverThePageAsShown()
    {
        QFETCH(QString, name);
        QFETCH(int, tab);
        tavo::test::ScriptedMessages messages;
        TEvalManageForm form(db(), m_f.facilityId, nullptr);
        form.memberTabs()->setCurrentIndex(tab);
        // The recursive flag is needed because the plain search looks at top-level items only, and
        // all names but the facility's belong to deeper ones.
        const auto found = form.tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!found.isEmpty());
        form.tree()->setCurrentItem(found.first());
        const tavo::ReportRequest shown = tavo::workspaceReportRequest(form);
        // Without this check two requests for empty pages could agree and the comparison would
        // prove little.
        QVERIFY(shown.gridRows > 0);
        // The level is taken from the node the form handed over; node() then supplies the expected
        // identifier and name for it.
        QCOMPARE(shown, pageRequest(shown.node->level, tab));
        QVERIFY(messages.texts().isEmpty());
    }

    // "Print Report" opens the modal preview of the node's pages, or refuses.
    void printButtonShowsThePreview()
    {
        tavo::test::ScriptedMessages messages;
        TEvalManageForm form(db(), m_f.facilityId, nullptr);
        // -1 stands for "no preview seen", so an opened preview without pages can be told from one
        // that never opened.
        int previewPages = -1;
        bool readable = false; // maximised at the page's width
        // The click on the print button does not return while the preview is open, so the dialog
        // has to be looked at and closed from inside its own event loop. This function does both
        // when the timer calls it, and leaves what it saw in the two variables.
        const auto closePreview = [&previewPages, &readable] {
            // Gives null when no modal window is open or it is of another kind; the timer then
            // simply tries again.
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return false;
            if (auto* widget = dialog->findChild<QPrintPreviewWidget*>()) {
                // Page count and zoom are read before the dialog is rejected, because afterwards
                // it may no longer exist.
                previewPages = widget->pageCount();
                readable = dialog->isMaximized() &&
                           widget->zoomMode() == QPrintPreviewWidget::FitToWidth;
            }
            dialog->reject();
            return true;
        };
        QTimer poll;
        // The timer repeats every 20 ms for the whole test and thus serves each preview opened
        // below.
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] { closePreview(); });
        poll.start();
        // Closes whatever modal window is still open after ten seconds, also one the poll does not
        // recognise, so that click() returns and the checks can fail. With the poll timer as
        // context it is dropped when the test ends earlier.
        QTimer::singleShot(10000, &poll, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close(); // never leave a test waiting
        });

        // No node is selected yet, so the form must answer with the message alone.
        form.printButton()->click();
        QCOMPARE(messages.texts(), QStringList{u"부재를 선택하십시오."_s});
        QCOMPARE(previewPages, -1);

        form.tree()->setCurrentItem(
            form.tree()->findItems(u"콘크리트댐"_s, Qt::MatchExactly | Qt::MatchRecursive).first());
        form.printButton()->click();
        // One page for the step-4 table and one for the stability table.
        QCOMPARE(previewPages, 2);
        QVERIFY(readable);

        // A failing layout query ends the print with the database's error.
        previewPages = -1;
        // Only the second of the two layouts reads this table. The step-4 part could still be
        // printed, yet no preview may open.
        exec(u"DROP TABLE DAM_EVAL_STBT_ITEMS"_s);
        messages.clear();
        form.printButton()->click();
        QCOMPARE(previewPages, -1);
        // Exactly one message: the failure must not be reported once per layout or followed by a
        // second refusal.
        QCOMPARE(messages.shown().size(), 1);
        QCOMPARE(messages.shown().first().kind, tavo::MessageKind::Error);
    }

    // Slots and columns too long for their place wrap onto further lines or
    // take a smaller font; every word stays inside its cell and none is lost.
    void longTextsAreNeverCutOff_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("slot"); // where the text goes
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("left"); // the cell, in millimetres from the table's left edge
        QTest::addColumn<double>("right");
        // Twenty-five table numbers from 2-블록1-301 to 2-블록25-325, too long together for a single
        // line of the cell.
        QStringList sources;
        for (int i = 1; i <= 25; ++i)
            sources << u"2-블록%1-%2"_s.arg(i).arg(300 + i);
        QTest::newRow("source table numbers")
            << int(Level::ComplexMember) << 0 << u"sourceNo"_s << sources.join(u" / "_s) << 27.5 << 156.1;
        QTest::newRow("table number")
            << int(Level::Facility) << 0 << u"tableNo"_s << u"6-가람댐 (부재 300개)-0"_s << 156.1 << 189.7;
        QTest::newRow("remark") << int(Level::ComplexFacility) << 0 << u"remark"_s
                                << QString(u"상류면 누수 흔적 관찰 요망 "_s).repeated(8) << 45.0
                                << 189.7;
        QTest::newRow("defect description")
            << int(Level::IndividualMember) << 0 << u"DEFECT_DESC"_s
            << u"좌안 측 상류면 수평 시공이음부를 따라 길게 이어진 균열과 백태, 누수 흔적이 함께 보임"_s
            << 41.8 << 92.6;
    }
    void longTextsAreNeverCutOff()
    {
        QFETCH(int, level);
        QFETCH(int, tab);
        QFETCH(QString, slot);
        QFETCH(QString, text);
        QFETCH(double, left);
        QFETCH(double, right);
        // A description is no header text of the request but comes from the database, so it has to
        // be stored before the reports are prepared.
        if (slot == u"DEFECT_DESC"_s) {
            exec(u"UPDATE DEFECT_LIST SET DEFECT_DESC = :D WHERE DEFECT_ID = 'T00000000000000030'"_s,
                 {{u":D"_s, text}});
        }
        tavo::ReportRequest request = pageRequest(level, tab);
        if (slot == u"sourceNo"_s)
            request.texts.sourceNo = text;
        else if (slot == u"remark"_s)
            request.texts.remark = text;
        else if (slot == u"tableNo"_s)
            request.texts.tableNo = text;
        const tavo::PreparedReports prepared = tavo::prepareReports(db(), request);
        const QList<PdfWord> words = printWords(prepared.list());
        QVERIFY(!words.isEmpty());
        // The whole text on the first page, every piece of it inside the cell
        // (lines may break at blanks and after hyphens).
        QString joined;
        QList<qsizetype> wordAt; // the word of each character of joined
        // Joins the words of the first page without blanks and notes for each character which word
        // it came from: the words "ab" and "c" give "abc" and the indexes 0, 0, 1. A stretch found
        // in the joined text can so be traced back to the boxes of its words.
        for (qsizetype i = 0; i < words.size() && words.at(i).page == 0; ++i) {
            joined += words.at(i).text;
            wordAt.append(QList<qsizetype>(words.at(i).text.size(), i));
        }
        // Blanks are removed because words arrive without them and a line may break at any blank;
        // what remains must then appear in one piece.
        const QString wanted = QString(text).remove(u' ');
        const qsizetype start = joined.indexOf(wanted);
        QVERIFY2(start >= 0, qPrintable(u"not printed whole: "_s + text));
        // The table starts 10 mm from the paper's edge, while the cell is given from the table's
        // edge. A left side of 27.5 therefore means 37.5 mm on paper, with 0.2 mm allowed for
        // rounding.
        constexpr double margin = 10.0;
        // Runs from the word with the first character to the word with the last one, both
        // included, so a piece that sticks out in the middle of the text is found too.
        for (qsizetype i = wordAt.at(start); i <= wordAt.at(start + wanted.size() - 1); ++i) {
            const PdfWord& word = words.at(i);
            QVERIFY2(word.left >= margin + left - 0.2 && word.right <= margin + right + 0.2,
                     qPrintable(u"%1 at %2..%3 mm"_s.arg(word.text).arg(word.left).arg(word.right)));
        }
    }

    // A header slot wraps rather than set a text below 7 pt (its words against
    // the 10 pt of the name slot, in the same font), and a list of table
    // numbers breaks only between them, never after the blank inside one.
    void headerSlotsStayReadable_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QStringList>("numbers"); // the slot's text, joined by " / "
        QTest::addColumn<QString>("name");        // a word of the name slot, at 10 pt
        QTest::addColumn<QString>("heading");     // a word of the column headings below
        QTest::addColumn<double>("left");         // the slot's cell
        QTest::addColumn<double>("right");
        const QString name = u"좌안비월류부 상류면 수평시공이음부 제1블록 하단균열 보수구간 전체"_s;
        // Guards the length the two table numbers below are built on: a shorter name might fit
        // without wrapping and the rows would test nothing.
        Q_ASSERT(name.size() == 40);
        QTest::newRow("table number, step 3")
            << int(Level::ComplexMember) << 0 << u"tableNo"_s
            << QStringList{u"3-"_s + name + u"-123"_s} << u"댐체"_s << u"상태평가등급"_s << 156.1
            << 189.7;
        QTest::newRow("table number, step 1")
            << int(Level::IndividualMember) << 0 << u"tableNo"_s
            << QStringList{u"1-"_s + name + u"-77"_s} << u"상류면"_s << u"손상(결함)종류"_s
            << 153.5 << 189.7;
        QStringList list;
        // Each number has a blank inside, as in 2-블록 11-13, which offers a wrong place to break a
        // line.
        for (int i = 1; i <= 30; ++i)
            list << u"2-블록 %1-%2"_s.arg(i + 10).arg(i + 12);
        QTest::newRow("source list") << int(Level::ComplexMember) << 0 << u"sourceNo"_s << list
                                     << u"댐체"_s << u"상태평가등급"_s << 27.5 << 156.1;
    }
    void headerSlotsStayReadable()
    {
        QFETCH(int, level);
        QFETCH(int, tab);
        QFETCH(QString, slot);
        QFETCH(QStringList, numbers);
        QFETCH(QString, name);
        QFETCH(QString, heading);
        QFETCH(double, left);
        QFETCH(double, right);
        tavo::ReportRequest request = pageRequest(level, tab);
        (slot == u"tableNo"_s ? request.texts.tableNo : request.texts.sourceNo) =
            numbers.join(u" / "_s);
        const tavo::PreparedReports prepared = tavo::prepareReports(db(), request);
        const QList<PdfWord> words = printWords(prepared.list());
        QVERIFY(!words.isEmpty());

        constexpr double margin = 10.0;
        // The slot's words: on the first page, inside its cell, in the header block.
        const QString wanted = numbers.join(u"/"_s).remove(u' ');
        QList<PdfWord> inCell;
        double nameHeight = 0;
        double headingTop = 0;
        // Finds where the column headings begin on the first page. The header block lies above
        // that height, which keeps words of the table's rows out of the search below.
        for (const PdfWord& word : words) {
            if (word.page == 0 && word.text == heading) {
                headingTop = word.top;
                break;
            }
        }
        QVERIFY(headingTop > 0);
        for (const PdfWord& word : words) {
            if (word.page != 0 || word.top > headingTop)
                continue;
            if (word.text == name && nameHeight == 0) // the name slot comes first
                nameHeight = word.bottom - word.top;
            // A word counts as part of the slot when it lies inside the cell and occurs in the
            // expected text; the second condition drops labels that share the cell's range.
            if (word.left >= margin + left - 0.2 && word.right <= margin + right + 0.2 &&
                wanted.contains(word.text))
                inCell << word;
        }
        QVERIFY(nameHeight > 0);
        QString joined;
        for (const PdfWord& word : inCell) {
            joined += word.text;
            // The name is set at 10 pt, so 7 pt is 0.7 of its height; 0.69 leaves room for
            // rounding. With a name 4 mm high, a word must be at least 2.76 mm high.
            QVERIFY2(word.bottom - word.top >= 0.69 * nameHeight,
                     qPrintable(u"%1: %2 mm high, the name %3 mm"_s.arg(word.text)
                                    .arg(word.bottom - word.top)
                                    .arg(nameHeight)));
        }
        // Tested with contains(), because another short word of the header may have passed the
        // filter before or after the slot's own text.
        QVERIFY2(joined.contains(wanted), qPrintable(joined));

        // Lines of the list, read as printed: each is whole table numbers.
        if (numbers.size() < 2)
            return;
        QStringList lines;
        double lineTop = -1;
        for (const PdfWord& word : inCell) {
            // Words whose tops differ by no more than 0.5 mm stand on one line. The start value of
            // -1 makes the first word open a line, so last() is not called on an empty list.
            if (std::abs(word.top - lineTop) > 0.5) {
                lines << word.text;
                lineTop = word.top;
            } else {
                lines.last() += u' ' + word.text;
            }
        }
        // A list that fits on one line would have no break to judge, so at least two lines are
        // demanded.
        QVERIFY2(lines.size() > 1, qPrintable(lines.join(u'\n')));
        for (QString line : lines) {
            // A line that breaks between two numbers ends with the separator. Without it, "2-블록
            // 11-13 / 2-블록 12-14 /" splits into two known numbers, whereas a break after the inner
            // blank would leave "2-블록", which is not in the list.
            if (line.endsWith(u" /"_s))
                line.chop(2);
            for (const QString& number : line.split(u" / "_s))
                QVERIFY2(numbers.contains(number), qPrintable(line));
        }
    }

    // A text far longer than any place can show prints cut short with "…"
    // where it stands; the rest of the table prints as usual.
    void aHugeTextIsCutShort_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("after"); // printed after the slot
        QTest::newRow("name") << int(Level::ComplexMember) << 0 << u"name"_s << u"개별부재명"_s;
        QTest::newRow("list of long table numbers")
            << int(Level::ComplexMember) << 0 << u"sourceNumbers"_s << u"개별부재명"_s;
        QTest::newRow("table number") << int(Level::Facility) << 0 << u"tableNo"_s
                                      << u"복합시설명"_s;
        QTest::newRow("source list") << int(Level::ComplexFacility) << 0 << u"sourceNo"_s
                                     << u"개별시설명"_s;
        QTest::newRow("remark") << int(Level::ComplexFacility) << 0 << u"remark"_s
                                << u"2. 복합시설 종합평가등급 ="_s;
        QTest::newRow("defect description")
            << int(Level::IndividualMember) << 0 << u"DEFECT_DESC"_s << u"조사일자 :"_s;
    }
    void aHugeTextIsCutShort()
    {
        QFETCH(int, level);
        QFETCH(int, tab);
        QFETCH(QString, slot);
        QFETCH(QString, after);
        // Six characters repeated 200000 times make a text of 1.2 million characters.
        const QString huge = QString(u"가나다라마 "_s).repeated(200000);
        if (slot == u"DEFECT_DESC"_s) {
            exec(u"UPDATE DEFECT_LIST SET DEFECT_DESC = :D WHERE DEFECT_ID = 'T00000000000000030'"_s,
                 {{u":D"_s, huge}});
        }
        tavo::ReportRequest request = pageRequest(level, tab);
        if (slot == u"name"_s)
            request.texts.name = huge;
        else if (slot == u"tableNo"_s)
            request.texts.tableNo = huge;
        else if (slot == u"sourceNo"_s)
            request.texts.sourceNo = huge;
        else if (slot == u"sourceNumbers"_s) {
            // Here each single number is longer than its place, with 20000 characters of filler,
            // so breaking between numbers cannot help and one number itself has to be cut.
            QStringList numbers;
            for (int i = 1; i <= 30; ++i)
                numbers << u"2-%1-%2"_s.arg(huge.left(20000)).arg(i);
            request.texts.sourceNo = numbers.join(u" / "_s);
        }
        else if (slot == u"remark"_s)
            request.texts.remark = huge;
        const tavo::PreparedReports prepared = tavo::prepareReports(db(), request);
        const QStringList pages = print(prepared.list());
        QVERIFY(!pages.isEmpty());
        const QString all = pages.join(u'\n');
        QVERIFY2(all.contains(u'…'), "no mark where the text was cut");
        // Some of it printed, nowhere near all of it.
        const qsizetype shown = all.count(u"가나다라마"_s);
        // The whole text holds the group 200000 times, so fewer than 20000 means under a tenth was
        // printed. The lower limit makes sure the slot was not simply left empty.
        QVERIFY2(shown > 0 && shown < 20000, qPrintable(QString::number(shown)));
        QVERIFY2(all.contains(after), qPrintable(after));
    }

    // A complex member's list of source tables prints in full once, on the
    // first page and the pages it continues onto; the pages of the table after
    // it show the list on one line, so it adds no more than its own pages.
    void aLongSourceListPrintsInFullOnce_data()
    {
        QTest::addColumn<int>("tables");
        QTest::addColumn<int>("listPages"); // the most pages the list may add
        QTest::newRow("fits the first page") << 250 << 1;
        QTest::newRow("continues over pages") << 2500 << 5;
    }
    void aLongSourceListPrintsInFullOnce()
    {
        QFETCH(int, tables);
        QFETCH(int, listPages);
        constexpr int rows = 90;
        // The table has to run over several pages, because the shortened list is expected on the
        // pages after its first.
        insertRows(Level::ComplexMember, 0, rows);
        tavo::ReportRequest request = pageRequest(Level::ComplexMember);
        // Printed before the long list is put into the same request, as the measure for how many
        // pages the table takes with its ordinary short list.
        const QStringList plain = [&] {
            const tavo::PreparedReports prepared = tavo::prepareReports(db(), request);
            return print(prepared.list());
        }();
        QStringList sources;
        // The last part of each number is unique, so the complete list can occur only once. The
        // first one is 2-블록 2-1, since 1 % 25 + 1 is 2, and the pattern for the shortened line
        // below starts with it.
        for (int i = 1; i <= tables; ++i)
            sources << u"2-블록 %1-%2"_s.arg(i % 25 + 1).arg(i);
        request.texts.sourceNo = sources.join(u" / "_s);
        const tavo::PreparedReports prepared = tavo::prepareReports(db(), request);
        const QString path = m_dir.filePath(u"sources%1.pdf"_s.arg(tables));
        int drawn = 0;
        QVERIFY(tavo::writeReportPdf(prepared.list(), path, &drawn));
        const QStringList pages = pdfPages(path);
        // This test writes the file itself instead of using print(), because the same path is read
        // again for word positions; the page counts are therefore compared here.
        QCOMPARE(pages.size(), drawn);
        QVERIFY(!plain.isEmpty());
        QVERIFY2(pages.size() >= plain.size() && pages.size() <= plain.size() + listPages,
                 qPrintable(u"%1 pages, %2 with a short list"_s.arg(pages.size()).arg(plain.size())));

        // The whole list once, read in the order printed: the words of the
        // slot's cell that may belong to it, above the page footer (its three
        // lines and the page number take the last 25 mm of the page).
        static const QRegularExpression piece(u"^[-/0-9블록]+$"_s);
        QString joined;
        for (const PdfWord& word : pdfWords(path)) {
            // The cell of the source list on paper: 10 + 27.5 - 0.2 = 37.3 and 10 + 156.1 + 0.2 =
            // 166.3. Labels such as 2단계 fail the character pattern.
            if (word.left >= 37.3 && word.right <= 166.3 && word.top < 260 &&
                piece.match(word.text).hasMatch())
                joined += word.text;
        }
        const QString wanted = QString(request.texts.sourceNo).remove(u' ');
        // The shortened repeats on later pages lack the end of the list, so they add no second
        // match. A gap or a repeated line at a page break would break the sequence and give 0.
        QCOMPARE(joined.count(wanted), 1);

        // Every page from the one after the headings first appear repeats the
        // header block with the list cut short.
        qsizetype headings = 0;
        // Pages before the column headings hold nothing but the continued list, so this index is
        // also the number of pages the list took before the table began.
        while (headings < pages.size() && !pages.at(headings).contains(u"개별부재명"_s))
            ++headings;
        // At least one page must follow, or the loop over the repeated header blocks would check
        // nothing.
        QVERIFY(headings < pages.size() - 1);
        QVERIFY2(headings <= listPages, qPrintable(QString::number(headings)));
        // The table's own number stands in the next cell of the same line, and pdftotext may read
        // it as part of that line or not, hence the optional ending. Multiline mode lets the
        // anchors match at each line of the page.
        const QRegularExpression oneLine(u"^2단계 표번호 2-블록 2-1 / .* …( 3-댐체-\\d+)?$"_s,
                                         QRegularExpression::MultilineOption);
        // Begins one page after the headings, because the page on which they first appear may
        // still hold the end of the full list.
        for (qsizetype p = headings + 1; p < pages.size(); ++p) {
            QVERIFY2(pages.at(p).contains(oneLine), qPrintable(u"page %1:\n"_s.arg(p + 1) + pages.at(p)));
            QVERIFY(pages.at(p).contains(u"개별부재명"_s));
        }
        const QStringList lines = linesOf(pages);
        for (int i = 1; i <= rows; ++i) {
            const QString name = u"항목%1"_s.arg(i, 2, 10, QChar(u'0'));
            QCOMPARE(countMatches(lines, u"(▶ )?"_s + name + u" .*"_s), 1);
        }
    }

    // "n / m" under every page's footer, counted over one print, the step-4
    // table and its stability table together.
    void pagesAreNumbered_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("rows");
        QTest::newRow("one page") << int(Level::ComplexMember) << 0;
        QTest::newRow("a long table") << int(Level::ComplexMember) << 90;
        QTest::newRow("step 4 and stability") << int(Level::IndividualFacility) << 0;
    }
    void pagesAreNumbered()
    {
        QFETCH(int, level);
        QFETCH(int, rows);
        insertRows(level, 0, rows);
        const QStringList pages = print(level);
        QVERIFY(!pages.isEmpty());
        for (int p = 0; p < pages.size(); ++p) {
            const QString number = u"%1 / %2"_s.arg(p + 1).arg(pages.size());
            // The page number has to be the very last line. Blanks are removed on both sides, so
            // "2 / 5" and "2/5" count as the same.
            QCOMPARE(pages.at(p).split(u'\n').last().remove(u' '), QString(number).remove(u' '));
        }
    }

    // A document of several drawings numbers over its whole length.
    void numberingOverADocument()
    {
        const tavo::PreparedReports prepared =
            tavo::prepareReports(db(), pageRequest(Level::IndividualFacility));
        // Lays out the reports of prepared, which therefore stays in scope until the rendering is
        // done.
        const tavo::ReportPages pages(prepared.list());
        QCOMPARE(pages.count(), 2);
        QCOMPARE(pages.reportCount(), 2);
        // Reports and pages both count from 0 here: the stability table is report 1 and starts on
        // page 1, after the single page of the step-4 table.
        QCOMPARE(pages.firstPageOf(1), 1);
        const QString path = m_dir.filePath(u"numbered.pdf"_s);
        {
            // The writer lives in a block of its own so that the PDF is complete and closed before
            // it is read.
            QPdfWriter writer(path);
            // The pair gives the first number and the total to print, so two pages carry 4 / 9 and
            // 5 / 9 although this file holds only two. The return value is the number of pages
            // drawn.
            QCOMPARE(pages.render(writer, {4, 9}), 2);
        }
        const QStringList read = pdfPages(path);
        QCOMPARE(read.size(), 2);
        // pdftotext reads "4 / 9" without its blanks.
        QCOMPARE(read.at(0).split(u'\n').last().remove(u' '), u"4/9"_s);
        QCOMPARE(read.at(1).split(u'\n').last().remove(u' '), u"5/9"_s);
    }

    // Stored doubles print with at most 15 significant digits on both engines.
    void storedNumbersPrintWithoutNoise()
    {
        // In doubles 0.1 + 0.2 is 0.30000000000000004 and 3.0 * 1.2 is 3.5999999999999996; 15
        // digits bring them back to 0.3 and 3.6. The last value is deliberately not the product of
        // the other two, so a print of 3.6 also shows that the stored result is used.
        exec(u"UPDATE DAM_EVAL_DEFECT SET EVAL_INDEX = :M, ADJUST_CFNT = :F, EVAL_CAL_VALUE = :E"_s,
             {{u":M"_s, 0.1 + 0.2}, {u":F"_s, 1.2}, {u":E"_s, 3.0 * 1.2}});
        const QString all = print(Level::IndividualMember, 1).join(u'\n');
        QVERIFY2(all.contains(u"균열 일반손상 c 0.3 1.2 3.6"_s), qPrintable(all));
        QVERIFY2(!all.contains(u"99999"_s) && !all.contains(u"00000"_s), qPrintable(all));
    }

    // A later save reaches the rows computed from what it changed: the step-4
    // save of 콘크리트댐 (Ec 3.9 -> 3.00) and the step-5 save of 본댐 (the
    // hand-entered 수동시설1, Ec 3.9 -> 2.0) after step 6 gave 본댐 A 1.1 and
    // W 70. The page and the print show the products of the new values.
    void laterSavesReachTheUpperRows()
    {
        tavo::Step6Table six = tavo::loadStep6(db(), m_f.facilityId, m_insp);
        QCOMPARE(six.rows.at(0).name, u"본댐"_s);
        six.rows[0].a = 1.1;
        six.rows[0].w = 70;
        // Brings the row's products in line with the new factors before it is saved: A * W becomes
        // 77, and Ec * A * W becomes 3.9 x 77 = 300.3.
        tavo::applyStep6RowValues(six.rows[0]);
        tavo::saveStep6(db(), m_f.facilityId, m_insp, six);

        // Step 5: 390 + 2.0 x 1 x 100 = 590 over 200 gives E5 2.95 (C); 본댐 in
        // step 6: 2.95 x 1.1 x 70 = 227.15.
        const DamElementData complexFacility = node(Level::ComplexFacility);
        tavo::Step5Table five = tavo::loadStep5(db(), complexFacility.id, m_insp);
        QCOMPARE(five.rows.at(1).name, u"수동시설1"_s);
        five.rows[1].ec = 2.0;
        tavo::applyStep5RowValues(five.rows[1]);
        tavo::WeightedMeanResult e5 = tavo::computeStep5Result(five.rows);
        // The result is the text the page displays, padded with blanks, and it is handed to the
        // save in that form; the value read back below is the plain number 2.95.
        QCOMPARE(e5.value, u"    2.95  "_s);
        tavo::saveStep5(db(), m_f.facilityId, complexFacility, m_insp, five, e5.value, e5.grade);
        // Read anew from the database, because it is the step-5 save that must have updated this
        // row: step 6 itself is not saved again. The hand-set factors 1.1 and 70 have to survive
        // it.
        tavo::Step6Row stored = tavo::loadStep6(db(), m_f.facilityId, m_insp).rows.at(0);
        QCOMPARE(stored.ec, 2.95);
        QCOMPARE(stored.eaw, 2.95 * 1.1 * 70);
        QCOMPARE(stored.aw, 1.1 * 70);
        // (227.15 + 390 + 390) / (77 + 200) = 3.6359...
        QCOMPARE(tavo::computeStep6Result(tavo::loadStep6(db(), m_f.facilityId, m_insp).rows).value,
                 u"    3.64  "_s);
        QString all = print(Level::Facility).join(u'\n');
        QVERIFY2(all.contains(u"본댐 C 2.95 1.1 70 77 227.15"_s), qPrintable(all));
        QVERIFY2(all.contains(u"= 1007.15 / 277 3.64"_s), qPrintable(all));

        // Step 4: 콘크리트댐's step-5 row 3 x 1 x 100 = 300, E5 (300 + 200) /
        // 200 = 2.50 (C), 본댐 2.5 x 1.1 x 70 = 192.5.
        const DamElementData individualFacility = node(Level::IndividualFacility);
        std::vector<TCmxpSctnEvalResult> records;
        const tavo::Step4Table four =
            tavo::loadStep4(db(), individualFacility.id, m_insp, records);
        // The table is saved as loaded; only the result changes, given as display text with its
        // padding. Passing 3.00 and C directly spares the test from finding rows that would lead
        // to this result.
        tavo::saveStep4(db(), individualFacility.id, individualFacility.name, m_insp, four,
                        u"    3.00"_s, u"C 등급  "_s);
        all = print(Level::ComplexFacility).join(u'\n');
        QVERIFY2(all.contains(u"콘크리트댐 C 3 1 100 100 300"_s), qPrintable(all));
        QVERIFY2(all.contains(u"합계 (SUM) 200 200 500"_s), qPrintable(all));
        // The step-4 save has to climb two levels: into the facility's row of step 5, from there
        // into E5, and on into the row of step 6.
        stored = tavo::loadStep6(db(), m_f.facilityId, m_insp).rows.at(0);
        QCOMPARE(stored.grade, u"C"_s);
        QCOMPARE(stored.ec, 2.5);
        QCOMPARE(stored.eaw, 2.5 * 1.1 * 70);
        all = print(Level::Facility).join(u'\n');
        QVERIFY2(all.contains(u"본댐 C 2.5 1.1 70 77 192.5"_s), qPrintable(all));
        // The condition history reads the same dam index.
        const auto history = tavo::loadConditionHistory(db(), m_f.facilityId, Level::Facility,
                                                        m_f.facilityId);
        const auto point = std::find_if(history.begin(), history.end(),
                                        [this](const auto& p) { return p.inspTimeId == m_insp; });
        QVERIFY(point != history.end());
        // 972.5 / 277 is about 3.5108, so the history has to hold the full quotient and not the
        // two decimals a page shows.
        QCOMPARE(point->index, (192.5 + 390 + 390) / (77.0 + 200));
    }

    // Members 1, 2, 10, 11 and 20, stored in another order, with equal A x W:
    // the print lists them as the page does, by identifier, and marks the
    // row the page shows in bold.
    void stepThreePrintsInThePagesOrder()
    {
        const int complexMember = node(Level::ComplexMember).id;
        // Members without an evaluation do not appear in the table, so removing these rows leaves
        // only the five added below, though the sample's members still exist.
        exec(u"DELETE FROM DAM_EVAL_INDV_SECTION"_s);
        // The order of storing differs from the order by identifier, and so does the order by
        // text, which would be 1, 10, 11, 2, 20. Only sorting by identifier gives the expected
        // list. The section index is 0 for all and cannot decide either.
        for (const int n : {20, 2, 11, 1, 10}) {
            exec(
                u"INSERT INTO DAM_INDV_SECTION (INDV_SECTION_ID, FCLT_ID, CMPX_SECTION_ID, INDV_SECTION_NAME, INDV_SECTION_INDEX, DRAWING_FILE) VALUES (:ID, :F, :S, :N, 0, '')"_s,
                {{u":ID"_s, 1000 + n},
                 {u":F"_s, m_f.facilityId},
                 {u":S"_s, complexMember},
                 {u":N"_s, u"블록 %1"_s.arg(n)}});
            // All five rows carry the same figures, 2.0 x 10.0 = 20.0 and 4.0 x 20.0 = 80.0, so
            // the deciding row is a tie. Page and print have to settle it the same way.
            exec(
                u"INSERT INTO DAM_EVAL_INDV_SECTION (INDV_SECTION_ID, INSP_TIME_ID, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, EVAL_CAL_VALUE, EVAL_CAL_VALUE2, TABLE_NO, REMARK) VALUES (:ID, :T, 'B', 4.0, 2.0, 10.0, 20.0, 80.0, :NO, '')"_s,
                {{u":ID"_s, 1000 + n},
                 {u":T"_s, m_insp},
                 {u":NO"_s, u"2-블록 %1-%2"_s.arg(n).arg(1000 + n)}});
        }
        std::vector<TIndvSctnEvalResult> records;
        const tavo::Step3Table page = tavo::loadStep3(db(), complexMember, m_insp, records);
        QStringList pageOrder;
        for (const tavo::Step3Row& row : page.rows)
            pageOrder << row.name;
        QCOMPARE(pageOrder,
                 (QStringList{u"블록 1"_s, u"블록 2"_s, u"블록 10"_s, u"블록 11"_s, u"블록 20"_s}));
        // The index of the row that decides the result. The sign is checked before it is used to
        // address a row further down.
        const int bold = tavo::decidingRow(page.rows);
        QVERIFY(bold >= 0);

        const QStringList lines = linesOf(print(Level::ComplexMember));
        QStringList printed;
        QString marked;
        // The first group catches the mark and the second the name; the fixed figures keep other
        // lines that mention a member out of the list.
        const QRegularExpression row(u"^(▶ )?(블록 \\d+) B 4 2 10 20 80$"_s);
        for (const QString& line : lines) {
            const auto m = row.match(line);
            if (!m.hasMatch())
                continue;
            printed << m.captured(2);
            if (!m.captured(1).isEmpty())
                marked = m.captured(2);
        }
        QCOMPARE(printed, pageOrder);
        // Fails as well when no row was marked, since the name then stays empty.
        QCOMPARE(marked, page.rows[size_t(bold)].name);
        // The source list names the tables in the same order.
        const QString sources = tavo::sourceTableNumbers(db(), Level::ComplexMember,
                                                         complexMember, m_insp);
        QCOMPARE(sources, u"2-블록 1-1001 / 2-블록 2-1002 / 2-블록 10-1010 / 2-블록 11-1011 / "
                          "2-블록 20-1020"_s);
    }

    // In the second inspection time each member lists its own defect and the
    // unrepaired one of the first below it, marked with where it was found;
    // "조사일자" shows the inspection time's dates.
    void stepOneListsCarriedOverDefects()
    {
        // print() builds its request from this member, so the change is all that is needed to look
        // at the second inspection time.
        m_insp = m_f.inspectionTimes.at(1);
        exec(u"UPDATE INSP_TIMES SET INSP_START_DATE = '20090401090000', "
             "INSP_END_DATE = '20090430180000' WHERE INSP_TIME_ID = :T"_s,
             {{u":T"_s, m_insp}});
        // Gives the second time's defects a text of their own. Otherwise the member's own defect
        // could not be told by its description from the one carried over.
        exec(u"UPDATE DEFECT_LIST SET DEFECT_DESC = '새 균열' WHERE INSP_TIME_ID = :T"_s,
             {{u":T"_s, m_insp}});
        const QStringList pages = print(Level::IndividualMember, 0);
        QCOMPARE(pages.size(), 1);
        const QString all = pages.first();
        // Its own "새 균열", then 수평 균열 of the sample and 사선 균열 of init().
        const qsizetype own = all.indexOf(u"1 균열 새 균열 m 0.3 x 1.5 c"_s);
        const qsizetype first = all.indexOf(u"2 균열 수평 균열 (이월: 1차 정밀점검) m 0.3 x 1.5 c"_s);
        const qsizetype second = all.indexOf(u"3 균열 사선 균열 (이월: 1차 정밀점검) m 2.5 x 0.3 d"_s);
        // Compares positions, so the own defect must come first and the carried ones after it in
        // this order; a missing text has position -1 and fails too.
        QVERIFY2(own >= 0 && first > own && second > first, qPrintable(all));
        QVERIFY2(all.contains(u"조사일자 : 2009.04.01 ~ 2009.04.30 조사자 :"_s), qPrintable(all));
        // The page lists the same defects in the same order.
        const auto list = tavo::loadDefectList(db(), node(Level::IndividualMember).id, m_insp);
        QStringList listed;
        for (const tavo::DefectRow& row : list)
            listed << row.description;
        // The loaded descriptions are bare: the note on where a defect was found is added by the
        // print and is not part of the stored text.
        QCOMPARE(listed, (QStringList{u"새 균열"_s, u"수평 균열"_s, u"사선 균열"_s}));
    }

    void commandLineWritesTheSamePages_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("tab");
        // The command line counts tabs from 1, the helpers from 0, so tab 2 here is the step-2
        // table that print() knows as tab 1.
        QTest::newRow("step 2") << int(Level::IndividualMember) << 2;
        QTest::newRow("step 4 and stability") << int(Level::IndividualFacility) << 1;
        QTest::newRow("step 6") << int(Level::Facility) << 1;
    }
    void commandLineWritesTheSamePages()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("tavo-cli reads the SQLite file here");
        QFETCH(int, level);
        QFETCH(int, tab);
        const QString out = m_dir.filePath(u"cli%1.pdf"_s.arg(++m_files));
        const auto result = tavo::test::runCli(
            {u"report"_s, u"--facility"_s, QString::number(m_f.facilityId), u"--insp"_s,
             QString::number(m_insp), u"--level"_s, QString::number(level), u"--node"_s,
             QString::number(node(level).id), u"--tab"_s, QString::number(tab), u"--out"_s, out,
             u"--db"_s, m_scratch->sqlitePath()});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        const QStringList pages = pdfPages(out);
        QVERIFY(!pages.isEmpty());
        // Compares the complete text of all pages with a print made in the test itself, so any
        // difference in values, order or page breaks shows.
        QCOMPARE(pages, print(level, tab - 1));
    }

    void commandLineRefuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // No inspection time is given in this row, so the test adds the current one, and the
        // refusal comes from the unknown node alone.
        QTest::newRow("no such node") << QStringList{u"--level"_s, u"2"_s, u"--node"_s, u"999"_s}
                                      << u"부재를 선택하십시오."_s;
        // The test removes the second member's defects of both inspection times. Those of the
        // second time alone would not do, as an unrepaired defect of the first would be carried
        // over and fill the page.
        QTest::newRow("nothing on the page")
            << QStringList{u"--level"_s, u"3"_s, u"--node"_s, u"{m1}"_s, u"--insp"_s, u"{t1}"_s}
            << u"출력할 목록이 없습니다."_s;
    }
    void commandLineRefuses()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("tavo-cli reads the SQLite file here");
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        // The second member has no defect of its own in the second time.
        exec(u"DELETE FROM DEFECT_LIST WHERE DRAWING_ID = :M"_s,
             {{u":M"_s, m_f.individualMembers.at(1)}});
        const QString out = m_dir.filePath(u"refused.pdf"_s);
        QStringList all = {u"report"_s, u"--facility"_s, QString::number(m_f.facilityId)};
        // Supplies the default inspection time only where the row does not name one, so the option
        // is not passed twice.
        if (!args.contains(u"--insp"_s))
            all << u"--insp"_s << QString::number(m_insp);
        // The token for the second inspection time is replaced here because expand() does not know
        // it.
        for (const QString& arg : args)
            all << expand(arg).replace(u"{t1}"_s, QString::number(m_f.inspectionTimes.at(1)));
        all << u"--out"_s << out << u"--db"_s << m_scratch->sqlitePath();
        const auto result = tavo::test::runCli(all);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        // A refusal must leave no file behind, not even an empty one. The name is fixed, so this
        // also relies on no other test writing to it.
        QVERIFY(!QFile::exists(out));
    }
};

// Creates the QApplication that the evaluation form, the preview dialog and the fonts need. The
// moc output is included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
