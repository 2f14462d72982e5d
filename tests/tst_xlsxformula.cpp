// The references of formulas as the template engine moves them with rows.
#include "export/XlsxFormula.h"

#include <QTest>

namespace xlsx = tavo::xlsx;

// Checks that xlsx::shiftFormula, copiedFormula and forEachReference rewrite or list cell
// references as expected. Two table-driven tests pair a _data slot, which supplies the rows, with
// a slot that Qt Test runs once per row; a third test checks the listing in one go. Formulas are
// written as QString and converted to UTF-8 std::string for the calls, so Korean sheet names pass
// through both ways.
class TestXlsxFormula : public QObject
{
    Q_OBJECT

    static QString shifted(const QString& formula, const QString& own, const QString& changed,
                           int row, int count)
    {
        // An empty result becomes the text "<refused>", so refusals and rewritten formulas can
        // share one column of expected values.
        const auto out = xlsx::shiftFormula(formula.toStdString(), own.toStdString(),
                                            changed.toStdString(), {row, count});
        return out ? QString::fromStdString(*out) : QStringLiteral("<refused>");
    }

private slots:
    void rowChangesFollowTheRows_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("changed"); // the sheet whose rows move; the formula is on S
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count"); // negative: rows deleted
        QTest::addColumn<QString>("expected");
        // A positive count inserts rows before the given row: with one row inserted at 3, row 5
        // becomes 6, while row 2 in the next case stays.
        QTest::newRow("cell below an insertion") << "A5*2" << "S" << 3 << 1 << "A6*2";
        QTest::newRow("cell above an insertion") << "A2*2" << "S" << 3 << 1 << "A2*2";
        // A dollar sign does not hold a reference when rows move, and a reference on the insertion
        // row itself moves too: 5 becomes 7.
        QTest::newRow("absolute parts move too") << "$A$5+A$5+$A5" << "S" << 5 << 2 << "$A$7+A$7+$A7";
        // The ends move separately: 6 lies above row 7 and stays, 7 becomes 8.
        QTest::newRow("insertion inside a range stretches it")
            << "SUM(G6:G7)" << "S" << 7 << 1 << "SUM(G6:G8)";
        QTest::newRow("insertion at the first row moves the range")
            << "SUM(G6:G7)" << "S" << 6 << 3 << "SUM(G9:G10)";
        QTest::newRow("insertion right below a range leaves it")
            << "SUM(G6:G7)" << "S" << 8 << 1 << "SUM(G6:G7)";
        // A count of -2 at row 4 removes rows 4 and 5, so the end 9 becomes 7.
        QTest::newRow("deletion inside a range shrinks it")
            << "SUM(B2:B9)" << "S" << 4 << -2 << "SUM(B2:B7)";
        // Rows 3 to 6 go, and both ends lie among them; only the range turns into #REF!, the rest
        // of the formula stays.
        QTest::newRow("deletion of a whole range") << "SUM(B4:B5)+1" << "S" << 3 << -4 << "SUM(#REF!)+1";
        QTest::newRow("deleted cell") << "B4*C2" << "S" << 4 << -1 << "#REF!*C2";
        QTest::newRow("deletion above") << "B9" << "S" << 2 << -3 << "B6";
        QTest::newRow("whole rows") << "SUM(3:5)" << "S" << 4 << 1 << "SUM(3:6)";
        QTest::newRow("whole columns stay") << "SUM(A:A)" << "S" << 1 << 5 << "SUM(A:A)";
        // A5 without a sheet belongs to S, so a change on Other moves only the qualified
        // reference.
        QTest::newRow("another sheet's rows leave own references")
            << "A5+Other!A5" << "Other" << 2 << 1 << "A5+Other!A6";
        // The doubled quotes in the formula stand for single ones in the plain sheet name, and
        // must come back doubled.
        QTest::newRow("quoted sheet names")
            << "'My ''x'' sheet'!B3:B4*2" << "My 'x' sheet" << 4 << 1 << "'My ''x'' sheet'!B3:B5*2";
        QTest::newRow("own sheet named explicitly") << "S!C3" << "S" << 1 << 1 << "S!C4";
        QTest::newRow("Korean sheet name")
            << "LOOKUP(H9,'등급기준'!$A$2:$A$7,'등급기준'!$B$2:$B$7)" << "등급기준" << 1 << 1
            << "LOOKUP(H9,'등급기준'!$A$3:$A$8,'등급기준'!$B$3:$B$8)";
        // LOG10 looks like a cell and E+3 like part of one, yet neither may change; the quoted
        // "A5" stays as well.
        QTest::newRow("texts, functions, names and numbers are no references")
            << "IF(A5=\"A5\",LOG10(A5)*1.5E+3,MyName+TRUE+A5)" << "S" << 1 << 1
            << "IF(A6=\"A5\",LOG10(A6)*1.5E+3,MyName+TRUE+A6)";
        QTest::newRow("array constants") << "LOOKUP(D7,{0,1,1.5},{\"N/A\",\"E\",\"D\"})" << "S"
                                         << 7 << 1 << "LOOKUP(D8,{0,1,1.5},{\"N/A\",\"E\",\"D\"})";
        QTest::newRow("error values stay") << "#REF!+A3" << "S" << 1 << 1 << "#REF!+A4";
        QTest::newRow("prefixed functions") << "_xlfn.MINIFS(I6:I7,I6:I7,\"<>0\")" << "S" << 7 << 1
                                            << "_xlfn.MINIFS(I6:I8,I6:I8,\"<>0\")";
        QTest::newRow("other workbooks are refused") << "[1]S!A1" << "S" << 1 << 1 << "<refused>";
        QTest::newRow("tables are refused") << "SUM(T[Col])" << "S" << 1 << 1 << "<refused>";
        QTest::newRow("several sheets are refused") << "SUM(A:B!C3)" << "S" << 1 << 1 << "<refused>";
        QTest::newRow("an unclosed text is refused") << "\"abc" << "S" << 1 << 1 << "<refused>";
    }
    void rowChangesFollowTheRows()
    {
        QFETCH(QString, formula);
        QFETCH(QString, changed);
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(shifted(formula, QStringLiteral("S"), changed, row, count), expected);
    }

    void copiesMoveRelativeParts_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("expected");
        // Copying 11 rows down turns 6 into 17; the dollar before B fixes only the column.
        QTest::newRow("relative") << "IF($B6=\"\",\"\",E6*F6)" << 11 << "IF($B17=\"\",\"\",E17*F17)";
        QTest::newRow("absolute rows stay") << "A$1+$A$2+A3" << 5 << "A$1+$A$2+A8";
        QTest::newRow("ranges and other sheets")
            << "SUM(G6:G7)/'등급기준'!$B$2+X!C4" << 14 << "SUM(G20:G21)/'등급기준'!$B$2+X!C18";
        QTest::newRow("mixed range ends") << "SUM(A$2:A5)" << 3 << "SUM(A$2:A8)";
        QTest::newRow("whole columns stay") << "SUM(C:C)" << 9 << "SUM(C:C)";
        // Row 2 less 3 is above the first row, so that reference becomes #REF! while B9 still
        // becomes B6.
        QTest::newRow("upwards off the sheet") << "A2+B9" << -3 << "#REF!+B6";
    }
    void copiesMoveRelativeParts()
    {
        QFETCH(QString, formula);
        QFETCH(int, rows);
        QFETCH(QString, expected);
        const auto out = xlsx::copiedFormula(formula.toStdString(), rows);
        // Stops the test before an empty result would be dereferenced below.
        QVERIFY(out);
        QCOMPARE(QString::fromStdString(*out), expected);
    }

    void referencesAreListedWithTheirSheets()
    {
        QStringList seen;
        // The sheet is empty for an unqualified reference and comes without its quotes otherwise.
        // The list also checks the order of the visits.
        QVERIFY(xlsx::forEachReference("SUM(B2:C3)+'a b'!$D$4+E:E", [&](const auto& r) {
            seen << QString::fromStdString(r.sheet + "|" + xlsx::areaText(r.area));
        }));
        QCOMPARE(seen, (QStringList{QStringLiteral("|B2:C3"), QStringLiteral("a b|$D$4"), QStringLiteral("|E:E")}));
    }
};

QTEST_GUILESS_MAIN(TestXlsxFormula)
#include "tst_xlsxformula.moc"
