// Folder index slack: the input is an INDX block (first byte: its size in
// 512-byte units, 1 to 16) whose slack entries are read, and also raw slack
// read entry by entry from every 8-byte step. Every entry given must hold
// the checks the reader promises.

#include <algorithm>
#include <vector>

#include "engine/ntfs/index_block.h"
#include "engine/ntfs/index_entry.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rekovo;
    if (size < 1) return 0;
    constexpr uint32_t kRecords = 4096;
    const size_t blockBytes = (size_t{data[0]} % 16 + 1) * 512;
    std::vector<uint8_t> block(blockBytes, 0);
    std::copy(data + 1, data + std::min(size, blockBytes + 1), block.begin());
    std::vector<IndexEntry> entries;
    const SlackEntryAdd keep = [&entries](const IndexEntry& e) { entries.push_back(e); };
    ReadIndexBlockSlack(block, kRecords, keep);
    const LeReader raw(data + 1, size - 1);
    ReadSlackEntries(raw, 0, raw.size(), kRecords, keep);
    for (const IndexEntry& e : entries) {
        fuzz::Check(!e.name.empty() && e.name.size() <= 255);
        fuzz::Check(std::none_of(e.name.begin(), e.name.end(),
                                 [](char16_t c) { return c == 0 || c == u'/'; }));
        fuzz::Check(e.record >= 16 && e.record < kRecords && e.parent < kRecords);
        fuzz::Check(e.length % 8 == 0 && e.length >= 0x10 + 0x42 + 2 * e.name.size());
    }
    return 0;
}
