#pragma once

#include "common/CommonData.h"

#include <QSqlDatabase>
#include <optional>
#include <vector>

namespace tavo {

// Node images of the member trees: 0 an upper-level node, 1 the same
// selected, 2 an individual member.
namespace TreeImage {
constexpr int Upper = 0;
constexpr int UpperSelected = 1;
constexpr int Member = 2;
} // namespace TreeImage

// One node of a facility tree as read from the database, in pre-order.
struct FacilityTreeRow
{
    DamElementData data;
    int parentRow = -1; // index of the parent in the list; -1 for the root
    int image = TreeImage::Upper;
    int selectedImage = TreeImage::UpperSelected;
};

// Reads the stored hierarchy of a facility: the root (named facilityName)
// first, then every node after its parent. Individual facilities entered by
// hand are left out; individual members come by ascending identifier. A query
// that fails ends the reading of that parent's children silently.
std::vector<FacilityTreeRow> loadFacilityTree(const QSqlDatabase& db, int facilityId,
                                              const QString& facilityName);

// The node of a level and identifier as the facility's tree holds it (the
// root under level -1 and the facility identifier); nothing when the
// facility has no such node.
std::optional<DamElementData> findTreeNode(const QSqlDatabase& db, int facilityId, int level,
                                           int id);

} // namespace tavo
