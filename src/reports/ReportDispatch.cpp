/*
 * Decides which report layouts a tree node prints and fills them with page texts and query rows. A
 * ReportRequest comes either from the workspace or from loadedPageRequest, which rebuilds the same
 * fields from the database; both use reportStep to pick the step, as prepareReports does when it
 * consumes the request. For each layout prepareReports copies the header and result texts first
 * and opens the query afterwards, because Report::open() ends by calling the layout's opened()
 * hook, which then finds the texts in place. A new field in the request has to be filled on both
 * paths, or the two will print different tables.
 */
#include "reports/ReportDispatch.h"

#include "common/CommonUtils.h"
#include "common/Messages.h"
#include "db/SqlStatement.h"
#include "evaluation/ResultFields.h"
#include "evaluation/RowOrder.h"
#include "evaluation/Step1Table.h"
#include "evaluation/Step2Table.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"
#include "evaluation/Workspace.h"
#include "reference/InspTimes.h"
#include "reports/Step_1_Print.h"
#include "reports/Step_2_Print.h"
#include "reports/Step_3_Print.h"
#include "reports/Step_4_Print.h"
#include "reports/Step_4_STBT_Print.h"
#include "reports/Step_5_Print.h"
#include "reports/Step_6_Print.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// Appends the condition lines to a layout's query, sets its parameters and
// opens it.
void openWith(Report& report, const QSqlDatabase& db, const QStringList& lines,
              const std::vector<std::pair<QString, int>>& params)
{
    // The lines are joined to the layout's fixed query in the order given, so an ordering clause
    // has to come last. Call this once per report: addLine() only appends, and a second call would
    // repeat the conditions.
    for (const QString& line : lines)
        report.query().addLine(line);
    // Names are passed without the colon, which ReportQuery::open() adds: "INSP_TIME_ID" fills
    // ":INSP_TIME_ID". Binding is by name, so the order of the pairs does not matter.
    for (const auto& [name, value] : params)
        report.query().setParam(name, value);
    report.open(db);
}

} // namespace

int reportStep(int nodeLevel, int memberTab)
{
    switch (nodeLevel) {
    case Level::IndividualMember:
        // The tab counts for this level alone, and any value but 1 means step 1.
        return memberTab == 1 ? 2 : 1;
    case Level::ComplexMember:
        return 3;
    case Level::IndividualFacility:
        return 4;
    case Level::ComplexFacility:
        return 5;
    case Level::Facility:
        return 6;
    }
    // Callers take 0 as "nothing to print", not as an error.
    return 0;
}

std::vector<Report*> PreparedReports::list() const
{
    // The pointers are borrowed and keep the print order. They stay valid when the PreparedReports
    // object is moved, since the reports themselves do not move, but not once it is destroyed.
    std::vector<Report*> list;
    for (const auto& report : reports)
        list.push_back(report.get());
    return list;
}

MemberNames individualMemberNames(const QSqlDatabase& db, int memberId)
{
    SqlStatement query(db, u"SELECT dif.INDV_FCLT_NAME, dcs.CMPX_SECTION_NAME FROM DAM_INDV_FCLT "
                           "dif,      DAM_CMPX_SECTION dcs, DAM_INDV_SECTION dis WHERE "
                           "dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID   AND dcs.CMPX_SECTION_ID = "
                           "dis.CMPX_SECTION_ID   AND dis.INDV_SECTION_ID = :ID "_s);
    // The joins climb from the member through its complex member to the individual facility. If a
    // link is absent no row comes back, and both names stay empty without an error.
    query.bind(u":ID"_s, memberId).exec();
    MemberNames names;
    if (query.next()) {
        names.complexMember = query.trimmedText(u"CMPX_SECTION_NAME"_s);
        names.individualFacility = query.trimmedText(u"INDV_FCLT_NAME"_s);
    }
    return names;
}

QString complexMemberFacilityName(const QSqlDatabase& db, int complexMemberId)
{
    SqlStatement query(db, u"SELECT dif.INDV_FCLT_NAME, dcs.CMPX_SECTION_NAME FROM DAM_INDV_FCLT "
                           "dif,      DAM_CMPX_SECTION dcs WHERE dif.INDV_FCLT_ID = "
                           "dcs.INDV_FCLT_ID   AND dcs.CMPX_SECTION_ID = :ID "_s);
    query.bind(u":ID"_s, complexMemberId).exec();
    // An unknown id gives an empty name, which prints as a blank instead of stopping the report.
    return query.next() ? query.trimmedText(u"INDV_FCLT_NAME"_s) : QString();
}

PreparedReports prepareReports(const QSqlDatabase& db, const ReportRequest& request)
{
    PreparedReports prepared;
    if (!request.node) {
        Messages::information(u"부재를 선택하십시오."_s);
        return prepared;
    }
    const DamElementData& node = *request.node;
    const int step = reportStep(node.level, request.memberTab);
    // Tested before the row count on purpose of order: requests for such a level carry gridRows 0,
    // and the check below would answer them with a message instead of silence.
    if (step == 0)
        return prepared;
    if (request.gridRows <= 0) {
        Messages::information(u"출력할 목록이 없습니다."_s);
        return prepared;
    }
    const ReportPageTexts& t = request.texts;
    const int insp = request.inspTimeId;

    switch (step) {
    case 1: {
        auto report = std::make_unique<TStep_1_PrintForm>();
        const MemberNames names = individualMemberNames(db, node.id);
        report->memberName = t.name;
        report->tableNo = t.tableNo;
        report->complexMemberName = names.complexMember;
        report->facilityName = names.individualFacility;
        // The inspection time's dates, and the names that mark the defects
        // carried over from earlier ones.
        QHash<int, QString> inspectionNames;
        // One pass serves two needs: it collects the names of all inspection times for the marks
        // further down, and it takes the dates of the current one. If insp is not in the list,
        // inspectionDates is left untouched.
        for (const InspectionTimeData& time : loadInspectionTimes(db, request.facilityId)) {
            inspectionNames.insert(time.id, time.name);
            if (time.id == insp) {
                report->inspectionDates = dateDisplay(time.startDate.trimmed()) + u" ~ "_s +
                                          dateDisplay(time.endDate.trimmed());
            }
        }
        // The member's node id is the value for DRAWING_ID here, while step 2 binds the same id as
        // INDV_SECTION_ID.
        openWith(*report, db,
                 {u"  AND dl.DRAWING_ID = :DRAWING_ID "_s,
                  u"  AND dl.INSP_TIME_ID = :INSP_TIME_ID "_s, defectListOrder()},
                 {{u"DRAWING_ID"_s, node.id}, {u"INSP_TIME_ID"_s, insp}});
        // The defects of earlier inspection times that the step-2 items count
        // too, exactly as the page lists them.
        const std::vector<DefectRow> carried = carriedOverDefects(db, node.id, insp);
        // marks runs parallel to carried: entry i marks defect i. An inspection time that was not
        // loaded above yields an empty name, not a skipped entry, so the two lists keep equal
        // length.
        QStringList marks;
        for (const DefectRow& defect : carried)
            marks << carriedOverMark(inspectionNames.value(defect.inspTimeId));
        // Has to follow openWith: Report::open() begins by clearing the report's data, so anything
        // added to it earlier would be lost.
        report->appendCarriedOver(carried, marks);
        prepared.reports.push_back(std::move(report));
        break;
    }
    case 2: {
        auto report = std::make_unique<TStep_2_PrintForm>();
        const MemberNames names = individualMemberNames(db, node.id);
        // A member "P1" in complex member "B" prints as "P1 / B"; without a complex member name
        // the text ends after the slash.
        report->memberText = t.name + u" / "_s + names.complexMember;
        report->tableNo = t.tableNo;
        report->sourceNo = t.sourceNo;
        report->result = t.result;
        report->grade = t.grade;
        // The first line starts with WHERE here and with AND in step 1, because each continues the
        // fixed query of its own layout. A layout's query and these lines have to change together.
        openWith(*report, db,
                 {u"WHERE INDV_SECTION_ID = :INDV_SECTION_ID "_s,
                  u"  AND INSP_TIME_ID = :INSP_TIME_ID "_s, step2Order()},
                 {{u"INDV_SECTION_ID"_s, node.id}, {u"INSP_TIME_ID"_s, insp}});
        prepared.reports.push_back(std::move(report));
        break;
    }
    case 3: {
        auto report = std::make_unique<TStep_3_PrintForm>();
        report->complexMemberName = t.name;
        report->facilityName = complexMemberFacilityName(db, node.id);
        report->tableNo = t.tableNo;
        report->sourceNo = t.sourceNo;
        report->result = t.result;
        report->intermediate = t.intermediate;
        report->grade = t.grade;
        report->remark = t.remark;
        openWith(*report, db,
                 {u"  AND dcs.CMPX_SECTION_ID = :CMPX_SECTION_ID "_s,
                  u"  AND eis.INSP_TIME_ID = :INSP_TIME_ID "_s, step3Order()},
                 {{u"CMPX_SECTION_ID"_s, node.id}, {u"INSP_TIME_ID"_s, insp}});
        prepared.reports.push_back(std::move(report));
        break;
    }
    case 4: {
        auto condition = std::make_unique<TStep_4_PrintForm>();
        condition->facilityName = t.name;
        condition->tableNo = t.tableNo;
        condition->sourceNo = t.sourceNo;
        condition->intermediates = t.conditionIntermediates;
        condition->results = t.conditionResults;
        condition->grade = t.grade;
        condition->remark = t.remark;
        openWith(*condition, db,
                 {u"  AND dif.INDV_FCLT_ID = :INDV_FCLT_ID "_s,
                  u"  AND decs.INSP_TIME_ID = :INSP_TIME_ID "_s, step4Order()},
                 {{u"INDV_FCLT_ID"_s, node.id}, {u"INSP_TIME_ID"_s, insp}});

        // The row check above counted the condition grid only, so an empty condition grid
        // suppresses this report too, whatever the stability table holds.
        auto stability = std::make_unique<TStep_4_STBT_PrintForm>();
        stability->results = t.stabilityResults;
        stability->grade = t.stabilityGrade;
        stability->overallResult = t.overallResult;
        stability->overallGrade = t.overallGrade;
        stability->remark = t.stabilityRemark;
        openWith(
            *stability, db,
            {u"WHERE INDV_FCLT_ID = :INDV_FCLT_ID "_s, u"  AND INSP_TIME_ID = :INSP_TIME_ID "_s},
            {{u"INDV_FCLT_ID"_s, node.id}, {u"INSP_TIME_ID"_s, insp}});
        // One composite: the step-4 table first, the stability table after it.
        prepared.reports.push_back(std::move(condition));
        prepared.reports.push_back(std::move(stability));
        break;
    }
    case 5:
    case 6: {
        // Steps 5 and 6 share one set of text slots, so they are filled through the common base;
        // only the layout class and the query conditions differ.
        std::unique_ptr<FacilityTablePrint> report;
        if (step == 5)
            report = std::make_unique<TStep_5_PrintForm>();
        else
            report = std::make_unique<TStep_6_PrintForm>();
        report->facilityName = t.name;
        report->tableNo = t.tableNo;
        report->sourceNo = t.sourceNo;
        report->result = t.result;
        report->intermediate = t.intermediate;
        report->grade = t.grade;
        report->remark = t.remark;
        if (step == 5) {
            openWith(*report, db,
                     {u"  AND dcf.CMPX_FCLT_ID = :CMPX_FCLT_ID "_s,
                      u"  AND deif.INSP_TIME_ID = :INSP_TIME_ID "_s, step5Order()},
                     {{u"CMPX_FCLT_ID"_s, node.id}, {u"INSP_TIME_ID"_s, insp}});
        } else {
            // Selected by the open facility, not by the node.
            openWith(*report, db,
                     {u"WHERE FCLT_ID = :FCLT_ID "_s, u"  AND INSP_TIME_ID = :INSP_TIME_ID "_s,
                      step6Order()},
                     {{u"FCLT_ID"_s, request.facilityId}, {u"INSP_TIME_ID"_s, insp}});
        }
        prepared.reports.push_back(std::move(report));
        break;
    }
    }
    return prepared;
}

ReportRequest loadedPageRequest(const QSqlDatabase& db, int facilityId, int inspTimeId,
                                const DamElementData& node, int memberTab,
                                const GradeFactors& factors, const StepStatus& status)
{
    ReportRequest request;
    request.node = node;
    request.facilityId = facilityId;
    request.inspTimeId = inspTimeId;
    request.memberTab = memberTab;
    const int step = reportStep(node.level, memberTab);
    // The request leaves with its ids set but without texts or rows, and prepareReports then
    // returns nothing for it.
    if (step == 0)
        return request;
    ReportPageTexts& t = request.texts;
    t.name = node.name;
    // A step-2 table is fed by the step-1 table of the same member, so its source number is that
    // member's own number for step 1. Higher steps look up the numbers of their sources in the
    // database, and step 1 has none.
    t.tableNo = tableNumber(step, node.name, node.id);
    if (step == 2)
        t.sourceNo = tableNumber(1, node.name, node.id);
    else if (step > 2)
        t.sourceNo = sourceTableNumbers(db, node.level, node.id, inspTimeId);

    // For steps 3, 5 and 6, whose computations all return a WeightedMeanResult. Step 2 has no
    // intermediate value and step 4 has several results, so those two fill their texts themselves.
    const auto copyMean = [&t](const WeightedMeanResult& result) {
        t.intermediate = result.intermediate;
        t.result = result.value;
        t.grade = result.grade;
    };
    switch (step) {
    case 1:
        request.gridRows = int(loadDefectList(db, node.id, inspTimeId).size());
        break;
    case 2: {
        const auto rows = loadStep2(db, node.id, inspTimeId, status.step2, factors);
        request.gridRows = int(rows.size());
        // E2 is not computed over zero rows; result and grade stay empty, and prepareReports
        // refuses the request because of its row count.
        if (!rows.empty()) {
            const double e2 = computeE2(rows);
            // Both texts are derived from the same number, so the grade does not depend on how the
            // result is formatted.
            t.result = e2FieldText(e2);
            t.grade = gradeFieldText(e2);
        }
        break;
    }
    case 3: {
        // The loader needs a place for these records, but the request is built from the returned
        // table alone.
        std::vector<TIndvSctnEvalResult> records;
        const Step3Table table = loadStep3(db, node.id, inspTimeId, records);
        request.gridRows = int(table.rows.size());
        copyMean(computeStep3Result(table.rows));
        t.remark = table.remark;
        break;
    }
    case 4: {
        std::vector<TCmxpSctnEvalResult> records;
        const Step4Table table = loadStep4(db, node.id, inspTimeId, records);
        // The condition rows alone are counted, matching the grid that workspaceReportRequest
        // counts.
        request.gridRows = int(table.rows.size());
        const Step4Results results = computeStep4(table);
        const ConditionResult& c = results.condition;
        // Same positions as workspaceReportRequest reads from the page: Max, Min, V1, V2, E4, then
        // the three formulas.
        t.conditionResults = {c.max, c.min, c.v1, c.v2, c.e4};
        t.conditionIntermediates = {c.v1Formula, c.v2Formula, c.e4Formula};
        t.grade = c.grade;
        t.remark = table.conditionRemark;
        const StabilityResult& s = results.stability;
        t.stabilityResults = {s.n, s.min, s.max, s.esText};
        t.stabilityGrade = s.grade;
        t.stabilityRemark = table.stabilityRemark;
        t.overallResult = results.comprehensive.ec;
        t.overallGrade = results.comprehensive.grade;
        break;
    }
    case 5: {
        const Step5Table table = loadStep5(db, node.id, inspTimeId);
        request.gridRows = int(table.rows.size());
        copyMean(computeStep5Result(table.rows));
        t.remark = table.remark;
        break;
    }
    case 6: {
        // Loaded by the facility id, like the step-6 query in prepareReports, so that the counted
        // rows and the printed rows are selected by the same key.
        const Step6Table table = loadStep6(db, facilityId, inspTimeId);
        request.gridRows = int(table.rows.size());
        copyMean(computeStep6Result(table.rows));
        t.remark = table.remark;
        break;
    }
    }
    return request;
}

} // namespace tavo
