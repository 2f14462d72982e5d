/*
 * Checks the formulas of evaluation steps 3 to 6 against worked numbers, without a database. Where
 * a test has a _data slot, Qt Test calls that first to build a table and then runs the test once
 * per row. Coefficients, products or scores are filled in row by row, and a compute function then
 * turns the rows into display texts, which are compared exactly, padding included. Step 4 has a
 * condition part and a stability part, whose texts feed a comprehensive result, so rounding in one
 * part carries into the next. Where an index cannot be formed, the expected text is N/A.
 */
#include "evaluation/ResultFields.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Rows of a step-3 table as loading leaves them: A from the grade, then the
// products of A and the W typed in.
std::vector<tavo::Step3Row> step3Rows(const QStringList& grades, const QList<double>& e2,
                                      const QList<double>& w)
{
    // The number of grades drives the loop, so the other two lists must be at least as long.
    std::vector<tavo::Step3Row> rows;
    for (int i = 0; i < grades.size(); ++i) {
        tavo::Step3Row row;
        row.grade = grades.at(i);
        row.e2 = e2.at(i);
        row.w = w.at(i);
        // A has to be set before the products are formed. The data expects 2 for B, 3 for C and 6
        // for both D and E, while X leaves the A of a new row at 0.
        tavo::setCoefficientFromGrade(row);
        // Reporting W as the changed column makes the products follow. With A 2, W 30 and E2 4.4
        // this gives 60 for A * W and 264 for E2 * A * W.
        tavo::applyStep3Change(row, tavo::Step3Column::W);
        rows.push_back(row);
    }
    return rows;
}

// Puts the three display texts in the order of the "fields" column, so one comparison covers them
// and a failure shows which one differs.
QStringList texts(const tavo::WeightedMeanResult& r)
{
    return {r.intermediate, r.value, r.grade};
}

// The two trailing blanks belong to the expected text, since the fields are compared as exact
// strings.
const QString na = u"N/A  "_s;

} // namespace

class TestEvalFormulas : public QObject
{
    Q_OBJECT
private slots:
    void plainNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("plain");
        QTest::newRow("whole") << u"894"_s << true;
        QTest::newRow("decimals") << u"3.75"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("sign") << u"-12"_s << false;
        QTest::newRow("separator") << u"1,000"_s << false;
        QTest::newRow("exponent") << u"1.5E-07"_s << false;
        QTest::newRow("two points") << u"1.2.3"_s << false;
        QTest::newRow("blank") << u" 12"_s << false;
        QTest::newRow("N/A") << u"N/A"_s << false;
    }
    void plainNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, plain);
        QCOMPARE(tavo::isPlainNumber(text), plain);
    }

    void step3_data()
    {
        QTest::addColumn<QStringList>("grades");
        QTest::addColumn<QList<double>>("e2");
        QTest::addColumn<QList<double>>("w");
        QTest::addColumn<QList<double>>("a");
        QTest::addColumn<QList<double>>("eaw");
        QTest::addColumn<QStringList>("fields");
        // 4.4 * 2 * 30 = 264 and 3.0 * 3 * 70 = 630 add up to 894. The divisor is 2 * 30 + 3 * 70
        // = 270, and 894 / 270 = 3.311 is shown as 3.31.
        QTest::newRow("894 / 270")
            << QStringList{u"B"_s, u"C"_s} << QList<double>{4.4, 3.0} << QList<double>{30, 70}
            << QList<double>{2, 3} << QList<double>{264, 630}
            << QStringList{u"894 / 270"_s, u"    3.31  "_s, u"C 등급  "_s};
        // With each W at 0 the divisor is 0 as well, so the formula text, the index and the grade
        // all become N/A.
        QTest::newRow("all W 0") << QStringList{u"B"_s, u"C"_s} << QList<double>{4.4, 3.0}
                                 << QList<double>{0, 0} << QList<double>{2, 3}
                                 << QList<double>{0, 0} << QStringList{na, na, na};
        // X has coefficient 0, so its W of 50 enters neither the sum nor the divisor, and the
        // result equals that of the first row.
        QTest::newRow("an X member adds nothing")
            << QStringList{u"B"_s, u"X"_s, u"C"_s} << QList<double>{4.4, 0.8, 3.0}
            << QList<double>{30, 50, 70} << QList<double>{2, 0, 3} << QList<double>{264, 0, 630}
            << QStringList{u"894 / 270"_s, u"    3.31  "_s, u"C 등급  "_s};
        // Both rows have A * W = 6 * 50 = 300. The products are 2.0 * 300 = 600 and 1.2 * 300 =
        // 360, so the index is 960 / 600 = 1.60.
        QTest::newRow("D and E share 6")
            << QStringList{u"D"_s, u"E"_s} << QList<double>{2.0, 1.2} << QList<double>{50, 50}
            << QList<double>{6, 6} << QList<double>{600, 360}
            << QStringList{u"960 / 600"_s, u"    1.60  "_s, u"D 등급  "_s};
        QTest::newRow("no rows") << QStringList{} << QList<double>{} << QList<double>{}
                                 << QList<double>{} << QList<double>{} << QStringList{na, na, na};
    }
    void step3()
    {
        QFETCH(QStringList, grades);
        QFETCH(QList<double>, e2);
        QFETCH(QList<double>, w);
        QFETCH(QList<double>, a);
        QFETCH(QList<double>, eaw);
        QFETCH(QStringList, fields);
        const auto rows = step3Rows(grades, e2, w);
        // The rows are checked before the result, so a wrong product is reported as such and not
        // as a wrong total. A * W needs no column of its own because it is derived from the two
        // given.
        for (size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].a, a.at(int(i)));
            QCOMPARE(rows[i].aw, a.at(int(i)) * w.at(int(i)));
            QCOMPARE(rows[i].eaw, eaw.at(int(i)));
        }
        QCOMPARE(texts(tavo::computeStep3Result(rows)), fields);
    }

    void step3TypedCoefficientChangesTheResultAtOnce()
    {
        auto rows = step3Rows({u"B"_s, u"C"_s}, {4.4, 3.0}, {30, 70});
        rows[1].a = 1.5;
        // A typed A is kept as it is and the products follow: 1.5 * 70 = 105 and 3.0 * 105 = 315.
        // The return value is true here and false for a grade change, which leaves the products
        // alone.
        QVERIFY(tavo::applyStep3Change(rows[1], tavo::Step3Column::A));
        QCOMPARE(rows[1].aw, 105.0);
        QCOMPARE(rows[1].eaw, 315.0);
        // The result is computed anew from the rows: 264 + 315 = 579 over 60 + 105 = 165.
        QCOMPARE(tavo::computeStep3Result(rows).intermediate, u"579 / 165"_s);
        // A new grade sets A but leaves the products and the result alone.
        rows[1].grade = u"A"_s;
        QVERIFY(!tavo::applyStep3Change(rows[1], tavo::Step3Column::Grade));
        QCOMPARE(rows[1].a, 1.0);
        QCOMPARE(rows[1].aw, 105.0);
        // X does not reset A to 0. It leaves the coefficient of the previous grade, here the 1
        // from A, so an X row can still carry a weight if it had a grade before.
        rows[1].grade = u"X"_s;
        tavo::applyStep3Change(rows[1], tavo::Step3Column::Grade);
        QCOMPARE(rows[1].a, 1.0);
    }

    // Zeros are passed over, wherever they stand, so a leading 0 must not become the smallest
    // value. Negative values do count, and a list of zeros gives 0 for both ends.
    void nonZeroRange_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("largest");
        QTest::addColumn<double>("smallest");
        QTest::newRow("zero first") << QList<double>{0, 3.2, 4.1} << 4.1 << 3.2;
        QTest::newRow("zeros") << QList<double>{0, 0} << 0.0 << 0.0;
        QTest::newRow("negative") << QList<double>{2, -1, 0} << 2.0 << -1.0;
    }
    void nonZeroRange()
    {
        QFETCH(QList<double>, values);
        QFETCH(double, largest);
        QFETCH(double, smallest);
        const auto range = tavo::nonZeroRange(std::vector<double>(values.begin(), values.end()));
        QCOMPARE(range.largest, largest);
        QCOMPARE(range.smallest, smallest);
    }

    void step4Condition_data()
    {
        QTest::addColumn<QList<double>>("e3");
        QTest::addColumn<QList<double>>("lengths");
        // Max, Min, V1 formula, V1, V2 formula, V2, E4 formula, E4, grade.
        QTest::addColumn<QStringList>("fields");
        // The spread gives V1 = 0.3 * (4.20 - 3.10) = 0.33. The products 420 and 155 add up to
        // 575, and 575 / (5 * 150) = 0.767 is shown as 0.77. E4 is then 3.10 + 0.33 * 0.77 =
        // 3.354, shown as 3.35.
        QTest::newRow("3.35 C") << QList<double>{4.20, 3.10} << QList<double>{100, 50}
                                << QStringList{u"    4.20  "_s,
                                               u"    3.10  "_s,
                                               u"0.3 * (4.20 - 3.10) ="_s,
                                               u"    0.33  "_s,
                                               u"575 / (5 * 150) ="_s,
                                               u"    0.77  "_s,
                                               u"3.10 + (0.33 * 0.77) ="_s,
                                               u"    3.35  "_s,
                                               u"C 등급  "_s};
        // 4.20 + 0.33 * 0.90 = 4.497: shown as 4.50 beside the grade of 4.497.
        QTest::newRow("4.497 shows 4.50 B") << QList<double>{4.20, 5.30} << QList<double>{8, 3}
                                            << QStringList{u"    5.30  "_s,
                                                           u"    4.20  "_s,
                                                           u"0.3 * (5.30 - 4.20) ="_s,
                                                           u"    0.33  "_s,
                                                           u"49.5 / (5 * 11) ="_s,
                                                           u"    0.90  "_s,
                                                           u"4.20 + (0.33 * 0.90) ="_s,
                                                           u"    4.50  "_s,
                                                           u"B 등급  "_s};
        // E4 is built from the values as shown: 3.00 + 0.36 * 0.82 = 3.2952, where
        // the unrounded 3.0 + 0.36 * 0.816 would show 3.29.
        QTest::newRow("read back as shown") << QList<double>{3.0, 4.2} << QList<double>{10, 90}
                                            << QStringList{u"    4.20  "_s,
                                                           u"    3.00  "_s,
                                                           u"0.3 * (4.20 - 3.00) ="_s,
                                                           u"    0.36  "_s,
                                                           u"408 / (5 * 100) ="_s,
                                                           u"    0.82  "_s,
                                                           u"3.00 + (0.36 * 0.82) ="_s,
                                                           u"    3.30  "_s,
                                                           u"C 등급  "_s};
        // One N/A for each of the nine fields: when E4 cannot be formed, the maximum, the minimum
        // and the formula texts are not shown either.
        const QStringList allNa(9, na);
        QTest::newRow("lengths 0") << QList<double>{4.20, 3.10} << QList<double>{0, 0} << allNa;
        QTest::newRow("no rows") << QList<double>{} << QList<double>{} << allNa;
        // 4.20 * -10 = -42 over a length of -10 would divide to a positive value, so the sum
        // itself has to be checked and not just the quotient.
        QTest::newRow("negative sum") << QList<double>{4.20} << QList<double>{-10} << allNa;
        // The products add up to 40 - 20 = 20, a usable sum, while the lengths cancel out to 0.
        // This tests the divisor separately from the sum.
        QTest::newRow("SUM(S) 0") << QList<double>{4.0, 2.0} << QList<double>{10, -10} << allNa;
    }
    void step4Condition()
    {
        QFETCH(QList<double>, e3);
        QFETCH(QList<double>, lengths);
        QFETCH(QStringList, fields);
        std::vector<tavo::Step4Row> rows;
        for (int i = 0; i < e3.size(); ++i) {
            tavo::Step4Row row;
            row.e3 = e3.at(i);
            row.length = lengths.at(i);
            // Fills the product of index and length, which has to be done for each row before the
            // table is computed.
            tavo::applyRowValue(row);
            QCOMPARE(row.e3s, e3.at(i) * lengths.at(i));
            rows.push_back(row);
        }
        const auto r = tavo::computeCondition(rows);
        // The order must match the field list given in the data slot, since the strings are
        // compared by position.
        QCOMPARE((QStringList{r.max, r.min, r.v1Formula, r.v1, r.v2Formula, r.v2, r.e4Formula, r.e4,
                              r.grade}),
                 fields);
    }

    void step4Stability_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("grades");
        QTest::addColumn<QList<double>>("scores"); // before the grade is chosen
        // N, Min, Max, Es, grade.
        QTest::addColumn<QStringList>("fields");
        // The grades score 4, 3, 3 and 2. Without the largest and the smallest, 12 - 4 - 2 = 6
        // remains for two items, and 2 + 0.3 * (4 - 2) * 6 / (5 * 2) = 2.36.
        QTest::newRow("B C C D") << QStringList{u"활동"_s, u"전도"_s, u"침하"_s, u"지지력"_s}
                                 << QStringList{u"B"_s, u"C"_s, u"C"_s, u"D"_s}
                                 << QList<double>{0, 0, 0, 0}
                                 << QStringList{u"4  "_s, u"       2  "_s, u"       4  "_s,
                                                u"    2.36  "_s, u"D 등급  "_s};
        // One middle item with score 3 has the same mean as two with 6 together, so Es stays at
        // 2.36 while N drops to 3.
        QTest::newRow("B C D") << QStringList{u"활동"_s, u"전도"_s, u"침하"_s}
                               << QStringList{u"B"_s, u"C"_s, u"D"_s} << QList<double>{0, 0, 0}
                               << QStringList{u"3  "_s, u"       2  "_s, u"       4  "_s,
                                              u"    2.36  "_s, u"D 등급  "_s};
        // Largest and smallest are the same item, so there is no spread to add and Es equals the
        // score.
        QTest::newRow("one E") << QStringList{u"활동"_s} << QStringList{u"E"_s} << QList<double>{0}
                               << QStringList{u"1  "_s, u"       1  "_s, u"       1  "_s,
                                              u"    1.00  "_s, u"E 등급  "_s};
        // Two items leave no middle one to average, and the expected value is the minimum plus the
        // plain spread: 1 + 0.3 * (5 - 1) = 2.20.
        QTest::newRow("A and E") << QStringList{u"활동"_s, u"전도"_s} << QStringList{u"A"_s, u"E"_s}
                                 << QList<double>{0, 0}
                                 << QStringList{u"2  "_s, u"       1  "_s, u"       5  "_s,
                                                u"    2.20  "_s, u"D 등급  "_s};
        // The row has neither name nor grade, so N stays at 4. Counting it would also pull the
        // minimum down to 0.
        QTest::newRow("an empty added row changes nothing")
            << QStringList{u"활동"_s, u"전도"_s, u"침하"_s, u"지지력"_s, QString()}
            << QStringList{u"B"_s, u"C"_s, u"C"_s, u"D"_s, QString()}
            << QList<double>{0, 0, 0, 0, 0}
            << QStringList{u"4  "_s, u"       2  "_s, u"       4  "_s, u"    2.36  "_s,
                           u"D 등급  "_s};
        // A small c is not taken as a grade, so the score of 2 stays instead of becoming 3. With B
        // at 4 this gives 2 + 0.3 * (4 - 2) = 2.60.
        QTest::newRow("lower-case grade keeps the score")
            << QStringList{u"활동"_s, u"전도"_s} << QStringList{u"B"_s, u"c"_s}
            << QList<double>{0, 2}
            << QStringList{u"2  "_s, u"       2  "_s, u"       4  "_s, u"    2.60  "_s,
                           u"C 등급  "_s};
        // The middle sum takes 4.6 and 3.6 as 5 and 4: 13 - 5 - 2 = 6.
        QTest::newRow("typed decimals") << QStringList{u"가"_s, u"나"_s, u"다"_s, u"라"_s}
                                        << QStringList{QString(), QString(), QString(), QString()}
                                        << QList<double>{4.6, 3.6, 2, 2}
                                        << QStringList{u"4  "_s, u"       2  "_s, u"       5  "_s,
                                                       u"    2.47  "_s, u"D 등급  "_s};
        // The name decides whether an item takes part: grade A gives this one a score, yet it is
        // left out.
        QTest::newRow("no named item") << QStringList{QString()} << QStringList{u"A"_s}
                                       << QList<double>{0} << QStringList(5, na);
        // The reverse case: the item is named, but a score of 0 counts as not evaluated.
        QTest::newRow("no score") << QStringList{u"활동"_s} << QStringList{QString()}
                                  << QList<double>{0} << QStringList(5, na);
    }
    void step4Stability()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, grades);
        QFETCH(QList<double>, scores);
        QFETCH(QStringList, fields);
        std::vector<tavo::StabilityRow> items;
        for (int i = 0; i < names.size(); ++i) {
            tavo::StabilityRow item{names.at(i), grades.at(i), scores.at(i)};
            // A recognised grade replaces the score, while an empty one keeps what was typed. It
            // has to run before the table is computed, because the graded rows start at 0.
            tavo::applyStabilityGrade(item);
            items.push_back(item);
        }
        // For the typed decimals Max is shown as 5, but the spread uses 4.6: 2 + 0.3 * (4.6 - 2) *
        // 6 / (5 * 2) = 2.468, shown as 2.47. With 5 in the spread it would be 2.54.
        const auto r = tavo::computeStability(items);
        QCOMPARE((QStringList{r.n, r.min, r.max, r.esText, r.grade}), fields);
    }

    // Both inputs are display texts, and the smaller value decides Ec and its grade. The expected
    // Ec has the leading blanks of the inputs but not the two trailing ones, except where it is
    // N/A.
    void step4Comprehensive_data()
    {
        QTest::addColumn<QString>("e4");
        QTest::addColumn<QString>("es");
        QTest::addColumn<QString>("ec");
        QTest::addColumn<QString>("grade");
        QTest::newRow("Es smaller")
            << u"    3.35  "_s << u"    2.36  "_s << u"    2.36"_s << u"D 등급  "_s;
        QTest::newRow("E4 smaller")
            << u"    2.10  "_s << u"    2.36  "_s << u"    2.10"_s << u"D 등급  "_s;
        // The function gets the text 4.50 and not 4.496, so the grade is A. The condition part
        // grades its unrounded 4.497 as B although it also shows 4.50. With Es at N/A, E4 decides
        // alone.
        QTest::newRow("4.496 with Es N/A")
            << tavo::indexFieldText(4.496) << na << u"    4.50"_s << u"A 등급  "_s;
        // An index below 1 is still shown, but no letter belongs to it, so N/A takes the place of
        // the letter in the grade text.
        QTest::newRow("0.80 below 1") << u"    0.80  "_s << na << u"    0.80"_s << u"N/A 등급  "_s;
        // The two inputs are not interchangeable: a missing Es is passed over, whereas a missing
        // or negative E4 makes the whole result N/A even if Es is usable.
        QTest::newRow("E4 N/A") << na << u"    2.36  "_s << na << na;
        QTest::newRow("E4 negative") << u"   -1.00  "_s << u"    2.36  "_s << na << na;
    }
    void step4Comprehensive()
    {
        QFETCH(QString, e4);
        QFETCH(QString, es);
        QFETCH(QString, ec);
        QFETCH(QString, grade);
        const auto r = tavo::computeComprehensive(e4, es);
        QCOMPARE(r.ec, ec);
        QCOMPARE(r.grade, grade);
    }

    void step4AllResultsOfATable()
    {
        tavo::Step4Table table;
        // The last value of each row is the product of index and length, left at 0 here and filled
        // by the loop below.
        table.rows = {{1, u"가"_s, u"B"_s, 4.20, 100, 0}, {2, u"나"_s, u"C"_s, 3.10, 50, 0}};
        for (auto& row : table.rows)
            tavo::applyRowValue(row);
        for (const QString& grade : {u"B"_s, u"C"_s, u"C"_s, u"D"_s}) {
            table.items.push_back({u"항목"_s, grade, 0});
            tavo::applyStabilityGrade(table.items.back());
        }
        // Joins the "3.35 C" and "B C C D" cases in one table. The comprehensive part has to take
        // over the two computed texts, and the smaller one, 2.36, decides.
        const auto r = tavo::computeStep4(table);
        QCOMPARE(r.condition.e4, u"    3.35  "_s);
        QCOMPARE(r.stability.esText, u"    2.36  "_s);
        QCOMPARE(r.comprehensive.ec, u"    2.36"_s);
        QCOMPARE(r.comprehensive.grade, u"D 등급  "_s);
    }

    void step5_data()
    {
        QTest::addColumn<QList<double>>("ec");
        QTest::addColumn<QList<double>>("a");
        QTest::addColumn<QList<double>>("w");
        QTest::addColumn<QList<double>>("aw");
        QTest::addColumn<QList<double>>("eaw");
        QTest::addColumn<QStringList>("fields");
        // A * W is 1 * 60 = 60 and 2 * 40 = 80, and multiplying by Ec gives 240 twice. The index
        // is 480 / 140 = 3.429, shown as 3.43.
        QTest::newRow("480 / 140")
            << QList<double>{4.0, 3.0} << QList<double>{1, 2} << QList<double>{60, 40}
            << QList<double>{60, 80} << QList<double>{240, 240}
            << QStringList{u"480 / 140"_s, u"    3.43  "_s, u"C 등급  "_s};
        QTest::newRow("no rows") << QList<double>{} << QList<double>{} << QList<double>{}
                                 << QList<double>{} << QList<double>{} << QStringList{na, na, na};
        // The divisor of 10 is usable, but -20 / 10 would give a negative index, so N/A is
        // expected instead.
        QTest::newRow("negative sum")
            << QList<double>{-2.0} << QList<double>{1} << QList<double>{10} << QList<double>{10}
            << QList<double>{-20} << QStringList{na, na, na};
        // The products add up to 20 - 10 = 10 while the weights cancel out to 0, so here it is the
        // divisor that rules out a result.
        QTest::newRow("SUM(A * W) 0")
            << QList<double>{2.0, 1.0} << QList<double>{1, 1} << QList<double>{10, -10}
            << QList<double>{10, -10} << QList<double>{20, -10} << QStringList{na, na, na};
    }
    void step5()
    {
        QFETCH(QList<double>, ec);
        QFETCH(QList<double>, a);
        QFETCH(QList<double>, w);
        QFETCH(QList<double>, aw);
        QFETCH(QList<double>, eaw);
        QFETCH(QStringList, fields);
        std::vector<tavo::Step5Row> rows;
        for (int i = 0; i < ec.size(); ++i) {
            tavo::Step5Row row;
            row.ec = ec.at(i);
            row.a = a.at(i);
            row.w = w.at(i);
            // A is given as a number in this step and not derived from a grade, so one call per
            // row fills both products.
            tavo::applyStep5RowValues(row);
            QCOMPARE(row.aw, aw.at(i));
            QCOMPARE(row.eaw, eaw.at(i));
            rows.push_back(row);
        }
        QCOMPARE(texts(tavo::computeStep5Result(rows)), fields);
    }

    void step6_data()
    {
        QTest::addColumn<QList<double>>("ec");
        QTest::addColumn<QList<double>>("a");
        QTest::addColumn<QList<double>>("w");
        QTest::addColumn<QList<double>>("eaw");
        QTest::addColumn<QStringList>("fields");
        // 3.43 * 70 = 240.1 and 2.80 * 30 = 84 add up to 324.1. The formula text keeps the decimal
        // of the sum, while the index 3.241 is shown with two places.
        QTest::newRow("324.1 / 100")
            << QList<double>{3.43, 2.80} << QList<double>{1, 1} << QList<double>{70, 30}
            << QList<double>{240.1, 84}
            << QStringList{u"324.1 / 100"_s, u"    3.24  "_s, u"C 등급  "_s};
        // 50 / 100 = 0.50 is a valid quotient and is shown, but it lies below the lowest grade, so
        // the grade text has N/A for its letter.
        QTest::newRow("index below 1")
            << QList<double>{0.5} << QList<double>{1} << QList<double>{100} << QList<double>{50}
            << QStringList{u"50 / 100"_s, u"    0.50  "_s, u"N/A 등급  "_s};
        QTest::newRow("all W 0") << QList<double>{3.43, 2.80} << QList<double>{1, 1}
                                 << QList<double>{0, 0} << QList<double>{0, 0}
                                 << QStringList{na, na, na};
    }
    void step6()
    {
        QFETCH(QList<double>, ec);
        QFETCH(QList<double>, a);
        QFETCH(QList<double>, w);
        QFETCH(QList<double>, eaw);
        QFETCH(QStringList, fields);
        std::vector<tavo::Step6Row> rows;
        for (int i = 0; i < ec.size(); ++i) {
            tavo::Step6Row row;
            row.ec = ec.at(i);
            row.a = a.at(i);
            row.w = w.at(i);
            tavo::applyStep6RowValues(row);
            // QCOMPARE allows a small relative difference between doubles, so 3.43 * 70 need not
            // match 240.1 to the last bit. A * W has no check here and shows up through the
            // divisor in the formula text.
            QCOMPARE(row.eaw, eaw.at(i));
            rows.push_back(row);
        }
        QCOMPARE(texts(tavo::computeStep6Result(rows)), fields);
    }

    void editableColumns_data()
    {
        QTest::addColumn<int>("manual");
        QTest::addColumn<QList<int>>("step5");
        QTest::addColumn<QList<int>>("step6");
        const QList<int> all{0, 1, 2, 3, 4};
        const QList<int> aw{3, 4};
        QTest::newRow("generated") << 0 << aw << aw;
        QTest::newRow("by hand") << 1 << all << all;
        // The steps treat the flag differently: step 5 opens the full set of columns for 1 but not
        // for 2, while step 6 opens it for 2 as well. A shared check for both would break this
        // row.
        QTest::newRow("other flag") << 2 << aw << all;
    }
    void editableColumns()
    {
        QFETCH(int, manual);
        QFETCH(QList<int>, step5);
        QFETCH(QList<int>, step6);
        QCOMPARE(tavo::step5EditableColumns(manual), step5);
        QCOMPARE(tavo::step6EditableColumns(manual), step6);
    }
};

QTEST_GUILESS_MAIN(TestEvalFormulas)
#include "tst_evalformulas.moc"
