#pragma once

#include "common/CommonData.h"

#include <vector>

// A member tree as plain values, the form in which windows hand an edited tree
// to the stores: each node with its record and its children in tree order.
struct ElementNode
{
    DamElementData data;
    std::vector<ElementNode> children;
};

// The master data of a facility as the registry windows edit it.
struct FacilityMasterData
{
    QString name;            // FCLT_NAME
    QString typeName;        // FCLT_TYPE_NAME
    QString damType;         // DAM_TYPE
    QString classification;  // CLASSIFICATION
    QString mainUse;         // MAIN_USE
    QString manageAuthority; // MANAGE_AUTHORITY
    QString address;         // DAM_ADDRESS
    QString location;        // DAM_LOCATION
    QString completionDate;  // COMPLETION_DATE, 14 digits
};
