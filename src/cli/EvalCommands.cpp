/*
 * Adds the batch and recalc commands, which generate the rows of evaluation step 2, 3 or 4 for a
 * whole facility or for one node. Both read their options into EvalArgs, open the database,
 * confirm that the inspection time belongs to the facility and check the file for damage before
 * anything is written. They then recount the step status, load the grade factors and hand an
 * EvalContext to the calculation. Its outcome becomes the exit code, and a DbError goes to
 * reportDatabaseError.
 */
#include "cli/Commands.h"

#include "db/DbError.h"
#include "db/MdbDataModule.h"
#include "db/SqlStatement.h"
#include "evaluation/BatchCalc.h"

using namespace Qt::StringLiterals;

namespace tavo::cli {

namespace {

// The node level whose page shows a step's generated rows.
int levelOfStep(int step)
{
    // Steps count up while levels count down: step 2 gives level 3, step 3 level 2 and step 4
    // level 1.
    return 5 - step;
}

// The -1 values are placeholders until readArgs succeeds. node keeps its -1 for batch, which takes
// no --node.
struct EvalArgs
{
    int facility = -1;
    int insp = -1;
    int step = -1;
    int node = -1;
};

bool readArgs(const CliOptions& options, bool needNode, EvalArgs& args)
{
    const bool ok = options.intValue(u"facility"_s, args.facility)
                    && options.intValue(u"insp"_s, args.insp)
                    && options.intValue(u"step"_s, args.step)
                    && (!needNode || options.intValue(u"node"_s, args.node));
    // The step range matters beyond the message: nodeOfFacility uses step - 2 as an array index,
    // so any other step would read outside its three queries.
    if (!ok || args.step < 2 || args.step > 4) {
        err() << u"--facility, --insp%1 and --step 2|3|4 are needed as numbers"_s.arg(
                     needNode ? u", --node"_s : QString())
              << Qt::endl;
        return false;
    }
    return true;
}

// Whether the node is a member of the facility on the level of the step.
bool nodeOfFacility(const QSqlDatabase& db, const EvalArgs& args)
{
    static const QString queries[] = {
        u"SELECT COUNT(*) AS CNT FROM DAM_INDV_SECTION WHERE INDV_SECTION_ID = :ID AND FCLT_ID = :FCLT_ID"_s,
        u"SELECT COUNT(*) AS CNT FROM DAM_CMPX_SECTION WHERE CMPX_SECTION_ID = :ID AND FCLT_ID = :FCLT_ID"_s,
        u"SELECT COUNT(*) AS CNT FROM DAM_INDV_FCLT WHERE INDV_FCLT_ID = :ID AND FCLT_ID = :FCLT_ID AND MANUAL_FLAG = 0"_s,
    };
    // Step 2 takes the first query, step 3 the second and step 4 the third, so the order of the
    // array must match the steps. The third also leaves out rows whose MANUAL_FLAG is not 0.
    SqlStatement q(db, queries[args.step - 2]);
    q.bind(u":ID"_s, args.node).bind(u":FCLT_ID"_s, args.facility).exec();
    // COUNT returns a row even without a match, so the number has to be tested and not just the
    // presence of a row.
    if (q.next() && q.intValue(u"CNT"_s) > 0)
        return true;
    err() << u"부재를 선택하십시오."_s << Qt::endl;
    return false;
}

int batch(const CliOptions& options)
{
    EvalArgs args;
    if (!readArgs(options, false, args))
        return Refused;
    TMdbDataModule module;
    if (const int refused = openInspection(options, module, args.facility, args.insp))
        return refused;
    if (const int damaged = checkIntact(module))
        return damaged;
    const QSqlDatabase db = module.sharedConnection();
    try {
        // Counted from the database for this facility and inspection time, as batchEnabled needs
        // the current state to decide whether the step may run.
        StepStatus status = recountStepStatus(db, args.facility, args.insp);
        EvalContext context;
        // Must be set before batchEnabled below, which dereferences it. The context names no node
        // here, unlike in recalc.
        context.nodeLevel = levelOfStep(args.step);
        context.facilityId = args.facility;
        context.inspTimeId = args.insp;
        // Decided again under the lock, where a batch started at the same time counts.
        if (!batchEnabled(*context.nodeLevel, true, status)) {
            err() << alreadyBatchedMessage(args.step) << Qt::endl;
            return Refused;
        }
        const GradeFactors factors = loadGradeFactors(db, args.facility);
        // Done alone gives exit code 0. A rollback is an error, and the remaining outcomes count
        // as refusals.
        switch (runBatchCalculation(db, context, factors, status)) {
        case BatchOutcome::Done:
            out() << u"%1단계 일괄 계산을 마쳤습니다."_s.arg(args.step) << Qt::endl;
            return Done;
        case BatchOutcome::RolledBack:
            return Error;
        default:
            return Refused;
        }
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
}

int recalc(const CliOptions& options)
{
    EvalArgs args;
    if (!readArgs(options, true, args))
        return Refused;
    TMdbDataModule module;
    if (const int refused = openInspection(options, module, args.facility, args.insp))
        return refused;
    if (const int damaged = checkIntact(module))
        return damaged;
    const QSqlDatabase db = module.sharedConnection();
    try {
        // openInspection has matched only the inspection time to the facility, so the node needs
        // its own check before its rows are regenerated. With --step 3, for example, an identifier
        // found only in DAM_INDV_SECTION is refused.
        if (!nodeOfFacility(db, args))
            return Refused;
        const StepStatus status = recountStepStatus(db, args.facility, args.insp);
        EvalContext context;
        context.nodeLevel = levelOfStep(args.step);
        // Limits the run to one node; nodeLevel and nodeId together say which, since each level
        // has its own table of identifiers.
        context.nodeId = args.node;
        context.facilityId = args.facility;
        context.inspTimeId = args.insp;
        const GradeFactors factors = loadGradeFactors(db, args.facility);
        // Outcomes map to exit codes as in batch, so scripts can treat both commands alike.
        switch (runRecalculation(db, context, factors, status)) {
        case RecalcOutcome::Done:
            out() << u"%1단계 재계산을 마쳤습니다."_s.arg(args.step) << Qt::endl;
            return Done;
        case RecalcOutcome::RolledBack:
            return Error;
        default:
            return Refused;
        }
    } catch (const DbError& e) {
        return reportDatabaseError(e);
    }
}

} // namespace

void addEvalCommands(std::vector<Command>& list)
{
    list.push_back({u"batch"_s,
                    u"batch --facility F --insp T --step 2|3|4 [--db PATH | --server]"_s,
                    u"generates the rows of a step for the whole facility, as \"Batch Calc.\" does"_s,
                    {{u"db"_s, u"facility"_s, u"insp"_s, u"step"_s}, {u"server"_s}},
                    batch});
    // node is accepted here but not by batch, where parseOptions refuses --node as an unknown
    // option.
    list.push_back({u"recalc"_s,
                    u"recalc --step 2|3|4 --facility F --node ID --insp T [--db PATH | --server]"_s,
                    u"regenerates one node's rows of a step, as \"재계산\" does"_s,
                    {{u"db"_s, u"facility"_s, u"insp"_s, u"step"_s, u"node"_s}, {u"server"_s}},
                    recalc});
}

} // namespace tavo::cli
