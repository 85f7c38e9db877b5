#pragma once
// The NTFS scan: every MFT record in table order becomes a found item.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rekovo {

struct AttrListEntry;
struct FoundStream;
struct ItemNode;
struct RecoveryContext;

// Fills the tree from the $MFT (the root and "Lost" must exist). Reports
// progress to the context's front end. Ends normally after a read that
// could not be recovered, with what it found so far.
void ScanMft(RecoveryContext& ctx);

// Fills `node` from a checked base record; false when it yields no item.
// With `streams`, also gives the file's named data streams.
bool ParseFileRecord(RecoveryContext& ctx, const uint8_t* record, size_t size, ItemNode& node,
                     std::vector<FoundStream>* streams = nullptr);

// Takes the name from the first non-DOS file name of the entry's record when
// the node has none yet; true when that record has such a name. With `base`
// (the base record's number, 0 when unknown), a record that now belongs to
// another file gives nothing.
bool NameFromRecord(RecoveryContext& ctx, const AttrListEntry& entry, ItemNode& node,
                    uint32_t base = 0);

// Takes the size from the first data attribute of the entry's record.
bool SizeFromRecord(RecoveryContext& ctx, const AttrListEntry& entry, ItemNode& node,
                    uint32_t base = 0);

}  // namespace rekovo
