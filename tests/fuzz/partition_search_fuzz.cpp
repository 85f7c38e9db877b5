// The lost-partition search over the input as a whole disk, then a scan
// and extraction of the first drives it lists.

#include "fuzz_support.h"
#include "search/found_drive.h"
#include "search/lost_partition_search.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rekovo;
    std::vector<uint8_t> disk(data, data + size);
    auto search = fuzz::ContextOver(disk);
    SearchLostDrives(*search, kMediaFixed);
    for (size_t i = 0; i < search->foundDrives.size() && i < 4; ++i) {
        auto ctx = fuzz::ContextOver(disk);
        ctx->foundDrives = search->foundDrives;
        if (!PrepareFoundDrive(*ctx, i)) continue;
        fuzz::ScanAndExtract(*ctx, DriveSource::Found);
    }
    return 0;
}
