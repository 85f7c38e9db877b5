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
#include "engine/item_tree.h"
#include "engine/le_reader.h"
#include "engine/sector_reader.h"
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
    AddFolderFromStart(
        ctx, start, cluster,
        parent == 0 || parent == rootKey || parent == cluster ? KEY_UNKNOWN : parent);
}

// A lost folder's chain is gone with the FAT: like a card's files, its
// clusters are taken to follow each other. A next cluster is the folder's
// while the one before ended without an end mark, it is unclaimed, does not
// start a folder of its own, and holds nothing but folder entries. A folder
// that grew later has clusters elsewhere: those are found by their entries
// alone and listed as folders of their own under Lost.
constexpr uint64_t kMaxLostFolderClusters = 4096;

bool IsEntry(const LeReader& r, size_t o, uint64_t clusterEnd) {
    const uint8_t attribute = r.u8(o + dir_entry::kAttribute);
    constexpr uint8_t kLongName = 0x0F;
    // A long-name piece: type 0 and no cluster.
    if (attribute == kLongName) return r.u8(o + 12) == 0 && r.u16(o + dir_entry::kClusterLow) == 0;
    if (attribute > 0x3F || (attribute & 0x08) != 0) return false;
    const uint8_t caseBits = r.u8(o + 12);
    if ((caseBits & ~0x18) != 0) return false;
    const uint8_t first = r.u8(o + dir_entry::kName);
    if (first < 0x20 && first != 0x05) return false;
    for (size_t i = 1; i < dir_entry::kNameBytes; ++i)
        if (r.u8(o + dir_entry::kName + i) < 0x20) return false;
    const uint32_t cluster = (static_cast<uint32_t>(r.u16(o + dir_entry::kClusterHigh)) << 16) |
                             r.u16(o + dir_entry::kClusterLow);
    return cluster < clusterEnd;
}

// Every entry up to the end mark (or the cluster's end) is one a folder
// could hold, and there is at least one.
bool HoldsOnlyEntries(std::span<const uint8_t> cluster, uint64_t clusterEnd) {
    const LeReader r(cluster);
    size_t o = 0;
    for (; r.fits(o, kDirEntryBytes) && r.u8(o + dir_entry::kName) != 0; o += kDirEntryBytes)
        if (!IsEntry(r, o, clusterEnd)) return false;
    return o > 0;
}

class LostFolderReader {
public:
    LostFolderReader(RecoveryContext& ctx, const ClusterSpace& space, ClusterSet& claimed)
        : ctx_(ctx), space_(space), claimed_(claimed), buffer_(space.bytesPerCluster()) {}

    // `startsWithDots`: a folder's first cluster, else a cluster found by its
    // entries alone.
    bool read(ItemNode* folder, bool startsWithDots) {
        std::u16string longName;
        for (uint64_t c = folder->key; c < space_.end() && c - folder->key < kMaxLostFolderClusters;
             ++c) {
            const bool first = c == folder->key;
            if (!first && claimed_.inUse(c)) break;
            ReadSectors(ctx_, buffer_.data(), buffer_.size(), space_.lbaOf(c));
            const bool dots = IsFolderStart(buffer_);
            const bool belongs =
                first ? dots == startsWithDots : !dots && HoldsOnlyEntries(buffer_, space_.end());
            if (!belongs) return !first;
            claimed_.set(c);
            if (ParseDirectoryBuffer(ctx_, buffer_, folder, WalkMode::FoundDrive, longName) ==
                BufferEnd::FolderEnded)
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
    for (auto& [key, folder] : FoldersByKey(ctx.itemIndex))
        if (folder->parent == lost) tops.push_back(folder);
    return tops;
}

}  // namespace

std::vector<ItemNode*> FindLostFatFolders(RecoveryContext& ctx, const ClusterSpace& space,
                                          ClusterSet& claimed, DeepProgress& progress) {
    // The scan's index is gone: this one holds the lost folders alone, so a
    // parent is only ever another lost folder.
    FreeItemIndex(ctx);
    bool readFailed = false;
    std::vector<uint32_t> entryClusters;
    try {
        ForEachUnclaimedCluster(ctx, space, claimed, progress,
                                [&](uint64_t cluster, std::span<const uint8_t> bytes) {
                                    const auto n = static_cast<uint32_t>(cluster);
                                    if (IsFolderStart(bytes))
                                        IndexFolderStart(ctx, bytes, n);
                                    else if (HoldsOnlyEntries(bytes, space.end()))
                                        entryClusters.push_back(n);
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
            WalkFolderTree(ctx, top, [&](ItemNode* folder) { return reader.read(folder, true); });
        } catch (const AbortException&) {
            readFailed = true;
        }
    }
    // Folder clusters no found folder read on into: their files by name, in
    // a folder named by the cluster.
    ItemNode* lost = LostFolder(ctx);
    for (uint32_t cluster : entryClusters) {
        if (readFailed || !ctx.running()) break;
        if (claimed.inUse(cluster)) continue;
        ItemNode* folder = ctx.itemTree.newNode();
        folder->flags = ITEM_FOLDER;
        folder->key = cluster;
        folder->parentKey = KEY_UNKNOWN;
        folder->name = ctx.itemTree.names().keep(PlaceholderName(cluster));
        try {
            reader.read(folder, false);
        } catch (const AbortException&) {
            readFailed = true;
        }
        if (!folder->firstChild) {
            ctx.itemTree.freeNode(folder);
            continue;
        }
        PrependChild(lost, folder);
        tops.push_back(folder);
    }
    FreeItemIndex(ctx);
    for (const ItemNode* top : tops) ClaimItemClusters(space, *top, claimed);
    return tops;
}

}  // namespace rekovo
