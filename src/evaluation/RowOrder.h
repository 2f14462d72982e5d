#pragma once

#include <QString>

namespace tavo {

// The order in which each step table lists its rows: the page, its printed
// table, the book and the source table numbers read their rows in this order,
// so that they agree with each other and on every engine (a statement without
// ORDER BY comes back in whatever order the engine's plan gives). Each is an
// ORDER BY clause over the aliases the step's statements use.

// Step 1 (dl = DEFECT_LIST): the inspection time's own defects first, then
// those carried over from earlier inspection times, latest first; within one
// inspection time as the page numbered them when saved (top row first).
QString defectListOrder();
// Step 2 (DAM_EVAL_DEFECT): by position; generated items share position 0
// and follow by name.
QString step2Order();
// Step 3 (eis = DAM_EVAL_INDV_SECTION): by individual member.
QString step3Order();
// Step 4 (decs = DAM_EVAL_CMPX_SECTION): by complex member.
QString step4Order();
// Step 5 (dif = DAM_INDV_FCLT): by individual facility.
QString step5Order();
// Step 6 (DAM_EVAL_CMPX_FCLT): by position; rows a step-5 save has just
// created carry none yet and come first, by complex facility.
QString step6Order();

} // namespace tavo
