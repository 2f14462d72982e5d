/*
 * Supplies fixed ORDER BY clauses; those with a prefix fit only statements that declare the same
 * alias.
 */
#include "evaluation/RowOrder.h"

using namespace Qt::StringLiterals;

namespace tavo {

QString defectListOrder()
{
    return u"ORDER BY dl.INSP_TIME_ID DESC, dl.DEFECT_INDEX DESC NULLS LAST, dl.DEFECT_ID ASC"_s;
}

QString step2Order()
{
    // NULLS FIRST is spelled out because engines differ in where they place NULL by default.
    return u"ORDER BY SORT_ORDER ASC NULLS FIRST, DEFECT_TYPE_NAME ASC"_s;
}

QString step3Order()
{
    return u"ORDER BY eis.INDV_SECTION_ID ASC"_s;
}

QString step4Order()
{
    return u"ORDER BY decs.CMPX_SECTION_ID ASC"_s;
}

QString step5Order()
{
    return u"ORDER BY dif.INDV_FCLT_ID ASC"_s;
}

QString step6Order()
{
    return u"ORDER BY SORT_ORDER ASC NULLS FIRST, CMPX_FCLT_ID ASC"_s;
}

} // namespace tavo
