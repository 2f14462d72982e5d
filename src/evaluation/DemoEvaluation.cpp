/*
 * Works through a stored facility's evaluation from the members up to the whole facility. Batches
 * alternate with stages that load a table, fill in invented inputs, derive the row values and
 * save. The stages hand their results on through the database, so their order must stay; only the
 * grade factors and the step status travel in memory. A false return undoes nothing here that an
 * earlier stage has saved.
 */
#include "evaluation/DemoEvaluation.h"

#include "common/FacilityRecord.h"
#include "common/FacilityTree.h"
#include "evaluation/BatchCalc.h"
#include "evaluation/Step3Table.h"
#include "evaluation/Step4Table.h"
#include "evaluation/Step5Table.h"
#include "evaluation/Step6Table.h"

using namespace Qt::StringLiterals;

namespace tavo {

bool evaluateWithDemoInputs(const QSqlDatabase& db, int facilityId, int inspTimeId)
{
    FacilityInfoData record;
    loadFacilityRecord(db, facilityId, record);
    const std::vector<FacilityTreeRow> tree = loadFacilityTree(db, facilityId, record.name);
    const GradeFactors factors = loadGradeFactors(db, facilityId);
    StepStatus status = recountStepStatus(db, facilityId, inspTimeId);

    // The batches run at the first node of their level.
    const auto batch = [&](int level) {
        // A facility without a node of this level counts as done, so the walk goes on. The status
        // is captured by reference, so one object serves all three batches.
        for (const FacilityTreeRow& row : tree) {
            if (row.data.level == level)
                return runBatchCalculation(db, {level, row.data.id, facilityId, inspTimeId},
                                           factors, status) == BatchOutcome::Done;
        }
        return true;
    };
    if (!batch(Level::IndividualMember) || !batch(Level::ComplexMember))
        return false;

    for (const FacilityTreeRow& row : tree) {
        if (row.data.level != Level::ComplexMember)
            continue;
        std::vector<TIndvSctnEvalResult> records;
        Step3Table table = loadStep3(db, row.data.id, inspTimeId, records);
        for (size_t i = 0; i < table.rows.size(); ++i) {
            // Cycles through 10 to 50, shifted by the member's id: with id 7 the rows get 30, 40,
            // 50, 10, 20, then 30 again.
            table.rows[i].w = 10.0 * double(1 + (i + size_t(row.data.id)) % 5);
            applyStep3Change(table.rows[i], Step3Column::W);
        }
        saveStep3(db, inspTimeId, table);
    }
    if (!batch(Level::IndividualFacility))
        return false;

    for (const FacilityTreeRow& row : tree) {
        if (row.data.level != Level::IndividualFacility)
            continue;
        std::vector<TCmxpSctnEvalResult> records;
        Step4Table table = loadStep4(db, row.data.id, inspTimeId, records);
        for (size_t i = 0; i < table.rows.size(); ++i) {
            // 50, 75, 100, 125, then 50 again.
            table.rows[i].length = 50.0 + 25.0 * double(i % 4);
            applyRowValue(table.rows[i]);
        }
        for (const auto& [item, grade] : {std::pair{u"활동"_s, u"B"_s}, std::pair{u"전도"_s, u"C"_s}}) {
            table.items.push_back({item, grade, 0});
            applyStabilityGrade(table.items.back());
        }
        // Needs the finished rows and both stability items, since its comprehensive value and
        // grade are saved with the table.
        const Step4Results results = computeStep4(table);
        saveStep4(db, row.data.id, row.data.name, inspTimeId, table, results.comprehensive.ec,
                  results.comprehensive.grade);
    }

    for (const FacilityTreeRow& row : tree) {
        if (row.data.level != Level::ComplexFacility)
            continue;
        Step5Table table = loadStep5(db, row.data.id, inspTimeId);
        for (size_t i = 0; i < table.rows.size(); ++i) {
            table.rows[i].a = 1;
            // Falls from 100 to 60 in tens; the sixth row starts at 100 again.
            table.rows[i].w = 100.0 - 10.0 * double(i % 5);
            applyStep5RowValues(table.rows[i]);
        }
        const WeightedMeanResult e5 = computeStep5Result(table.rows);
        saveStep5(db, facilityId, row.data, inspTimeId, table, e5.value, e5.grade);
    }

    Step6Table six = loadStep6(db, facilityId, inspTimeId);
    for (size_t i = 0; i < six.rows.size(); ++i) {
        six.rows[i].a = 1;
        // 60, 50, 40, 30, then 60 again. Unlike steps 4 and 5, the save below is given no computed
        // result.
        six.rows[i].w = 60.0 - 10.0 * double(i % 4);
        applyStep6RowValues(six.rows[i]);
    }
    saveStep6(db, facilityId, inspTimeId, six);
    return true;
}

} // namespace tavo
