// The LZNT1 stream check and decompression into a buffer of exact size.

#include "engine/ntfs/lznt1.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rekovo;
    if (size < 1) return 0;
    std::vector<uint8_t> input(data + 1, data + size);
    IsLznt1Stream(input);
    std::vector<uint8_t> output(size_t{4096} * (1 + data[0] % 16));
    size_t produced = Lznt1Decompress(input, output);
    fuzz::Check(produced <= output.size());
    return 0;
}
