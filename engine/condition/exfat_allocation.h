#pragma once
// exFAT allocation: the allocation bitmap, one bit per cluster of the heap.

#include <optional>

#include "engine/condition/cluster_set.h"

namespace rekovo {

struct RecoveryContext;

// Indexed by cluster number (the heap starts at 2); none when the bitmap is
// not found or could not be read whole.
std::optional<ClusterSet> LoadExfatAllocation(RecoveryContext& ctx);

}  // namespace rekovo
