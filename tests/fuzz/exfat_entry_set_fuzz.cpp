// exFAT directory entry sets: the input read as one folder's bytes, entry
// after entry, as the folder walk reads them. The first two bytes choose the
// volume's bounds.

#include "engine/exfat/exfat_entry_set.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rekovo;
    if (size < 2) return 0;
    const ExfatBounds bounds{uint32_t{data[0]} << 8, 512u << (data[1] & 7)};
    const std::span<const uint8_t> folder(data + 2, size - 2);
    for (size_t o = 0; o + 32 <= folder.size();) {
        const ParsedEntry entry = ParseEntry(folder, o, bounds);
        if (entry.kind == EntryKind::EndOfFolder) break;
        fuzz::Check(entry.entries >= 1 && entry.entries <= 19);
        if (entry.kind == EntryKind::Item) {
            const ExfatEntrySet& set = entry.set;
            fuzz::Check(!set.name.empty() && set.name.size() <= 255);
            fuzz::Check(set.validDataLength <= set.dataLength);
            fuzz::Check(set.dataLength <= uint64_t{bounds.clusterCount} * bounds.bytesPerCluster);
            fuzz::Check(o + entry.entries * 32 <= folder.size());
        } else {
            fuzz::Check(entry.entries == 1);
        }
        o += entry.entries * 32;
    }
    return 0;
}
