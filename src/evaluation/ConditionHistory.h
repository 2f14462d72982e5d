#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace tavo {

// The condition of one node over the inspection times of its facility: the
// index and grade its evaluation stored for each inspection time that has one.

struct HistoryPoint
{
    int inspTimeId = -1;
    QString inspName;
    QString startDate; // the 14-digit text as stored
    double index = 0;
    QString grade;

    // The day the inspection began; invalid when the stored text is not a date.
    QDate start() const;
};

// Where each level keeps a node's result: an individual member's E2 in its
// step-3 row, a complex member's E3 in its step-4 row, an individual
// facility's Ec in its step-5 row and a complex facility's E5 in its step-6
// row, each with the grade stored beside it. The facility's own index is not
// stored: it is computed from its step-6 rows as the step-6 page computes it,
// with its display grade. Inspection times without a result are left out; the
// rest come oldest first (start date, then identifier). Throws DbError.
std::vector<HistoryPoint> loadConditionHistory(const QSqlDatabase& db, int facilityId,
                                               int nodeLevel, int nodeId);

// "INSP_TIME_ID,INSP_TIME_NAME,INSP_START_DATE,EVAL_INDEX,EVAL_GRADE" and one
// line per point: dates as yyyy-MM-dd, the index with up to 15 significant
// digits, texts quoted where they hold a comma, a quote or a line break.
QString historyCsv(const std::vector<HistoryPoint>& points);

// A CSV cell: quoted, its quotes doubled, where it holds a comma, a quote or a
// line break.
QString csvField(const QString& text);

// The grade bands of the index scale, from A at the top to E at the bottom,
// as the history charts shade them.
struct GradeBand
{
    QString grade;
    double lower = 0;
    double upper = 0;
    unsigned int rgb = 0; // 0xRRGGBB, opaque
};
const std::vector<GradeBand>& gradeBands();

} // namespace tavo
