// Each format's checker, and the signature dispatch, on the input as a file
// at the start of a volume: a found file lies inside the input and is not
// empty. The first byte picks the checker and the cluster size.

#include <algorithm>
#include <cstring>
#include <span>

#include "engine/carve/byte_window.h"
#include "engine/carve/format_check.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rekovo;
    if (size < 1) return 0;
    std::span<const CarveFormat> formats = CarveFormats();
    const CarveFormat& format = formats[data[0] % formats.size()];
    const uint32_t clusterSize = 512u << ((data[0] / formats.size()) % 4);
    const uint8_t* bytes = data + 1;
    const size_t length = size - 1;
    VolumeReadFn read = [&](uint64_t offset, uint8_t* out, size_t count) -> size_t {
        if (offset >= length) return 0;
        size_t n = static_cast<size_t>(std::min<uint64_t>(count, length - offset));
        std::memcpy(out, bytes + offset, n);
        return n;
    };
    {
        ByteWindow window(read, ByteRange{0, length}, clusterSize, 64 * 1024);
        FileBytes file(window, 0, format.bound);
        CheckResult match = format.check(file);
        if (match) fuzz::Check(!match->type.empty());
    }
    ByteWindow window(read, ByteRange{0, length}, clusterSize, 64 * 1024);
    if (std::optional<CarvedFile> found = IdentifyFileAt(window, 0)) {
        fuzz::Check(found->size > 0 && found->size <= length && !found->type.empty());
    }
    return 0;
}
