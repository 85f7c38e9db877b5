#pragma once
// NTFS files and folders of an earlier $MFT (a quick format writes a new,
// short one over the start of the old): their FILE records are found in the
// free clusters, joined by the parents their names give, and put under
// "Lost".

#include "engine/condition/cluster_set.h"
#include "engine/deep/cluster_space.h"
#include "engine/deep/deep_progress.h"

namespace rekovo {

struct RecoveryContext;

// Checks every record-sized piece of the clusters not in `claimed` for a
// sound base FILE record, and hangs what they describe under Lost. The
// files' content is read through their records, as any NTFS file's; the
// clusters their runs name join `claimed`.
void FindLostNtfsRecords(RecoveryContext& ctx, const ClusterSpace& space, ClusterSet& claimed,
                         DeepProgress& progress);

}  // namespace rekovo
