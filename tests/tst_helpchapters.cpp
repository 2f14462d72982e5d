/*
 * Checks how headings are reduced to bare titles, how titles are collected from Markdown, and how
 * an object is matched to its help chapter. The titles link the parts: a chapter opens only where
 * its title equals one collected from the manual.
 */
#include "common/HelpChapters.h"

#include <QFile>
#include <QObject>
#include <QTest>

using namespace Qt::StringLiterals;

class TestHelpChapters : public QObject
{
    Q_OBJECT
private slots:
    // A heading is found by its words, whatever its number.
    void headingTitle_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("title");
        QTest::newRow("numbered") << u"3. 점검차수"_s << u"점검차수"_s;
        QTest::newRow("two digits") << u"10. 사무실 서버 준비"_s << u"사무실 서버 준비"_s;
        QTest::newRow("sub-numbered, no full stop") << u"9.2 서버"_s << u"서버"_s;
        QTest::newRow("unnumbered") << u"TAVO 댐 상태평가 사용 설명서"_s << u"TAVO 댐 상태평가 사용 설명서"_s;
        // Digits running straight into a word belong to the title; a chapter number is followed by
        // a space, with or without a full stop.
        QTest::newRow("a year is no number") << u"2007년 정기점검"_s << u"2007년 정기점검"_s;
    }
    void headingTitle()
    {
        QFETCH(QString, heading);
        QFETCH(QString, title);
        QCOMPARE(tavo::headingTitle(heading), title);
    }

    void markdownHeadingsLeaveCodeAndTextAlone()
    {
        // Only three lines count: the closing ## is dropped, a # needs a space after it, and three
        // spaces of indent are allowed while four make code.
        const QString markdown = u"# 설명서\n\n글 #1\n#해시\n\n## 1. 시작 ##\n\n```\n# 코드\n```\n\n"
                                 "    # 들여쓴 코드\n\n   ### 1.1 창\n"_s;
        QCOMPARE(tavo::markdownHeadingTitles(markdown), (QStringList{u"설명서"_s, u"시작"_s, u"창"_s}));
    }

    // Every chapter a window opens at is a heading of the manual as it is.
    void everyChapterIsInTheManual()
    {
        QFile file(QStringLiteral(TAVO_SOURCE_DIR "/docs/manual/Manual.md"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList titles = tavo::markdownHeadingTitles(QString::fromUtf8(file.readAll()));
        for (const tavo::HelpChapter chapter : tavo::allHelpChapters()) {
            const QString title = tavo::helpChapterTitle(chapter);
            QVERIFY2(titles.contains(title), qPrintable(u"the manual has no chapter "_s + title));
        }
    }

    // A window's own chapter goes before its class's and down to its
    // widgets; an object of no window has none.
    void chapterOfAWindowAndItsWidgets()
    {
        QObject window;
        QObject widget(&window);
        QObject dialog(&window);
        // Nothing is declared yet, so the search through the parents finds nothing.
        QCOMPARE(tavo::helpChapterOf(&widget), std::nullopt);
        tavo::declareHelpChapter(&window, tavo::HelpChapter::InspectionTimes);
        tavo::declareHelpChapter(&dialog, tavo::HelpChapter::Printing);
        QCOMPARE(tavo::helpChapterOf(&widget), tavo::HelpChapter::InspectionTimes);
        // The dialog's own chapter is found before its parent's.
        QCOMPARE(tavo::helpChapterOf(&dialog), tavo::HelpChapter::Printing);
    }
};

QTEST_GUILESS_MAIN(TestHelpChapters)
#include "tst_helpchapters.moc"
