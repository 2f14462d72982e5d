#pragma once

#include <QString>

// Level numbers of the facility hierarchy as stored in trees read from the
// database. The new-facility wizard stores the depth (level + 1) instead.
namespace Level {
constexpr int Facility = -1;
constexpr int ComplexFacility = 0;
constexpr int IndividualFacility = 1;
constexpr int ComplexMember = 2;
constexpr int IndividualMember = 3;
} // namespace Level

// The record carried by every node of a member tree.
struct DamElementData
{
    int id = -1;
    int level = 0;
    int index = 0;
    int parent = -1;
    int absoluteIndex = 0;
    QString name;
    QString drawing;
    QString regDate;
    QString modDate;
    quint8 isNew = 0;
    quint8 isModified = 0;
    quint8 manual = 0;
};

// The open facility as the main window holds it.
struct FacilityInfoData
{
    int id = -1;
    QString name;
    int unused = -1;
    QString typeName;
    QString regDate;
    QString extra1;
    QString extra2;
};

struct InspectionTimeData
{
    int id = -1;
    QString name;
    int typeId = -1;
    QString typeName;
    int facilityId = -1;
    QString startDate;
    QString endDate;
    QString layerName;
    int layerColor = -1;
};

struct DftTypeData
{
    int id = -1;
    QString name;
    QString unit;
    QString evalType;
};

// One line of the complex member table (individual members).
struct TIndvSctnEvalResult
{
    int sectionId = -1;
    QString sectionName;
    int inspTimeId = -1;
    QString grade;
    double evalIndex = 0;  // E2
    double adjustWeight = 0; // A x W
    double priority = 0;   // W
    double adjustWeight2 = 0; // A x W again
    double calValue = 0;   // E2 x A x W
    QString text1;
    QString text2;
};

// One line of the individual facility table (complex members).
struct TCmxpSctnEvalResult
{
    int sectionId = -1;
    QString sectionName;
    int inspTimeId = -1;
    QString grade;
    double evalIndex = 0; // E3
    double length = 0;    // S
    double calValue = 0;  // E3 x S
    QString text1;
    QString text2;
};
