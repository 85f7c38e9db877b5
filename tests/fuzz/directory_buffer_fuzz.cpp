// One buffer of FAT directory entries parsed under a folder, in both modes.

#include "engine/fat/directory_buffer.h"
#include "engine/item_tree.h"
#include "engine/item_walk.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rekovo;
    if (size < 2) return 0;
    RecoveryContext ctx;
    VolumeInfo& v = ctx.volume;
    v.kind = (data[0] & 1) ? VolumeKind::Fat32 : VolumeKind::Fat16;
    v.bytesPerSector = 512;
    v.sectorsPerCluster = 1;
    v.bytesPerCluster = 512;
    v.clusterCount = 1000;
    CreateFixedNodes(ctx, v.kind == VolumeKind::Fat32 ? 2 : 1);
    ItemNode* folder = ctx.itemTree.newNode();
    folder->key = 10;
    folder->parentKey = ctx.rootItem->key;
    folder->flags = static_cast<uint8_t>(ITEM_FOLDER | ((data[0] >> 1) & ITEM_PRESENT));
    PrependChild(ctx.rootItem, folder);
    std::vector<uint8_t> buffer(data + 2, data + size);
    WalkMode mode = (data[1] & 1) ? WalkMode::Mounted : WalkMode::FoundDrive;
    // The input read as two clusters of one folder, a long name's pieces
    // possibly running from the first into the second.
    std::u16string longName;
    const size_t half = buffer.size() / 2;
    const std::span<const uint8_t> bytes(buffer);
    if (ParseDirectoryBuffer(ctx, bytes.first(half), folder, mode, longName) ==
        BufferEnd::NextCluster)
        ParseDirectoryBuffer(ctx, bytes.subspan(half), folder, mode, longName);
    ForEachItem(ctx.rootItem, [](const ItemNode* node, size_t) {
        fuzz::Check(node->name.size() <= MAX_NAME_UNITS);
        return true;
    });
    return 0;
}
