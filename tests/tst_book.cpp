#include "app/MainForm.h"
#include "common/Fonts.h"
#include "db/SqlStatement.h"
#include "evaluation/Step1Table.h"
#include "reference/DemoDam.h"
#include "reference/InspTimes.h"
#include "reports/EvaluationBook.h"
#include "support/EvaluatedDam.h"
#include "support/PdfText.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace tavo;

// The book of the demonstration dam, evaluated in both of its inspection
// times, with one individual member added after the evaluation that has no
// rows in any table.
class TestBook : public QObject
{
    Q_OBJECT
    std::unique_ptr<test::ScratchDb> m_scratch;
    QTemporaryDir m_dir;
    int m_facility = -1;
    int m_insp = -1;
    int m_emptyInsp = -1;
    int m_files = 0;

    QSqlDatabase db() const { return m_scratch->db(); }
    QString newPath() { return m_dir.filePath(u"book%1.pdf"_s.arg(++m_files)); }

    BookResult write(const QString& path, int insp,
                     std::function<bool(int, int)> progress = {}) const
    {
        BookOptions options;
        options.outputPath = path;
        options.printDate = QDate(2026, 12, 16);
        options.progress = std::move(progress);
        return writeEvaluationBook(db(), m_facility, insp, options);
    }

private slots:
    void initTestCase_data() { test::addEngineData(); }
    void initTestCase()
    {
        installKoreanFontSubstitutes();
        QVERIFY(m_dir.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(),
                 "pdftotext (poppler-utils) is needed to read the book back");
    }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<test::ScratchDb>(engine);
        test::ScriptedMessages messages;
        m_facility = createDemoDam(db()).facilityId;
        const auto times = loadInspectionTimes(db(), m_facility);
        QCOMPARE(int(times.size()), 2);
        for (const InspectionTimeData& time : times)
            QVERIFY(test::evaluateFacility(db(), m_facility, time.id));
        m_insp = times.back().id;
        m_emptyInsp = nextInspectionTimeId(db());
        SqlStatement(db(), u"INSERT INTO INSP_TIMES (INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME, "
                           "INSP_TYPE_NAME, INSP_START_DATE, INSP_END_DATE) VALUES (:T, :F, "
                           "'3차 점검', '정기점검', '20300101090000', '20300102090000')"_s)
            .bind(u":T"_s, m_emptyInsp)
            .bind(u":F"_s, m_facility)
            .exec();
        SqlStatement(db(), u"INSERT INTO DAM_INDV_SECTION (INDV_SECTION_ID, FCLT_ID, "
                           "CMPX_SECTION_ID, INDV_SECTION_NAME, INDV_SECTION_INDEX, DRAWING_FILE) "
                           "SELECT MAX(INDV_SECTION_ID) + 1, :F, MIN(CMPX_SECTION_ID), '신설부재', "
                           "99, '' FROM DAM_INDV_SECTION WHERE FCLT_ID = :F2"_s)
            .bind(u":F"_s, m_facility)
            .bind(u":F2"_s, m_facility)
            .exec();
    }
    void cleanup() { m_scratch.reset(); }

    // Cover, contents naming the page of every table, every table from that
    // page in the order of the member tree, "n / m" on every page. Small
    // tables share pages: a table begins on the page where the one before ends
    // when its heading and first rows fit there.
    void bookOfTheDemoDam()
    {
        const QString path = newPath();
        const BookResult result = write(path, m_insp);
        QVERIFY2(result.ok(), qPrintable(result.reason));
        const QStringList pages = test::pdfPages(path);
        QCOMPARE(pages.size(), result.pages);
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(pages[i].split(u'\n').last(), u"%1 / %2"_s.arg(i + 1).arg(pages.size()));

        const QString cover = pages.first();
        for (const QString& text : {u"댐 상태평가 보고서"_s, u"2026년 정밀점검"_s, u"2026.12.16"_s,
                                    u"통합시설 종합평가지수 이력"_s})
            QVERIFY2(cover.contains(text), qPrintable(text));

        // The contents list, entry by entry, and the pages it names.
        QStringList expected;
        int previous = 0;
        int tables = 0;
        int shared = 0;
        QStringList empty;
        // The table number cell closes the line of a table's header block.
        const auto startsOn = [&pages](const QString& tableNo, int page) {
            for (const QString& line : pages[page - 1].split(u'\n')) {
                if (line == tableNo || line.endsWith(u' ' + tableNo))
                    return true;
            }
            return false;
        };
        for (const BookEntry& entry : result.entries) {
            const bool hasRows = entry.pages > 0;
            expected << u"%1 %2 %3"_s.arg(entry.title, entry.tableNo,
                                          hasRows ? QString::number(entry.firstPage)
                                                  : noDataText());
            if (!hasRows) {
                empty << entry.tableNo.section(u'-', 0, 1);
                continue;
            }
            QVERIFY(entry.firstPage >= previous);
            ++tables;
            if (entry.firstPage == previous)
                ++shared;
            else if (previous > 0)
                QVERIFY2(!startsOn(entry.tableNo, entry.firstPage - 1), qPrintable(entry.tableNo));
            previous = entry.firstPage + entry.pages - 1;
            const QString& first = pages[entry.firstPage - 1];
            QVERIFY2(startsOn(entry.tableNo, entry.firstPage), qPrintable(entry.tableNo));
            const QString layoutTitle = entry.title.section(u" ["_s, 0, 0);
            QVERIFY2(first.contains(layoutTitle), qPrintable(layoutTitle));
        }
        QCOMPARE(previous, pages.size());
        QVERIFY2(shared > 0 && pages.size() < 2 + tables,
                 qPrintable(u"%1 pages for %2 tables, %3 sharing a page"_s.arg(pages.size())
                                .arg(tables)
                                .arg(shared)));
        // The new member's step 2 and step 1, among members without defects.
        QVERIFY(empty.contains(u"2-신설부재"_s));
        QVERIFY(empty.contains(u"1-신설부재"_s));
        const int contentsPages = result.entries.front().firstPage - 2;
        QStringList listed;
        const QRegularExpression pageNumber(u"^\\d+ / \\d+$"_s);
        for (int i = 1; i <= contentsPages; ++i) {
            for (const QString& line : pages[i].split(u'\n')) {
                if (line != u"목 차"_s && line != u"평가표 표번호 쪽"_s &&
                    !pageNumber.match(line).hasMatch())
                    listed << line;
            }
        }
        QCOMPARE(listed, expected);
        // Depth first: step 6, then down the tree, a member's step 2 before step 1.
        QCOMPARE(result.entries.front().step, 6);
        QCOMPARE(result.entries.at(1).step, 5);
        QCOMPARE(result.entries.back().step, 1);
    }

    // A dam name of a million characters prints cut short with "…" wherever
    // it stands, and the book is written as usual.
    void aHugeNameIsCutShort()
    {
        const QString huge = QString(u"가람댐 "_s).repeated(250000);
        SqlStatement(db(), u"UPDATE FCLT_INFO SET FCLT_NAME = :N WHERE FCLT_ID = :F"_s)
            .bind(u":N"_s, huge)
            .bind(u":F"_s, m_facility)
            .exec();
        const QString path = newPath();
        const BookResult result = write(path, m_insp);
        QVERIFY2(result.ok(), qPrintable(result.reason));
        const QStringList pages = test::pdfPages(path);
        QCOMPARE(pages.size(), result.pages);
        QVERIFY(pages.first().contains(u"댐 상태평가 보고서"_s));
        QVERIFY(pages.first().contains(u'…'));
        const QString all = pages.join(u'\n');
        const qsizetype shown = all.count(u"가람댐"_s);
        QVERIFY2(shown > 0 && shown < 20000, qPrintable(QString::number(shown)));
        // The step-6 table with its number cut short, then the rest of the book.
        QCOMPARE(result.entries.front().step, 6);
        QVERIFY(pages[result.entries.front().firstPage - 1].contains(u"통합시설 종합평가표"_s));
        QVERIFY(pages.last().contains(u"1단계 평가표"_s) || pages.last().contains(u"개별부재"_s));
    }

    // The contents say "자료 없음" of a step-1 table only when its member lists
    // no defect; a member whose only defects are carried over from 2025 (and
    // counted by its step-2 items) prints them, each marked.
    void carriedOverDefectsArePrinted()
    {
        const QString path = newPath();
        const BookResult result = write(path, m_insp);
        QVERIFY2(result.ok(), qPrintable(result.reason));
        const QStringList pages = test::pdfPages(path);
        int carriedOnly = 0;
        for (const BookEntry& entry : result.entries) {
            if (entry.step != 1)
                continue;
            const auto list = loadDefectList(db(), entry.node.id, m_insp);
            QVERIFY2((entry.pages > 0) == !list.empty(), qPrintable(entry.tableNo));
            if (list.empty() || std::any_of(list.begin(), list.end(), [this](const DefectRow& d) {
                    return d.inspTimeId == m_insp;
                }))
                continue;
            ++carriedOnly;
            const QString page = pages[entry.firstPage - 1].simplified();
            // The mark may wrap in its cell, the other cells' texts between its lines.
            static const QRegularExpression mark(u"\\(이월: [^()]*2025년 [^()]*정기점검\\)"_s);
            QVERIFY2(page.count(mark) == qsizetype(list.size()), qPrintable(page));
        }
        QVERIFY(carriedOnly > 0);
    }

    void refusalsLeaveNoFile_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("status");
        QTest::newRow("no row for the inspection time") << 0 << int(BookStatus::NothingToPrint);
        QTest::newRow("not an inspection time of the facility")
            << 1 << int(BookStatus::NoInspectionTime);
        QTest::newRow("cancelled halfway") << 2 << int(BookStatus::Cancelled);
    }
    void refusalsLeaveNoFile()
    {
        QFETCH(int, which);
        QFETCH(int, status);
        const QString path = newPath();
        // A book written before stays as it was.
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old book");
        }
        int calls = 0;
        if (which == 0) // nothing carried over from earlier inspection times either
            SqlStatement(db(), u"UPDATE DEFECT_LIST SET FIXED_COMPLETE = 'Y'"_s).exec();
        const BookResult result =
            which == 0   ? write(path, m_emptyInsp)
            : which == 1 ? write(path, 9999)
                         : write(path, m_insp, [&calls](int done, int total) {
                               ++calls;
                               return done < total * 3 / 4;
                           });
        QCOMPARE(int(result.status), status);
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old book"));
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files).filter(u"book%1"_s.arg(m_files)),
                 QStringList{QFileInfo(path).fileName()});
        if (which == 2)
            QVERIFY(calls > 1);
    }

    void commandLine()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("tavo-cli reads the SQLite file here");
        const QString path = newPath();
        const QStringList common = {u"book"_s, u"--facility"_s, QString::number(m_facility),
                                    u"--db"_s, m_scratch->sqlitePath(), u"--out"_s, path};
        auto result = test::runCli(common + QStringList{u"--insp"_s, QString::number(m_insp)});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        const int pages = int(test::pdfPages(path).size());
        QVERIFY(pages > 2);
        QCOMPARE(result.out.trimmed(), u"%1 (%2 pages)"_s.arg(path).arg(pages));

        SqlStatement(db(), u"UPDATE DEFECT_LIST SET FIXED_COMPLETE = 'Y'"_s).exec();
        result = test::runCli(common + QStringList{u"--insp"_s, QString::number(m_emptyInsp)});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err.trimmed(), u"출력할 목록이 없습니다."_s);
        QCOMPARE(int(test::pdfPages(path).size()), pages);
    }

    // "평가보고서 출력" in menu 도구: only with an inspection time selected; the
    // book goes where the save dialog says.
    void mainWindowAction()
    {
        QFETCH_GLOBAL(QString, engine);
        if (engine != u"sqlite"_s)
            QSKIP("the main window opens the SQLite file here");
        MainFormEnvironment env;
        const QString ini = m_dir.filePath(u"TAVO.ini"_s);
        env.openSettings = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
        env.options.databaseKind = 0;
        env.options.databasePath = m_scratch->sqlitePath();
        QString suggested;
        QString answer;
        env.askBookFile = [&](QWidget*, const QString& path) {
            suggested = path;
            return answer;
        };
        TMainForm form(std::move(env));
        QVERIFY(form.start());
        test::ScriptedMessages messages;
        auto* book = form.findChild<QAction*>(u"actToolReportBook"_s);
        QVERIFY(book);
        QCOMPARE(book->text(), u"평가보고서 출력"_s);
        QVERIFY(!book->isEnabled());
        form.openFacility(m_facility);
        QVERIFY(book->isEnabled());

        book->trigger(); // the save dialog cancelled
        QCOMPARE(QFileInfo(suggested).fileName(), u"가람댐_2025년 정기점검_평가보고서.pdf"_s);
        QVERIFY(messages.shown().isEmpty());
        // A name that leads to the open database is refused by name, and the
        // database stays as it was.
        answer = m_dir.filePath(u"linked.pdf"_s);
        QVERIFY(QFile::link(m_scratch->sqlitePath(), answer));
        QFile database(m_scratch->sqlitePath());
        QVERIFY(database.open(QIODevice::ReadOnly));
        const QByteArray before = database.readAll();
        database.close();
        book->trigger();
        QVERIFY2(messages.lastText().contains(u"사용 중인 데이터베이스"_s) &&
                     messages.lastText().contains(answer),
                 qPrintable(messages.lastText()));
        QVERIFY(database.open(QIODevice::ReadOnly));
        QCOMPARE(database.readAll(), before);
        database.close();
        answer = newPath();
        book->trigger();
        QVERIFY(QFileInfo::exists(answer));
        QCOMPARE(messages.lastText(), u"평가보고서를 저장했습니다.\r\n"_s + answer);
    }
};

QTEST_MAIN(TestBook)
#include "tst_book.moc"
