#pragma once
// FAT12/FAT16/FAT32 allocation: a cluster is in use when its entry in the
// first FAT is not zero.

#include <optional>

#include "engine/condition/cluster_set.h"

namespace rekovo {

struct RecoveryContext;

// The first FAT read once, in pieces; none when part of it could not be read.
std::optional<ClusterSet> LoadFatAllocation(RecoveryContext& ctx);

}  // namespace rekovo
