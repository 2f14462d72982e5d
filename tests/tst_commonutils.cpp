/*
 * Checks small text helpers with tables of input and expected output: splitting, showing dates,
 * padded random numbers, shortening, and the length limit of a stored column. Each _data function
 * fills the rows and Qt Test runs the function of the same name once per row. The tests share no
 * state and need no order.
 */
#include "common/CommonUtils.h"
#include "common/TextLimits.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCommonUtils : public QObject
{
    Q_OBJECT
private slots:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("two pieces") << u"7^2"_s << u"^"_s << QStringList{u"7"_s, u"2"_s};
        QTest::newRow("multi-digit") << u"12^3"_s << u"^"_s << QStringList{u"12"_s, u"3"_s};
        QTest::newRow("three pieces") << u"a^b^c"_s << u"^"_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
        QTest::newRow("trailing separator") << u"a^"_s << u"^"_s << QStringList{u"a"_s, QString()};
        QTest::newRow("leading separator") << u"^a"_s << u"^"_s << QStringList{QString(), u"a"_s};
        // Text without the separator yields no piece at all, not the whole text as one piece; a
        // caller that needs the text has to handle this itself.
        QTest::newRow("no separator") << u"abc"_s << u"^"_s << QStringList{};
        QTest::newRow("empty text") << QString() << u"^"_s << QStringList{};
        QTest::newRow("long separator") << u"x::y"_s << u"::"_s << QStringList{u"x"_s, u"y"_s};
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QStringList, pieces);
        // Starts with an entry to show that split appends to the caller's list and does not clear
        // it.
        QStringList list{u"kept"_s};
        tavo::split(text, separator, list);
        QCOMPARE(list, QStringList{u"kept"_s} + pieces);
    }

    void dateDisplay_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("14 digits") << u"20070315143000"_s << u"2007.03.15"_s;
        QTest::newRow("8 digits") << u"20070315"_s << u"2007.03.15"_s;
        // A missing day leaves its dot in place: "2007", ".", "03", "." and nothing. Empty input
        // leaves just the two dots.
        QTest::newRow("6 digits") << u"200703"_s << u"2007.03."_s;
        QTest::newRow("empty") << QString() << u".."_s;
    }
    void dateDisplay()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(tavo::dateDisplay(stored), shown);
    }

    void zeroPaddedRandom_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("width");
        // The width is that of the largest value, n - 1: for 10 the values 0 to 9 need one digit,
        // for 11 the value 10 needs two.
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("ten") << 10 << 1;
        QTest::newRow("eleven") << 11 << 2;
        QTest::newRow("hundred") << 100 << 2;
        QTest::newRow("thousand and one") << 1001 << 4;
    }
    void zeroPaddedRandom()
    {
        QFETCH(int, n);
        QFETCH(int, width);
        // With 2000 even draws, missing one of 11 values is practically impossible, whereas a
        // range of 1001 would leave many unseen; hence the coverage check for small ranges only.
        QSet<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString text = tavo::zeroPaddedRandom(n);
            QCOMPARE(text.size(), width);
            bool ok = false;
            const int value = text.toInt(&ok);
            QVERIFY(ok);
            QVERIFY2(value >= 0 && value < n, qPrintable(text));
            seen.insert(value);
        }
        // Small ranges are covered completely, so the upper bound n - 1 is reachable.
        if (n <= 11)
            QCOMPARE(seen.size(), n);
    }

    void boundedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("bounded");
        QTest::newRow("shorter") << u"소양강댐"_s << 5 << u"소양강댐"_s;
        QTest::newRow("at the limit") << u"소양강댐"_s << 4 << u"소양강댐"_s;
        // The ellipsis counts towards the limit: five characters with a limit of 4 become three
        // and the ellipsis.
        QTest::newRow("one over") << u"소양강댐a"_s << 4 << u"소양강…"_s;
        QTest::newRow("a million characters")
            << QString(1000000, u'가') << tavo::TextLimits::Name
            << QString(tavo::TextLimits::Name - 1, u'가') + u'…';
        // The limit counts UTF-16 units. Three remain for text, but the third would be the first
        // half of the emoji, so the cut moves back and the result is only three units long.
        QTest::newRow("a character of two units at the cut")
            << u"ab😀cd"_s << 4 << u"ab…"_s;
    }
    void boundedText()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, bounded);
        QCOMPARE(tavo::boundedText(text, limit), bounded);
    }

    void storedTextLimit_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("limit");
        QTest::newRow("a name") << u"FCLT_NAME"_s << tavo::TextLimits::Name;
        // The column name is matched without regard to case.
        QTest::newRow("a name read in lower case") << u"indv_section_name"_s << tavo::TextLimits::Name;
        QTest::newRow("a description") << u"DEFECT_DESC"_s << tavo::TextLimits::Description;
        QTest::newRow("a remark") << u"REMARK"_s << tavo::TextLimits::Description;
    }
    void storedTextLimit()
    {
        QFETCH(QString, column);
        QFETCH(int, limit);
        QCOMPARE(tavo::storedTextLimit(column), limit);
    }
};

QTEST_GUILESS_MAIN(TestCommonUtils)
#include "tst_commonutils.moc"
