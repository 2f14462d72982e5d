/*
 * Checks the arithmetic and lookup rules of the evaluation without a database: grades from an
 * index, scores and factors from a grade, the recalculation of a step 2 row, E2, defect
 * identifiers and the enabling of the batch button. Functions ending in _data fill a table, and
 * the test of the same name runs once per row. The lookups and the row rule take their numbers
 * from one factor table built here, so changing it changes their expected values. The tests share
 * no fixture, but the identifiers depend on earlier calls in the same process.
 */
#include "common/NumberFormat.h"
#include "evaluation/GradeRules.h"
#include "evaluation/Step1Table.h"
#include "evaluation/Step2Table.h"
#include "evaluation/StepStatus.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The grade factors every new facility gets.
tavo::GradeFactors registrationFactors()
{
    tavo::GradeFactors f;
    // Scores and factors run from grade A to E. The rows of factors are, in order, 국부결함, 중요결함 and
    // 일반손상: "d" of a local defect is row 0, column 3, thus 1.4, and "C" of general damage is row
    // 2, column 2, thus 1.3.
    const double scores[5] = {5, 4, 3, 2, 1};
    const double factors[3][5] = {{1.0, 1.1, 1.2, 1.4, 2.0}, {1.0, 1.0, 1.0, 1.0, 1.0}, {1.0, 1.1, 1.3, 1.7, 3.0}};
    for (int n = 0; n < 3; ++n)
        for (int g = 0; g < 5; ++g) {
            // The scores are the same for all three types; only the factors differ.
            f.score[n][g] = scores[g];
            f.factor[n][g] = factors[n][g];
        }
    return f;
}

} // namespace

class TestGradeRules : public QObject
{
    Q_OBJECT
private slots:
    void grades_data()
    {
        QTest::addColumn<double>("index");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("stored");
        // The lower bound belongs to the better grade: 4.5 is A, 4.4999 already B.
        QTest::newRow("4.5") << 4.5 << u"A"_s << u"A"_s;
        QTest::newRow("4.4999") << 4.4999 << u"B"_s << u"B"_s;
        QTest::newRow("4.496") << 4.496 << u"B"_s << u"B"_s;
        QTest::newRow("3.5") << 3.5 << u"B"_s << u"B"_s;
        QTest::newRow("2.5") << 2.5 << u"C"_s << u"C"_s;
        QTest::newRow("1.5") << 1.5 << u"D"_s << u"D"_s;
        QTest::newRow("1.0") << 1.0 << u"E"_s << u"E"_s;
        // Below 1.0 there is no grade, and the two functions say so differently: "N/A" for
        // display, "X" for storing.
        QTest::newRow("0.999") << 0.999 << u"N/A"_s << u"X"_s;
        QTest::newRow("0") << 0.0 << u"N/A"_s << u"X"_s;
        QTest::newRow("negative") << -2.0 << u"N/A"_s << u"X"_s;
        // Every ordered comparison with NaN is false, so turning a bound check round, from >= to a
        // negated <, could give NaN a grade.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << u"N/A"_s << u"X"_s;
    }
    void grades()
    {
        QFETCH(double, index);
        QFETCH(QString, display);
        QFETCH(QString, stored);
        QCOMPARE(tavo::displayGrade(index), display);
        QCOMPARE(tavo::storedGrade(index), stored);
        // The two blanks at the end belong to the field's text.
        QCOMPARE(tavo::gradeFieldText(index), display + u" 등급  "_s);
    }

    void indexShownWithTwoDecimalsKeepsItsGrade()
    {
        // The width of 8 puts four blanks before "4.50". The grade is taken from the unrounded
        // index, so a field may show 4.50 beside a B.
        QCOMPARE(tavo::formatNumber(4.496, u"%8.2f"_s), u"    4.50"_s);
        QCOMPARE(tavo::displayGrade(4.496), u"B"_s);
    }

    void scoreAndFactor_data()
    {
        QTest::addColumn<QString>("evalType");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("exactMatch");
        // Score and factor are found for either case of the letter, but the exact lookup accepts
        // only the upper-case one, hence false here and true in the next row.
        QTest::newRow("general damage c") << u"일반손상"_s << u"c"_s << 3.0 << 1.3 << false;
        QTest::newRow("general damage C") << u"일반손상"_s << u"C"_s << 3.0 << 1.3 << true;
        QTest::newRow("local defect d") << u"국부결함"_s << u"d"_s << 2.0 << 1.4 << false;
        QTest::newRow("major defect E") << u"중요결함"_s << u"E"_s << 1.0 << 1.0 << true;
        // The type is not trimmed, nor is the grade in the last row. What is not found gives 0 for
        // both numbers and no exact match, not an error.
        QTest::newRow("trailing blank") << u"일반손상 "_s << u"C"_s << 0.0 << 0.0 << false;
        QTest::newRow("unknown type") << u"기타"_s << u"A"_s << 0.0 << 0.0 << false;
        QTest::newRow("unknown grade") << u"국부결함"_s << u"X"_s << 0.0 << 0.0 << false;
        QTest::newRow("grade with blank") << u"국부결함"_s << u"c "_s << 0.0 << 0.0 << false;
    }
    void scoreAndFactor()
    {
        QFETCH(QString, evalType);
        QFETCH(QString, grade);
        QFETCH(double, score);
        QFETCH(double, factor);
        QFETCH(bool, exactMatch);
        const auto factors = registrationFactors();
        QCOMPARE(tavo::evaluationScore(factors, evalType, grade), score);
        QCOMPARE(tavo::influenceFactor(factors, evalType, grade), factor);
        const auto exact = tavo::exactScoreAndFactor(factors, evalType, grade);
        // Whether there is a match is compared first, so the values are read only where they
        // exist.
        QCOMPARE(exact.has_value(), exactMatch);
        if (exact) {
            QCOMPARE(exact->score, score);
            QCOMPARE(exact->factor, factor);
        }
    }

    void scales_data()
    {
        QTest::addColumn<QString>("grade");
        QTest::addColumn<double>("coefficient"); // -1: none
        QTest::addColumn<int>("score");          // -1: none
        QTest::newRow("A") << u"A"_s << 1.0 << 5;
        QTest::newRow("B") << u"B"_s << 2.0 << 4;
        QTest::newRow("C") << u"C"_s << 3.0 << 3;
        // D and E share the coefficient 6 and differ only in their score, so the grade cannot be
        // told back from the coefficient.
        QTest::newRow("D") << u"D"_s << 6.0 << 2;
        QTest::newRow("E") << u"E"_s << 6.0 << 1;
        QTest::newRow("X") << u"X"_s << -1.0 << -1;
        // Unlike evaluationScore(), these two scales do not accept lower-case letters.
        QTest::newRow("lower case") << u"b"_s << -1.0 << -1;
        QTest::newRow("empty") << QString() << -1.0 << -1;
    }
    void scales()
    {
        QFETCH(QString, grade);
        QFETCH(double, coefficient);
        QFETCH(int, score);
        const auto a = tavo::adjustmentCoefficient(grade);
        // Turns the table's -1 into "no value expected"; the value itself is compared only when
        // there is one.
        QCOMPARE(a.has_value(), coefficient >= 0);
        if (a)
            QCOMPARE(*a, coefficient);
        const auto s = tavo::stabilityScore(grade);
        QCOMPARE(s.has_value(), score >= 0);
        if (s)
            QCOMPARE(*s, score);
    }

    void itemRuleAndE2()
    {
        const auto factors = registrationFactors();
        // The last three numbers are M, F and E1, with E1 = M * F: 2.0 * 1.4 = 2.8.
        tavo::Step2Row crack{u"균열"_s, u"국부결함"_s, u"d"_s, 2.0, 1.4, 2.8};
        // The page's rule does not upper-case: a lower-case grade keeps M and F.
        tavo::applyItemRule(crack, tavo::Step2Column::Grade, factors);
        QCOMPARE(crack.m, 2.0);
        QCOMPARE(crack.f, 1.4);
        crack.grade = u"B"_s;
        // An upper-case grade is looked up again: B of a local defect gives M 4 and F 1.1, so E1
        // becomes 4.4.
        tavo::applyItemRule(crack, tavo::Step2Column::Grade, factors);
        QCOMPARE(crack.m, 4.0);
        QCOMPARE(crack.f, 1.1);
        QCOMPARE(crack.e1, 4.4);
        crack.f = 1.0;
        // After an edit of F only E1 follows, 4.0 * 1.0 = 4.0. Looking F up again would overwrite
        // the user's value with 1.1.
        tavo::applyItemRule(crack, tavo::Step2Column::F, factors);
        QCOMPARE(crack.e1, 4.0);

        tavo::Step2Row leak{u"누수"_s, u"일반손상"_s, u"C"_s, 3.0, 1.3, 3.9};
        tavo::Step2Row unknown{u"기타"_s, u"기타"_s, u"C"_s, 0, 0, 0};
        // The result is the smaller of 4.0 and 3.9. The unknown row, with its E1 of 0, must not
        // count, or it would pull E2 down to 0.
        QCOMPARE(tavo::computeE2({crack, unknown, leak}), 3.9);
        // With no row that counts, or no row at all, E2 is 0, which the grade field below shows as
        // N/A.
        QCOMPARE(tavo::computeE2({unknown}), 0.0);
        QCOMPARE(tavo::computeE2({}), 0.0);
        QCOMPARE(tavo::e2FieldText(0), u"0  "_s);
        QCOMPARE(tavo::e2FieldText(2.8), u"2.8  "_s);
        QCOMPARE(tavo::gradeFieldText(0), u"N/A 등급  "_s);
    }

    void defectIdentifiersAreUnique()
    {
        // A fixed moment, so that the identifiers can be compared digit by digit: 14 digits of
        // date and time, 3 of milliseconds and a closing 0 make 18.
        const QDateTime now(QDate(2007, 3, 15), QTime(14, 30, 0, 123));
        const QString first = tavo::newDefectId(now);
        const QString second = tavo::newDefectId(now);
        QCOMPARE(first.size(), 18);
        QVERIFY(first.startsWith(u"20070315143000"_s));
        QVERIFY(first.endsWith(u'0'));
        QVERIFY(first != second);
        // The same moment asked for twice moves on by one millisecond, from 123 to 124, so two
        // defects stored at once do not share a key.
        QCOMPARE(second, u"200703151430001240"_s);
        // A clock that has moved on is used as it is.
        QCOMPARE(tavo::newDefectId(now.addSecs(1)), u"200703151430011230"_s);
    }

    void batchButtonEnabling_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("step2Tab");
        QTest::addColumn<bool>("stepDone");
        QTest::addColumn<bool>("enabled");
        // The tab matters only at level 3 here: the rows for levels 2 and 1 are enabled with
        // step2Tab false.
        QTest::newRow("member, step-1 tab") << 3 << false << false << false;
        QTest::newRow("member, step-2 tab") << 3 << true << false << true;
        QTest::newRow("member, step 2 done") << 3 << true << true << false;
        QTest::newRow("complex member") << 2 << false << false << true;
        QTest::newRow("complex member, step 3 done") << 2 << false << true << false;
        QTest::newRow("individual facility") << 1 << false << false << true;
        // Levels 0 and -1 stay disabled although no step is done.
        QTest::newRow("complex facility") << 0 << false << false << false;
        QTest::newRow("facility") << -1 << false << false << false;
    }
    void batchButtonEnabling()
    {
        QFETCH(int, level);
        QFETCH(bool, step2Tab);
        QFETCH(bool, stepDone);
        QFETCH(bool, enabled);
        tavo::StepStatus status;
        // All three flags are set alike, so the rows do not show which of them a level looks at.
        status.step2 = status.step3 = status.step4 = stepDone;
        QCOMPARE(tavo::batchEnabled(level, step2Tab, status), enabled);
    }
};

QTEST_GUILESS_MAIN(TestGradeRules)
#include "tst_graderules.moc"
