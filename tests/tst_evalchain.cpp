/*
 * Takes one small dam from its defects up to the overall index and checks the values shown and
 * stored on the way. sixSteps is a single chain: the later steps build on what earlier ones saved,
 * so the order of the calls is fixed and an early error spreads upwards. Steps 3 to 6 load a
 * table, put in weights or lengths, recompute the rows, compute the result and save it; steps 5
 * and 6 also add a row by hand. idOf finds the identifiers given at registration, and fetch turns
 * stored rows into text for comparison.
 */
#include "common/NumberFormat.h"
#include "db/SqlStatement.h"
#include "evaluation/BatchCalc.h"
#include "evaluation/Step1Table.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"
#include "evaluation/Workspace.h"
#include "facility/FacilityStore.h"
#include "reference/DefectTypes.h"
#include "support/ScriptedMessages.h"
#include "support/TestDb.h"

#include <QTest>

using namespace Qt::StringLiterals;
using tavo::SqlStatement;

namespace {

ElementNode node(const QString& name, std::vector<ElementNode> children = {})
{
    ElementNode n;
    n.data.name = name;
    n.children = std::move(children);
    return n;
}

// Identifier, type and degree vary; the rest is the same for each defect, with number 1,
// inspection time 0 and fixed set to N.
tavo::DefectRow defect(const QString& id, const QString& type, const QString& degree)
{
    tavo::DefectRow row;
    row.number = u"1"_s;
    row.defectId = id;
    row.typeName = type;
    row.degree = degree;
    row.inspTimeId = 0;
    row.fixed = u"N"_s;
    return row;
}

} // namespace

// One small dam taken through all six steps for inspection time 0, every
// stored value compared with the arithmetic done by hand below.
class TestEvalChain : public QObject
{
    Q_OBJECT
    std::unique_ptr<tavo::test::ScratchDb> m_scratch;
    QSqlDatabase db() const { return m_scratch->db(); }

    int idOf(const QString& table, const QString& prefix, const QString& name) const
    {
        // Table and column names cannot be bound as parameters, so they go in through arg: the
        // prefix CMPX_FCLT gives CMPX_FCLT_ID and CMPX_FCLT_NAME. The name itself is bound.
        SqlStatement q(db(), u"SELECT %1_ID AS ID FROM %2 WHERE %1_NAME = :N"_s.arg(prefix, table));
        q.bind(u":N"_s, name).exec();
        // The first match wins and no match gives -1, so a name looked up here must be unique
        // within its table.
        return q.next() ? q.intValue(u"ID"_s) : -1;
    }

    // The listed columns of every row, "a|b" per row, numbers in the general
    // format and NULL as "<null>".
    QStringList fetch(const QString& sql, const QStringList& columns) const
    {
        SqlStatement q(db(), sql);
        q.exec();
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (const QString& column : columns) {
                const QVariant v = q.value(column);
                cells << (v.isNull()                         ? u"<null>"_s
                          : v.typeId() == QMetaType::QString ? v.toString()
                                                             : tavo::generalFormat(v.toDouble()));
            }
            rows << cells.join(u'|');
        }
        return rows;
    }

private slots:
    void initTestCase_data() { tavo::test::addEngineData(); }
    void init()
    {
        QFETCH_GLOBAL(QString, engine);
        m_scratch = std::make_unique<tavo::test::ScratchDb>(engine);
    }
    void cleanup() { m_scratch.reset(); }

    void sixSteps()
    {
        // Set up before the first step, so that the last check can tell that none of them showed a
        // message.
        tavo::test::ScriptedMessages messages;
        // 시험댐 / 본댐 / 콘크리트댐 / 댐체 (상류면, 하류면) and 여수로 (수문).
        FacilityMasterData master;
        master.name = u"시험댐"_s;
        master.typeName = u"중력식 콘크리트댐"_s;
        // The nesting gives the four levels used below: 본댐 holds 콘크리트댐, which holds the complex
        // members 댐체 and 여수로, which hold three members between them.
        const int facility = tavo::registerFacility(
            db(), master, u"20260301090000"_s,
            {node(u"본댐"_s,
                  {node(u"콘크리트댐"_s, {node(u"댐체"_s, {node(u"상류면"_s), node(u"하류면"_s)}),
                                          node(u"여수로"_s, {node(u"수문"_s)})})})});
        const int cf = idOf(u"DAM_CMPX_FCLT"_s, u"CMPX_FCLT"_s, u"본댐"_s);
        const int indv = idOf(u"DAM_INDV_FCLT"_s, u"INDV_FCLT"_s, u"콘크리트댐"_s);
        const int cm1 = idOf(u"DAM_CMPX_SECTION"_s, u"CMPX_SECTION"_s, u"댐체"_s);
        const int cm2 = idOf(u"DAM_CMPX_SECTION"_s, u"CMPX_SECTION"_s, u"여수로"_s);
        const int m1 = idOf(u"DAM_INDV_SECTION"_s, u"INDV_SECTION"_s, u"상류면"_s);
        const int m2 = idOf(u"DAM_INDV_SECTION"_s, u"INDV_SECTION"_s, u"하류면"_s);
        const int m3 = idOf(u"DAM_INDV_SECTION"_s, u"INDV_SECTION"_s, u"수문"_s);
        SqlStatement(
            db(),
            u"INSERT INTO INSP_TIMES (INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME) VALUES (0, :F, '1차 정밀점검')"_s)
            .bind(u":F"_s, facility)
            .exec();
        SqlStatement(
            db(),
            u"INSERT INTO DEFECT_TYPE (DEFECT_TYPE_ID, DEFECT_TYPE_NAME, DEFECT_TYPE_UNIT, DEFECT_EVAL_TYPE) VALUES (7, '균열', 'm', '국부결함'), (8, '누수', '개소', '일반손상')"_s)
            .exec();
        // Loaded only now that the two types exist; saveDefectList gets this list along with rows
        // that name their type by text.
        const auto types = tavo::loadDefectTypes(db());
        const tavo::GradeFactors factors = tavo::loadGradeFactors(db(), facility);
        tavo::StepStatus status = tavo::recountStepStatus(db(), facility, 0);
        // The levels go upwards through the steps: 3 for a member, 2 for a complex member, 1 for
        // an individual facility.
        auto context = [&](int level, int id) { return tavo::EvalContext{level, id, facility, 0}; };

        // Step 1: the defects.
        tavo::saveDefectList(db(), m1, 0,
                             {defect(u"D1"_s, u"균열"_s, u"b"_s),
                              defect(u"D2"_s, u"균열"_s, u"d"_s),
                              defect(u"D3"_s, u"누수"_s, u"c"_s)},
                             types);
        tavo::saveDefectList(db(), m2, 0, {defect(u"D4"_s, u"균열"_s, u"b"_s)}, types);
        tavo::saveDefectList(db(), m3, 0, {defect(u"D5"_s, u"누수"_s, u"a"_s)}, types);

        // Step 2: worst degree per type; E1 = M x F with the registration factors.
        QCOMPARE(tavo::runBatchCalculation(db(), context(3, m1), factors, status),
                 tavo::BatchOutcome::Done);
        // The batch was started for 상류면 alone, yet all three members have rows. 상류면 has three
        // defects but two rows, as its cracks b and d merge into the worse one, d. Grades a to d
        // give M 5 to 2.
        QCOMPARE(
            fetch(
                u"SELECT INDV_SECTION_ID, DEFECT_TYPE_NAME, EVAL_TYPE, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, EVAL_CAL_VALUE, TABLE_NO, MANUAL_FLAG FROM DAM_EVAL_DEFECT WHERE INSP_TIME_ID = 0 ORDER BY INDV_SECTION_ID, DEFECT_TYPE_NAME"_s,
                {u"INDV_SECTION_ID"_s, u"DEFECT_TYPE_NAME"_s, u"EVAL_TYPE"_s, u"EVAL_GRADE"_s,
                 u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s, u"EVAL_CAL_VALUE"_s, u"TABLE_NO"_s,
                 u"MANUAL_FLAG"_s}),
            (QStringList{u"%1|균열|국부결함|d|2|1.4|2.8|1-상류면-%1|0"_s.arg(m1), // 2 x 1.4
                         u"%1|누수|일반손상|c|3|1.3|3.9|1-상류면-%1|0"_s.arg(m1), // 3 x 1.3
                         u"%1|균열|국부결함|b|4|1.1|4.4|1-하류면-%1|0"_s.arg(m2), // 4 x 1.1
                         u"%1|누수|일반손상|a|5|1|5|1-수문-%1|0"_s.arg(m3)}));    // 5 x 1.0

        // Step 3: E2 is the smallest E1: 2.8 (C), 4.4 (B), 5 (A).
        QCOMPARE(tavo::runBatchCalculation(db(), context(2, cm1), factors, status),
                 tavo::BatchOutcome::Done);
        std::vector<TIndvSctnEvalResult> members;
        tavo::Step3Table three = tavo::loadStep3(db(), cm1, 0, members);
        QCOMPARE(three.rows.size(), size_t(2));
        // A x W is 3 x 40 = 120, and that times E1 is 120 x 2.8 = 336.
        three.rows[0].w = 40; // C, A 3: 120 and 336
        three.rows[1].w = 60; // B, A 2: 120 and 528
        // Assigning w changes no other field; this call names the edited column and has the row
        // work out its products.
        for (auto& row : three.rows)
            tavo::applyStep3Change(row, tavo::Step3Column::W);
        three.remark = u"상류면 보수 필요"_s;
        // The products are summed over the rows: 336 + 528 = 864 over 120 + 120 = 240, which is
        // 3.60 and grade B.
        auto e3 = tavo::computeStep3Result(three.rows);
        // The blanks around value and grade are part of the returned text; step 5 hands texts of
        // this form on to its save.
        QCOMPARE((QStringList{e3.intermediate, e3.value, e3.grade}),
                 (QStringList{u"864 / 240"_s, u"    3.60  "_s, u"B 등급  "_s}));
        tavo::saveStep3(db(), 0, three);
        three = tavo::loadStep3(db(), cm2, 0, members);
        three.rows[0].w = 100; // A 1: 100 and 500
        tavo::applyStep3Change(three.rows[0], tavo::Step3Column::W);
        e3 = tavo::computeStep3Result(three.rows);
        QCOMPARE((QStringList{e3.intermediate, e3.value, e3.grade}),
                 (QStringList{u"500 / 100"_s, u"    5.00  "_s, u"A 등급  "_s}));
        tavo::saveStep3(db(), 0, three);
        // ADJUST_CFNT is A, PRIORITY is W, and the two calculated values are A x W and A x W x E1.
        // The remark of a table is written to each of its rows; 여수로 has none, which is stored as
        // empty text and not as NULL.
        QCOMPARE(
            fetch(
                u"SELECT INDV_SECTION_ID, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, EVAL_CAL_VALUE, EVAL_CAL_VALUE2, TABLE_NO, REMARK FROM DAM_EVAL_INDV_SECTION WHERE INSP_TIME_ID = 0 ORDER BY INDV_SECTION_ID"_s,
                {u"INDV_SECTION_ID"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s,
                 u"PRIORITY"_s, u"EVAL_CAL_VALUE"_s, u"EVAL_CAL_VALUE2"_s, u"TABLE_NO"_s,
                 u"REMARK"_s}),
            (QStringList{u"%1|C|2.8|3|40|120|336|2-상류면-%1|상류면 보수 필요"_s.arg(m1),
                         u"%1|B|4.4|2|60|120|528|2-하류면-%1|상류면 보수 필요"_s.arg(m2),
                         u"%1|A|5|1|100|100|500|2-수문-%1|"_s.arg(m3)}));

        // Step 4: E3 = 864 / 240 = 3.6 (B) and 500 / 100 = 5 (A).
        QCOMPARE(tavo::runBatchCalculation(db(), context(1, indv), factors, status),
                 tavo::BatchOutcome::Done);
        std::vector<TCmxpSctnEvalResult> complexMembers;
        tavo::Step4Table four = tavo::loadStep4(db(), indv, 0, complexMembers);
        QCOMPARE(four.rows.size(), size_t(2));
        four.rows[0].length = 100; // E3 x S = 360
        four.rows[1].length = 50;  // 250
        for (auto& row : four.rows)
            tavo::applyRowValue(row);
        four.conditionRemark = u"여수로 양호"_s;
        for (const auto& [item, grade] :
             {std::pair{u"활동"_s, u"B"_s}, std::pair{u"전도"_s, u"C"_s},
              std::pair{u"침하"_s, u"C"_s}}) {
            // The index starts at 0 and applyStabilityGrade sets it from the grade: B gives 4, C
            // gives 3.
            four.items.push_back({item, grade, 0});
            tavo::applyStabilityGrade(four.items.back());
        }
        four.stabilityRemark = u"안정성 확보"_s;
        const tavo::Step4Results results = tavo::computeStep4(four);
        // Max 5.00, Min 3.60, V1 = 0.3 x 1.4 = 0.42, V2 = 610 / 750 = 0.81,
        // E4 = 3.60 + 0.42 x 0.81 = 3.9402, shown 3.94 (B).
        const auto& c = results.condition;
        // In V2, 610 is 360 + 250, 5 is Max and 150 is 100 + 50, the total length. The quotient
        // 0.8133 is shown as 0.81.
        QCOMPARE((QStringList{c.max, c.min, c.v1Formula, c.v1, c.v2Formula, c.v2, c.e4Formula, c.e4,
                              c.grade}),
                 (QStringList{u"    5.00  "_s, u"    3.60  "_s, u"0.3 * (5.00 - 3.60) ="_s,
                              u"    0.42  "_s, u"610 / (5 * 150) ="_s, u"    0.81  "_s,
                              u"3.60 + (0.42 * 0.81) ="_s, u"    3.94  "_s, u"B 등급  "_s}));
        // N 3, Min 3, Max 4, SUM(M) = 10 - 4 - 3 = 3, Es = 3 + 3 x 0.3 / 5 = 3.18 (C).
        const auto& s = results.stability;
        // N counts the items. Their indices 4, 3 and 3 add up to 10; Max and Min are taken off
        // once each, which leaves 3 for SUM(M).
        QCOMPARE((QStringList{s.n, s.min, s.max, s.esText, s.grade}),
                 (QStringList{u"3  "_s, u"       3  "_s, u"       4  "_s, u"    3.18  "_s,
                              u"C 등급  "_s}));
        // Ec equals the lower of the condition value 3.94 and the stability value 3.18.
        QCOMPARE(results.comprehensive.ec, u"    3.18"_s);
        // This text and grade are what step 5 starts from for 콘크리트댐: its row below carries 3.18
        // and C.
        tavo::saveStep4(db(), indv, u"콘크리트댐"_s, 0, four, results.comprehensive.ec,
                        results.comprehensive.grade);
        QCOMPARE(
            fetch(
                u"SELECT CMPX_SECTION_ID, EVAL_GRADE, EVAL_INDEX, CMPX_SECTION_LENGTH, EVAL_CAL_VALUE, TABLE_NO, REMARK FROM DAM_EVAL_CMPX_SECTION WHERE INSP_TIME_ID = 0 ORDER BY CMPX_SECTION_ID"_s,
                {u"CMPX_SECTION_ID"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"CMPX_SECTION_LENGTH"_s,
                 u"EVAL_CAL_VALUE"_s, u"TABLE_NO"_s, u"REMARK"_s}),
            (QStringList{u"%1|B|3.6|100|360|3-댐체-%1|여수로 양호"_s.arg(cm1),
                         u"%1|A|5|50|250|3-여수로-%1|여수로 양호"_s.arg(cm2)}));
        // 전도 and 침하 tie at 3, so the name is needed as second sort key to fix their order.
        QCOMPARE(
            fetch(
                u"SELECT STBT_EVAL_ITEM_NAME, EVAL_GRADE, EVAL_INDEX, REMARK FROM DAM_EVAL_STBT_ITEMS WHERE INSP_TIME_ID = 0 ORDER BY EVAL_INDEX DESC, STBT_EVAL_ITEM_NAME"_s,
                {u"STBT_EVAL_ITEM_NAME"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"REMARK"_s}),
            (QStringList{u"활동|B|4|안정성 확보"_s, u"전도|C|3|안정성 확보"_s,
                         u"침하|C|3|안정성 확보"_s}));

        // Step 5: Ec 3.18 with A 1, W 100 (318), and a hand-entered facility
        // with Ec 2.0, A 1, W 50 (100): E5 = 418 / 150 = 2.79 (C).
        tavo::Step5Table five = tavo::loadStep5(db(), cf, 0);
        QCOMPARE(five.rows.size(), size_t(1));
        five.rows[0].a = 1;
        five.rows[0].w = 100;
        // Returns the place of the new row, which is filled by hand, ec and grade included, since
        // no earlier step produced them.
        const int added = tavo::addStep5ManualRow(five);
        five.rows[size_t(added)].name = u"부속시설"_s;
        five.rows[size_t(added)].grade = u"D"_s;
        five.rows[size_t(added)].ec = 2.0;
        five.rows[size_t(added)].a = 1;
        five.rows[size_t(added)].w = 50;
        for (auto& row : five.rows)
            tavo::applyStep5RowValues(row);
        five.remark = u"복합시설 검토"_s;
        const auto e5 = tavo::computeStep5Result(five.rows);
        QCOMPARE((QStringList{e5.intermediate, e5.value, e5.grade}),
                 (QStringList{u"418 / 150"_s, u"    2.79  "_s, u"C 등급  "_s}));
        DamElementData cfNode;
        cfNode.id = cf;
        cfNode.name = u"본댐"_s;
        tavo::saveStep5(db(), facility, cfNode, 0, five, e5.value, e5.grade);
        // Looked up only after the save, which is what registers 부속시설 as an individual facility.
        const int manual = idOf(u"DAM_INDV_FCLT"_s, u"INDV_FCLT"_s, u"부속시설"_s);
        QCOMPARE(
            fetch(
                u"SELECT INDV_FCLT_ID, FCLT_ID, CMPX_FCLT_ID, INDV_FCLT_INDEX, MANUAL_FLAG FROM DAM_INDV_FCLT ORDER BY INDV_FCLT_ID"_s,
                {u"INDV_FCLT_ID"_s, u"FCLT_ID"_s, u"CMPX_FCLT_ID"_s, u"INDV_FCLT_INDEX"_s,
                 u"MANUAL_FLAG"_s}),
            (QStringList{u"%1|%2|%3|0|0"_s.arg(indv).arg(facility).arg(cf),
                         u"%1|%2|%3|1|1"_s.arg(manual).arg(facility).arg(cf)}));
        // The table number of the hand-entered row ends in -1, not in the identifier it was given
        // on saving; its grade D and index 2 are the ones typed in.
        QCOMPARE(
            fetch(
                u"SELECT INDV_FCLT_ID, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, ADJUST_VALUE, CAL_VALUE, TABLE_NO, REMARK, MANUAL_FLAG FROM DAM_EVAL_INDV_FCLT WHERE INSP_TIME_ID = 0 ORDER BY INDV_FCLT_ID"_s,
                {u"INDV_FCLT_ID"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s,
                 u"PRIORITY"_s, u"ADJUST_VALUE"_s, u"CAL_VALUE"_s, u"TABLE_NO"_s, u"REMARK"_s,
                 u"MANUAL_FLAG"_s}),
            (QStringList{u"%1|C|3.18|1|100|100|318|4-콘크리트댐-%1|복합시설 검토|0"_s.arg(indv),
                         u"%1|D|2|1|50|50|100|4-부속시설--1|복합시설 검토|1"_s.arg(manual)}));

        // Step 6: 본댐 with Ec 2.79, A 1, W 100 (279), and a row entered here
        // above it with Ec 4.0, A 1, W 50 (200): 479 / 150 = 3.19 (C).
        tavo::Step6Table six = tavo::loadStep6(db(), facility, 0);
        QCOMPARE(six.rows.size(), size_t(1));
        QCOMPARE(six.rows[0].name, u"본댐"_s);
        // The text "    2.79  " passed to saveStep5 comes back as the number 2.79.
        QCOMPARE(six.rows[0].ec, 2.79);
        six.rows[0].a = 1;
        six.rows[0].w = 100;
        tavo::applyStep6RowValues(six.rows[0]);
        // The new row goes in at 0 and pushes 본댐 down to 1, so index 0 no longer means 본댐 and the
        // returned index is used from here on.
        const int inserted = tavo::insertStep6Row(six, 0);
        six.rows[size_t(inserted)].name = u"관리시설"_s;
        six.rows[size_t(inserted)].grade = u"B"_s;
        six.rows[size_t(inserted)].ec = 4.0;
        six.rows[size_t(inserted)].a = 1;
        six.rows[size_t(inserted)].w = 50;
        tavo::applyStep6RowValues(six.rows[size_t(inserted)]);
        six.remark = u"종합 양호"_s;
        auto index = tavo::computeStep6Result(six.rows);
        QCOMPARE((QStringList{index.intermediate, index.value, index.grade}),
                 (QStringList{u"479 / 150"_s, u"    3.19  "_s, u"C 등급  "_s}));
        tavo::saveStep6(db(), facility, 0, six);
        // Unlike in step 5, the hand-entered row is stored with -1 as its facility identifier and
        // without a table number. SORT_ORDER records the order of the rows, 관리시설 before 본댐.
        QCOMPARE(
            fetch(
                u"SELECT FCLT_ID, CMPX_FCLT_ID, CMPX_FCLT_NAME, EVAL_GRADE, EVAL_INDEX, ADJUST_CFNT, PRIORITY, ADJUST_VALUE, CAL_VALUE, REMARK, MANUAL_FLAG, SORT_ORDER, TABLE_NO FROM DAM_EVAL_CMPX_FCLT WHERE INSP_TIME_ID = 0 ORDER BY SORT_ORDER"_s,
                {u"FCLT_ID"_s, u"CMPX_FCLT_ID"_s, u"CMPX_FCLT_NAME"_s, u"EVAL_GRADE"_s,
                 u"EVAL_INDEX"_s, u"ADJUST_CFNT"_s, u"PRIORITY"_s, u"ADJUST_VALUE"_s,
                 u"CAL_VALUE"_s, u"REMARK"_s, u"MANUAL_FLAG"_s, u"SORT_ORDER"_s, u"TABLE_NO"_s}),
            (QStringList{u"%1|-1|관리시설|B|4|1|50|50|200|종합 양호|1|0|<null>"_s.arg(facility),
                         u"%1|%2|본댐|C|2.79|1|100|100|279|종합 양호|0|1|5-본댐-%2"_s.arg(facility)
                             .arg(cf)}));
        // The page shows the same index when it comes back.
        index = tavo::computeStep6Result(tavo::loadStep6(db(), facility, 0).rows);
        QCOMPARE(index.value, u"    3.19  "_s);
        // Only 본댐 contributes, as the row above it has no table number.
        QCOMPARE(tavo::sourceTableNumbers(db(), -1, facility, 0), u"5-본댐-%1"_s.arg(cf));

        // Counted afresh from the database, so it shows that steps 2 to 4 left stored results and
        // not just values in memory.
        const tavo::StepStatus recounted = tavo::recountStepStatus(db(), facility, 0);
        QVERIFY(recounted.step2 && recounted.step3 && recounted.step4);
        QVERIFY(messages.shown().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestEvalChain)
#include "tst_evalchain.moc"
