#include "engine/deep/deep_progress.h"

#include <algorithm>

#include "engine/context/recovery_context.h"
#include "frontend/frontend.h"

namespace rekovo {

void DeepProgress::clustersRead(uint64_t count) {
    done_ = std::min(total_, done_ + count);
    tell();
}

void DeepProgress::advanceTo(uint64_t done) {
    done_ = std::min(total_, std::max(done_, done));
    tell();
}

void DeepProgress::tell() {
    // The front end counts in 32 bits: a large total is scaled down.
    uint64_t shift = 0;
    while ((total_ >> shift) > UINT32_MAX) ++shift;
    ctx_.frontend->progress(static_cast<uint32_t>(done_ >> shift),
                            static_cast<uint32_t>(total_ >> shift));
}

}  // namespace rekovo
