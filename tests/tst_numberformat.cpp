/*
 * Checks number formatting and parsing by running tables of inputs against expected results. Most
 * slots come in pairs: the function ending in _data fills a table, and the slot of the same name
 * runs once per row, fetching the columns by name. Spreadsheet-style and printf-style masks go
 * through the same formatNumber call, so the mask text itself decides how it is read. The last
 * slot has no table: it feeds the output of generalFormat back into parseNumber.
 */
#include "common/NumberFormat.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

class TestNumberFormat : public QObject
{
    Q_OBJECT

private slots:
    void displayMasks_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("expected");

        // The section after the semicolon serves negative values and carries its own minus, so the
        // formatter must not add a second one: -1234.5 gives -1,234.50.
        const QString two = u",0.00;-,0.00"_s;
        const QString one = u",0.0;-,0.0"_s;
        const QString none = u",0.;-,0."_s;
        QTest::newRow("thousands") << 1234567.891 << two << u"1,234,567.89"_s;
        QTest::newRow("negative thousands") << -1234.5 << two << u"-1,234.50"_s;
        QTest::newRow("zero") << 0.0 << two << u"0.00"_s;
        QTest::newRow("below a thousand") << 894.0 << two << u"894.00"_s;
        // The double nearest 2.675 lies slightly below it, so rounding its exact binary value
        // would give 2.67. Expecting 2.68 means rounding works on the decimal digits.
        QTest::newRow("2.675 up") << 2.675 << two << u"2.68"_s;
        QTest::newRow("0.005 up") << 0.005 << two << u"0.01"_s;
        QTest::newRow("0.004 down") << 0.004 << two << u"0.00"_s;
        // A negative value that rounds to zero loses its sign, so the negative section cannot be
        // chosen from the raw value alone.
        QTest::newRow("-0.004 no negative zero") << -0.004 << two << u"0.00"_s;
        QTest::newRow("-0.005 away from zero") << -0.005 << two << u"-0.01"_s;
        QTest::newRow("one decimal") << 2.8 << one << u"2.8"_s;
        // Rounding comes before grouping: 999.95 becomes 1000.0, which has a fourth digit and
        // needs a comma.
        QTest::newRow("carry into a new group") << 999.95 << one << u"1,000.0"_s;
        // Halves go away from zero. Rounding half to even would give 0 both here and for 0.5
        // below.
        QTest::newRow("-0.5 no decimals") << -0.5 << none << u"-1"_s;
        QTest::newRow("0.5 no decimals") << 0.5 << none << u"1"_s;
        QTest::newRow("0.49 no decimals") << 0.49 << none << u"0"_s;
        QTest::newRow("whole number display keeps grouping") << 12345.6 << none << u"12,346"_s;
        QTest::newRow("large") << 1e15 << two << u"1,000,000,000,000,000.00"_s;
        // The value is cut to 15 significant digits, 123456789012346, and the last three places
        // are filled with zeros.
        QTest::newRow("beyond 15 digits")
            << 123456789012345678.0 << none << u"123,456,789,012,346,000"_s;
        // With a single section there is no minus in the mask, so the formatter supplies it.
        QTest::newRow("single section negative") << -3.5 << u"0.0"_s << u"-3.5"_s;
        QTest::newRow("no thousands") << 1234.5 << u"0.00"_s << u"1234.50"_s;
        QTest::newRow("optional decimals") << 2.5 << u"#,##0.##"_s << u"2.5"_s;
        // A third section serves zero, and quoted text in it is shown without the quotes.
        QTest::newRow("zero section") << 0.0 << u"0.0;-0.0;\"없음\""_s << u"없음"_s;
        // The percent sign is plain text here: 30 is not multiplied by 100.
        QTest::newRow("literal suffix") << 30.0 << u"0 %"_s << u"30 %"_s;
        QTest::newRow("empty mask is general") << 0.1 + 0.2 << QString() << u"0.3"_s;
    }
    void displayMasks()
    {
        QFETCH(double, value);
        QFETCH(QString, mask);
        QFETCH(QString, expected);
        QCOMPARE(tavo::formatNumber(value, mask), expected);
    }

    void printfMasks_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("expected");

        // 3.31 has four characters, so four blanks go in front to fill the width of 8.
        QTest::newRow("padded to width") << 894.0 / 270.0 << u"%8.2f"_s << u"    3.31"_s;
        QTest::newRow("negative padded") << -3.3111 << u"%8.2f"_s << u"   -3.31"_s;
        QTest::newRow("wider than width") << 123456789.0 << u"%8.2f"_s << u"123456789.00"_s;
        // 0.125 is exact in binary, a true tie. The C library's usual half-to-even rounding would
        // give 0.12, so these masks cannot simply be handed to it.
        QTest::newRow("half away from zero") << 0.125 << u"%8.2f"_s << u"    0.13"_s;
        QTest::newRow("2.675") << 2.675 << u"%8.2f"_s << u"    2.68"_s;
        QTest::newRow("zero") << 0.0 << u"%8.2f"_s << u"    0.00"_s;
        QTest::newRow("left justified") << 3.31 << u"%-8.2f"_s << u"3.31    "_s;
        // The sign counts towards the width and stands before the zeros: -0003.31 has 8
        // characters.
        QTest::newRow("zero padded") << -3.31 << u"%08.2f"_s << u"-0003.31"_s;
        QTest::newRow("plus sign") << 3.0 << u"%+.1f"_s << u"+3.0"_s;
        QTest::newRow("default precision") << 1.5 << u"%f"_s << u"1.500000"_s;
        QTest::newRow("no decimals") << 2.5 << u"%.0f"_s << u"3"_s;
        // A conversion that is not supported falls back to the general form, and its width is
        // dropped too.
        QTest::newRow("unsupported conversion") << 2.5 << u"%8d"_s << u"2.5"_s;
    }
    void printfMasks()
    {
        QFETCH(double, value);
        QFETCH(QString, mask);
        QFETCH(QString, expected);
        QCOMPARE(tavo::formatNumber(value, mask), expected);
    }

    void general_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("zero") << 0.0 << u"0"_s;
        QTest::newRow("negative zero") << -0.0 << u"0"_s;
        QTest::newRow("integer") << 894.0 << u"894"_s;
        QTest::newRow("decimal") << 3.75 << u"3.75"_s;
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << u"0.3"_s;
        QTest::newRow("ratio") << 894.0 / 270.0 << u"3.31111111111111"_s;
        QTest::newRow("negative") << -1234567.0 << u"-1234567"_s;
        // Small numbers stay plain at 1e-5, while 1.5e-7 takes an exponent of at least two digits.
        QTest::newRow("1e-5 plain") << 1e-5 << u"0.00001"_s;
        QTest::newRow("small with exponent") << 1.5e-7 << u"1.5E-07"_s;
        QTest::newRow("15 digits plain") << 123456789012345.0 << u"123456789012345"_s;
        // 1e15 has 16 digits before the point, one more than the plain form holds.
        QTest::newRow("16 digits exponent") << 1e15 << u"1E+15"_s;
        QTest::newRow("rounds to 15 digits") << 2.0 / 3.0 << u"0.666666666666667"_s;
        // Rounding to 15 digits turns the nines into 1000000, one digit longer, so the exponent
        // has to be settled after rounding.
        QTest::newRow("rounding carries the exponent") << 999999.9999999999 << u"1000000"_s;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << u"INF"_s;
    }
    void general()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(tavo::generalFormat(value), expected);
    }

    // Stored values as text: doubles without floating-point noise, the rest as given.
    void storedValueText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // At 15 significant digits 3.5999999999999996 becomes 3.60000000000000, and the trailing
        // zeros go.
        QTest::newRow("E1 noise below") << QVariant(3.5999999999999996) << u"3.6"_s;
        QTest::newRow("E1 noise above") << QVariant(3.9000000000000004) << u"3.9"_s;
        QTest::newRow("whole double") << QVariant(5.0) << u"5"_s;
        QTest::newRow("integer") << QVariant(27) << u"27"_s;
        QTest::newRow("long integer") << QVariant(qlonglong(20250414090000)) << u"20250414090000"_s;
        // Text is passed through unparsed, even when it looks like a noisy double.
        QTest::newRow("text kept") << QVariant(u"3.5999999999999996"_s) << u"3.5999999999999996"_s;
        QTest::newRow("null") << QVariant() << QString();
    }
    void storedValueText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(tavo::valueText(value), expected);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("ok");

        QTest::newRow("plain") << u"2.8"_s << 2.8 << true;
        QTest::newRow("grouped with blanks") << u" 1,234.5 "_s << 1234.5 << true;
        QTest::newRow("negative") << u"-0.5"_s << -0.5 << true;
        QTest::newRow("exponent") << u"1E+15"_s << 1e15 << true;
        QTest::newRow("empty") << QString() << 0.0 << false;
        QTest::newRow("text") << u"abc"_s << 0.0 << false;
        QTest::newRow("infinity refused") << u"inf"_s << 0.0 << false;
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QFETCH(bool, ok);
        // Starts as the opposite of the expected flag, so a parser that leaves it unset fails the
        // row.
        bool parsed = !ok;
        QCOMPARE(tavo::parseNumber(text, &parsed), value);
        QCOMPARE(parsed, ok);
    }

    // A sum shown in general form and read back gives the value again.
    void generalFormRoundTrips()
    {
        // Fifteen digits leave a relative error of at most 5e-15, half a unit in the last place,
        // which is within the 1e-14 allowed.
        for (double v : {0.1, 1.0 / 3.0, 12345.678901234, -4.4e-5, 2.5e20}) {
            const double back = tavo::parseNumber(tavo::generalFormat(v));
            QVERIFY2(std::fabs(back - v) <= std::fabs(v) * 1e-14, qPrintable(QString::number(v)));
        }
    }
};

QTEST_APPLESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
