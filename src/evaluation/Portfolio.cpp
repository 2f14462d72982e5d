/*
 * Condenses each facility's inspection history into one row, which is then rendered as table cells
 * or CSV. loadPortfolio reads facilities, inspection times and step-6 rows with one statement each
 * and joins them in memory. It settles the index and grades before the due dates, because
 * nextDueDate takes the current grade. The cell and CSV functions work from the finished row alone
 * and need no database. Date columns are decoded by position, so the column order,
 * PortfolioRow::dues and lawInspectionKinds must stay aligned.
 */
#include "evaluation/Portfolio.h"

#include "common/AtomicFile.h"
#include "common/NumberFormat.h"
#include "db/SqlStatement.h"
#include "evaluation/ConditionHistory.h"
#include "evaluation/GradeRules.h"
#include "evaluation/Step6Table.h"

#include <QHash>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavo {

namespace {

// An INSP_TIMES record, held only while loadPortfolio runs. start merely orders the records and
// stays text, while end is parsed because the due dates are counted with it.
struct Inspection
{
    int id = -1;
    QString name;
    QString type;
    QString start; // 14-digit text, compared as text
    QDate end;
};

// Grades from the best; anything below E after them.
int gradeRank(const QString& grade)
{
    // The match is exact, and the returned position serves as the rank: the smaller the number,
    // the better the grade.
    for (std::size_t i = 0; i < gradeThresholds.size(); ++i) {
        if (grade == QString(gradeThresholds[i].grade))
            return int(i);
    }
    return int(gradeThresholds.size());
}

// Packs both identifiers into one hash key with the facility in the upper 32 bits: (2, 5) gives 2
// * 4294967296 + 5 = 8589934597. Going through quint32 keeps a negative inspTimeId from
// sign-extending over the facility's half.
quint64 pairKey(int facilityId, int inspTimeId)
{
    return (quint64(quint32(facilityId)) << 32) | quint32(inspTimeId);
}

// The form used in the CSV; an invalid date leaves the field empty.
QString dateText(const QDate& date)
{
    return date.isValid() ? date.toString(u"yyyy-MM-dd"_s) : QString();
}

QString shownDate(const QDate& date)
{
    return date.isValid() ? date.toString(u"yyyy.MM.dd"_s) : QString();
}

// The kind (0 regular, 1 precise, 2 diagnosis) of a column of dates, and
// whether it is the next due date; -1 for the other columns.
int kindOfColumn(int column, bool& next)
{
    // next is not written on this path, so callers set it to false beforehand.
    if (column < PortfolioColumn::LastRegular || column > PortfolioColumn::NextDiagnosis)
        return -1;
    // From LastRegular on, last and next columns alternate, so the offset's parity tells them
    // apart and its half is the kind: NextPrecise has offset 3, which gives next = true and kind
    // 1.
    const int offset = column - PortfolioColumn::LastRegular;
    next = offset % 2 == 1;
    return offset / 2;
}

} // namespace

// Each text's position must equal its PortfolioColumn value, since the table model looks headers
// up by column number.
QStringList portfolioHeaders()
{
    return {u"시설물명"_s,      u"시설물 종류"_s,   u"관리주체"_s,      u"최근 평가 점검"_s,
            u"종료일"_s,        u"평가지수"_s,      u"등급"_s,          u"이전 등급"_s,
            u"추세"_s,          u"최근 정기점검"_s, u"다음 정기점검"_s, u"최근 정밀점검"_s,
            u"다음 정밀점검"_s, u"최근 정밀진단"_s, u"다음 정밀진단"_s};
}

QString portfolioCell(const PortfolioRow& row, int column)
{
    bool next = false;
    if (const int kind = kindOfColumn(column, next); kind >= 0) {
        const KindDue& due = row.dues[std::size_t(kind)];
        if (!next)
            return shownDate(due.last);
        QString text = shownDate(due.next.date);
        // The mark is tied to a valid date, so a kind with no due date shows an empty cell and not
        // a lone mark.
        if (due.next.date.isValid() && due.next.first)
            text += u" (최초)"_s;
        return text;
    }
    switch (column) {
    case PortfolioColumn::Name:
        return row.name;
    case PortfolioColumn::Kind:
        return row.kind;
    case PortfolioColumn::ManagingBody:
        return row.managingBody;
    case PortfolioColumn::LastInspection:
        return row.lastInspName;
    case PortfolioColumn::LastInspectionEnd:
        return shownDate(row.lastInspEnd);
    case PortfolioColumn::Index:
        return row.evaluated ? QString::number(row.index, 'f', 2) : QString();
    case PortfolioColumn::Grade:
        return row.grade;
    case PortfolioColumn::PreviousGrade:
        return row.previousGrade;
    case PortfolioColumn::Trend:
        return row.trend();
    }
    return {};
}

DueState portfolioCellState(const PortfolioRow& row, int column)
{
    bool next = false;
    const int kind = kindOfColumn(column, next);
    // The last-done column of an overdue kind still reports Unknown, so the tint marks only the
    // due date itself.
    return kind >= 0 && next ? row.dues[std::size_t(kind)].state : DueState::Unknown;
}

QDate portfolioSortDate(const PortfolioRow& row, int column)
{
    bool next = false;
    if (const int kind = kindOfColumn(column, next); kind >= 0) {
        const KindDue& due = row.dues[std::size_t(kind)];
        return next ? due.next.date : due.last;
    }
    return column == PortfolioColumn::LastInspectionEnd ? row.lastInspEnd : QDate();
}

QString PortfolioRow::trend() const
{
    if (!evaluated || previousGrade.isEmpty())
        return {};
    const int now = gradeRank(grade);
    const int before = gradeRank(previousGrade);
    // Ranks count down towards the best grade, so going from rank 2 to rank 1 is an improvement.
    if (now < before)
        return u"▲"_s;
    if (now > before)
        return u"▼"_s;
    return u"="_s;
}

QStringList PortfolioRow::overdueKinds() const
{
    QStringList kinds;
    // dues and lawInspectionKinds share their index, so the code at i names the kind whose state
    // is tested.
    for (std::size_t i = 0; i < lawInspectionKinds.size(); ++i) {
        if (dues[i].state == DueState::Overdue)
            kinds << inspectionKindCode(lawInspectionKinds[i]);
    }
    return kinds;
}

std::vector<PortfolioRow> loadPortfolio(const QSqlDatabase& db, const InspectionKindWords& words,
                                        const QDate& today)
{
    std::vector<PortfolioRow> rows;
    // completions and inspections run parallel to rows, and rowOf maps a FCLT_ID to the shared
    // position. rows must therefore keep its order until the last loop is done.
    std::vector<QDate> completions;
    QHash<int, std::size_t> rowOf;
    {
        SqlStatement q(db, u"SELECT FCLT_ID, FCLT_NAME, FCLT_TYPE_NAME, MANAGE_AUTHORITY, "
                           "COMPLETION_DATE FROM FCLT_INFO ORDER BY REG_DATE ASC, FCLT_ID ASC"_s);
        q.exec();
        while (q.next()) {
            PortfolioRow row;
            row.facilityId = q.intValue(u"FCLT_ID"_s);
            row.name = q.trimmedText(u"FCLT_NAME"_s);
            row.kind = q.trimmedText(u"FCLT_TYPE_NAME"_s);
            row.managingBody = q.trimmedText(u"MANAGE_AUTHORITY"_s);
            rowOf.insert(row.facilityId, rows.size());
            rows.push_back(row);
            completions.push_back(storedDate(q.trimmedText(u"COMPLETION_DATE"_s)));
        }
    }

    // Sized once all facilities are read, so that each position found in rowOf is a valid index
    // here.
    std::vector<std::vector<Inspection>> inspections(rows.size());
    {
        SqlStatement q(db, u"SELECT INSP_TIME_ID, FCLT_ID, INSP_TIME_NAME, INSP_TYPE_NAME, "
                           "INSP_START_DATE, INSP_END_DATE FROM INSP_TIMES"_s);
        q.exec();
        while (q.next()) {
            const auto at = rowOf.constFind(q.intValue(u"FCLT_ID"_s));
            // An inspection time whose facility has no row in FCLT_INFO is left out.
            if (at == rowOf.constEnd())
                continue;
            inspections[*at].push_back({q.intValue(u"INSP_TIME_ID"_s),
                                        q.trimmedText(u"INSP_TIME_NAME"_s),
                                        q.trimmedText(u"INSP_TYPE_NAME"_s),
                                        q.trimmedText(u"INSP_START_DATE"_s),
                                        storedDate(q.trimmedText(u"INSP_END_DATE"_s))});
        }
    }

    // The step-6 rows of every inspection time, in the order the page adds
    // them up, so that the index is the page's to the last digit.
    QHash<quint64, std::vector<Step6Row>> step6;
    {
        SqlStatement q(db, u"SELECT FCLT_ID, INSP_TIME_ID, ADJUST_VALUE, CAL_VALUE "
                           "FROM DAM_EVAL_CMPX_FCLT ORDER BY FCLT_ID ASC, INSP_TIME_ID ASC, "
                           "SORT_ORDER ASC NULLS FIRST, CMPX_FCLT_ID ASC"_s);
        q.exec();
        while (q.next()) {
            Step6Row row;
            row.aw = q.realValue(u"ADJUST_VALUE"_s);
            row.eaw = q.realValue(u"CAL_VALUE"_s);
            // The first row of a pair creates its vector, and appending keeps the statement's
            // order within it.
            step6[pairKey(q.intValue(u"FCLT_ID"_s), q.intValue(u"INSP_TIME_ID"_s))].push_back(row);
        }
    }

    for (std::size_t i = 0; i < rows.size(); ++i) {
        PortfolioRow& row = rows[i];
        std::vector<Inspection>& times = inspections[i];
        // INSP_TIMES is read without an ORDER BY, so this sort alone decides which evaluation is
        // the latest. Equal start texts fall back to the identifier, and an empty start sorts
        // first.
        std::sort(times.begin(), times.end(), [](const Inspection& a, const Inspection& b) {
            return a.start != b.start ? a.start < b.start : a.id < b.id;
        });

        for (const Inspection& time : times) {
            // An inspection time without step-6 rows, or whose index cannot be computed, is passed
            // over and does not break the chain: B, then nothing computable, then C ends with
            // grade C and previous grade B.
            const auto found = step6.constFind(pairKey(row.facilityId, time.id));
            if (found == step6.constEnd())
                continue;
            const WeightedMeanResult result = computeStep6Result(*found);
            if (!result.computable)
                continue;
            // Has to happen before grade is overwritten below. With evaluations B, C and D in
            // turn, the last pass leaves grade D and previousGrade C.
            if (row.evaluated)
                row.previousGrade = row.grade;
            row.evaluated = true;
            row.lastInspId = time.id;
            row.lastInspName = time.name;
            row.lastInspEnd = time.end;
            row.index = result.index;
            row.grade = displayGrade(result.index);
        }

        for (std::size_t k = 0; k < lawInspectionKinds.size(); ++k) {
            const InspectionKind kind = lawInspectionKinds[k];
            KindDue& due = row.dues[k];
            // The latest end date wins whatever the start order, and an inspection without a valid
            // end date does not count as done.
            for (const Inspection& time : times) {
                if (time.end.isValid() && classifyInspection(time.type, words) == kind &&
                    (!due.last.isValid() || time.end > due.last))
                    due.last = time.end;
            }
            // Depends on the grade from the loop above and on due.last just found. A facility
            // without an evaluation passes an empty grade.
            due.next = nextDueDate(kind, row.evaluated ? row.grade : QString(), due.last,
                                   completions[i]);
            // The state is fixed against today at load time, so rows kept past midnight hold their
            // old states until they are loaded again.
            due.state = dueState(due.next.date, today);
        }
    }
    return rows;
}

QString portfolioCsv(const std::vector<PortfolioRow>& rows)
{
    QString csv = u"FCLT_ID,FCLT_NAME,LAST_INSP_NAME,LAST_INSP_END,EVAL_INDEX,EVAL_GRADE,"
                  "PREV_GRADE,LAST_REGULAR,NEXT_REGULAR,LAST_PRECISE,NEXT_PRECISE,"
                  "LAST_DIAGNOSIS,NEXT_DIAGNOSIS,OVERDUE\n"_s;
    for (const PortfolioRow& row : rows) {
        QStringList cells{QString::number(row.facilityId), csvField(row.name)};
        // Both branches add five cells, which keeps the following dates under their headings. A
        // facility without an evaluation gets blanks, so its default index of 0 never looks like a
        // result.
        if (row.evaluated)
            cells << csvField(row.lastInspName) << dateText(row.lastInspEnd)
                  << generalFormat(row.index) << row.grade << row.previousGrade;
        else
            cells << QString() << QString() << QString() << QString() << QString();
        // The order of dues matches the heading's pairs: regular, precise, diagnosis.
        for (const KindDue& due : row.dues)
            cells << dateText(due.last) << dateText(due.next.date);
        // A semicolon joins the codes because a comma would split them into further columns.
        cells << row.overdueKinds().join(u';');
        csv += cells.join(u',') + u'\n';
    }
    return csv;
}

bool writePortfolioCsv(const QString& path, const std::vector<PortfolioRow>& rows, QString* error)
{
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + portfolioCsv(rows).toUtf8();
    // The callback succeeds only if all bytes were accepted, so a short write counts as a failure.
    return writeFileAtomically(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); }, error);
}

} // namespace tavo
