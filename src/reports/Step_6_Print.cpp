/*
 * Fills the same facility table with the texts and query for complex facilities.
 */
#include "reports/Step_6_Print.h"

using namespace Qt::StringLiterals;

// No join is needed, because the evaluation table holds CMPX_FCLT_NAME itself. That name appears
// in the texts and in the field list, and must match in both.
TStep_6_PrintForm::TStep_6_PrintForm()
    : FacilityTablePrint(
          {u"통합시설 종합평가표"_s, u"통합시설명"_s, u"5단계 표번호"_s, u"복합시설명"_s,
           u"CMPX_FCLT_NAME"_s, u"1. 통합시설 평가지수 (E5) = SUM(Ec * A * W) / SUM(A * W) ="_s,
           u"2. 통합시설 종합평가등급 ="_s},
          tavo::ReportQuery(
              u"SELECT CMPX_FCLT_ID, CMPX_FCLT_NAME, EVAL_GRADE, EVAL_INDEX,        "
              "ADJUST_CFNT, PRIORITY, ADJUST_VALUE, CAL_VALUE,        REMARK, MANUAL_FLAG "
              "FROM DAM_EVAL_CMPX_FCLT "_s,
              {u"CMPX_FCLT_ID"_s, u"CMPX_FCLT_NAME"_s, u"EVAL_GRADE"_s, u"EVAL_INDEX"_s,
               u"ADJUST_CFNT"_s, u"PRIORITY"_s, u"ADJUST_VALUE"_s, u"CAL_VALUE"_s, u"REMARK"_s,
               u"MANUAL_FLAG"_s}))
{}
