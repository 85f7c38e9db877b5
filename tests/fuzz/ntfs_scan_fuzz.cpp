// A whole scan of a real NTFS image with the input written over its boot
// sectors and MFT records, then extraction of every found file.

#include "engine/ntfs/mft_run_list.h"
#include "fuzz_support.h"

namespace {

using namespace rekovo;

struct Base {
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> anchors;
};

// Both boot sectors and the first records of the $MFT.
Base LoadBase() {
    Base base{fuzz::LoadFixture("ntfs-512"), {}};
    auto ctx = fuzz::ContextOver(base.bytes);
    fuzz::Check(test::LoadMounted(*ctx));
    base.anchors = {0, base.bytes.size() - 512};
    for (uint32_t n = 0; n < 128; ++n)
        if (auto lba = RecordSectorOf(*ctx, n)) base.anchors.push_back(*lba * 512);
    return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Base base = LoadBase();
    fuzz::Overlay overlay(base.bytes, base.anchors);
    overlay.apply(data, size);
    auto ctx = fuzz::ContextOver(base.bytes);
    if (!test::LoadMounted(*ctx)) return 0;
    fuzz::ScanAndExtract(*ctx, DriveSource::Mounted);
    return 0;
}
