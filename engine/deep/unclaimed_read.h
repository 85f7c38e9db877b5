#pragma once
// Reads every unclaimed cluster once, in long reads, for the lost-folder
// searches, which look at each cluster's start.

#include <cstdint>
#include <functional>
#include <span>

#include "engine/condition/cluster_set.h"
#include "engine/deep/cluster_space.h"
#include "engine/deep/deep_progress.h"

namespace rekovo {

struct RecoveryContext;

// Calls visit(cluster number, its bytes) for each cluster not in `claimed`,
// in order, until the end or a stop. Unreadable sectors read as zeros; any
// other read error throws AbortException once the user has been told.
void ForEachUnclaimedCluster(
    RecoveryContext& ctx, const ClusterSpace& space, const ClusterSet& claimed,
    DeepProgress& progress,
    const std::function<void(uint64_t cluster, std::span<const uint8_t> bytes)>& visit);

}  // namespace rekovo
