#pragma once

#include "common/CommonData.h"
#include "evaluation/GradeRules.h"
#include "evaluation/StepStatus.h"
#include "reports/ReportEngine.h"

#include <QSqlDatabase>
#include <array>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace tavo {

// The texts of the shown step page as displayed, which "Print Report" copies
// into the layout unchanged.
struct ReportPageTexts
{
    // The table header: name, "표  번  호" and the source table numbers.
    QString name;
    QString tableNo;
    QString sourceNo;
    // Steps 2, 3, 5, 6: result, intermediate value, grade and remark (step 2
    // has E2 and its grade). Step 4: grade and remark of the condition tab.
    QString result;
    QString intermediate;
    QString grade;
    QString remark;
    // Step 4, condition tab: Max, Min, V1, V2, E4 and the formulas of V1, V2, E4.
    std::array<QString, 5> conditionResults;
    std::array<QString, 3> conditionIntermediates;
    // Step 4, stability tab: N, Min, Max, Es, the grade and the remark.
    std::array<QString, 4> stabilityResults;
    QString stabilityGrade;
    QString stabilityRemark;
    // Step 4, comprehensive tab: Ec and its grade.
    QString overallResult;
    QString overallGrade;

    bool operator==(const ReportPageTexts&) const = default;
};

// What "Print Report" reads from the workspace.
struct ReportRequest
{
    std::optional<DamElementData> node; // the current node
    int facilityId = -1;
    int inspTimeId = -1;
    int memberTab = 0; // an individual member's active tab: 0 step 1, 1 step 2
    int gridRows = 0;  // rows on the grid that is counted
    ReportPageTexts texts;

    bool operator==(const ReportRequest& other) const
    {
        const auto key = [](const std::optional<DamElementData>& n) {
            return n ? std::tuple(n->level, n->id, n->name) : std::tuple(-2, -1, QString());
        };
        return key(node) == key(other.node) && facilityId == other.facilityId &&
               inspTimeId == other.inspTimeId && memberTab == other.memberTab &&
               gridRows == other.gridRows && texts == other.texts;
    }
};

// The step whose table prints for a node level: 1 or 2 for an individual
// member by its tab, 3 to 6 up the hierarchy; 0 for any other level.
int reportStep(int nodeLevel, int memberTab);

// The reports of one "Print Report", filled and opened, in print order.
struct PreparedReports
{
    std::vector<std::unique_ptr<Report>> reports;

    bool empty() const { return reports.empty(); }
    std::vector<Report*> list() const;
};

// Fills the layouts of the request's node: refuses with "부재를 선택하십시오."
// without a node and "출력할 목록이 없습니다." when the counted grid is empty;
// a node of another level gives nothing, silently. An individual facility
// gives the step-4 report and the stability report. Throws DbError from the
// name and data queries.
PreparedReports prepareReports(const QSqlDatabase& db, const ReportRequest& request);

// The names the step-1 and step-2 tables print beside an individual member.
struct MemberNames
{
    QString complexMember;
    QString individualFacility;
};
MemberNames individualMemberNames(const QSqlDatabase& db, int memberId); // throws DbError
// The individual facility of a complex member. Throws DbError.
QString complexMemberFacilityName(const QSqlDatabase& db, int complexMemberId);

// The request "Print Report" makes once the workspace shows node: its page
// loaded from the database and its fields computed as the page computes them.
// For the command line, where there is no workspace. Throws DbError.
ReportRequest loadedPageRequest(const QSqlDatabase& db, int facilityId, int inspTimeId,
                                const DamElementData& node, int memberTab,
                                const GradeFactors& factors, const StepStatus& status);

} // namespace tavo
