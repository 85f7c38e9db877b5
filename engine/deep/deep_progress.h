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
    void advanceTo(uint64_t done);
    uint64_t done() const { return done_; }
    // Everything was read (the carver may not report its last bytes).
    void finish() { advanceTo(total_); }
    // The total once an earlier pass has said how much the next one reads.
    void setTotal(uint64_t total) { total_ = total; }

private:
    void tell();
    RecoveryContext& ctx_;
    uint64_t total_;
    uint64_t done_ = 0;
};

}  // namespace rekovo
