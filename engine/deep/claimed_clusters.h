#pragma once
// The clusters the deep scan leaves alone: those the volume's allocation
// marks in use and those the listed items would be read from.

#include "engine/condition/cluster_set.h"
#include "engine/deep/cluster_space.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// The allocation of ctx.volume (none on a whole disk, or when it cannot be
// read) with the clusters of every listed item below ctx.rootItem added.
ClusterSet ClaimedClusters(RecoveryContext& ctx, const ClusterSpace& space);

// Adds the clusters a deleted or lost FAT or exFAT item below `top` (and
// `top` itself) is read from: a file's from its first cluster on, as many as
// its size needs, as its extraction reads them once its chain is gone; a
// folder's first cluster. Existing items are the allocation's.
void ClaimItemClusters(const ClusterSpace& space, const ItemNode& top, ClusterSet& claimed);

}  // namespace rekovo
