#pragma once
// Parsing one buffer of 32-byte FAT directory entries into child nodes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/fat/dir_entry_layout.h"

namespace rekovo {

struct RecoveryContext;
struct ItemNode;
struct VolumeInfo;

// How a folder's entries are used. Mounted: folders come from the entries
// and are checked against their own "." and ".." entries. Found drive:
// folders come from the data-area search; entries only name and date them.
enum class WalkMode { FoundDrive, Mounted };

// True when the buffer starts with a folder's "." and ".." entries.
bool IsFolderStart(std::span<const uint8_t> buffer);

// Mounted drive: the buffer starts with the folder's own "." and ".." entries,
// naming its key and parent and carrying its creation date (".." on the root
// is cluster 0). Only a deleted folder is held to this when it is read.
bool FolderStartBelongsTo(std::span<const uint8_t> buffer, const ItemNode* folder,
                          const VolumeInfo& v);

// The first cluster of the entry at `offset`.
uint32_t EntryCluster(std::span<const uint8_t> buffer, size_t offset);

// The 8.3 name of a short entry as stored (no case applied); a deleted
// entry's first unit becomes 'X', and a first byte 0x05 stands for 0xE5.
// Empty when `entry` is shorter than the 11 name bytes.
std::u16string ShortEntryName(std::span<const uint8_t> entry);

// Parses one buffer of a folder's entries into children of `folder`. In the
// found-drive mode the folders found by the data-area search must still be
// indexed. `longName` holds the long-name pieces read so far: the caller keeps
// it across the buffers of one folder, as a name's pieces may end one cluster
// and its short entry start the next.
enum class BufferEnd {
    FolderEnded,  // an end mark, an impossible attribute, or a failed folder check
    NextCluster,  // the buffer is used up: the folder's next cluster follows
};
BufferEnd ParseDirectoryBuffer(RecoveryContext& ctx, std::span<const uint8_t> buffer,
                               ItemNode* folder, WalkMode mode, std::u16string& longName);

}  // namespace rekovo
