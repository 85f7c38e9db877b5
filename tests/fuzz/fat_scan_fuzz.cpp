// A whole scan of a real FAT16 or FAT32 image with the input written over
// its boot sector, tables and folders, then extraction of every found file.
// The first byte chooses the image and whether it is scanned as a mounted
// volume or as a found drive.

#include <array>

#include "engine/fat/fat_geometry.h"
#include "engine/item_walk.h"
#include "fuzz_support.h"

namespace {

using namespace rekovo;

struct Base {
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> anchors;
};

// The boot sector, both tables, and the first byte of every folder and of
// the first files, as a clean scan finds them.
Base LoadBase(const char* name) {
    Base base{fuzz::LoadFixture(name), {}};
    auto ctx = fuzz::ContextOver(base.bytes);
    fuzz::Check(test::LoadMounted(*ctx));
    RunScan(*ctx, DriveSource::Mounted);
    const VolumeInfo& v = ctx->volume;
    base.anchors = {0, v.fatLba * 512, v.fat2Lba * 512, v.rootLba * 512};
    size_t files = 0;
    ForEachItem(ctx->rootItem, [&](const ItemNode* node, size_t) {
        if (node->key >= 2 && (node->isFolder() || ++files <= 16))
            base.anchors.push_back(FatClusterLba(v, node->key) * 512);
        return true;
    });
    return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::array<Base, 2> bases = {LoadBase("fat16-16m"), LoadBase("fat32")};
    if (size < 1) return 0;
    Base& base = bases[data[0] & 1];
    fuzz::Overlay overlay(base.bytes, base.anchors);
    overlay.apply(data + 1, size - 1);
    auto ctx = fuzz::ContextOver(base.bytes);
    if (!test::LoadMounted(*ctx)) return 0;
    fuzz::ScanAndExtract(*ctx, (data[0] & 2) ? DriveSource::Found : DriveSource::Mounted);
    return 0;
}
