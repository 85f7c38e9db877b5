#pragma once
// exFAT folders whose entries are gone (a format wrote a new root, bitmap
// and up-case table): found in the free clusters by a checked entry set at
// a cluster's start, walked for their files, and put under "Lost". exFAT
// folders name no parent: a found folder that another found folder lists
// hangs under it by its name, the others under Lost as "#CLUSTER".

#include <vector>

#include "engine/condition/cluster_set.h"
#include "engine/deep/cluster_space.h"
#include "engine/deep/deep_progress.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// As FindLostFatFolders, for exFAT.
std::vector<ItemNode*> FindLostExfatFolders(RecoveryContext& ctx, const ClusterSpace& space,
                                            ClusterSet& claimed, DeepProgress& progress);

}  // namespace rekovo
