/*
 * Fills a database with one small facility, complete from its member tree to its evaluation
 * results, and finds that facility's rows again in table dumps. insertSampleFacility writes
 * parents before children and notes each new id in a SampleFacility; facilityRows later filters a
 * dump by those ids. The evaluation figures are constants that fit together, not the output of the
 * evaluation code. Ids are requested from the database rather than fixed, so the rows of several
 * facilities can be told apart in one database.
 */
#include "support/Fixtures.h"

#include "common/CommonUtils.h"
#include "db/SqlStatement.h"
#include "db/Transaction.h"
#include "support/TestDb.h"

#include <QVariant>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace tavo::test {

namespace {

using Row = std::vector<std::pair<QString, QVariant>>;

// Inserts one row; the values keep the type they were given (int, double or
// text), as the program binds them.
void insertRow(const QSqlDatabase& db, const QString& table, const Row& row)
{
    // Column list and placeholders are built in step, so FCLT_ID is paired with :FCLT_ID. Table
    // and column names go into the SQL text as they are and must be plain identifiers; only the
    // values are bound.
    QStringList columns;
    QStringList names;
    for (const auto& [column, value] : row) {
        columns << column;
        names << u':' + column;
    }
    SqlStatement statement(db, u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                                   table, columns.join(u", "_s), names.join(u", "_s)));
    for (const auto& [column, value] : row) {
        switch (value.typeId()) {
        case QMetaType::Int:
            statement.bind(u':' + column, value.toInt());
            break;
        case QMetaType::Double:
            statement.bind(u':' + column, value.toDouble());
            break;
        // Whatever is neither int nor double is bound as text, a bool or a 64-bit integer
        // included, so numbers in a Row have to be int or double.
        default:
            statement.bind(u':' + column, value.toString());
        }
    }
    statement.exec();
}

// The call names only a table and a column, so the stored rows are what can show which ids are
// taken. Insert the row before asking for the next id of the same table.
int next(const QSqlDatabase& db, const QString& table, const QString& column)
{
    return tavo::nextIdentifier(db, table, column, 0);
}

} // namespace

SampleFacility insertSampleFacility(const QSqlDatabase& db, const QString& name,
                                    const QString& regDate)
{
    SampleFacility f;
    // Covers every insert below, so the facility becomes visible as a whole with the commit at the
    // end.
    tavo::Transaction transaction(db);

    // Each part of the facility refers to this id directly or through its parent, so this row
    // comes first.
    f.facilityId = next(db, u"FCLT_INFO"_s, u"FCLT_ID"_s);
    const int F = f.facilityId;
    insertRow(db, u"FCLT_INFO"_s,
              {{u"FCLT_ID"_s, F},
               {u"FCLT_NAME"_s, name.isEmpty() ? u"시험댐"_s : name},
               {u"FCLT_TYPE_NAME"_s, u"다목적댐"_s},
               {u"REG_DATE"_s, regDate.isEmpty() ? u"20070315143000"_s : regDate},
               {u"DAM_TYPE"_s, u"중력식 콘크리트댐"_s},
               {u"CLASSIFICATION"_s, u"1종"_s},
               {u"MAIN_USE"_s, u"용수공급"_s},
               {u"MANAGE_AUTHORITY"_s, u"수자원관리단"_s},
               {u"DAM_ADDRESS"_s, u"강원도 춘천시"_s},
               {u"DAM_LOCATION"_s, u"북한강 상류"_s},
               {u"COMPLETION_DATE"_s, u"19731015000000"_s}});

    // Three groups of ten: five INDEX values for grades A to E, then five FACT values. The order
    // must match the loops below, which read the list straight through with at.
    QList<QVariant> gradeFactors = {5, 4, 3, 2, 1, 1.0, 1.1, 1.2, 1.4, 2.0,
                                    5, 4, 3, 2, 1, 1.0, 1.0, 1.0, 1.0, 1.0,
                                    5, 4, 3, 2, 1, 1.0, 1.1, 1.3, 1.7, 3.0};
    Row factors{{u"FCLT_ID"_s, F}};
    int at = 0;
    for (int group = 1; group <= 3; ++group) {
        for (const QString& prefix : {u"INDEX_"_s, u"FACT_"_s}) {
            for (const QChar grade : u"ABCDE"_s)
                factors.emplace_back(prefix + QString::number(group) + u'_' + grade,
                                     gradeFactors.at(at++).toDouble());
        }
    }
    insertRow(db, u"EVAL_GRADE_FACTOR"_s, factors);

    // Defect types belong to no facility. Type 7 is added only when missing, so a second sample
    // facility does not insert it again; the defects below refer to it.
    SqlStatement typeSeven(db, u"SELECT COUNT(*) AS N FROM DEFECT_TYPE WHERE DEFECT_TYPE_ID = 7"_s);
    typeSeven.exec();
    if (typeSeven.next() && typeSeven.intValue(u"N"_s) == 0) {
        insertRow(db, u"DEFECT_TYPE"_s,
                  {{u"DEFECT_TYPE_ID"_s, 7},
                   {u"DEFECT_TYPE_NAME"_s, u"균열"_s},
                   {u"DEFECT_TYPE_UNIT"_s, u"m"_s},
                   {u"DEFECT_EVAL_TYPE"_s, u"일반손상"_s}});
    }

    // Two inspection times, so tests can tell the rows of one from those of the other. All
    // evaluation rows below are written once for each.
    for (int i = 0; i < 2; ++i) {
        const int t = next(db, u"INSP_TIMES"_s, u"INSP_TIME_ID"_s);
        f.inspectionTimes.push_back(t);
        insertRow(db, u"INSP_TIMES"_s,
                  {{u"INSP_TIME_ID"_s, t},
                   {u"FCLT_ID"_s, F},
                   {u"INSP_TIME_NAME"_s, u"%1차 정밀점검"_s.arg(i + 1)},
                   {u"INSP_TYPE_NAME"_s, u"정밀점검"_s},
                   {u"INSP_START_DATE"_s, u"200%10401090000"_s.arg(8 + i)},
                   {u"INSP_END_DATE"_s, u"200%10430180000"_s.arg(8 + i)}});
    }

    // Stores the row, notes its id in f and returns it for use as a parent.
    auto complexFacility = [&](const QString& caption, int index, int manual) {
        const int id = next(db, u"DAM_CMPX_FCLT"_s, u"CMPX_FCLT_ID"_s);
        insertRow(db, u"DAM_CMPX_FCLT"_s,
                  {{u"CMPX_FCLT_ID"_s, id},
                   {u"FCLT_ID"_s, F},
                   {u"CMPX_FCLT_NAME"_s, caption},
                   {u"CMPX_FCLT_INDEX"_s, index},
                   {u"MANUAL_FLAG"_s, manual}});
        f.complexFacilities.push_back(id);
        return id;
    };
    // The manual flag also decides which list of f receives the id; the evaluation rows and
    // facilityRows rely on the two lists being kept apart.
    auto individualFacility = [&](int parent, const QString& caption, int index, int manual) {
        const int id = next(db, u"DAM_INDV_FCLT"_s, u"INDV_FCLT_ID"_s);
        insertRow(db, u"DAM_INDV_FCLT"_s,
                  {{u"INDV_FCLT_ID"_s, id},
                   {u"FCLT_ID"_s, F},
                   {u"CMPX_FCLT_ID"_s, parent},
                   {u"INDV_FCLT_NAME"_s, caption},
                   {u"INDV_FCLT_INDEX"_s, index},
                   {u"MANUAL_FLAG"_s, manual}});
        (manual ? f.manualIndividualFacilities : f.individualFacilities).push_back(id);
        return id;
    };

    // The tree mixes both kinds: c0 is not manual and holds one ordinary and one manual individual
    // facility, c1 is manual and holds a manual one. The index restarts at 0 under each parent.
    const int c0 = complexFacility(u"본댐"_s, 0, 0);
    const int c1 = complexFacility(u"부대시설"_s, 1, 1);
    // Only this individual facility gets members below it, so its id is kept. Those of the two
    // manual ones are reached through f.
    const int i0 = individualFacility(c0, u"콘크리트댐"_s, 0, 0);
    individualFacility(c0, u"수동시설1"_s, 1, 1);
    individualFacility(c1, u"수동시설2"_s, 0, 1);

    const int s0 = next(db, u"DAM_CMPX_SECTION"_s, u"CMPX_SECTION_ID"_s);
    insertRow(db, u"DAM_CMPX_SECTION"_s,
              {{u"CMPX_SECTION_ID"_s, s0},
               {u"FCLT_ID"_s, F},
               {u"INDV_FCLT_ID"_s, i0},
               {u"CMPX_SECTION_NAME"_s, u"댐체"_s},
               {u"CMPX_SECTION_INDEX"_s, 0}});
    f.complexMembers.push_back(s0);

    const QStringList memberNames = {u"상류면"_s, u"하류면"_s};
    // Both members hang below the one complex member. The drawing file is named after the member's
    // id, as in 12.gab for member 12.
    for (int i = 0; i < memberNames.size(); ++i) {
        const int m = next(db, u"DAM_INDV_SECTION"_s, u"INDV_SECTION_ID"_s);
        insertRow(db, u"DAM_INDV_SECTION"_s,
                  {{u"INDV_SECTION_ID"_s, m},
                   {u"FCLT_ID"_s, F},
                   {u"CMPX_SECTION_ID"_s, s0},
                   {u"INDV_SECTION_NAME"_s, memberNames.at(i)},
                   {u"INDV_SECTION_INDEX"_s, i},
                   {u"DRAWING_FILE"_s, QString::number(m) + u".gab"_s}});
        f.individualMembers.push_back(m);
    }

    // Two times with two members each give four defects. The order is time first, then member, so
    // defectIds.at(2) belongs to the first member at the second time.
    for (const int t : f.inspectionTimes) {
        for (int i = 0; i < int(f.individualMembers.size()); ++i) {
            const int m = f.individualMembers.at(i);
            // 18 characters like a time stamp, unique per facility and row.
            const QString defectId = u"20070315"_s + QString::number(F).rightJustified(5, u'0') +
                                     QString::number(f.defectIds.size()).rightJustified(4, u'0') +
                                     u'0';
            // Appended only after the id was built, because the list's size served as the row
            // number. For facility 1 the third id is 20070315 + 00001 + 0002 + 0, which is 18
            // characters.
            f.defectIds << defectId;
            insertRow(db, u"DEFECT_LIST"_s,
                      {{u"DEFECT_ID"_s, defectId},
                       {u"DEFECT_TYPE_ID"_s, 7},
                       {u"DEFECT_INDEX"_s, 0},
                       {u"INSP_TIME_ID"_s, t},
                       {u"DRAWING_ID"_s, m},
                       // Stored as 0.30000000000000004: shown with 15 digits.
                       {u"DEFECT_WIDTH"_s, 0.1 + 0.2},
                       {u"DEFECT_HEIGHT"_s, 1.5},
                       {u"DEFECT_DESC"_s, u"수평 균열"_s},
                       {u"INPUT_DATE"_s, u"m"_s},
                       {u"EVAL_DEGREE"_s, u"c"_s},
                       {u"FIXED_COMPLETE"_s, u"N"_s}});
            // The figures agree with each other: index 3.0 times coefficient 1.3 gives 3.9.
            insertRow(db, u"DAM_EVAL_DEFECT"_s,
                      {{u"INDV_SECTION_ID"_s, m},
                       {u"INSP_TIME_ID"_s, t},
                       {u"DEFECT_TYPE_NAME"_s, u"균열"_s},
                       {u"EVAL_TYPE"_s, u"일반손상"_s},
                       {u"EVAL_GRADE"_s, u"c"_s},
                       {u"EVAL_INDEX"_s, 3.0},
                       {u"ADJUST_CFNT"_s, 1.3},
                       {u"EVAL_CAL_VALUE"_s, 3.9},
                       {u"TABLE_NO"_s, u"1-%1-%2"_s.arg(memberNames.at(i)).arg(m)},
                       {u"MANUAL_FLAG"_s, 0},
                       {u"SORT_ORDER"_s, 0}});
            // Carries the defect's 3.9 on as the member's index: priority 50 times 1.0 is 50, and
            // 50 times 3.9 is 195.
            insertRow(db, u"DAM_EVAL_INDV_SECTION"_s,
                      {{u"INDV_SECTION_ID"_s, m},
                       {u"INSP_TIME_ID"_s, t},
                       {u"EVAL_GRADE"_s, u"C"_s},
                       {u"EVAL_INDEX"_s, 3.9},
                       {u"ADJUST_CFNT"_s, 1.0},
                       {u"PRIORITY"_s, 50.0},
                       {u"EVAL_CAL_VALUE"_s, 50.0},
                       {u"EVAL_CAL_VALUE2"_s, 195.0},
                       {u"TABLE_NO"_s, u"2-%1-%2"_s.arg(memberNames.at(i)).arg(m)},
                       {u"REMARK"_s, u""_s}});
        }
        // The two members add up to 390 over a weight of 100, again 3.9; multiplied by the length
        // 120.5 this gives 469.95.
        insertRow(db, u"DAM_EVAL_CMPX_SECTION"_s,
                  {{u"CMPX_SECTION_ID"_s, s0},
                   {u"INSP_TIME_ID"_s, t},
                   {u"EVAL_GRADE"_s, u"C"_s},
                   {u"EVAL_INDEX"_s, 3.9},
                   {u"CMPX_SECTION_LENGTH"_s, 120.5},
                   {u"EVAL_CAL_VALUE"_s, 469.95},
                   {u"TABLE_NO"_s, u"3-댐체-%1"_s.arg(s0)},
                   {u"REMARK"_s, u""_s}});
        // Only the ordinary individual facility has a stability item; the manual ones get none.
        insertRow(db, u"DAM_EVAL_STBT_ITEMS"_s,
                  {{u"INDV_FCLT_ID"_s, i0},
                   {u"INSP_TIME_ID"_s, t},
                   {u"STBT_EVAL_ITEM_NAME"_s, u"활동"_s},
                   {u"EVAL_GRADE"_s, u"B"_s},
                   {u"EVAL_INDEX"_s, 4.0},
                   {u"REMARK"_s, u"안정"_s}});
        // The manual ids stand in f in the order of their creation, so at(0) lies below c0 and
        // at(1) below c1.
        const std::vector<std::pair<int, int>> individualFacilities = {
            {i0, 0},
            {f.manualIndividualFacilities.at(0), 1},
            {f.manualIndividualFacilities.at(1), 1}};
        for (const auto& [id, manual] : individualFacilities) {
            // Priority 100 times 1.0 gives 100, and times 3.9 gives 390. Manual rows carry no
            // table number.
            insertRow(db, u"DAM_EVAL_INDV_FCLT"_s,
                      {{u"INDV_FCLT_ID"_s, id},
                       {u"INSP_TIME_ID"_s, t},
                       {u"EVAL_GRADE"_s, u"B"_s},
                       {u"EVAL_INDEX"_s, 3.9},
                       {u"ADJUST_CFNT"_s, 1.0},
                       {u"PRIORITY"_s, 100.0},
                       {u"ADJUST_VALUE"_s, 100.0},
                       {u"CAL_VALUE"_s, 390.0},
                       {u"TABLE_NO"_s, manual ? u""_s : u"4-콘크리트댐-%1"_s.arg(id)},
                       {u"REMARK"_s, u""_s},
                       {u"MANUAL_FLAG"_s, manual}});
        }
        // The third entry has id -1: a row with no counterpart in DAM_CMPX_FCLT, whose name exists
        // only here.
        const std::vector<std::tuple<int, QString, int>> stepSixRows = {
            {c0, u"본댐"_s, 0}, {c1, u"부대시설"_s, 1}, {-1, u"수동 복합시설"_s, 1}};
        // Restarts for each inspection time, so its three rows are always numbered 0, 1, 2.
        int order = 0;
        // The table number depends on the id, not on the manual flag: c1 is manual and still gets
        // one, and only the -1 row is left without.
        for (const auto& [id, caption, manual] : stepSixRows) {
            insertRow(db, u"DAM_EVAL_CMPX_FCLT"_s,
                      {{u"FCLT_ID"_s, F},
                       {u"CMPX_FCLT_ID"_s, id},
                       {u"INSP_TIME_ID"_s, t},
                       {u"CMPX_FCLT_NAME"_s, caption},
                       {u"EVAL_GRADE"_s, u"B"_s},
                       {u"EVAL_INDEX"_s, 3.9},
                       {u"ADJUST_CFNT"_s, 1.0},
                       {u"PRIORITY"_s, 100.0},
                       {u"ADJUST_VALUE"_s, 100.0},
                       {u"CAL_VALUE"_s, 390.0},
                       {u"REMARK"_s, u""_s},
                       {u"MANUAL_FLAG"_s, manual},
                       {u"SORT_ORDER"_s, order++},
                       {u"TABLE_NO"_s, id < 0 ? u""_s : u"5-%1-%2"_s.arg(caption).arg(id)}});
        }
    }

    // Comes before the return, so the ids handed out belong to stored rows.
    transaction.commit();
    return f;
}

// The tables insertSampleFacility writes to. A table added there belongs here too, and needs its
// own branch in facilityRows if it has no FCLT_ID column.
QStringList sampleTables()
{
    return {u"FCLT_INFO"_s,           u"DAM_CMPX_FCLT"_s,         u"DAM_INDV_FCLT"_s,
            u"DAM_CMPX_SECTION"_s,    u"DAM_INDV_SECTION"_s,      u"INSP_TIMES"_s,
            u"DEFECT_TYPE"_s,         u"EVAL_GRADE_FACTOR"_s,     u"DEFECT_LIST"_s,
            u"DAM_EVAL_DEFECT"_s,     u"DAM_EVAL_INDV_SECTION"_s, u"DAM_EVAL_CMPX_SECTION"_s,
            u"DAM_EVAL_STBT_ITEMS"_s, u"DAM_EVAL_INDV_FCLT"_s,    u"DAM_EVAL_CMPX_FCLT"_s};
}

// Keeps the dump lines whose given column holds one of the values. A line is read as COLUMN=value
// cells separated by '|'; one without the column is dropped.
QStringList rowsWhere(const QStringList& dump, const QString& column, const QList<int>& values)
{
    // The cell must begin with the name and the equals sign, so a search for FCLT_ID does not hit
    // CMPX_FCLT_ID=3. The dump is expected to write column names in capitals.
    const QString prefix = column.toUpper() + u'=';
    QStringList kept;
    for (const QString& line : dump) {
        for (const QString& cell : line.split(u'|')) {
            if (!cell.startsWith(prefix))
                continue;
            // toInt returns 0 for text that is no number; without the ok flag such a cell would
            // pass for id 0.
            bool ok = false;
            const int value = cell.mid(prefix.size()).toInt(&ok);
            if (ok && values.contains(value))
                kept << line;
            // The first cell of that column settles the line, so no line is kept twice.
            break;
        }
    }
    return kept;
}

// Evaluation and defect tables mostly lack a FCLT_ID column, so their rows are found through the
// member or facility ids noted in the SampleFacility.
QStringList facilityRows(const QSqlDatabase& db, const QString& table,
                         const SampleFacility& facility)
{
    // Turns the std::vector ids into the QList that rowsWhere takes and can join two lists into
    // one.
    auto list = [](const std::vector<int>& a, const std::vector<int>& b = {}) {
        QList<int> ids(a.begin(), a.end());
        ids.append(QList<int>(b.begin(), b.end()));
        return ids;
    };
    const QStringList dump = dumpTable(db, table);
    // Defect types are shared between facilities, so none of their rows counts as this facility's
    // own.
    if (table == u"DEFECT_TYPE"_s)
        return {};
    // In this table DRAWING_ID holds the id of the individual member.
    if (table == u"DEFECT_LIST"_s)
        return rowsWhere(dump, u"DRAWING_ID"_s, list(facility.individualMembers));
    if (table == u"DAM_EVAL_DEFECT"_s || table == u"DAM_EVAL_INDV_SECTION"_s)
        return rowsWhere(dump, u"INDV_SECTION_ID"_s, list(facility.individualMembers));
    if (table == u"DAM_EVAL_CMPX_SECTION"_s)
        return rowsWhere(dump, u"CMPX_SECTION_ID"_s, list(facility.complexMembers));
    // Ordinary and manual ids are stored apart and must both be searched, or the manual rows of
    // DAM_EVAL_INDV_FCLT would be missed.
    if (table == u"DAM_EVAL_STBT_ITEMS"_s || table == u"DAM_EVAL_INDV_FCLT"_s)
        return rowsWhere(dump, u"INDV_FCLT_ID"_s,
                         list(facility.individualFacilities, facility.manualIndividualFacilities));
    // The remaining tables carry the facility's id themselves. For DAM_EVAL_CMPX_FCLT this also
    // finds the row with id -1, which no list in SampleFacility names.
    return rowsWhere(dump, u"FCLT_ID"_s, {facility.facilityId});
}

} // namespace tavo::test
