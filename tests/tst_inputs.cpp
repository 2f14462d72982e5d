// tavo-cli inputs: the values typed on the pages of steps 3 to 6, exported
// and imported as CSV through the pages' own load, compute and save.
#include "common/FacilityRecord.h"
#include "common/FacilityTree.h"
#include "db/Transaction.h"
#include "evaluation/BatchCalc.h"
#include "evaluation/GradeRules.h"
#include "evaluation/ResultFields.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"
#include "evaluation/StepStatus.h"
#include "export/ExcelConst.h"
#include "export/XlsxTemplate.h"
#include "reference/DemoDam.h"
#include "reference/InspTimes.h"
#include "support/PdfText.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using tavo::test::CliResult;
using tavo::test::ScratchDb;

namespace {

using Records = QList<QStringList>;

// The tables that the pages of steps 3 to 6 store into.
const QStringList inputTables = {u"DAM_EVAL_INDV_SECTION"_s, u"DAM_EVAL_CMPX_SECTION"_s,
                                 u"DAM_EVAL_STBT_ITEMS"_s,   u"DAM_EVAL_INDV_FCLT"_s,
                                 u"DAM_INDV_FCLT"_s,         u"DAM_EVAL_CMPX_FCLT"_s};

// Gives one flat list, each table's name followed by its dumped rows, so two dumps compare equal
// only if all six tables agree, and the names in the list tell which table a differing row belongs
// to. No facility is passed to the dump, so rows of another dam in the same database take part in
// the comparison.
QStringList dumpInputs(const QSqlDatabase& db)
{
    QStringList rows;
    for (const QString& table : inputTables)
        rows << table << tavo::test::dumpTable(db, table);
    return rows;
}

// The cell order here has to follow the header that csvText() writes. An empty row cell is how the
// tests address a page's remark. The result has the same shape as a line from readCsv(), which
// lets imported and exported records be compared directly.
QStringList record(int step, int parent, const QString& row, const QString& field,
                   const QString& value)
{
    return {QString::number(step), QString::number(parent), row, field, value};
}

// CSV written the plain way: every cell quoted.
QByteArray csvText(const Records& records)
{
    QString text = u"STEP,PARENT_ID,ROW,FIELD,VALUE\r\n"_s;
    for (const QStringList& r : records) {
        QStringList cells;
        // A quote within a cell is doubled, so a"b becomes "a""b". Commas and line breaks need no
        // change, as the outer quotes keep them inside the cell.
        for (const QString& c : r)
            cells << u'"' + QString(c).replace(u"\""_s, u"\"\""_s) + u'"';
        text += cells.join(u',') + u"\r\n"_s;
    }
    return text.toUtf8();
}

// A CSV file as Python's csv module reads it, header included.
Records readCsv(const QString& path)
{
    // Python serves as a reader independent of the program under test and hands the cells back as
    // JSON. json.dumps escapes letters outside ASCII, so the Korean text does not depend on the
    // output encoding of the process, and newline='' keeps a CR LF inside a quoted cell as two
    // characters.
    QProcess p;
    p.start(u"/usr/bin/python3"_s, {u"-c"_s,
                                    u"import csv, json, sys; print(json.dumps(list(csv.reader("
                                    "open(sys.argv[1], newline='', encoding='utf-8')))))"_s,
                                    path});
    Records records;
    // A process that fails to start, runs past 60 seconds or exits with an error gives an empty
    // list and a warning. Callers have to check for it before they take the header off the list.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("python: %s", p.readAllStandardError().constData());
        return records;
    }
    for (const QJsonValue& r : QJsonDocument::fromJson(p.readAllStandardOutput()).array()) {
        QStringList cells;
        for (const QJsonValue& c : r.toArray())
            cells << c.toString();
        records << cells;
    }
    return records;
}

// The demonstration dam with steps 2 and 3 generated for its first
// inspection time, as the pages find it before anything is typed.
struct Dam
{
    // Stays or becomes -1 when the dam could not be prepared; the tests check for a value of at
    // least 0 before they go on.
    int facility = -1;
    int insp = -1;
    // A row's parentRow is an index into this vector, so the rows must keep the order in which the
    // tree was loaded.
    std::vector<tavo::FacilityTreeRow> tree;

    // Returns copies in tree order, so front() is the first node of that level in the tree. The
    // vector is a temporary at the call sites: keep a node by value, as a reference to front()
    // would dangle after the statement.
    std::vector<DamElementData> nodes(int level) const
    {
        std::vector<DamElementData> found;
        for (const tavo::FacilityTreeRow& row : tree) {
            if (row.data.level == level)
                found.push_back(row.data);
        }
        return found;
    }
};

// Runs the program's batch calculation for one level, starting from the first node of that level,
// and is true only for the outcome Done. The level needs at least one node, because front() is
// taken unchecked.
bool batch(const QSqlDatabase& db, const Dam& dam, int level)
{
    // Counted anew on each call, since an earlier batch or an import in between may have changed
    // what is stored.
    tavo::StepStatus status = tavo::recountStepStatus(db, dam.facility, dam.insp);
    const auto factors = tavo::loadGradeFactors(db, dam.facility);
    return tavo::runBatchCalculation(db,
                                     {level, dam.nodes(level).front().id, dam.facility, dam.insp},
                                     factors, status) == tavo::BatchOutcome::Done;
}

// Can be called more than once on the same database; the test of refused lines does so to get
// identifiers that belong to a different dam.
Dam makeDam(const QSqlDatabase& db)
{
    Dam dam;
    dam.facility = tavo::createDemoDam(db).facilityId;
    dam.insp = tavo::loadInspectionTimes(db, dam.facility).front().id;
    // The record is loaded only for the facility's name, which the tree loader takes as an
    // argument.
    FacilityInfoData info;
    tavo::loadFacilityRecord(db, dam.facility, info);
    dam.tree = tavo::loadFacilityTree(db, dam.facility, info.name);
    // The order matters: the member level runs before the complex member level, and the second
    // batch is not tried if the first fails. A failure is passed on through the facility
    // identifier, as this function cannot use QVERIFY while it returns a value.
    if (!batch(db, dam, Level::IndividualMember) || !batch(db, dam, Level::ComplexMember))
        dam.facility = -1;
    return dam;
}

// What a spreadsheet program shows of a workbook: the facility index and
// grade of sheet 6, the table number of the first block of sheet 3 and the
// rows of its names.
QJsonObject workbookResult(const QString& path);

// LibreOffice settings that calculate every workbook when it is opened.
const char* recalculatingProfile();

// Rounds to two decimals, halves away from zero: 3.456 becomes 345.6, then 346, then 3.46. The
// comparisons between the outputs apply it to both sides, so that differing numbers of printed
// digits do not count as a difference.
double round2(double v)
{
    return std::round(v * 100) / 100;
}

} // namespace

// Drives the command line program as a separate process and checks its effect through the test's
// own database connection. Qt Test runs each test once per engine row, and each run gets a new
// temporary directory; the tests that need a database make their own scratch one, so no test
// relies on what another has stored.
class TestInputs : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    // Goes into the environment of the runs started by inputs(). It is made from a path below
    // m_dir and so has to be renewed together with it.
    QString m_config;

    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Returns the full path for use as an argument. A failure ends the program through qFatal,
    // because QVERIFY needs a function without a return value. The QFile is destroyed on return,
    // which flushes and closes the file before a child process opens it.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }

    // Runs one export or import and returns the result unjudged, so that tests expecting success
    // and tests expecting a refusal can share it.
    CliResult inputs(const ScratchDb& scratch, const Dam& dam, const QString& action,
                     const QString& file) const
    {
        QStringList args{u"inputs"_s,
                         action,
                         u"--facility"_s,
                         QString::number(dam.facility),
                         u"--insp"_s,
                         QString::number(dam.insp),
                         action == u"export"_s ? u"--out"_s : u"--file"_s,
                         file};
        // On PostgreSQL the command is told to use the server; on SQLite it gets the path of the
        // scratch file.
        args += scratch.engine() == u"psql"_s ? QStringList{u"--server"_s}
                                              : QStringList{u"--db"_s, scratch.sqlitePath()};
        return tavo::test::runCli(args, {}, {m_config});
    }

    // Imports the records; fails the test unless the import is done.
    void import(const ScratchDb& scratch, const Dam& dam, const Records& records,
                const QString& name)
    {
        // The records are written under the given name and remain in the temporary directory until
        // the test ends. QVERIFY2 returns from this helper alone: the failure is recorded, and the
        // calling test runs on.
        const CliResult result = inputs(scratch, dam, u"import"_s, write(name, csvText(records)));
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    }

private slots:
    // These rows are global data, so they multiply with the rows of each test's own data; the
    // tests read them with QFETCH_GLOBAL.
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        // The directory has to exist before the next line, which builds a path inside it.
        m_dir = std::make_unique<QTemporaryDir>();
        m_config = tavo::test::serverConfigEnvironment(path(u"config"_s));
    }
    // Destroying the directory object removes the files written by the test, whether it passed or
    // failed.
    void cleanup() { m_dir.reset(); }

    // Every page of steps 3 to 6 filled through the import, in the order an
    // engineer walks them, comes back cell for cell from the export; the
    // exported file imported again changes nothing.
    void importedInputsComeBackFromTheExport()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        const QSqlDatabase db = scratch.db();
        const Dam dam = makeDam(db);
        QVERIFY(dam.facility >= 0);
        Records all;

        // The step-3 remarks hold quotes, a comma and a line break, so the round trip tests the
        // quoting of both the import and the export and not just plain numbers.
        Records three;
        for (const DamElementData& cm : dam.nodes(Level::ComplexMember)) {
            std::vector<TIndvSctnEvalResult> records;
            const auto rows = tavo::loadStep3(db, cm.id, dam.insp, records).rows;
            // The values differ from row to row, so a W stored in a neighbour's row would be
            // noticed. A complex member with identifier 7 gets 5 * 1 + 1 = 6 for its first row and
            // 11 for its second.
            for (size_t k = 0; k < rows.size(); ++k)
                three << record(3, cm.id, QString::number(rows[k].memberId), u"W"_s,
                                QString::number(5 * (k + 1) + size_t(cm.id) % 3));
            // A member without a step-2 item has no row, its complex member no page.
            if (!rows.empty())
                three << record(3, cm.id, {}, u"REMARK"_s,
                                u"%1: 상류면 \"균열\", 재확인\n다음 점검"_s.arg(cm.name));
        }
        // Guards against a round trip that compares next to nothing because the pages loaded
        // without rows.
        QVERIFY(three.size() > 10);
        import(scratch, dam, three, u"three.csv"_s);
        // Has to stand between the step-3 import and the loading of the step-4 pages, whose rows
        // the records below address.
        QVERIFY(batch(db, dam, Level::IndividualFacility));

        Records four;
        for (const DamElementData& f : dam.nodes(Level::IndividualFacility)) {
            std::vector<TCmxpSctnEvalResult> records;
            const auto rows = tavo::loadStep4(db, f.id, dam.insp, records).rows;
            // Gives 12.5, 25, 37.5 and so on. The comparison with the export is on text, so the
            // export has to write 25 and not 25.0.
            for (size_t k = 0; k < rows.size(); ++k)
                four << record(4, f.id, QString::number(rows[k].complexMemberId), u"S"_s,
                               QString::number(12.5 * double(k + 1)));
            // The rows of the stability table are addressed by the text after STBT:, not by an
            // identifier. One name contains a comma, and the row with an empty name carries the
            // remark.
            four << record(4, f.id, {}, u"REMARK"_s, u"길이 실측"_s)
                 << record(4, f.id, u"STBT:활동"_s, u"GRADE"_s, u"B"_s)
                 << record(4, f.id, u"STBT:전도, 기초"_s, u"GRADE"_s, u"C"_s)
                 << record(4, f.id, u"STBT:"_s, u"REMARK"_s, u"안정성 \"양호\""_s);
        }
        import(scratch, dam, four, u"four.csv"_s);

        Records five;
        const DamElementData main = dam.nodes(Level::ComplexFacility).front();
        for (const DamElementData& cf : dam.nodes(Level::ComplexFacility)) {
            // Loaded only after the step-4 import, since it is those saves that create the rows
            // read here.
            const auto rows = tavo::loadStep5(db, cf.id, dam.insp).rows;
            QVERIFY2(!rows.empty(), "the step-4 saves write the individual facilities' rows");
            // The weights fall by ten from row to row: 100, 90, 80. Unequal weights make a mix-up
            // of two rows visible.
            for (size_t k = 0; k < rows.size(); ++k) {
                const QString id = QString::number(rows[k].facilityId);
                five << record(5, cf.id, id, u"A"_s, u"1"_s)
                     << record(5, cf.id, id, u"W"_s, QString::number(100 - 10 * int(k)));
            }
            // A single page gets a hand-entered row. The plus sign marks a row addressed by its
            // name, and the four records that share the name fill the cells of one row.
            if (cf.id == main.id) {
                for (const auto& [field, value] : {std::pair{u"GRADE"_s, u"C"_s},
                                                   {u"EC"_s, u"2.9"_s},
                                                   {u"A"_s, u"1"_s},
                                                   {u"W"_s, u"30"_s}})
                    five << record(5, cf.id, u"+수기, 시설"_s, field, value);
            }
            five << record(5, cf.id, {}, u"REMARK"_s, cf.name + u" 종합"_s);
        }
        import(scratch, dam, five, u"five.csv"_s);

        Records six;
        const auto sixRows = tavo::loadStep6(db, dam.facility, dam.insp).rows;
        // Shows that the step-5 saves have left one step-6 row for each complex facility before
        // the rows are filled in.
        QCOMPARE(sixRows.size(), dam.nodes(Level::ComplexFacility).size());
        for (size_t k = 0; k < sixRows.size(); ++k) {
            // The identifier is optional. It can be dereferenced here because no hand-entered row
            // has been imported on this page yet.
            const QString id = QString::number(*sixRows[k].complexFacilityId);
            six << record(6, dam.facility, id, u"A"_s, u"1"_s)
                << record(6, dam.facility, id, u"W"_s, QString::number(60 - 10 * int(k)));
        }
        for (const auto& [field, value] : {std::pair{u"GRADE"_s, u"B"_s},
                                           {u"EC"_s, u"3.6"_s},
                                           {u"A"_s, u"1.5"_s},
                                           {u"W"_s, u"10"_s}})
            six << record(6, dam.facility, u"+외부 시설"_s, field, value);
        // The CR LF in this remark has to come back as both characters, unlike the single LF of
        // the step-3 remarks.
        six << record(6, dam.facility, {}, u"REMARK"_s, u"댐 전체\r\n종합"_s);
        import(scratch, dam, six, u"six.csv"_s);

        // The hand-entered row takes part in E5, which the step-5 save gave
        // the complex facility's step-6 row.
        const auto mainRows = tavo::loadStep5(db, main.id, dam.insp).rows;
        // Computed from the stored rows, with the hand-entered one among them, to have a value
        // that the step-6 row can be checked against.
        const auto withHand = tavo::computeStep5Result(mainRows);
        std::vector<tavo::Step5Row> hierarchyOnly;
        std::copy_if(mainRows.begin(), mainRows.end(), std::back_inserter(hierarchyOnly),
                     [](const tavo::Step5Row& r) { return r.manual == 0; });
        // Exactly one stored row of this page is marked as manual, so the four hand-entered
        // records made one row and not several.
        QCOMPARE(hierarchyOnly.size() + 1, mainRows.size());
        QVERIFY(withHand.computable);
        // The result must differ without the hand-entered row. If both were equal, the comparison
        // with the stored Ec below would not show that the row had counted. Both go through
        // readBackField() because the stored value is compared in that form too.
        QVERIFY(tavo::readBackField(withHand.value) !=
                tavo::readBackField(tavo::computeStep5Result(hierarchyOnly).value));
        const auto stored = tavo::loadStep6(db, dam.facility, dam.insp).rows;
        // An empty optional never equals an identifier, so a row without a complex facility cannot
        // be picked here.
        const auto mainSix =
            std::find_if(stored.begin(), stored.end(),
                         [&](const tavo::Step6Row& r) { return r.complexFacilityId == main.id; });
        QVERIFY(mainSix != stored.end());
        QCOMPARE(mainSix->ec, tavo::readBackField(withHand.value));

        const QString exported = path(u"exported.csv"_s);
        const CliResult result = inputs(scratch, dam, u"export"_s, exported);
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        Records back = readCsv(exported);
        // takeFirst() below needs a list that is not empty, and readCsv() returns an empty one on
        // failure.
        QVERIFY(!back.isEmpty());
        // Checks the header and removes it in the same step, leaving the data lines alone for the
        // comparison.
        QCOMPARE(back.takeFirst(),
                 (QStringList{u"STEP"_s, u"PARENT_ID"_s, u"ROW"_s, u"FIELD"_s, u"VALUE"_s}));
        all << three << four << five << six;
        // Sorting both sides takes the order of the lines out of the comparison. A missing,
        // additional or repeated line still shows, because the lists would then differ in length
        // or content.
        std::sort(all.begin(), all.end());
        std::sort(back.begin(), back.end());
        QCOMPARE(back, all);

        // Taken after the export and just before its file is imported, so a difference can only
        // come from the second import.
        const QStringList before = dumpInputs(db);
        const CliResult again = inputs(scratch, dam, u"import"_s, exported);
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QCOMPARE(dumpInputs(db), before);
    }

    // A line the import cannot apply is refused with its line number and the
    // program's reason; nothing of its page is stored. Lines are checked
    // before the first page is stored; a row missing from its page stops the
    // import at that page, the pages before it stay stored.
    void refusedLinesStoreNothingOfTheirPage_data()
    {
        // The text holds placeholders, as the identifiers are known only once the database is
        // made. The line number and the reason are looked for in the error output; the last column
        // tells whether the valid first line should have been stored.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("firstPageStored");
        const QString header = u"STEP,PARENT_ID,ROW,FIELD,VALUE\n"_s;
        // {CM} the first complex member, {IM} its first member with a row,
        // {IM2} a member of another complex member, {LASTIM} the last
        // individual member (an identifier no complex member has), {EMPTYCM}
        // a complex member without rows, {IF} an individual facility, {CF} a
        // complex facility, {OTHER} a complex member of another dam.
        const QString valid = header + u"3,{CM},{IM},W,55\n"_s;
        const auto row = [&](const char* name, const QString& bad, const char* reason) {
            QTest::newRow(name) << valid + bad << 3 << QString::fromUtf8(reason) << false;
        };
        QTest::newRow("header") << u"STEP,PARENT,ROW,FIELD,VALUE\n3,{CM},{IM},W,55\n"_s << 1
                                << u"첫 줄은"_s << false;
        row("cells", u"3,{CM},{IM},W\n"_s, "칸이 4개입니다");
        row("step", u"7,{CM},{IM},W,1\n"_s, "STEP은 3, 4, 5, 6 중 하나");
        row("field", u"3,{CM},{IM},A,1\n"_s, "FIELD는 W이어야");
        // The quotes make 1,5 a single cell, so the line has its five cells and gets as far as the
        // check of the number.
        row("number with a comma", u"3,{CM},{IM},W,\"1,5\"\n"_s, "W의 값이 숫자가 아닙니다: 1,5");
        row("number with letters", u"5,{CF},+새 시설,EC,2.x\n"_s, "EC의 값이 숫자가 아닙니다");
        row("grade", u"4,{IF},STBT:활동,GRADE,F\n"_s, "등급은 A, B, C, D, E 중 하나");
        row("grade in lower case", u"5,{CF},+새 시설,GRADE,b\n"_s, "등급은 A, B, C, D, E 중 하나");
        // After the plus sign there is only a space, which does not count as a name.
        row("hand row without a name", u"6,{F},+ ,W,10\n"_s, "이름이 없습니다");
        row("row of another step", u"3,{CM},STBT:활동,GRADE,A\n"_s, "3단계 표에 없는 ROW");
        row("open quote", u"3,{CM},,REMARK,\"의견\n"_s, "따옴표가 닫히지 않았습니다");
        row("parent of another level", u"3,{LASTIM},{IM},W,5\n"_s,
            "PARENT_ID는 이 시설의 복합부재");
        row("parent of another dam", u"3,{OTHER},{IM},W,5\n"_s, "PARENT_ID는 이 시설의 복합부재");
        row("facility of another dam", u"6,{OTHERF},{CF},W,5\n"_s, "PARENT_ID는 시설 식별자");
        // The row is missing from the same page that the valid line belongs to. A page is stored
        // as a whole or not at all, so the 55 must not be stored either.
        row("member of another complex member", u"3,{CM},{IM2},W,5\n"_s, "표에 없는 행입니다");
        // Here the bad line belongs to a later page than the valid one, and the lack of rows stops
        // the import at that page. The first page is stored by then.
        QTest::newRow("remark of a page without rows")
            << valid + u"3,{EMPTYCM},,REMARK,의견\n"_s << 3 << u"행이 없어"_s << true;
        // The test does not run the batch that prepares step 4, and the line names a complex
        // member that the page does not list. The step-3 page before it stays stored.
        QTest::newRow("row missing on a later page")
            << valid + u"4,{IF},{CM},S,5\n"_s << 3 << u"표에 없는 행입니다"_s << true;
    }
    void refusedLinesStoreNothingOfTheirPage()
    {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, reason);
        QFETCH(bool, firstPageStored);
        ScratchDb scratch(engine);
        const QSqlDatabase db = scratch.db();
        const Dam dam = makeDam(db);
        QVERIFY(dam.facility >= 0);
        // A second dam in the same database, so that its identifiers exist but do not belong to
        // the facility being imported.
        const Dam other = makeDam(db);
        const DamElementData cm = dam.nodes(Level::ComplexMember).front();
        std::vector<TIndvSctnEvalResult> records;
        const auto rows = tavo::loadStep3(db, cm.id, dam.insp, records).rows;
        const auto rows2 =
            tavo::loadStep3(db, dam.nodes(Level::ComplexMember).at(1).id, dam.insp, records).rows;
        QVERIFY(!rows.empty() && !rows2.empty());
        const auto members = dam.nodes(Level::IndividualMember);
        const auto complexMembers = dam.nodes(Level::ComplexMember);
        // Looks for a complex member whose step-3 page loads without rows; its identifier stands
        // in for {EMPTYCM}.
        const auto empty =
            std::find_if(complexMembers.begin(), complexMembers.end(), [&](const auto& n) {
                return tavo::loadStep3(db, n.id, dam.insp, records).rows.empty();
            });
        const auto byId = [](const auto& a, const auto& b) { return a.id < b.id; };
        // Identifiers of different levels may coincide. The highest member identifier is taken,
        // and the check below requires it to exceed that of every complex member, so it cannot be
        // mistaken for a valid parent.
        const int lastMember = std::max_element(members.begin(), members.end(), byId)->id;
        // States what the demonstration dam must offer for the placeholders to mean what they say.
        // It also has to come before empty is dereferenced.
        QVERIFY(empty != complexMembers.end() &&
                lastMember >
                    std::max_element(complexMembers.begin(), complexMembers.end(), byId)->id);
        // The opening brace is part of each placeholder, so {CM} does not match inside {EMPTYCM},
        // nor {F} inside {IF}, and the order of the replacements is free. Placeholders that a text
        // lacks are simply not replaced.
        text.replace(u"{CM}"_s, QString::number(cm.id))
            .replace(u"{IM}"_s, QString::number(rows.front().memberId))
            .replace(u"{IM2}"_s, QString::number(rows2.front().memberId))
            .replace(u"{LASTIM}"_s, QString::number(lastMember))
            .replace(u"{EMPTYCM}"_s, QString::number(empty->id))
            .replace(u"{IF}"_s, QString::number(dam.nodes(Level::IndividualFacility).front().id))
            .replace(u"{CF}"_s, QString::number(dam.nodes(Level::ComplexFacility).front().id))
            .replace(u"{OTHERF}"_s, QString::number(other.facility))
            .replace(u"{OTHER}"_s, QString::number(other.nodes(Level::ComplexMember).front().id))
            .replace(u"{F}"_s, QString::number(dam.facility));
        // Taken when both dams are complete, so that the import is all that happens between the
        // two dumps.
        const QStringList before = dumpInputs(db);

        const CliResult result =
            inputs(scratch, dam, u"import"_s, write(u"bad.csv"_s, text.toUtf8()));
        QCOMPARE(result.exitCode, 1);
        // The message is expected to give the file name along with the line, as in "bad.csv 3번째 줄:
        // ".
        QVERIFY2(result.err.contains(u"bad.csv %1번째 줄: "_s.arg(line)), qPrintable(result.err));
        QVERIFY2(result.err.contains(reason), qPrintable(result.err));
        const auto after = tavo::loadStep3(db, cm.id, dam.insp, records).rows;
        // The first row of this page is the {IM} of the valid line, so its W tells whether the
        // first page was stored.
        QCOMPARE(after.front().w == 55, firstPageStored);
        // With the first page stored the tables differ from the earlier dump by design, so this
        // comparison is for the other cases.
        if (!firstPageStored)
            QCOMPARE(dumpInputs(db), before);
    }

    // A page whose save is refused is refused as the page is: the
    // program's message, exit 1 and nothing of it stored.
    void pageRefusedWhileAnotherUserWrites()
    {
        QFETCH_GLOBAL(QString, engine);
        ScratchDb scratch(engine);
        const QSqlDatabase db = scratch.db();
        const Dam dam = makeDam(db);
        QVERIFY(dam.facility >= 0);
        const DamElementData cm = dam.nodes(Level::ComplexMember).front();
        std::vector<TIndvSctnEvalResult> records;
        const auto rows = tavo::loadStep3(db, cm.id, dam.insp, records).rows;
        // The record itself is valid, so a refusal can only come from the lock held below.
        const QString file = write(
            u"in.csv"_s,
            csvText({record(3, cm.id, QString::number(rows.front().memberId), u"W"_s, u"40"_s)}));
        const QStringList before = dumpInputs(db);
        // Declared outside the block so that the result outlives the transaction.
        CliResult result;
        {
            // The test's own connection holds the write lock of this inspection while the import
            // runs in another process. The block ends the transaction before the tables are dumped
            // again.
            tavo::Transaction other(db, tavo::WriteLock::evaluation(dam.insp));
            result = inputs(scratch, dam, u"import"_s, file);
        }
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(u"다른 사용자가 데이터를 사용 중입니다."_s),
                 qPrintable(result.err));
        // The page is named by step, name and identifier, in the form 3-name-17.
        QVERIFY2(
            result.err.contains(u"3-%1-%2 표는 저장하지 않았습니다."_s.arg(cm.name).arg(cm.id)),
            qPrintable(result.err));
        QCOMPARE(dumpInputs(db), before);
    }

    // The dam of the issue, built through the import: a step-5 row entered
    // by hand, and step 5 saved again with another Ec after step 6. The book,
    // the history and the workbook recalculated by a spreadsheet program
    // give the facility index and grade of the stored inputs; a W changed on
    // sheet 3 carries through to the grade on sheet 6.
    void outputsAgreeAfterImportedInputs()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("the outputs are compared once; the stores of both engines are checked above");
        const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
        if (soffice.isEmpty())
            QSKIP("LibreOffice (soffice) is not installed: the workbook is not recalculated");
        ScratchDb scratch(engine);
        const QSqlDatabase db = scratch.db();
        const Dam dam = makeDam(db);
        QVERIFY(dam.facility >= 0);

        Records three;
        for (const DamElementData& cm : dam.nodes(Level::ComplexMember)) {
            std::vector<TIndvSctnEvalResult> records;
            const auto rows = tavo::loadStep3(db, cm.id, dam.insp, records).rows;
            // The weights run through 10, 20, 30 and 40, shifted by the identifier: a complex
            // member with identifier 6 starts at 10 * (1 + 2) = 30, then gets 40, 10 and 20.
            for (size_t k = 0; k < rows.size(); ++k)
                three << record(3, cm.id, QString::number(rows[k].memberId), u"W"_s,
                                QString::number(10 * (1 + (k + size_t(cm.id)) % 4)));
        }
        import(scratch, dam, three, u"three.csv"_s);
        QVERIFY(batch(db, dam, Level::IndividualFacility));
        Records four;
        for (const DamElementData& f : dam.nodes(Level::IndividualFacility)) {
            std::vector<TCmxpSctnEvalResult> records;
            const auto rows = tavo::loadStep4(db, f.id, dam.insp, records).rows;
            for (size_t k = 0; k < rows.size(); ++k)
                four << record(4, f.id, QString::number(rows[k].complexMemberId), u"S"_s,
                               QString::number(40 + 30 * int(k)));
            four << record(4, f.id, u"STBT:활동"_s, u"GRADE"_s, u"A"_s);
        }
        import(scratch, dam, four, u"four.csv"_s);
        const DamElementData main = dam.nodes(Level::ComplexFacility).front();
        // Builds the step-5 records from the rows stored at the time of the call; only the Ec of
        // the hand-entered row varies. The first call has to follow the step-4 import, which
        // creates the rows.
        const auto stepFive = [&](const QString& ec) {
            Records five;
            for (const DamElementData& cf : dam.nodes(Level::ComplexFacility)) {
                const auto rows = tavo::loadStep5(db, cf.id, dam.insp).rows;
                for (size_t k = 0; k < rows.size(); ++k) {
                    // On the second call the hand-entered row is already in the table. It is left
                    // out here because the records below address it by name.
                    if (rows[k].manual != 0)
                        continue;
                    const QString id = QString::number(rows[k].facilityId);
                    five << record(5, cf.id, id, u"A"_s, u"1"_s)
                         << record(5, cf.id, id, u"W"_s, QString::number(k == 0 ? 70 : 10));
                }
            }
            for (const auto& [field, value] : {std::pair{u"GRADE"_s, u"C"_s},
                                               {u"EC"_s, ec},
                                               {u"A"_s, u"1.1"_s},
                                               {u"W"_s, u"20"_s}})
                five << record(5, main.id, u"+수기 시설"_s, field, value);
            return five;
        };
        import(scratch, dam, stepFive(u"2.9"_s), u"five.csv"_s);
        // Step 6 is imported between the two step-5 imports, so the second one has to carry its
        // new Ec into a page that was already saved.
        Records six;
        for (const DamElementData& cf : dam.nodes(Level::ComplexFacility))
            six << record(6, dam.facility, QString::number(cf.id), u"A"_s, u"1"_s)
                << record(6, dam.facility, QString::number(cf.id), u"W"_s,
                          cf.id == main.id ? u"70"_s : u"30"_s);
        import(scratch, dam, six, u"six.csv"_s);
        import(scratch, dam, stepFive(u"4.7"_s), u"five-again.csv"_s);

        // Naming the SQLite file is enough, as the test has been skipped for the other engine.
        const QStringList at{u"--facility"_s, QString::number(dam.facility),
                             u"--insp"_s,     QString::number(dam.insp),
                             u"--db"_s,       scratch.sqlitePath()};
        const QString written = path(u"written.xlsx"_s);
        // Called twice with the same file name: first to learn which table comes first on sheet 3,
        // then again after the hand-entered step-6 row has been stored.
        const auto exportWorkbook = [&] {
            const CliResult exported =
                tavo::test::runCli(QStringList{u"export"_s, u"--out"_s, written} + at);
            QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
        };
        exportWorkbook();

        // The engineer's change on sheet 3 is a W of its first table; the
        // program's own arithmetic, from E3 up through the pages'
        // computations, says where it takes the facility index.
        const QString firstTable = workbookResult(written)[u"tableNo"_s].toString();
        // The part after the last hyphen is the complex member's identifier: 3-name-17 gives 17.
        // Taking the last part keeps the result right if the name itself contains hyphens.
        const int cmId = firstTable.section(u'-', -1).toInt();
        // The level is compared along with the identifier, because nodes of another level may have
        // the same number.
        const auto cmRow = std::find_if(dam.tree.begin(), dam.tree.end(), [&](const auto& r) {
            return r.data.level == Level::ComplexMember && r.data.id == cmId;
        });
        QVERIFY2(cmRow != dam.tree.end(), qPrintable(firstTable));
        // Two steps up through parentRow lead from the complex member to its individual facility
        // and from there to its complex facility. These are the pages that a change of W passes
        // through.
        const auto& facilityRow = dam.tree[size_t(cmRow->parentRow)];
        const DamElementData facilityNode = facilityRow.data;
        const DamElementData complexNode = dam.tree[size_t(facilityRow.parentRow)].data;
        std::vector<TIndvSctnEvalResult> records3;
        const auto members = tavo::loadStep3(db, cmId, dam.insp, records3).rows;
        // The step-6 rows with their products from Ec, A and W.
        const auto storedSix = [&] {
            // The loaded rows are completed with applyStep6RowValues(), as the sums further down
            // read the products aw and eaw.
            auto rows = tavo::loadStep6(db, dam.facility, dam.insp).rows;
            for (tavo::Step6Row& row : rows)
                tavo::applyStep6RowValues(row);
            return rows;
        };
        // Works out the facility index for one changed W without storing anything. The change goes
        // from the step-3 result into one step-4 row, from there into one step-5 row and then into
        // one step-6 row; the other rows keep their stored inputs. The step-6 rows are a parameter
        // so that the same path can be used before and after the hand-entered row.
        const auto indexAfter = [&](const std::vector<tavo::Step6Row>& six, size_t member,
                                    double w) {
            auto rows3 = members;
            rows3[member].w = w;
            // Has to follow the assignment of w, so that the row is brought up to date with the
            // new value before the table is computed.
            tavo::applyStep3Change(rows3[member], tavo::Step3Column::W);
            const auto e3 = tavo::computeStep3Result(rows3);
            std::vector<TCmxpSctnEvalResult> records4;
            auto t4 = tavo::loadStep4(db, facilityNode.id, dam.insp, records4);
            for (tavo::Step4Row& r : t4.rows) {
                if (r.complexMemberId == cmId) {
                    // A result that cannot be computed goes up as 0, here and on the two pages
                    // above.
                    r.e3 = e3.computable ? e3.index : 0;
                    tavo::applyRowValue(r);
                }
            }
            const auto ec = tavo::computeStep4(t4).comprehensive;
            auto t5 = tavo::loadStep5(db, complexNode.id, dam.insp);
            for (tavo::Step5Row& r : t5.rows) {
                // The computed Ec passes through readBackField(), so that this path uses the value
                // in the form the next page reads from the database.
                if (r.facilityId == facilityNode.id)
                    r.ec = ec.computable ? tavo::readBackField(ec.ec) : 0;
                tavo::applyStep5RowValues(r);
            }
            const auto e5 = tavo::computeStep5Result(t5.rows);
            // A copy, so the caller's rows stay as they were and can be used for the next
            // candidate.
            auto t6 = six;
            for (tavo::Step6Row& r : t6) {
                if (r.complexFacilityId == complexNode.id)
                    r.ec = e5.computable ? tavo::readBackField(e5.value) : 0;
                tavo::applyStep6RowValues(r);
            }
            return tavo::computeStep6Result(t6).index;
        };
        // The W that moves the index most.
        const auto six0 = storedSix();
        const double index0 = tavo::computeStep6Result(six0).index;
        size_t member = 0;
        double changedW = 0;
        double move = 0;
        for (size_t m = 0; m < members.size(); ++m) {
            // Both ends are tried, no weight at all and one far above the imported 10 to 40, since
            // either may move the index further.
            for (const double w : {0.0, 1000.0}) {
                const double d = indexAfter(six0, m, w) - index0;
                // Compares sizes but keeps the sign in move, which later decides on which side of
                // the bound the index is placed. On a tie the first candidate stays.
                if (std::abs(d) > std::abs(move)) {
                    member = m;
                    changedW = w;
                    move = d;
                }
            }
        }
        // The row added below halves the move, so this limit leaves more than 0.01, a change that
        // an index of two decimals can show.
        QVERIFY2(std::abs(move) > 0.02, "no W of the first step-3 table moves the facility index");
        // A row entered by hand on the step-6 page, weighing as much as all
        // others, puts the index a quarter of the (then halved) move before
        // the grade bound nearest to it, so that the move crosses the bound.
        double sumAW = 0;
        double sumEAW = 0;
        for (const tavo::Step6Row& row : six0) {
            sumAW += row.aw;
            sumEAW += row.eaw;
        }
        // The bounds lie at 1.5, 2.5, 3.5 and 4.5. An index of 3.30 gives 3 + 0.5 = 3.5; the clamp
        // turns 5.5, from an index of 5, into 4.5, and 0.5 into 1.5.
        const double bound = std::clamp(std::floor(index0) + 0.5, 1.5, 4.5);
        // With the bound at 3.5 and a move of +0.40 the target is 3.40; the halved move of 0.20
        // then leads to 3.60, beyond the bound. A move of -0.40 starts from 3.60 and ends at 3.40.
        const double target = bound - (move > 0 ? 1 : -1) * std::abs(move) / 4;
        Records handRow;
        // With a weight equal to the sum of the others, the new index is the mean of the old one
        // and this Ec. For an old index of 3.30 and a target of 3.40 the Ec is 2 * 3.40 - 3.30 =
        // 3.50. Nine decimals keep the rounding of the text well below the tolerance checked
        // further down.
        for (const auto& [field, value] :
             {std::pair{u"EC"_s, QString::number(2 * target - sumEAW / sumAW, 'f', 9)},
              {u"A"_s, u"1"_s},
              {u"W"_s, QString::number(sumAW, 'f', 9)}})
            handRow << record(6, dam.facility, u"+보정 시설"_s, field, value);
        import(scratch, dam, handRow, u"six-hand.csv"_s);

        // The facility result of the stored inputs: the step-6 rows' Ec, A and W.
        const auto sixRows = storedSix();
        const auto expected = tavo::computeStep6Result(sixRows);
        QVERIFY(expected.computable);
        // Confirms that the hand-entered row has put the index where it was meant to be; the grade
        // change depends on it.
        QVERIFY(std::abs(expected.index - target) < 1e-6);
        const QString grade = tavo::displayGrade(expected.index);
        const double index = round2(expected.index);
        // Uses the rows with the hand-entered one among them, so the same change of W now has half
        // its former effect.
        const QString movedGrade = tavo::displayGrade(indexAfter(sixRows, member, changedW));
        // Without a different grade the last check on the changed workbook would pass even if the
        // change had no effect.
        QVERIFY(movedGrade != grade);

        const CliResult history = tavo::test::runCli(
            {u"history"_s, u"--facility"_s, QString::number(dam.facility), u"--level"_s, u"-1"_s,
             u"--node"_s, QString::number(dam.facility), u"--db"_s, scratch.sqlitePath()});
        QVERIFY2(history.exitCode == 0, qPrintable(history.err));
        // Matches the one line that starts with this inspection's identifier and captures its last
        // two columns, the index and the grade. The multiline option lets the anchors match at
        // line ends, and [^\n]* keeps the match within one line.
        const QRegularExpression point(u"^%1,[^\n]*,([0-9.]+),([A-E])$"_s.arg(dam.insp),
                                       QRegularExpression::MultilineOption);
        const auto fromHistory = point.match(history.out);
        QVERIFY2(fromHistory.hasMatch(), qPrintable(history.out));
        QCOMPARE(round2(fromHistory.captured(1).toDouble()), index);
        QCOMPARE(fromHistory.captured(2), grade);

        const QString bookFile = path(u"book.pdf"_s);
        const CliResult book =
            tavo::test::runCli(QStringList{u"book"_s, u"--out"_s, bookFile} + at);
        QVERIFY2(book.exitCode == 0, qPrintable(book.err));
        const QStringList pages = tavo::test::pdfPages(bookFile);
        QVERIFY(!pages.isEmpty());
        const QString cover = pages.front();
        // The cover is compared as text with two fixed decimals, so 3.4 has to appear as 3.40.
        QVERIFY2(cover.contains(u"종합평가지수 %1"_s.arg(index, 0, 'f', 2)), qPrintable(cover));
        QVERIFY2(cover.contains(u"종합평가등급 %1"_s.arg(grade)), qPrintable(cover));

        // The first workbook was written before the hand-entered row; it has to be replaced before
        // its rows are located and changed.
        exportWorkbook();
        // The row is looked up by the member's name among the first occurrences on sheet 3. A name
        // that is not found gives 0 and fails the check below.
        const int changedRow =
            workbookResult(written)[u"names"_s].toObject()[members[member].name].toInt();
        QVERIFY2(changedRow > 3, qPrintable(members[member].name));
        const QString changed = path(u"changed.xlsx"_s);
        {
            // The change is saved under a second name, so the unchanged workbook remains for
            // comparison. The block ends the use of the template before LibreOffice opens the
            // files.
            tavo::XlsxTemplate workbook(written);
            workbook.sheet(3).setNumber(changedRow, tavo::ExcelConst::ColF, changedW);
            workbook.save(changed);
        }

        // LibreOffice reads its settings from the user folder inside the profile directory, which
        // is passed below without that last part. A separate profile also keeps the run apart from
        // an instance the developer may have open.
        const QString profile = path(u"profile/user"_s);
        QVERIFY(QDir().mkpath(profile));
        QFile settings(profile + u"/registrymodifications.xcu"_s);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(recalculatingProfile());
        // Closing flushes the settings to disk before LibreOffice starts.
        settings.close();
        const QString converted = path(u"converted"_s);
        // Converting xlsx to xlsx makes LibreOffice load, recalculate and save both files, so the
        // results can then be read as stored values. The output keeps the file names, so it needs
        // a directory of its own.
        QProcess office;
        office.start(soffice, {u"-env:UserInstallation="_s +
                                   QUrl::fromLocalFile(path(u"profile"_s)).toString(),
                               u"--headless"_s, u"--norestore"_s, u"--convert-to"_s, u"xlsx"_s,
                               u"--outdir"_s, converted, written, changed});
        QVERIFY(office.waitForFinished(180000));
        const QJsonObject before = workbookResult(converted + u"/written.xlsx"_s);
        const QJsonObject after = workbookResult(converted + u"/changed.xlsx"_s);
        // Success is judged by the results found in the converted files; if they are missing,
        // LibreOffice's error output is shown.
        QVERIFY2(before.contains(u"index"_s) && after.contains(u"index"_s),
                 office.readAllStandardError().constData());
        // The unchanged workbook has to agree with the program first. Only then does the changed
        // one show that the formulas carry the new W through.
        QCOMPARE(round2(before[u"index"_s].toDouble()), index);
        // The cell may contain more text after the letter, so just its beginning is compared.
        QVERIFY2(before[u"grade"_s].toString().startsWith(grade),
                 qPrintable(before[u"grade"_s].toString()));
        QVERIFY2(after[u"grade"_s].toString().startsWith(movedGrade),
                 qPrintable(after[u"grade"_s].toString() + u" instead of "_s + movedGrade));
    }

    void malformedInvocationsAreRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("reason");
        // No database is named in these rows; the expected reasons all concern the arguments or
        // the file.
        const QStringList ids{u"--facility"_s, u"0"_s, u"--insp"_s, u"0"_s};
        QTest::newRow("no action") << (QStringList{u"inputs"_s} + ids) << u"export, import"_s;
        QTest::newRow("unknown action")
            << QStringList{u"inputs"_s, u"delete"_s} << u"export, import"_s;
        QTest::newRow("export without --out")
            << (QStringList{u"inputs"_s, u"export"_s} + ids) << u"--out FILE.csv"_s;
        // The command is complete except that it has the export's option, and the refusal has to
        // name the one that the import needs.
        QTest::newRow("import with --out")
            << (QStringList{u"inputs"_s, u"import"_s, u"--out"_s, u"x.csv"_s} + ids)
            << u"--file FILE.csv"_s;
        // The arguments are complete here, so the refusal comes from opening the file.
        QTest::newRow("missing file")
            << (QStringList{u"inputs"_s, u"import"_s, u"--file"_s, u"/nonexistent/in.csv"_s} + ids)
            << u"파일을 열 수 없습니다"_s;
    }
    void malformedInvocationsAreRefused()
    {
        QFETCH_GLOBAL(QString, engine);
        // The result does not depend on the engine, so one run is enough.
        if (engine != u"sqlite"_s)
            QSKIP("no database is opened");
        QFETCH(QStringList, args);
        QFETCH(QString, reason);
        const CliResult result = tavo::test::runCli(args);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(reason), qPrintable(result.err));
    }
};

namespace {

// data_only gives the results stored in the file and not the formulas, and openpyxl calculates
// nothing itself. The index and the grade are therefore taken from converted workbooks, while a
// workbook straight from the export is read for its table number and names. The index stands in
// column H beside the first entry in column B that starts with "1.", with the grade one row below.
QJsonObject workbookResult(const QString& path)
{
    QProcess p;
    p.start(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromUtf8(R"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
six, three = wb.worksheets[5], wb.worksheets[2]
found = {'tableNo': three['H3'].value, 'names': {}}
# The first row of each name of sheet 3: its first block's.
for row in three.iter_rows(min_col=2, max_col=2, max_row=60):
    c = row[0]
    if isinstance(c.value, str):
        found['names'].setdefault(c.value.strip(), c.row)
for row in six.iter_rows(min_col=2, max_col=2):
    c = row[0]
    if isinstance(c.value, str) and c.value.strip().startswith('1.'):
        found['index'] = six.cell(c.row, 8).value
        found['grade'] = six.cell(c.row + 1, 8).value
        break
json.dump(found, sys.stdout, ensure_ascii=False)
)PY"),
                                    path});
    // The empty object leads to empty texts and zeros at the callers, whose own checks then fail.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("python: %s", p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The text begins directly after the opening bracket, because an XML declaration must be the very
// first thing in the file. The literal has static storage, so the returned pointer stays valid.
const char* recalculatingProfile()
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
)";
}

} // namespace

// Runs the tests with a QCoreApplication, so no display is needed. The moc include after it is
// required because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestInputs)
#include "tst_inputs.moc"
