#pragma once
// The deep scan's progress: clusters read of the clusters it will read,
// told to the front end as it goes (the items found are the tree's nodes).

#include <cstdint>

namespace rekovo {

struct RecoveryContext;

class DeepProgress {
public:
    DeepProgress(RecoveryContext& ctx, uint64_t totalClusters) : ctx_(ctx), total_(totalClusters) {}
    void clustersRead(uint64_t count);

private:
    void tell();
    RecoveryContext& ctx_;
    uint64_t total_;
    uint64_t done_ = 0;
};

}  // namespace rekovo
