#pragma once
// A found-item tree made by hand over a small FAT32 volume, for save tests:
// every file's content is the cluster named by its key, cut to its size.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/context/recovery_context.h"
#include "engine/item_tree.h"
#include "engine/utf8.h"
#include "support/fat_builder.h"

namespace rekovo::test {

constexpr uint32_t kSaveClusterBytes = 4096;

class SaveTree {
public:
    explicit SaveTree(RecoveryContext& ctx) : ctx_(ctx), volume_(VolumeKind::Fat32, 300, 8) {
        for (uint32_t n = 3; n < 300; ++n) volume_.fill(n, 1, static_cast<uint8_t>(n));
        volume_.install(ctx);
        ctx.keepRunning = 1;
        ctx.rootItem = ctx.itemTree.newNode();
        ctx.rootItem->name = ctx.itemTree.names().keep(u".");
        ctx.rootItem->flags = ITEM_PRESENT | ITEM_FOLDER;
    }

    ItemNode* root() { return ctx_.rootItem; }

    // Appends after the existing children, so the chain reads in call order.
    ItemNode* folder(ItemNode* parent, const std::u16string& name, uint32_t key = 100) {
        return add(parent, name, ITEM_PRESENT | ITEM_FOLDER, key, 0);
    }
    ItemNode* file(ItemNode* parent, const std::u16string& name, uint32_t key, uint64_t size,
                   uint16_t lastDate = kTestDate, uint16_t creationDate = kTestDate) {
        ItemNode* node = add(parent, name, ITEM_PRESENT, key, size);
        node->lastDate = lastDate;
        node->creationDate = creationDate;
        return node;
    }

    // The bytes a file of this key and size must hold.
    std::string content(uint32_t key, uint64_t size) {
        const uint8_t* start = volume_.cluster(key);
        return std::string(start, start + size);
    }

    // Ticks every item, as ticking the root does.
    void tickAll() {
        std::vector<ItemNode*> pending{root()};
        while (!pending.empty()) {
            ItemNode* node = pending.back();
            pending.pop_back();
            node->ticked = 1;
            for (ItemNode* c = node->firstChild; c; c = c->nextSibling) pending.push_back(c);
        }
    }

private:
    ItemNode* add(ItemNode* parent, const std::u16string& name, uint8_t flags, uint32_t key,
                  uint64_t size) {
        ItemNode* node = ctx_.itemTree.newNode();
        node->name = ctx_.itemTree.names().keep(name);
        node->flags = flags;
        node->key = key;
        node->size = size;
        node->parent = parent;
        ItemNode** slot = &parent->firstChild;
        while (*slot) slot = &(*slot)->nextSibling;
        *slot = node;
        return node;
    }

    RecoveryContext& ctx_;
    FatVolumeBuilder volume_;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every path below `folder`, relative, folders ending in '/'.
inline std::vector<std::string> TreeListing(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string path = std::filesystem::relative(entry.path(), folder).string();
        paths.push_back(entry.is_directory() ? path + "/" : path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace rekovo::test
