#pragma once
// Runs of consecutive clusters the deep scan is to read.

#include <cstdint>
#include <functional>

#include "engine/condition/cluster_set.h"
#include "engine/deep/cluster_space.h"

namespace rekovo {

struct UnclaimedRun {
    uint64_t first;  // cluster number
    uint64_t count;
};

// `claimed` covers the whole space (a cluster past it counts as claimed).
// Calls visit for each run of clusters not in `claimed`, in order, each run
// at most `maxCount` long; stops when visit returns false.
void ForEachUnclaimedRun(const ClusterSpace& space, const ClusterSet& claimed, uint64_t maxCount,
                         const std::function<bool(UnclaimedRun)>& visit);

// How many clusters of the space are not in `claimed`.
uint64_t UnclaimedCount(const ClusterSpace& space, const ClusterSet& claimed);

}  // namespace rekovo
