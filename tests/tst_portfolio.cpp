/*
 * Tests when dam inspections fall due and how the portfolio report presents them, from the date
 * arithmetic up to the command line and the window. The table-driven tests pin the pure rules:
 * interval by grade, state relative to a fixed day, kind of inspection by words in its type name.
 * The command-line and window tests fill a scratch database with the same three dams, so both
 * outputs are checked against one set of facts. The day is passed in as 2025-03-10 wherever a due
 * date is judged, which keeps the expected results independent of the clock. The kind words travel
 * through a settings file, and changing them must change the report without touching the database.
 */
#include "db/SqlStatement.h"
#include "evaluation/Portfolio.h"
#include "facility/PortfolioForm.h"
#include "reference/DueDates.h"
#include "reference/LawInspectionTypes.h"
#include "support/PdfText.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tavo;

namespace {

// Parses strictly as yyyy-MM-dd. Text that does not fit gives an invalid QDate, which these tests
// also use for "no date", so a typo in a data row would silently turn into that case.
QDate day(const char* text)
{
    return QDate::fromString(QString::fromLatin1(text), u"yyyy-MM-dd"_s);
}

} // namespace

// The static helpers insert rows directly with SQL. The slots named with a _data suffix supply the
// rows for the slot of the same name without it, so the two must be renamed together.
class TestPortfolio : public QObject
{
    Q_OBJECT

    static void facility(const QSqlDatabase& db, int id, const QString& name,
                         const QString& regDate, const QString& completion, const QString& body)
    {
        // The dates are passed as text of 14 digits, yyyyMMddHHmmss, and a null completion is how
        // a caller says that none is known.
        SqlStatement(db, u"INSERT INTO FCLT_INFO (FCLT_ID, FCLT_NAME, FCLT_TYPE_NAME, REG_DATE, "
                         "MANAGE_AUTHORITY, COMPLETION_DATE) VALUES (:F, :N, '댐', :R, :M, :C)"_s)
            .bind(u":F"_s, id)
            .bind(u":N"_s, name)
            .bind(u":R"_s, regDate)
            .bind(u":M"_s, body)
            .bind(u":C"_s, completion)
            .exec();
    }
    static void inspection(const QSqlDatabase& db, int id, int facilityId, const QString& name,
                           const QString& type, const QString& start, const QString& end)
    {
        SqlStatement(db, u"INSERT INTO INSP_TIMES (INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME, "
                         "INSP_TYPE_NAME, INSP_START_DATE, INSP_END_DATE) VALUES (:T, :F, :N, "
                         ":Y, :S, :E)"_s)
            .bind(u":T"_s, id)
            .bind(u":F"_s, facilityId)
            .bind(u":N"_s, name)
            .bind(u":Y"_s, type)
            .bind(u":S"_s, start + u"090000"_s)
            .bind(u":E"_s, end + u"180000"_s)
            .exec();
    }
    // A step-6 row of Ec with A = 1 and importance w.
    static void step6Row(const QSqlDatabase& db, int facilityId, int inspTimeId, int complex,
                         double ec, double w)
    {
        // EVAL_GRADE is left empty, so the grades the tests expect have to be worked out from the
        // figures. CAL_VALUE is the index times the importance: 2.4 with weight 60 stores 144. The
        // complex number also serves as the sort order.
        SqlStatement(db, u"INSERT INTO DAM_EVAL_CMPX_FCLT (FCLT_ID, CMPX_FCLT_ID, INSP_TIME_ID, "
                         "CMPX_FCLT_NAME, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, "
                         "ADJUST_VALUE, CAL_VALUE, REMARK, MANUAL_FLAG, SORT_ORDER) VALUES (:F, "
                         ":C, :T, :N, '', :E, 1, :W, :W, :EW, '', 0, :C)"_s)
            .bind(u":F"_s, facilityId)
            .bind(u":C"_s, complex)
            .bind(u":T"_s, inspTimeId)
            .bind(u":N"_s, u"복합%1"_s.arg(complex))
            .bind(u":E"_s, ec)
            .bind(u":W"_s, w)
            .bind(u":EW"_s, ec * w)
            .exec();
    }
    // Three facilities: one inspected of every kind and evaluated twice, one
    // never inspected whose completion fell on 29 February, one with a single
    // evaluated inspection of a kind the law does not count and no completion.
    static void fillDams(const QSqlDatabase& db)
    {
        facility(db, 0, u"가댐"_s, u"20070101000000"_s, u"19731015000000"_s, u"한국수자원공사"_s);
        // The comma in the name makes the CSV quote this field, and the 29 February completion
        // makes intervals of whole years land on 28 February in common years.
        facility(db, 1, u"나댐, 보조"_s, u"20070102000000"_s, u"20200229000000"_s,
                 u"한국농어촌공사"_s);
        facility(db, 2, u"다댐"_s, u"20070103000000"_s, QString(), u"한국수자원공사"_s);
        // Facility 0: a diagnosis graded C, a precise inspection graded D
        // (2.16), a regular one not evaluated. Inspection identifiers do not
        // follow the dates.
        inspection(db, 5, 0, u"2021 정밀안전진단"_s, u"정밀안전진단"_s, u"20210301"_s,
                   u"20210630"_s);
        // Identifier 3 is lower than 5 although this inspection is three years later. Taking the
        // highest identifier as the latest would report the 2021 diagnosis as the last inspection.
        inspection(db, 3, 0, u"2024 정밀점검"_s, u"정밀안전점검"_s, u"20240201"_s, u"20240531"_s);
        // Ends after the precise inspection but has no evaluation rows. It therefore sets the last
        // regular date, 2024-10-31, while the reported last inspection and grade stay those of the
        // precise one.
        inspection(db, 4, 0, u"2024 하반기"_s, u"정기점검"_s, u"20241001"_s, u"20241031"_s);
        // A single row gives its own index, 3.2, which is the C expected as the previous grade.
        step6Row(db, 0, 5, 0, 3.2, 100);
        step6Row(db, 0, 3, 0, 2.4, 60);
        // Together with the row before it: (2.4 * 60 + 1.8 * 40) / (60 + 40) = 216 / 100 = 2.16.
        // An unweighted mean would give 2.1, so the expected index also proves the weighting.
        step6Row(db, 0, 3, 1, 1.8, 40);
        // Facility 2: an urgent inspection graded A; another facility's rows
        // under the same inspection identifier do not count.
        inspection(db, 7, 2, u"긴급점검 1회"_s, u"긴급점검"_s, u"20240110"_s, u"20240115"_s);
        step6Row(db, 2, 7, 2, 4.6, 1);
        // Belongs to facility 1 but names the inspection of facility 2. If rows were matched by
        // inspection alone, facility 2 would get (4.6 + 1.2) / 2 = 2.9 instead of 4.6.
        step6Row(db, 1, 7, 3, 1.2, 1);
    }

private slots:
    // Global data: every test in the class runs once for each engine row, including those that
    // never fetch the engine.
    void initTestCase_data() { test::addEngineData(); }

    // The law's intervals by grade, counted from the end of the last
    // inspection of the kind, or from the completion for a kind never done.
    void dueDates_data()
    {
        // The values streamed into a row must follow the order and types of these columns, and
        // QFETCH in dueDates() must name the same types, or the test aborts at run time.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QDate>("lastEnd");
        QTest::addColumn<QDate>("completion");
        QTest::addColumn<QDate>("due");
        QTest::addColumn<bool>("first");
        // The kinds go into the table as int and are cast back to InspectionKind in dueDates().
        const int reg = int(InspectionKind::Regular);
        const int pre = int(InspectionKind::Precise);
        const int dia = int(InspectionKind::Diagnosis);
        const QDate last = day("2024-03-15");
        const QDate built = day("1973-10-15");
        // A, B and C share the six-month interval for regular inspections, while D and E shorten
        // it to four: 2024-03-15 gives 2024-09-15 or 2024-07-15.
        QTest::newRow("regular A") << reg << u"A"_s << last << built << day("2024-09-15") << false;
        QTest::newRow("regular B") << reg << u"B"_s << last << built << day("2024-09-15") << false;
        QTest::newRow("regular C") << reg << u"C"_s << last << built << day("2024-09-15") << false;
        QTest::newRow("regular D") << reg << u"D"_s << last << built << day("2024-07-15") << false;
        QTest::newRow("regular E") << reg << u"E"_s << last << built << day("2024-07-15") << false;
        // Precise inspections come after three years for A, two for B and C, one for D and E.
        QTest::newRow("precise A") << pre << u"A"_s << last << built << day("2027-03-15") << false;
        QTest::newRow("precise B") << pre << u"B"_s << last << built << day("2026-03-15") << false;
        QTest::newRow("precise C") << pre << u"C"_s << last << built << day("2026-03-15") << false;
        QTest::newRow("precise D") << pre << u"D"_s << last << built << day("2025-03-15") << false;
        QTest::newRow("precise E") << pre << u"E"_s << last << built << day("2025-03-15") << false;
        // Diagnoses come after six years for A, five for B and C, four for D and E.
        QTest::newRow("diagnosis A") << dia << u"A"_s << last << built << day("2030-03-15") << false;
        QTest::newRow("diagnosis B") << dia << u"B"_s << last << built << day("2029-03-15") << false;
        QTest::newRow("diagnosis C") << dia << u"C"_s << last << built << day("2029-03-15") << false;
        QTest::newRow("diagnosis D") << dia << u"D"_s << last << built << day("2028-03-15") << false;
        QTest::newRow("diagnosis E") << dia << u"E"_s << last << built << day("2028-03-15") << false;
        // Not graded yet: as B and C; graded below E: as D and E.
        QTest::newRow("regular ungraded") << reg << QString() << last << built << day("2024-09-15") << false;
        QTest::newRow("precise ungraded") << pre << QString() << last << built << day("2026-03-15") << false;
        QTest::newRow("diagnosis ungraded") << dia << QString() << last << built << day("2029-03-15") << false;
        QTest::newRow("precise below E") << pre << u"N/A"_s << last << built << day("2025-03-15") << false;
        // Never done: from the completion, marked first.
        QTest::newRow("never done, regular") << reg << u"D"_s << QDate() << built << day("1974-02-15") << true;
        // Without a grade the five years of B and C apply, here to the completion: 1973-10-15
        // gives 1978-10-15.
        QTest::newRow("never done, diagnosis") << dia << QString() << QDate() << built << day("1978-10-15") << true;
        // With neither date there is nothing to count from, so the due date is invalid and the
        // result is not marked first.
        QTest::newRow("never done, no completion") << pre << u"B"_s << QDate() << QDate() << QDate() << false;
        // Month ends fall on the last day of a shorter month.
        QTest::newRow("31 Aug + 6 months, leap year") << reg << u"B"_s << day("2023-08-31") << built << day("2024-02-29") << false;
        // Six months on would be 31 February 2023, which is cut back to the 28th. The row before
        // it crosses a leap year and keeps the 29th.
        QTest::newRow("31 Aug + 6 months") << reg << u"C"_s << day("2022-08-31") << built << day("2023-02-28") << false;
        QTest::newRow("31 Oct + 4 months") << reg << u"E"_s << day("2023-10-31") << built << day("2024-02-29") << false;
        QTest::newRow("31 Mar + 6 months") << reg << u"A"_s << day("2024-03-31") << built << day("2024-09-30") << false;
        QTest::newRow("31 Oct + 4 months, first") << reg << u"D"_s << QDate() << day("2022-10-31") << day("2023-02-28") << true;
        // 29 February.
        QTest::newRow("29 Feb + 1 year") << pre << u"D"_s << day("2024-02-29") << built << day("2025-02-28") << false;
        QTest::newRow("29 Feb + 3 years") << pre << u"A"_s << day("2024-02-29") << built << day("2027-02-28") << false;
        // 2028 is a leap year, so the day stays the 29th; the one-year and three-year rows above
        // it have to fall back to the 28th.
        QTest::newRow("29 Feb + 4 years") << dia << u"E"_s << day("2024-02-29") << built << day("2028-02-29") << false;
        QTest::newRow("29 Feb + 6 months") << reg << u"B"_s << day("2024-02-29") << built << day("2024-08-29") << false;
        QTest::newRow("29 Feb completion + 5 years") << dia << u"C"_s << QDate() << day("2020-02-29") << day("2025-02-28") << true;
    }
    void dueDates()
    {
        QFETCH(int, kind);
        QFETCH(QString, grade);
        QFETCH(QDate, lastEnd);
        QFETCH(QDate, completion);
        QFETCH(QDate, due);
        QFETCH(bool, first);
        // The last end takes precedence over the completion: most rows pass both, and their due
        // dates follow from the last end.
        const DueDate next = nextDueDate(InspectionKind(kind), grade, lastEnd, completion);
        QCOMPARE(next.date, due);
        QCOMPARE(next.first, first);
    }

    void dueState_data()
    {
        QTest::addColumn<QDate>("due");
        QTest::addColumn<int>("state");
        // The rows sit on both sides of each limit, counted from 2025-03-10. The due day itself is
        // not yet overdue, and 90 days ahead, 2025-06-08, is the last day that still counts as
        // soon.
        QTest::newRow("yesterday") << day("2025-03-09") << int(DueState::Overdue);
        QTest::newRow("today") << day("2025-03-10") << int(DueState::Soon);
        QTest::newRow("in 90 days") << day("2025-06-08") << int(DueState::Soon);
        QTest::newRow("in 91 days") << day("2025-06-09") << int(DueState::Later);
        QTest::newRow("none") << QDate() << int(DueState::Unknown);
    }
    void dueState()
    {
        QFETCH(QDate, due);
        QFETCH(int, state);
        // The qualification is needed because inside the class the plain name dueState finds this
        // test slot, not the function under test.
        QCOMPARE(int(tavo::dueState(due, day("2025-03-10"))), state);
    }

    void classify_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<int>("kind");
        // This name contains the word for "precise" as well as the one for "diagnosis", so the
        // diagnosis words have to win over the precise ones.
        QTest::newRow("diagnosis") << u"정밀안전진단"_s << int(InspectionKind::Diagnosis);
        QTest::newRow("any diagnosis") << u"긴급 안전진단"_s << int(InspectionKind::Diagnosis);
        QTest::newRow("precise") << u"정밀안전점검"_s << int(InspectionKind::Precise);
        QTest::newRow("precise, short") << u"정밀점검"_s << int(InspectionKind::Precise);
        QTest::newRow("regular") << u"정기안전점검"_s << int(InspectionKind::Regular);
        // Urgent inspections match none of the default words and so have no influence on any due
        // date until a word for them is added, as later tests do.
        QTest::newRow("urgent") << u"긴급점검"_s << int(InspectionKind::None);
        QTest::newRow("empty") << QString() << int(InspectionKind::None);
    }
    void classify()
    {
        QFETCH(QString, typeName);
        QFETCH(int, kind);
        QCOMPARE(int(classifyInspection(typeName, defaultInspectionKindWords())), kind);
    }

    // Lists never stored are the defaults; a list stored empty stays empty.
    void kindWordsKeptInTheSettings()
    {
        QTemporaryDir dir;
        QSettings store(dir.filePath(u"TAVO.ini"_s), QSettings::IniFormat);
        // Nothing has been saved yet, so this covers the fallback to the defaults. It has to run
        // before the save below.
        QCOMPARE(loadInspectionKindWords(store).diagnosis,
                 defaultInspectionKindWords().diagnosis);
        InspectionKindWords words;
        // The text holds surrounding blanks, an empty entry and a repeated word; the list read
        // back must be just the two distinct words in their order of entry.
        words.regular = wordsFromText(u" 정기, 긴급,,정기 "_s);
        words.precise = {u"정밀"_s};
        saveInspectionKindWords(store, words);
        QSettings again(dir.filePath(u"TAVO.ini"_s), QSettings::IniFormat);
        const InspectionKindWords read = loadInspectionKindWords(again);
        // The outer parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(read.regular, (QStringList{u"정기"_s, u"긴급"_s}));
        QCOMPARE(read.precise, QStringList{u"정밀"_s});
        QVERIFY(read.diagnosis.isEmpty());
        QCOMPARE(int(classifyInspection(u"긴급점검"_s, read)), int(InspectionKind::Regular));
        // With the diagnosis list stored empty, the same type name that is a diagnosis by default
        // falls through to the precise word it also contains. Falling back to the defaults for an
        // empty list would break this.
        QCOMPARE(int(classifyInspection(u"정밀안전진단"_s, read)), int(InspectionKind::Precise));
    }

    // tavo-cli portfolio on each engine, with the kind words of the settings.
    void commandLinePortfolio()
    {
        QFETCH_GLOBAL(QString, engine);
        test::ScratchDb scratch(engine);
        fillDams(scratch.db());
        QTemporaryDir config;
        // The spawned program reads its settings from below this directory, so the kind words
        // written there later in the test reach it.
        const QString environment = test::serverConfigEnvironment(config.path());
        // Fixing the day makes the overdue column predictable; with the real date, more due dates
        // would pass and the expected text would change.
        QStringList args{u"portfolio"_s, u"--today"_s, u"2025-03-10"_s};
        args += engine == u"psql"_s ? QStringList{u"--server"_s}
                                    : QStringList{u"--db"_s, scratch.sqlitePath()};

        const QString header =
            u"FCLT_ID,FCLT_NAME,LAST_INSP_NAME,LAST_INSP_END,EVAL_INDEX,EVAL_GRADE,PREV_GRADE,"
            "LAST_REGULAR,NEXT_REGULAR,LAST_PRECISE,NEXT_PRECISE,LAST_DIAGNOSIS,NEXT_DIAGNOSIS,"
            "OVERDUE\n"_s;
        // Graded D, the first dam's regular inspection is due four months after 2024-10-31, on
        // 2025-02-28, and is the only one past 2025-03-10. The second has no inspections, so its
        // three dates count from 2020-02-29 at the ungraded intervals of six months, two years and
        // five years, and all have passed.
        const QString first = u"0,가댐,2024 정밀점검,2024-05-31,2.16,D,C,2024-10-31,2025-02-28,"
                              "2024-05-31,2025-05-31,2021-06-30,2025-06-30,REGULAR\n"
                              "1,\"나댐, 보조\",,,,,,,2020-08-29,,2022-02-28,,2025-02-28,"
                              "REGULAR;PRECISE;DIAGNOSIS\n"_s;
        auto result = test::runCli(args, {}, {environment});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        // The third dam has an index and a grade but no dates: its only inspection is of no
        // counted kind, and there is no completion to count from.
        QCOMPARE(result.out, header + first + u"2,다댐,긴급점검 1회,2024-01-15,4.6,A,,,,,,,,\n"_s);

        // Urgent inspections counted as regular ones: the third dam's is then
        // its last regular inspection, due again six months on (grade A).
        {
            // The enclosing block matters: destroying the QSettings object writes the file, so the
            // next run of the program sees the new words.
            QSettings ini(config.filePath(u"BRANEK/TAVO.ini"_s), QSettings::IniFormat);
            InspectionKindWords words = defaultInspectionKindWords();
            words.regular << u"긴급"_s;
            saveInspectionKindWords(ini, words);
        }
        result = test::runCli(args, {}, {environment});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        // Only the third line changes. 2024-01-15 plus six months is 2024-07-15, which lies before
        // the given day and so is listed as overdue.
        QCOMPARE(result.out, header + first +
                                 u"2,다댐,긴급점검 1회,2024-01-15,4.6,A,,2024-01-15,2024-07-15,,,,,"
                                 "REGULAR\n"_s);

        // What the CSV leaves out: the trend and the dates counted from the
        // completion.
        const std::vector<PortfolioRow> rows =
            loadPortfolio(scratch.db(), defaultInspectionKindWords(), day("2025-03-10"));
        QCOMPARE(rows.size(), std::size_t(3));
        // The down arrow stands for a grade worse than the previous one, here C to D.
        QCOMPARE(rows[0].trend(), u"▼"_s);
        // The entries run regular, precise, diagnosis. The precise inspection is due on
        // 2025-05-31, 82 days ahead and so within the 90.
        QCOMPARE(int(rows[0].dues[1].state), int(DueState::Soon));
        QCOMPARE(rows[0].dues[0].next.first, false);
        QCOMPARE(rows[1].trend(), QString());
        for (const KindDue& due : rows[1].dues)
            QVERIFY(due.next.first);
    }

    // "시설물 현황": due dates tinted, sorted by value, filtered by name or
    // managing body, the kind words kept in the settings, CSV with a byte
    // order mark, a PDF, and a double-click that picks the facility.
    void window()
    {
        QFETCH_GLOBAL(QString, engine);
        test::ScratchDb scratch(engine);
        fillDams(scratch.db());
        QTemporaryDir dir;
        QSettings store(dir.filePath(u"TAVO.ini"_s), QSettings::IniFormat);
        TPortfolioForm form(scratch.db(), store, day("2025-03-10"));
        // Reading through the table's own model means that the row numbers below follow the
        // current sorting and filter, so they do not identify a facility for long.
        QAbstractItemModel* model = form.table()->model();
        auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
            return model->index(row, column).data(role);
        };
        auto names = [&] {
            QStringList list;
            for (int r = 0; r < model->rowCount(); ++r)
                list << cell(r, PortfolioColumn::Name).toString();
            return list;
        };
        QCOMPARE(names(), (QStringList{u"가댐"_s, u"나댐, 보조"_s, u"다댐"_s}));
        QCOMPARE(cell(0, PortfolioColumn::Index).toString(), u"2.16"_s);
        QCOMPARE(cell(0, PortfolioColumn::Trend).toString(), u"▼"_s);
        QCOMPARE(cell(0, PortfolioColumn::NextRegular).toString(), u"2025.02.28"_s);
        // The three due dates of this row cover the three states: 2025-02-28 has passed,
        // 2025-05-31 is near, and 2025-06-30 is 112 days off and stays untinted. Columns with past
        // inspections get no tint either.
        QCOMPARE(cell(0, PortfolioColumn::NextRegular, Qt::BackgroundRole).value<QColor>(),
                 QColor(QRgb(overdueRgb)));
        QCOMPARE(cell(0, PortfolioColumn::NextPrecise, Qt::BackgroundRole).value<QColor>(),
                 QColor(QRgb(dueSoonRgb)));
        QVERIFY(!cell(0, PortfolioColumn::NextDiagnosis, Qt::BackgroundRole).isValid());
        QVERIFY(!cell(0, PortfolioColumn::LastRegular, Qt::BackgroundRole).isValid());
        // The suffix marks a date counted from the completion. It appears in the window and the
        // PDF, while the CSV of the command line gives the bare date.
        QCOMPARE(cell(1, PortfolioColumn::NextRegular).toString(), u"2020.08.29 (최초)"_s);

        // The dam without an index comes last in descending order too.
        form.table()->sortByColumn(PortfolioColumn::Index, Qt::DescendingOrder);
        QCOMPARE(names(), (QStringList{u"다댐"_s, u"가댐"_s, u"나댐, 보조"_s}));
        // By date, not by text; nothing due comes last.
        form.table()->sortByColumn(PortfolioColumn::NextDiagnosis, Qt::AscendingOrder);
        QCOMPARE(names(), (QStringList{u"나댐, 보조"_s, u"가댐"_s, u"다댐"_s}));
        // This text occurs only in the managing body of the second dam, so a match proves that the
        // filter looks beyond the name.
        form.filterEdit()->setText(u"농어촌"_s);
        QCOMPARE(names(), QStringList{u"나댐, 보조"_s});
        form.filterEdit()->setText(u"다댐"_s);
        QCOMPARE(names(), QStringList{u"다댐"_s});
        // Without clearing it, the other dams would stay hidden and the lookups by name below
        // would return -1.
        form.filterEdit()->clear();

        QCOMPARE(form.wordsEdit(InspectionKind::Regular)->text(), u"정기"_s);
        form.wordsEdit(InspectionKind::Regular)->setText(u"정기,긴급"_s);
        // Applying both stores the words and refreshes the rows in place: the third dam gains its
        // regular due date in the form that is already open.
        form.findChild<QPushButton*>(u"btnApplyWords"_s)->click();
        QCOMPARE(loadInspectionKindWords(store).regular, (QStringList{u"정기"_s, u"긴급"_s}));
        const int third = names().indexOf(u"다댐"_s);
        QCOMPARE(cell(third, PortfolioColumn::NextRegular).toString(), u"2024.07.15"_s);

        const QString csv = dir.filePath(u"현황.csv"_s);
        const QString pdf = dir.filePath(u"현황.pdf"_s);
        const QString forecastPdf = dir.filePath(u"예측.pdf"_s);
        // Replaces the file dialog, which would otherwise block the test. The CSV export is
        // recognised by its filter, and the two PDFs are told apart by the dialog title.
        form.setAskFile([&](QWidget*, const QString& title, const QString&, const QString& filter) {
            return filter.contains(u"csv"_s) ? csv : title.contains(u"예측"_s) ? forecastPdf : pdf;
        });
        form.findChild<QPushButton*>(u"btnExportCsv"_s)->click();
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // The mark takes three bytes, and the text after it must equal the CSV built from the
        // form's current rows.
        QCOMPARE(QString::fromUtf8(bytes.mid(3)), portfolioCsv(form.model()->rows()));
        QVERIFY(bytes.contains(u"2,다댐,긴급점검 1회"_s.toUtf8()));

        form.findChild<QPushButton*>(u"btnPrint"_s)->click();
        const QString printed = test::pdfPages(pdf).join(u'\n');
        for (const QString& text : {u"시설물 현황"_s, u"나댐, 보조"_s, u"2020.08.29 (최초)"_s,
                                    u"한국농어촌공사"_s})
            QVERIFY2(printed.contains(text), qPrintable(text + u" in\n"_s + printed));

        // The forecast of the facility of the selected row.
        {
            // Collects the message texts in place of boxes that would wait for a click. With no
            // row chosen, the button must produce only the request to select a facility.
            test::ScriptedMessages messages;
            form.findChild<QPushButton*>(u"btnPrintForecast"_s)->click();
            QCOMPARE(messages.texts(), QStringList{u"시설물을 선택하세요."_s});
            form.table()->setCurrentIndex(model->index(names().indexOf(u"가댐"_s), 0));
            form.findChild<QPushButton*>(u"btnPrintForecast"_s)->click();
            // Still the one message from the first click, so the second click went through to
            // printing.
            QCOMPARE(messages.texts().size(), 1);
            const QString text = test::pdfPages(forecastPdf).join(u'\n');
            QVERIFY2(text.contains(u"상태 예측 - 가댐"_s) && text.contains(u"A등급: 이동 0회"_s),
                     qPrintable(text));
        }

        form.show();
        // The clicks need the laid-out position of the row, so the window has to be on screen
        // before visualRect() is asked.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const int second = names().indexOf(u"나댐, 보조"_s);
        const QRect rect = form.table()->visualRect(model->index(second, PortfolioColumn::Name));
        // An item view takes a double-click on the item its press chose.
        QTest::mouseClick(form.table()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(form.table()->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The identifier of the second dam, which differs from its place in the sorted table, so a
        // row number returned by mistake would show.
        QCOMPARE(form.selectedFacilityId(), 1);
    }

    void commandLineRefusesABadDay()
    {
        QFETCH_GLOBAL(QString, engine);
        // The outcome does not depend on the engine, so one engine is enough.
        if (engine != u"sqlite"_s)
            QSKIP("the refusal comes before any database");
        test::ScratchDb scratch(engine);
        // The text has the right shape but 30 February does not exist, so checking the pattern
        // alone would let it through. The refusal must leave standard output empty and name the
        // expected format in the error text.
        const auto result = test::runCli(
            {u"portfolio"_s, u"--today"_s, u"2025-02-30"_s, u"--db"_s, scratch.sqlitePath()});
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.out.isEmpty());
        QVERIFY2(result.err.contains(u"YYYY-MM-DD"_s), qPrintable(result.err));
    }
};

// Supplies main() with the application object that the widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPortfolio)
#include "tst_portfolio.moc"
