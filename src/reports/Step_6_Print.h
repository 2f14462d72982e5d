#pragma once

#include "reports/FacilityTablePrint.h"

// The printed table of the whole facility (step 6): its complex facilities.
class TStep_6_PrintForm : public tavo::FacilityTablePrint
{
public:
    TStep_6_PrintForm();
};
