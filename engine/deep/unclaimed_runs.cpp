/*
 * Walks the space's cluster numbers upwards, testing each against the claimed set, to hand out
 * runs or to count.
 */
#include "engine/deep/unclaimed_runs.h"

namespace rekovo {

void ForEachUnclaimedRun(const ClusterSpace& space, const ClusterSet& claimed, uint64_t maxCount,
                         const std::function<bool(UnclaimedRun)>& visit) {
    uint64_t c = space.firstNumber;
    while (c < space.end()) {
        if (claimed.inUse(c)) {
            ++c;
            continue;
        }
        // With maxCount 4 and only clusters 10 to 15 free, the visits get {10, 4} and {14, 2}.
        // maxCount must be at least 1, or c would not move on.
        const uint64_t first = c;
        while (c < space.end() && c - first < maxCount && !claimed.inUse(c)) ++c;
        if (!visit({first, c - first})) return;
    }
}

uint64_t UnclaimedCount(const ClusterSpace& space, const ClusterSet& claimed) {
    uint64_t count = 0;
    for (uint64_t c = space.firstNumber; c < space.end(); ++c) count += !claimed.inUse(c);
    return count;
}

}  // namespace rekovo
