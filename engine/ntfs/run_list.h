#pragma once
// Decoded NTFS data runs.

#include <cstdint>
#include <vector>

namespace rekovo {

struct DataRun {
    uint32_t length = 0;  // clusters; 0 with lcn 0 for a run without clusters on disk
    uint64_t lcn = 0;     // first cluster, 0 when the run has no clusters on disk
};

using RunList = std::vector<DataRun>;

}  // namespace rekovo
