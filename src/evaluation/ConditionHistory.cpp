/*
 * Collects the condition of one node over its facility's inspection times and turns such a list
 * into CSV text. loadConditionHistory picks one of two sources by level: the facility's index is
 * computed anew from its step-6 rows for each inspection time, while the levels below read the
 * index and grade stored in their own result table. Neither source orders its points, as one sort
 * at the end does that for both. The grade bands do not depend on the points; they are derived
 * once from gradeThresholds.
 */
#include "evaluation/ConditionHistory.h"

#include "common/CommonData.h"
#include "common/NumberFormat.h"
#include "db/SqlStatement.h"
#include "evaluation/GradeRules.h"
#include "evaluation/Step6Table.h"
#include "reference/InspTimes.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// The stored result of a node of each level below the facility, one row per
// inspection time of the facility that has one.
QString historySql(int nodeLevel)
{
    // The queries return the same five column names, so that storedHistory can read any of them
    // with one loop. A row whose EVAL_INDEX is still NULL has no result yet and gives no point.
    switch (nodeLevel) {
    case Level::IndividualMember:
        return u"SELECT it.INSP_TIME_ID, it.INSP_TIME_NAME, it.INSP_START_DATE, "
               "e.EVAL_INDEX, e.EVAL_GRADE FROM INSP_TIMES it, DAM_EVAL_INDV_SECTION e "
               "WHERE it.FCLT_ID = :FCLT_ID AND e.INSP_TIME_ID = it.INSP_TIME_ID "
               "AND e.INDV_SECTION_ID = :ID AND e.EVAL_INDEX IS NOT NULL"_s;
    case Level::ComplexMember:
        return u"SELECT it.INSP_TIME_ID, it.INSP_TIME_NAME, it.INSP_START_DATE, "
               "e.EVAL_INDEX, e.EVAL_GRADE FROM INSP_TIMES it, DAM_EVAL_CMPX_SECTION e "
               "WHERE it.FCLT_ID = :FCLT_ID AND e.INSP_TIME_ID = it.INSP_TIME_ID "
               "AND e.CMPX_SECTION_ID = :ID AND e.EVAL_INDEX IS NOT NULL"_s;
    case Level::IndividualFacility:
        return u"SELECT it.INSP_TIME_ID, it.INSP_TIME_NAME, it.INSP_START_DATE, "
               "e.EVAL_INDEX, e.EVAL_GRADE FROM INSP_TIMES it, DAM_EVAL_INDV_FCLT e "
               "WHERE it.FCLT_ID = :FCLT_ID AND e.INSP_TIME_ID = it.INSP_TIME_ID "
               "AND e.INDV_FCLT_ID = :ID AND e.EVAL_INDEX IS NOT NULL"_s;
    case Level::ComplexFacility:
        return u"SELECT it.INSP_TIME_ID, it.INSP_TIME_NAME, it.INSP_START_DATE, "
               "e.EVAL_INDEX, e.EVAL_GRADE FROM INSP_TIMES it, DAM_EVAL_CMPX_FCLT e "
               "WHERE it.FCLT_ID = :FCLT_ID AND e.INSP_TIME_ID = it.INSP_TIME_ID "
               "AND e.FCLT_ID = it.FCLT_ID AND e.CMPX_FCLT_ID = :ID "
               "AND e.EVAL_INDEX IS NOT NULL"_s;
    }
    // Any other level has no table here; the empty text tells storedHistory to return no points
    // without running a query.
    return {};
}

std::vector<HistoryPoint> facilityHistory(const QSqlDatabase& db, int facilityId)
{
    std::vector<HistoryPoint> points;
    for (const InspectionTimeData& time : loadInspectionTimes(db, facilityId)) {
        // Loads the step-6 rows once per inspection time, so the number of queries grows with the
        // facility's inspection times.
        const WeightedMeanResult result =
            computeStep6Result(loadStep6(db, facilityId, time.id).rows);
        // Skipped rather than entered with some placeholder index, which a chart or a CSV reader
        // could not tell from a real result.
        if (!result.computable)
            continue;
        points.push_back(
            {time.id, time.name, time.startDate, result.index, displayGrade(result.index)});
    }
    return points;
}

std::vector<HistoryPoint> storedHistory(const QSqlDatabase& db, int facilityId, int nodeLevel,
                                        int nodeId)
{
    std::vector<HistoryPoint> points;
    const QString sql = historySql(nodeLevel);
    if (sql.isEmpty())
        return points;
    SqlStatement query(db, sql);
    query.bind(u":FCLT_ID"_s, facilityId).bind(u":ID"_s, nodeId).exec();
    QSet<int> seen;
    while (query.next()) {
        const int insp = query.intValue(u"INSP_TIME_ID"_s);
        // A second row of one inspection time is not the one the tables use.
        if (seen.contains(insp))
            continue;
        seen.insert(insp);
        points.push_back({insp, query.trimmedText(u"INSP_TIME_NAME"_s),
                          query.trimmedText(u"INSP_START_DATE"_s),
                          query.realValue(u"EVAL_INDEX"_s), query.trimmedText(u"EVAL_GRADE"_s)});
    }
    return points;
}

} // namespace

// A quote inside the text is written twice and the whole is then wrapped in quotes: 5" pipe
// becomes "5"" pipe".
QString csvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    // The copy is needed because replace() changes the string it is called on, and text is const.
    return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
}

QDate HistoryPoint::start() const
{
    // The first eight digits hold the day, so 20240315093000 gives 15 March 2024. An empty or
    // shorter text gives an invalid date, which callers test with isValid().
    return QDate::fromString(startDate.left(8), u"yyyyMMdd"_s);
}

std::vector<HistoryPoint> loadConditionHistory(const QSqlDatabase& db, int facilityId,
                                               int nodeLevel, int nodeId)
{
    std::vector<HistoryPoint> points = nodeLevel == Level::Facility
                                           ? facilityHistory(db, facilityId)
                                           : storedHistory(db, facilityId, nodeLevel, nodeId);
    // Comparing the dates as text is enough because they are digits of fixed width with the year
    // first: 20231105... sorts before 20240102.... A point with an empty date therefore comes
    // first. The identifier settles equal dates, so the order does not depend on how the database
    // returned the rows.
    std::stable_sort(points.begin(), points.end(), [](const HistoryPoint& a, const HistoryPoint& b) {
        if (a.startDate != b.startDate)
            return a.startDate < b.startDate;
        return a.inspTimeId < b.inspTimeId;
    });
    return points;
}

QString historyCsv(const std::vector<HistoryPoint>& points)
{
    QString csv = u"INSP_TIME_ID,INSP_TIME_NAME,INSP_START_DATE,EVAL_INDEX,EVAL_GRADE\n"_s;
    for (const HistoryPoint& p : points) {
        const QDate start = p.start();
        // A point without a readable date keeps its record with an empty date cell, so no point is
        // lost from the export.
        csv += QString::number(p.inspTimeId) + u',' + csvField(p.inspName) + u',' +
               (start.isValid() ? start.toString(u"yyyy-MM-dd"_s) : QString()) + u',' +
               generalFormat(p.index) + u',' + csvField(p.grade) + u'\n';
    }
    return csv;
}

const std::vector<GradeBand>& gradeBands()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<GradeBand> bands = [] {
        const unsigned int colors[] = {0x2ea043, 0x8cc83c, 0xf0c828, 0xf08228, 0xdc3228};
        std::vector<GradeBand> result;
        // Each band ends where the one above it begins, so the scale has no gaps. If the first
        // threshold were 4.5, its band would run from 4.5 to 5.0 and the next would have 4.5 as
        // its upper end. This relies on gradeThresholds running from the best grade to the worst,
        // and on it having no more entries than there are colors.
        double upper = 5.0;
        for (std::size_t i = 0; i < gradeThresholds.size(); ++i) {
            const GradeThreshold& threshold = gradeThresholds[i];
            result.push_back({QString(threshold.grade), threshold.lowest, upper, colors[i]});
            upper = threshold.lowest;
        }
        return result;
    }();
    return bands;
}

} // namespace tavo
