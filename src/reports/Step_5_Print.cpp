/*
 * Supplies the texts and the query for a facility table; FacilityTablePrint receives both and the
 * constructor adds nothing.
 */
#include "reports/Step_5_Print.h"

using namespace Qt::StringLiterals;

// The texts are matched by position. The fifth is no caption but a field name, and has to be among
// the query's fields. For Ec of 4 and 3, A of 1 and W of 70 and 30, E5 is 370 / 100 = 3.7.
TStep_5_PrintForm::TStep_5_PrintForm()
    : FacilityTablePrint(
          {u"복합시설 종합평가표"_s, u"복합시설명"_s, u"4단계 표번호"_s, u"개별시설명"_s,
           u"INDV_FCLT_NAME"_s, u"1. 복합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) ="_s,
           u"2. 복합시설 종합평가등급 ="_s},
          tavo::ReportQuery(
              u"SELECT dif.INDV_FCLT_ID, dif.INDV_FCLT_NAME,        deif.EVAL_GRADE, "
              "deif.EVAL_INDEX, deif.ADJUST_CFNT,        deif.PRIORITY, deif.ADJUST_VALUE, "
              "deif.CAL_VALUE,        deif.REMARK FROM DAM_CMPX_FCLT dcf, DAM_INDV_FCLT dif,  "
              "    DAM_EVAL_INDV_FCLT deif WHERE dcf.CMPX_FCLT_ID = dif.CMPX_FCLT_ID   "
              "AND dif.INDV_FCLT_ID = deif.INDV_FCLT_ID "_s,
              {u"INDV_FCLT_ID"_s, u"INDV_FCLT_NAME"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s,
               u"ADJUST_CFNT"_s, u"PRIORITY"_s, u"ADJUST_VALUE"_s, u"CAL_VALUE"_s, u"REMARK"_s}))
{}
