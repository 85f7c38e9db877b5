#pragma once
// FAT folders whose entries are gone (a format cleared the tables and the
// root): found in the free clusters by their own "." and ".." entries, joined
// by the parents those name, walked for their files, and put under "Lost".

#include <vector>

#include "engine/condition/cluster_set.h"
#include "engine/deep/cluster_space.h"
#include "engine/deep/deep_progress.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// Checks the start of every cluster not in `claimed` and hangs what it finds
// under Lost; the clusters their items are read from join `claimed`. Returns
// the folders put directly under Lost.
std::vector<ItemNode*> FindLostFatFolders(RecoveryContext& ctx, const ClusterSpace& space,
                                          ClusterSet& claimed, DeepProgress& progress);

}  // namespace rekovo
