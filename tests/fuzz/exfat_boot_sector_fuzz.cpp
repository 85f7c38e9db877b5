// The exFAT boot-sector test and boot-region checksum, then the input loaded
// as a whole volume and, when it is taken as exFAT, scanned and extracted.

#include <span>

#include "engine/exfat/exfat_boot_sector.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rekovo;
    const std::span<const uint8_t> input(data, size);
    // Fewer bytes than a boot sector or a region are refused, never read past.
    fuzz::Check(size >= kBootSectorBytes || !IsExfatBootSector(input));
    for (uint32_t sectorBytes : {512u, 4096u})
        fuzz::Check(size >= 12 * sectorBytes || !IsExfatBootRegion(input, sectorBytes));
    VolumeInfo volume;
    volume.bytesPerSector = 512;
    if (IsExfatBootSector(input)) {
        fuzz::Check(RecogniseBootSector(input, volume) == VolumeKind::Exfat);
        fuzz::Check(volume.rootCluster >= 2 && volume.rootCluster <= uint64_t{volume.clusterCount} + 1);
    }

    std::vector<uint8_t> bytes(data, data + size);
    auto ctx = fuzz::ContextOver(bytes);
    if (test::LoadMounted(*ctx) && ctx->volume.kind == VolumeKind::Exfat)
        fuzz::ScanAndExtract(*ctx, DriveSource::Mounted);
    return 0;
}
