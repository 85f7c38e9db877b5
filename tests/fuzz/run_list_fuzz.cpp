// Decoding a mapping-pairs array.

#include "engine/ntfs/run_list.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rekovo;
    if (size < 1) return 0;
    std::vector<uint8_t> buffer(data + 1, data + size);
    RunList runs;
    DecodeRunList(buffer, data[0] % 8, runs);
    // Every run takes at least a header byte and one field byte.
    fuzz::Check(runs.size() <= buffer.size() / 2);
    return 0;
}
