/*
 * Supplies the text shown around the evaluation tables: the facility's header fields, the unit and
 * identifier behind a defect type's name, table captions, and table numbers. The functions share
 * no state. Two of them query the database through the connection they are given, and the others
 * work only on their arguments. The two that query treat failure differently: the header falls
 * back to whatever was read, while the source numbers let the error reach the caller.
 */
#include "evaluation/Workspace.h"

#include "common/CommonUtils.h"
#include "db/DbError.h"
#include "db/SqlStatement.h"
#include "evaluation/RowOrder.h"

using namespace Qt::StringLiterals;

namespace tavo {

FacilityHeader loadFacilityHeader(const QSqlDatabase& db, int facilityId)
{
    // Declared outside the try block so that the fields filled before a DbError survive to the
    // return.
    FacilityHeader header;
    try {
        SqlStatement q(db, u"SELECT * FROM FCLT_INFO WHERE FCLT_ID=:FCLT_ID "_s);
        q.bind(u":FCLT_ID"_s, facilityId).exec();
        if (q.next()) {
            header.name = q.trimmedText(u"FCLT_NAME"_s);
            header.typeName = q.trimmedText(u"FCLT_TYPE_NAME"_s);
            header.classification = q.trimmedText(u"CLASSIFICATION"_s);
            header.mainUse = q.trimmedText(u"MAIN_USE"_s);
            header.completionDate = dateDisplay(q.trimmedText(u"COMPLETION_DATE"_s));
            header.manageAuthority = q.trimmedText(u"MANAGE_AUTHORITY"_s);
            header.address = q.trimmedText(u"DAM_ADDRESS"_s);
            header.location = q.trimmedText(u"DAM_LOCATION"_s);
        }
    } catch (const DbError&) {
    }
    return header;
}

QString defectTypeUnit(const std::vector<DftTypeData>& types, const QString& name)
{
    // The match is exact, including case and surrounding spaces, and the scan stops at the first
    // hit, so the order of the vector decides between duplicate names.
    for (const DftTypeData& t : types) {
        if (t.name == name)
            return t.unit;
    }
    return {};
}

int defectTypeId(const std::vector<DftTypeData>& types, const QString& name)
{
    for (const DftTypeData& t : types) {
        if (t.name == name)
            return t.id;
    }
    // 0 stands for "not found", so a type whose own identifier is 0 would look the same to the
    // caller.
    return 0;
}

QString stepTableCaption(int step)
{
    switch (step) {
    case 1:
        return u"부재(부위)별 손상상태 평가표 [1단계 평가표]"_s;
    case 2:
        return u"개별부재 상태평가표 [2단계 평가표]"_s;
    case 3:
        return u"복합부재 상태평가표 [3단계 평가표]"_s;
    case 4:
        return u"개별시설 종합평가표 [4단계 평가표]"_s;
    case 5:
        return u"복합시설 종합평가표 [5단계 평가표]"_s;
    case 6:
        return u"통합시설 종합평가표 [6단계 평가표]"_s;
    }
    return {};
}

QString tableNumber(int step, const QString& name, int id)
{
    // The name goes in as given, so callers trim it first: step 4, name "A" and id 12 give
    // "4-A-12".
    return QString::number(step) + u'-' + name + u'-' + QString::number(id);
}

QString sourceTableNumbers(const QSqlDatabase& db, int nodeLevel, int nodeId, int inspTimeId)
{
    QString sql;
    // Levels run opposite to steps: the export pairs level -1 with the step 6 table, 0 with step
    // 5, and so on to 3 with steps 2 and 1.
    switch (nodeLevel) {
    case -1:
        // NULLS FIRST is spelled out because SQLite and PostgreSQL place nulls differently by
        // default; the identifier settles equal positions.
        sql = u"SELECT decf.TABLE_NO FROM FCLT_INFO fi, DAM_CMPX_FCLT dcf,      DAM_EVAL_CMPX_FCLT decf WHERE fi.FCLT_ID = dcf.FCLT_ID   AND dcf.CMPX_FCLT_ID = decf.CMPX_FCLT_ID   AND fi.FCLT_ID = :ID   AND decf.INSP_TIME_ID = :INSP_TIME_ID "
              "ORDER BY decf.SORT_ORDER ASC NULLS FIRST, decf.CMPX_FCLT_ID ASC"_s;
        break;
    case 0:
        sql = u"SELECT deif.TABLE_NO FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif,      DAM_EVAL_INDV_FCLT deif WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID   AND dif.INDV_FCLT_ID = deif.INDV_FCLT_ID   AND dcf.CMPX_FCLT_ID = :ID   AND deif.INSP_TIME_ID = :INSP_TIME_ID "_s
              + step5Order();
        break;
    case 1:
        sql = u"SELECT decs.TABLE_NO FROM DAM_INDV_FCLT dif, DAM_CMPX_SECTION dcs,      DAM_EVAL_CMPX_SECTION decs WHERE dif.INDV_FCLT_ID = dcs.INDV_FCLT_ID   AND dcs.CMPX_SECTION_ID = decs.CMPX_SECTION_ID   AND dif.INDV_FCLT_ID = :ID   AND decs.INSP_TIME_ID = :INSP_TIME_ID "_s
              + step4Order();
        break;
    case 2:
        sql = u"SELECT deis.TABLE_NO FROM DAM_CMPX_SECTION dcs, DAM_INDV_SECTION dis,      DAM_EVAL_INDV_SECTION deis WHERE dcs.CMPX_SECTION_ID = dis.CMPX_SECTION_ID   AND dis.INDV_SECTION_ID = deis.INDV_SECTION_ID   AND dcs.CMPX_SECTION_ID = :ID   AND deis.INSP_TIME_ID = :INSP_TIME_ID "
              "ORDER BY deis.INDV_SECTION_ID ASC"_s;
        break;
    case 3:
        // Several defect rows of a member can carry the same number, so DISTINCT lists it once.
        sql = u"SELECT DISTINCT ded.TABLE_NO FROM DAM_INDV_SECTION dis,      DAM_EVAL_DEFECT ded WHERE dis.INDV_SECTION_ID = ded.INDV_SECTION_ID   AND dis.INDV_SECTION_ID = :ID   AND ded.INSP_TIME_ID = :INSP_TIME_ID "
              "ORDER BY ded.TABLE_NO ASC"_s;
        break;
    default:
        return {};
    }
    SqlStatement q(db, sql);
    // Every statement above names the same two placeholders, which lets one bind chain serve all
    // levels; a new case must keep both.
    q.bind(u":ID"_s, nodeId).bind(u":INSP_TIME_ID"_s, inspTimeId).exec();
    QStringList numbers;
    while (q.next())
        numbers << q.textValue(u"TABLE_NO"_s);
    // No rows give an empty string.
    return numbers.join(u" / "_s);
}

} // namespace tavo
