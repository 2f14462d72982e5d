#pragma once

#include "reports/FacilityTablePrint.h"

// The printed table of a complex facility (step 5): its individual facilities.
class TStep_5_PrintForm : public tavo::FacilityTablePrint
{
public:
    TStep_5_PrintForm();
};
