#include "engine/deep/lost_fat_folders.h"

#include <algorithm>
#include <span>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/deep/claimed_clusters.h"
#include "engine/deep/unclaimed_read.h"
#include "engine/fat/dir_entry_layout.h"
#include "engine/fat/directory_buffer.h"
#include "engine/fat/fat_geometry.h"
#include "engine/fat/folder_walk.h"
#include "disk/sector_reader.h"
#include "engine/item_tree.h"
#include "engine/le_reader.h"
#include "engine/unreachable_folders.h"

namespace rekovo {
namespace {

// A cluster that starts with "." naming itself is the first cluster of a
// folder; its ".." names the parent (0 or the root: the root, which a format
// cleared, so the folder goes under Lost).
void IndexFolderStart(RecoveryContext& ctx, std::span<const uint8_t> start, uint32_t cluster) {
    if (!IsFolderStart(start) || EntryCluster(start, 0) != cluster) return;
    const uint32_t parent = EntryCluster(start, kDirEntryBytes);
    const uint32_t rootKey = FatRootKey(ctx.volume);
    ItemNode* node = ctx.itemTree.newNode();
    node->flags = ITEM_FOLDER;
    node->creationDate = LeReader(start).u16(dir_entry::kCreationDate);
    node->key = cluster;
    node->parentKey = parent == 0 || parent == rootKey || parent == cluster ? KEY_UNKNOWN : parent;
    node->name = PlaceholderName(cluster);
    ItemNode* folder = FindOrInsertFolder(ctx, node);
    if (folder != node) {
        // A placeholder made for a child met earlier: now the folder itself.
        folder->creationDate = node->creationDate;
        folder->parentKey = node->parentKey;
        ctx.itemTree.freeNode(node);
    }
    if (folder->parentKey != KEY_UNKNOWN) AttachToParent(ctx, folder);
}

// A lost folder's chain is gone with the FAT: like a card's files, its
// clusters are taken to follow each other. A next cluster is the folder's
// while the one before ended without an end mark, it is unclaimed, does not
// start a folder of its own, and starts with an entry a folder could hold.
constexpr uint64_t kMaxLostFolderClusters = 4096;

bool StartsWithEntry(std::span<const uint8_t> cluster) {
    const LeReader r(cluster);
    if (!r.fits(0, kDirEntryBytes)) return false;
    const uint8_t attribute = r.u8(dir_entry::kAttribute);
    constexpr uint8_t kLongName = 0x0F;
    if (attribute == kLongName) return true;
    if (attribute > 0x3F || (attribute & 0x08) != 0) return false;
    for (size_t i = 1; i < dir_entry::kNameBytes; ++i)
        if (r.u8(dir_entry::kName + i) < 0x20) return false;
    return r.u8(dir_entry::kName) >= 0x20;
}

class LostFolderReader {
public:
    LostFolderReader(RecoveryContext& ctx, const ClusterSpace& space, ClusterSet& claimed)
        : ctx_(ctx), space_(space), claimed_(claimed), buffer_(space.bytesPerCluster()) {}

    bool read(ItemNode* folder) {
        std::u16string longName;
        for (uint64_t c = folder->key; c < space_.end() && c - folder->key < kMaxLostFolderClusters; ++c) {
            const bool first = c == folder->key;
            if (!first && claimed_.inUse(c)) break;
            ReadSectors(ctx_, buffer_.data(), buffer_.size(), space_.lbaOf(c));
            if (first ? !IsFolderStart(buffer_) : IsFolderStart(buffer_) || !StartsWithEntry(buffer_))
                return !first;
            claimed_.set(c);
            if (ParseDirectoryBuffer(ctx_, buffer_, folder, WalkMode::FoundDrive, longName) == BufferEnd::FolderEnded)
                break;
        }
        return true;
    }

private:
    RecoveryContext& ctx_;
    const ClusterSpace& space_;
    ClusterSet& claimed_;
    std::vector<uint8_t> buffer_;
};

std::vector<ItemNode*> FoldersUnderLost(RecoveryContext& ctx) {
    const ItemNode* lost = LostFolder(ctx);
    std::vector<ItemNode*> tops;
    for (auto& [key, folder] : ctx.itemIndex)
        if (folder->parent == lost) tops.push_back(folder);
    return tops;
}

}  // namespace

std::vector<ItemNode*> FindLostFatFolders(RecoveryContext& ctx, const ClusterSpace& space, ClusterSet& claimed,
                                          DeepProgress& progress) {
    // The scan's index is gone: this one holds the lost folders alone, so a
    // parent is only ever another lost folder.
    FreeItemIndex(ctx);
    bool readFailed = false;
    try {
        ForEachUnclaimedCluster(ctx, space, claimed, progress, [&](uint64_t cluster, std::span<const uint8_t> bytes) {
            IndexFolderStart(ctx, bytes.first(std::min<size_t>(bytes.size(), 2 * kDirEntryBytes)),
                             static_cast<uint32_t>(cluster));
        });
    } catch (const AbortException&) {
        // The user has been told; what was found until then stays, unnamed.
        readFailed = true;
    }
    MoveOrphansToLost(ctx);
    MoveUnreachableFoldersToLost(ctx);
    std::vector<ItemNode*> tops = FoldersUnderLost(ctx);
    LostFolderReader reader(ctx, space, claimed);
    for (ItemNode* top : tops) {
        if (readFailed || !ctx.running()) break;
        try {
            WalkFolderTree(ctx, top, [&](ItemNode* folder) { return reader.read(folder); });
        } catch (const AbortException&) {
            readFailed = true;
        }
    }
    FreeItemIndex(ctx);
    for (const ItemNode* top : tops) ClaimItemClusters(space, *top, claimed);
    return tops;
}

}  // namespace rekovo
