#pragma once
// The condition of each deleted file: the clusters its extraction would
// read, checked against the allocation the scan loaded once.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/condition/file_condition.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;

// Loads the volume's allocation (FAT, exFAT bitmap or NTFS $Bitmap) into
// ctx.allocation, left empty when it cannot be read, and forgets the counts
// of an earlier scan.
void LoadVolumeAllocation(RecoveryContext& ctx);

// NTFS, while the scan has the record in memory: the deleted file's
// clusters from its runs (a resident file is good: its record is still the
// deleted one).
void CheckDeletedRecord(RecoveryContext& ctx, const uint8_t* record, size_t size, ItemNode& node);

// The part of CheckDeletedRecord that reads nothing and changes nothing, so
// the scan's worker threads count while the record is in their piece: the
// counts of a file of `fileSize` bytes whose own record holds all its runs;
// none when its data lies in other records (an attribute list) or the
// allocation is not loaded, which CheckDeletedRecord then tells.
std::optional<ClusterUse> CountDeletedRecord(const RecoveryContext& ctx, const uint8_t* record,
                                             size_t size, uint64_t fileSize);
// Sets a deleted file's condition from what CountDeletedRecord counted.
void RecordDeletedUse(RecoveryContext& ctx, ItemNode& node, const ClusterUse& use);

// FAT and exFAT, after the scan: every deleted file of the tree. Then, on
// every kind, FinishConditionPass.
void CheckDeletedFiles(RecoveryContext& ctx);

// Lets the allocation go and makes the counts ready for ClusterUseOf; also
// after a pass that ended early.
void FinishConditionPass(RecoveryContext& ctx);

// The counts of a checked file; null for an unchecked item or an unknown
// condition.
const ClusterUse* ClusterUseOf(const RecoveryContext& ctx, const ItemNode& node);

}  // namespace rekovo
