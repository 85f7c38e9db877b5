#pragma once
// NTFS allocation: $Bitmap, the unnamed data of MFT record 6, one bit per
// cluster of the volume.

#include <optional>

#include "engine/condition/cluster_set.h"

namespace rekovo {

struct RecoveryContext;

// Indexed by LCN; none when the record or its data could not be read.
std::optional<ClusterSet> LoadNtfsAllocation(RecoveryContext& ctx);

}  // namespace rekovo
