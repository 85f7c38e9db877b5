/*
 * Looks up cluster counts by binary search on node address, which works only after seal() has
 * sorted the entries.
 */
#include "engine/condition/cluster_use_table.h"

#include <algorithm>
#include <functional>

namespace rekovo {

void ClusterUseTable::seal() {
    // std::less gives unrelated pointers one total order; plain < need not.
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return std::less<>()(a.node, b.node); });
}

const ClusterUse* ClusterUseTable::find(const ItemNode* node) const {
    auto it = std::lower_bound(
        entries_.begin(), entries_.end(), node,
        [](const Entry& e, const ItemNode* n) { return std::less<>()(e.node, n); });
    // A node never added lands on another entry or the end, giving null.
    return it != entries_.end() && it->node == node ? &it->use : nullptr;
}

}  // namespace rekovo
