#include "engine/condition/cluster_use_table.h"

#include <algorithm>
#include <functional>

namespace rekovo {

void ClusterUseTable::seal() {
    const auto byNode = [](const Entry& a, const Entry& b) {
        return std::less<>()(a.node, b.node);
    };
    // An NTFS scan adds its files in record order, and their nodes lie in
    // record order: the table is most often in order already.
    if (!std::is_sorted(entries_.begin(), entries_.end(), byNode))
        std::sort(entries_.begin(), entries_.end(), byNode);
}

const ClusterUse* ClusterUseTable::find(const ItemNode* node) const {
    auto it = std::lower_bound(
        entries_.begin(), entries_.end(), node,
        [](const Entry& e, const ItemNode* n) { return std::less<>()(e.node, n); });
    // A node never added lands on another entry or the end, giving null.
    return it != entries_.end() && it->node == node ? &it->use : nullptr;
}

}  // namespace rekovo
