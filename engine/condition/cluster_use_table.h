#pragma once
// The cluster counts of every checked deleted file, kept beside the nodes
// (a node has no room for them): appended while the scan checks files,
// sorted once at its end, then looked up by node.

#include <vector>

#include "engine/condition/file_condition.h"

namespace rekovo {

struct ItemNode;

class ClusterUseTable {
public:
    void clear() { entries_.clear(); }
    void add(const ItemNode* node, const ClusterUse& use) { entries_.push_back({node, use}); }
    // Orders the entries for find(); the scan calls it once at its end.
    void seal();
    const ClusterUse* find(const ItemNode* node) const;

private:
    struct Entry {
        const ItemNode* node;
        ClusterUse use;
    };
    std::vector<Entry> entries_;
};

}  // namespace rekovo
