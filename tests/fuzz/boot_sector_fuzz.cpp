// The boot-sector validators, then loading the input as a whole volume.

#include <algorithm>
#include <cstring>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rekovo;
    std::vector<uint8_t> sector(kBootSectorBytes, 0);
    std::memcpy(sector.data(), data, std::min(size, kBootSectorBytes));
    IsFat12BootSector(sector.data());
    VolumeInfo volume;
    volume.bytesPerSector = 512;
    VolumeKind kind = RecogniseBootSector(sector.data(), volume);
    fuzz::Check(kind == volume.kind);

    std::vector<uint8_t> bytes(data, data + size);
    auto ctx = fuzz::ContextOver(bytes);
    test::LoadMounted(*ctx);
    return 0;
}
