#pragma once
// Reading FAT folders and walking the folder tree.

#include <cstdint>
#include <functional>
#include <span>

#include "engine/fat/directory_buffer.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// Reads all clusters of one folder and parses them into child nodes. Returns
// whether the folder's first cluster was taken as its own.
bool ReadDirectory(RecoveryContext& ctx, ItemNode* folder, WalkMode mode);

// Reads `folder` and, depth first, every subfolder below it, deleted ones
// too, until the end or a stop; reports (filesVisited, filesFound) to the
// context's front end before each child. Iterative, so deep trees cannot
// overflow the stack.
void WalkFolders(RecoveryContext& ctx, ItemNode* folder, WalkMode mode);

// The walk of WalkFolders with another file system's folder reader, which
// reads one folder into child nodes and returns whether its clusters were
// taken as its own.
void WalkFolderTree(RecoveryContext& ctx, ItemNode* folder,
                    const std::function<bool(ItemNode*)>& readFolder);

// Lists the folder whose first cluster `cluster` holds `start` (its "." and
// ".." entries) under `parentKey`, as the placeholder made for it earlier
// when a child named it first.
void AddFolderFromStart(RecoveryContext& ctx, std::span<const uint8_t> start, uint32_t cluster,
                        uint32_t parentKey);

// Found drives: searches the whole data area for clusters that start a
// folder and hangs each under the folder its ".." names.
void FindDirectoryClusters(RecoveryContext& ctx);

}  // namespace rekovo
