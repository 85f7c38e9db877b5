#pragma once
// The deep scan's last pass: the clusters still unclaimed are searched for
// files by their content, and each file found becomes an item under Carved/.

#include "engine/condition/cluster_set.h"
#include "engine/deep/cluster_space.h"
#include "engine/deep/deep_progress.h"

namespace rekovo {

struct RecoveryContext;

// Reads the clusters not in `claimed` in order and adds what the carver finds
// there. A stop keeps what was found until then; a read error the user was
// told of ends the pass the same way.
void CarveUnclaimedClusters(RecoveryContext& ctx, const ClusterSpace& space,
                            const ClusterSet& claimed, DeepProgress& progress);

}  // namespace rekovo
